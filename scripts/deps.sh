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
[ -n "$need" ] || exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$need"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $need
else
  echo "Missing build dependencies. Run:"
  echo "  sudo apt-get install -y$need"
  exit 1
fi
