#!/bin/sh
# Checks that the C++ sources under src/, tests/, bench/, tools/ and fuzz/ follow
# .clang-format; prints the places that differ and exits 1 when any does.
# `make format` rewrites them.
set -e
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || {
  echo "check_format: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 1
}
if git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
     'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h' | xargs clang-format --dry-run --Werror; then
  exit 0
fi
echo "check_format: the sources above differ from .clang-format; run 'make format'" >&2
exit 1
