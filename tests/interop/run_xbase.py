#!/usr/bin/env python3
"""Index files written here, read by XBase::Index (Debian libdbd-xbase-perl):
the walk in index order and a key search for every key must agree with this
engine's own walk.  Files built from sorted keys and files grown record by
record (page splits) are both checked, for character, numeric and date keys,
and the other writer's fixtures are read by both readers alike.  A missing
XBase::Index fails the test."""
import os
import shutil
import subprocess
import sys
import tempfile

tool, fixtures = sys.argv[1], sys.argv[2]

if subprocess.run(['perl', '-MXBase::Index', '-e', '1'], capture_output=True).returncode != 0:
    print('XBase::Index is missing: install libdbd-xbase-perl (scripts/deps.sh)')
    sys.exit(1)

here = os.path.dirname(os.path.abspath(__file__))
failures = []


def run(*args):
    p = subprocess.run([tool, *args], capture_output=True, text=True)
    if p.returncode != 0:
        failures.append(f'{args}: {p.stderr.strip()}')
    return p.stdout


def perl(ndx, numeric):
    p = subprocess.run(['perl', os.path.join(here, 'xbase_read.pl'), ndx, '1' if numeric else '0'],
                       capture_output=True, text=True)
    if p.returncode != 0:
        failures.append(f'perl {ndx}: {p.stderr.strip()}')
    walk = [l for l in p.stdout.splitlines() if not l.startswith('seek ')]
    seeks = [l for l in p.stdout.splitlines() if l.startswith('seek ')]
    return walk, seeks


def check(label, table, ndx, numeric):
    ours = run('walk', table, ndx).splitlines()
    walk, seeks = perl(ndx, numeric)
    if not ours:
        failures.append(f'{label}: empty walk')
    if walk != ours:
        failures.append(f'{label}: walks differ ({len(walk)} against {len(ours)} entries)')
    bad = [s for s in seeks if not s.endswith('-> same')]
    if bad:
        failures.append(f'{label}: key search failed: {bad[:3]}')
    print(f'{label}: {len(ours)} entries, {len(seeks)} keys searched')


with tempfile.TemporaryDirectory() as d:
    table = os.path.join(d, 'people3.dbf')
    shutil.copy(os.path.join(fixtures, 'PEOPLE3.DBF'), table)
    os.chmod(table, 0o644)
    for expr, numeric in (('NAME', False), ('AGE', True), ('BORN', True)):
        ndx = os.path.join(d, expr.lower() + '.ndx')
        run('index', table, expr, ndx)
        check(f'sorted build {expr}', table, ndx, numeric)
        run('churn', table, ndx, '7', '400')
        check(f'after changes {expr}', table, ndx, numeric)
    # The other writer's files: both readers walk them alike.
    for name, numeric in (('NAME', False), ('AGE', True), ('BORN', True)):
        other = os.path.join(d, 'o_' + name + '.ndx')
        shutil.copy(os.path.join(fixtures, name + '.NDX'), other)
        os.chmod(other, 0o644)
        t2 = os.path.join(d, 'o_people3.dbf')
        shutil.copy(os.path.join(fixtures, 'PEOPLE3.DBF'), t2)
        os.chmod(t2, 0o644)
        check(f'other writer {name}', t2, other, numeric)

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
