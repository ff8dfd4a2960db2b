# Tarnwick Install: the two everyday commands.
#   make test   installs what is missing, builds everything and runs every test
#               (on the ordinary build and on the ASan/UBSan build)
#   make demo   builds everything and runs the installer on the sample release

BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-asan demo demo-upgrade bench format clean

all: build

deps:
	@sh scripts/ensure-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test on the ordinary build, then again on the sanitizer build.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan

# The tools and tests under AddressSanitizer and UBSan. The installer image
# itself is always the size-built one: an instrumented image would not fit
# in front of the payload.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD) fresh

demo-upgrade: build
	@bash scripts/demo.sh $(BUILD) upgrade

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bench_lanes
	@$(BUILD)/bin/bench_lanes

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) demo
