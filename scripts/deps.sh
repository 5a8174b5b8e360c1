#!/bin/sh
# Installs the build dependencies when they are missing (as root, with
# apt-get); otherwise prints the command a user should run.
set -e
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v python3 >/dev/null 2>&1 || need="$need python3"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
command -v clang-format >/dev/null 2>&1 || need="$need clang-format"
# The fuzz build (make fuzz): clang with libFuzzer and the sanitizer runtimes.
command -v clang++ >/dev/null 2>&1 || need="$need clang-14"
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || \
  [ "$(uname -m)" != x86_64 ] || need="$need libclang-rt-14-dev"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
[ -f /usr/include/gmock/gmock.h ] || need="$need libgmock-dev"
[ -f /usr/include/benchmark/benchmark.h ] || need="$need libbenchmark-dev"
[ -f /usr/include/ncurses.h ] || need="$need libncurses-dev"
[ -f /usr/include/vterm.h ] || need="$need libvterm-dev"
[ -f /usr/include/sqlite3.h ] || need="$need libsqlite3-dev"
perl -MXBase::Index -e 1 >/dev/null 2>&1 || need="$need libdbd-xbase-perl"
# The benchmark report's instruction counts (callgrind).
command -v valgrind >/dev/null 2>&1 || need="$need valgrind"
# The table tools the interoperability tests and the benchmark run.
command -v sqlite3 >/dev/null 2>&1 || need="$need sqlite3"
[ -x /usr/bin/time ] || need="$need time"
command -v dbview >/dev/null 2>&1 || need="$need dbview"
command -v ogrinfo >/dev/null 2>&1 || need="$need gdal-bin"
command -v dbfdump >/dev/null 2>&1 || need="$need shapelib"
[ -d /usr/lib/python3/dist-packages/dbf ] || need="$need python3-dbf"
command -v node >/dev/null 2>&1 || need="$need nodejs"
command -v npm >/dev/null 2>&1 || need="$need npm"
# dbffile (npm) goes into tests/interop/node_modules, not committed.
npm_dbffile() {
  [ -d tests/interop/node_modules/dbffile ] && return 0
  command -v npm >/dev/null 2>&1 || return 0
  (cd tests/interop && npm install --no-audit --no-fund --silent) || echo "npm install of dbffile failed" >&2
}
cd "$(dirname "$0")/.."
if [ -z "$need" ]; then npm_dbffile; exit 0; fi
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$need"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $need
  npm_dbffile
else
  echo "Missing build dependencies. Run:"
  echo "  sudo apt-get install -y$need"
  exit 1
fi
