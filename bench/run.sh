#!/bin/sh
# Runs the benchmarks of a build directory:
#   sh bench/run.sh BUILD_DIR [Google Benchmark options]
# Evaluations (or compilations) per second are the items_per_second column.
set -e
build=${1:-build}
[ $# -gt 0 ] && shift
exe="$build/bench/benchmarks"
if [ ! -x "$exe" ]; then
  echo "no $exe: build the 'benchmarks' target first" >&2
  exit 1
fi
exec "$exe" "$@"
