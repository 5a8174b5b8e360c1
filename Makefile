# Quillbarrow build entry points.  `make` builds build/quill, `make run`
# starts it at the dot prompt in examples/, `make test` runs every test
# (normal build, then the sanitizer build), `make format` reformats the
# sources with clang-format (.clang-format; scripts/check_format.sh checks).
# `make fuzz` builds and runs the fuzz targets (FUZZ_SECONDS each, default 60).
# The build links compile_commands.json at the root to the normal build's.
# QB_WERROR=ON (as .ci/run sets it) builds both trees with -Werror; changing
# it reconfigures an existing build directory.
BUILD ?= build
SAN_BUILD ?= build-san
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
QB_WERROR ?= OFF

.PHONY: all deps configure run test test-fast test-san bench bench-db fuzz fuzz-build format clean

all: $(BUILD)/quill

deps:
	@sh scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DQB_WERROR=$(QB_WERROR)

# One stamp per QB_WERROR value: a build directory configured with another
# value is configured again with this one.
%/.werror-$(QB_WERROR): | %/build.ninja
	cmake -S . -B $* -DQB_WERROR=$(QB_WERROR) > /dev/null
	rm -f $*/.werror-*
	touch $@

$(BUILD)/quill: $(BUILD)/build.ninja $(BUILD)/.werror-$(QB_WERROR) FORCE
	cmake --build $(BUILD) -j $(JOBS)
	@[ "$$(readlink compile_commands.json 2>/dev/null)" = "$(BUILD)/compile_commands.json" ] || \
	  ln -sfn $(BUILD)/compile_commands.json compile_commands.json

FORCE:

run: $(BUILD)/quill
	cd examples && ../$(BUILD)/quill

test-fast: $(BUILD)/quill
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DQB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQB_WERROR=$(QB_WERROR)

test-san: $(SAN_BUILD)/build.ninja $(SAN_BUILD)/.werror-$(QB_WERROR)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) -LE tmux

test: test-fast test-san

# The fuzz targets (fuzz/*.cpp) built with clang, libFuzzer, the address and
# undefined-behaviour sanitizers and the arena poisoning, each run for
# FUZZ_SECONDS seconds from its seed corpus fuzz/corpus/<target>/.
$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DQB_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# FUZZ_WORKERS (processes per target) and FUZZ_RUNS (executions per target)
# pass through to scripts/fuzz.sh: the campaign is e.g. `make fuzz
# FUZZ_RUNS=10000000 FUZZ_SECONDS=36000 FUZZ_TARGETS=fuzz_qbb FUZZ_WORKERS=8`.
fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_WORKERS=$(or $(FUZZ_WORKERS),1) FUZZ_RUNS=$(FUZZ_RUNS) \
	  sh scripts/fuzz.sh $(FUZZ_BUILD)

# The benchmark report (bench/report.py): every whole-process workload (the
# statement-runner loops and start-up, the table workloads beside sqlite3),
# BENCH_RUNS timed runs each and callgrind instruction counts, written whole
# to bench/results.md (its "## Earlier figures" section kept); then the
# Google Benchmark micro-benchmarks when built (printed only).
# BENCH_QUICK=1 is a smoke run on 100,000 records and iterations, and
# BENCH_WORKLOADS picks workloads (names in bench/report.py --help); such
# runs write $(BUILD)/bench-report.md instead.  BENCH_ARGS passes further
# options.  `make bench-db` runs the table workloads alone and writes
# $(BUILD)/bench-db.md.
BENCH_RUNS ?= 3
BENCH_WORKLOADS ?= all
BENCH_ARGS ?=
BENCH_DB_RESULTS ?= $(BUILD)/bench-db.md
BENCH_QUICK_OPTION = $(if $(filter 1,$(BENCH_QUICK)),--quick)
ifeq ($(filter 1,$(BENCH_QUICK))$(BENCH_WORKLOADS),all)
BENCH_RESULTS ?= bench/results.md
BENCH_OPTIONS = --keep-earlier
else
BENCH_RESULTS ?= $(BUILD)/bench-report.md
BENCH_OPTIONS = $(BENCH_QUICK_OPTION)
endif
BENCH_REPORT = python3 bench/report.py --quill $(BUILD)/quill --runs $(BENCH_RUNS) $(BENCH_ARGS)

bench: $(BUILD)/quill
	$(BENCH_REPORT) $(BENCH_OPTIONS) --workloads $(BENCH_WORKLOADS) --results $(BENCH_RESULTS)
	@if [ "$(BENCH_QUICK)" != 1 ] && cmake --build $(BUILD) -j $(JOBS) --target benchmarks 2>/dev/null; then \
	  sh bench/run.sh $(BUILD); fi

bench-db: $(BUILD)/quill
	$(BENCH_REPORT) $(BENCH_QUICK_OPTION) --workloads tables --results $(BENCH_DB_RESULTS)

format:
	git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
	  'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
