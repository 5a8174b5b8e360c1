# Quillbarrow build entry points.  `make` builds build/quill, `make run`
# starts it at the dot prompt in examples/, `make test` runs every test
# (normal build, then the sanitizer build), `make format` reformats the
# sources with clang-format (.clang-format; scripts/check_format.sh checks).
# `make fuzz` builds and runs the fuzz targets (FUZZ_SECONDS each, default 60).
# The build links compile_commands.json at the root to the normal build's.
BUILD ?= build
SAN_BUILD ?= build-san
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps configure run test test-fast test-san bench fuzz fuzz-build format clean

all: $(BUILD)/quill

deps:
	@sh scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

$(BUILD)/quill: $(BUILD)/build.ninja FORCE
	cmake --build $(BUILD) -j $(JOBS)
	@[ "$$(readlink compile_commands.json 2>/dev/null)" = "$(BUILD)/compile_commands.json" ] || \
	  ln -sfn $(BUILD)/compile_commands.json compile_commands.json

FORCE:

run: $(BUILD)/quill
	cd examples && ../$(BUILD)/quill

test-fast: $(BUILD)/quill
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DQB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

test-san: $(SAN_BUILD)/build.ninja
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

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) sh scripts/fuzz.sh $(FUZZ_BUILD)

bench: $(BUILD)/quill
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	sh bench/run.sh $(BUILD)

format:
	git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
	  'tools/*.cpp' 'tools/*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
