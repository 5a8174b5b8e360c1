#!/bin/sh
# Runs every fuzz target of build directory $1 (default build-fuzz) for
# FUZZ_SECONDS seconds (default 60), all at once, each from its seed corpus
# fuzz/corpus/<target>/ (read only) and its working corpus
# <build>/corpus/<target>/ (where new inputs go; kept between runs).
# Findings go to <build>/findings/.  Prints per target the executions, the
# time and the corpus size, and fails when any target found something.
# FUZZ_TARGETS picks targets by name (e.g. "fuzz_expr fuzz_table").
set -u
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
cd "$(dirname "$0")/.."
root=$(pwd)
case $build in /*) ;; *) build="$root/$build" ;; esac
targets=${FUZZ_TARGETS:-$(cd "$build/fuzz" && ls -p | grep "^fuzz_[a-z0-9_]*$")}
mkdir -p "$build/findings" "$build/logs"
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  eval "pid_$t=$!"
done
status=0
for t in $targets; do
  eval "wait \$pid_$t"
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
  corpus=$(ls "$build/corpus/$t" | wc -l)
  if [ "$rc" = 0 ]; then
    printf '%-16s ok     %10s executions in %ss, corpus %s\n' "$t" "${runs:-?}" "$seconds" "$corpus"
  else
    printf '%-16s FAILED (status %s), see %s\n' "$t" "$rc" "$build/logs/$t.log"
    grep -E 'ERROR|SUMMARY|fuzz harness|Test unit written' "$build/logs/$t.log" | head -5
    status=1
  fi
done
exit $status
