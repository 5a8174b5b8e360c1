# Quillbarrow build entry points.  `make` builds build/quill, `make run`
# starts it at the dot prompt in examples/, `make test` runs every test
# (normal build, then the sanitizer build), `make format` reformats the
# sources with clang-format (.clang-format; scripts/check_format.sh checks).
# The build links compile_commands.json at the root to the normal build's.
BUILD ?= build
SAN_BUILD ?= build-san
JOBS ?= $(shell nproc)

.PHONY: all deps configure run test test-fast test-san bench format clean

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

# The whole-process benchmark (bench/whole.sh: callgrind instructions per
# iteration and wall seconds of the quill binary, written to
# bench/results.md), then the Google Benchmark micro-benchmarks when built.
bench: $(BUILD)/quill
	sh bench/whole.sh $(BUILD)
	@if cmake --build $(BUILD) -j $(JOBS) --target benchmarks 2>/dev/null; then \
	  sh bench/run.sh $(BUILD); fi

format:
	git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
	  'tools/*.cpp' 'tools/*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
