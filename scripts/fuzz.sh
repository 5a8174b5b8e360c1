#!/bin/sh
# Runs every fuzz target of build directory $1 (default build-fuzz) for
# FUZZ_SECONDS seconds (default 60), all at once, each from its seed corpus
# fuzz/corpus/<target>/ (read only) and its working corpus
# <build>/corpus/<target>/ (where new inputs go; kept between runs).
# Findings go to <build>/findings/.  Prints per target the executions (all
# its workers added up), the time and the corpus size, and fails when any
# target found something.
# FUZZ_TARGETS picks targets by name (e.g. "fuzz_expr fuzz_table").
# FUZZ_WORKERS (default 1) runs that many processes per target on the one
# working corpus (each picks up what the others add).  FUZZ_RUNS, when set,
# ends a target once its workers have run that many inputs together (each
# worker runs its share), or at FUZZ_SECONDS, whichever comes first: the
# campaign runs e.g. FUZZ_RUNS=10000000 FUZZ_SECONDS=36000 FUZZ_WORKERS=2.
set -u
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
workers=${FUZZ_WORKERS:-1}
runs=${FUZZ_RUNS:-}
cd "$(dirname "$0")/.."
root=$(pwd)
case $build in /*) ;; *) build="$root/$build" ;; esac
targets=${FUZZ_TARGETS:-$(cd "$build/fuzz" && ls -p | grep "^fuzz_[a-z0-9_]*$")}
mkdir -p "$build/findings" "$build/logs"
limit=""
if [ -n "$runs" ]; then limit="-runs=$(((runs + workers - 1) / workers))"; fi
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  w=1
  while [ "$w" -le "$workers" ]; do
    # shellcheck disable=SC2086
    "$build/fuzz/$t" $limit -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
      "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/logs/$t.$w.log" 2>&1 &
    eval "pid_${t}_$w=$!"
    w=$((w + 1))
  done
done
status=0
for t in $targets; do
  rc=0
  total=0
  w=1
  while [ "$w" -le "$workers" ]; do
    eval "wait \$pid_${t}_$w" || rc=$?
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.$w.log")
    total=$((total + ${n:-0}))
    w=$((w + 1))
  done
  corpus=$(ls "$build/corpus/$t" | wc -l)
  if [ "$rc" = 0 ]; then
    printf '%-16s ok     %10s executions (%s workers), corpus %s\n' "$t" "$total" "$workers" "$corpus"
  else
    printf '%-16s FAILED (status %s), see %s\n' "$t" "$rc" "$build/logs/$t.*.log"
    grep -hE 'ERROR|SUMMARY|fuzz harness|Test unit written' "$build/logs/$t".*.log | head -5
    status=1
  fi
done
exit $status
