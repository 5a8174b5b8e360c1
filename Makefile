# Quillbarrow build entry points.  `make` builds build/quill, `make run`
# starts it at the dot prompt in examples/, `make test` runs every test
# (normal build, then the sanitizer build).
BUILD ?= build
SAN_BUILD ?= build-san
JOBS ?= $(shell nproc)

.PHONY: all deps configure run test test-fast test-san bench clean

all: $(BUILD)/quill

deps:
	@sh scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

$(BUILD)/quill: $(BUILD)/build.ninja FORCE
	cmake --build $(BUILD) -j $(JOBS)

FORCE:

run: $(BUILD)/quill
	cd examples && ../$(BUILD)/quill

test-fast: $(BUILD)/quill
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DQB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

test-san: $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) -LE tmux

test: test-fast test-san

bench: $(BUILD)/quill
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
