# Tarnwick Install: the two everyday commands.
#   make test   installs what is missing, builds everything and runs every test
#               (on the ordinary build and on the ASan/UBSan build), every
#               fuzz target over its corpus once, and checks the package
#   make demo   builds the four programs the demo runs, then runs the installer
#               on the sample release
# make help lists every target.

BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

# The makes that cmake --build starts below this one keep quiet about the
# directories they enter; scripts/build.sh leaves out the line each target
# that is up to date prints.
MAKEFLAGS += --no-print-directory

# What the demo runs: the installer and the tools that make its release; and
# the compressed man pages, so that cmake --install works after a demo too.
DEMO_TARGETS = twinstall twpack twseal twsample package_files

.PHONY: all help deps configure build build-demo test test-asan test-fuzz fuzz-build fuzz demo \
        demo-upgrade screenshots package package-check bench format clean

all: build

help:
	@echo 'make build          build the installer, the tools and the tests (the default)'
	@echo 'make test           every test: ordinary build, ASan/UBSan build, fuzz corpora, package'
	@echo 'make demo           run the installer on a sample release in this terminal'
	@echo 'make demo-upgrade   the same, upgrading an old installation'
	@echo 'make test-asan      only the tests under AddressSanitizer and UBSan'
	@echo 'make test-fuzz      only the fuzz targets, once over their corpora'
	@echo 'make fuzz           fuzz each target for FUZZ_SECONDS seconds (default 60)'
	@echo 'make package        the Debian package $(BUILD)/tarnwick-install_VERSION_ARCH.deb'
	@echo 'make package-check  lintian on the package, and a second build compared byte for byte'
	@echo 'make screenshots    draw the pictures of the screens in docs/ anew'
	@echo 'make bench          the benchmarks (BENCH_MB, BENCH_ROUNDS)'
	@echo 'make format         clang-format over the sources'
	@echo 'make deps           install the Debian packages the tests need (as root; else prints the line)'
	@echo 'make clean          remove the build directories and the demo'

deps:
	@sh scripts/ensure-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null

build: configure
	@sh scripts/build.sh $(BUILD) -j $(JOBS)

# The demo's programs only, without the test packages. A build directory that
# already builds the tests keeps doing so.
build-demo:
	@sh scripts/ensure-deps.sh build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) >/dev/null
	@sh scripts/build.sh $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)

# Every test on the ordinary build, then again on the sanitizer build, then
# the fuzz targets over their seeds, then the package. Each part runs even
# when one before it failed; make fails at the end if any did, and says which.
test: build
	@failed=""; \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || failed="$$failed ordinary"; \
	$(MAKE) test-asan || failed="$$failed sanitizer"; \
	$(MAKE) test-fuzz || failed="$$failed fuzz"; \
	$(MAKE) package-check || failed="$$failed package"; \
	if [ -n "$$failed" ]; then echo "make test: failed on the$$failed build" >&2; exit 1; fi

# The tools and tests under AddressSanitizer and UBSan. The installer image
# itself is always the size-built one: an instrumented image would not fit
# in front of the payload.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
	@sh scripts/build.sh $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets of fuzz/, built with clang under ASan and UBSan.
fuzz-build:
	@sh scripts/ensure-deps.sh fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) >/dev/null
	@sh scripts/build.sh $(FUZZ_BUILD) -j $(JOBS)

# Each fuzz target over its seeds and kept reproducers, once.
test-fuzz: fuzz-build
	@ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS seconds (default 60), or only those
# named in FUZZ_TARGETS; what it finds goes to $(FUZZ_BUILD)/findings.
fuzz: fuzz-build
	@sh scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

demo: build-demo
	@bash scripts/demo.sh $(BUILD) fresh

demo-upgrade: build-demo
	@bash scripts/demo.sh $(BUILD) upgrade

# The pictures of the installer's screens in docs/, drawn anew: the test that
# compares them with what the installer draws writes them instead.
screenshots: build
	@mkdir -p docs
	@TW_WRITE_SCREENSHOTS=$(CURDIR)/docs $(BUILD)/bin/e2e_tests --gtest_filter='Screenshots.*'

# The Debian package of the tools, the installer image and the man pages,
# built by dpkg-buildpackage from debian/ in a copy of the sources:
# $(BUILD)/tarnwick-install_VERSION_ARCH.deb, with the source package beside
# it. Every time in it is the changelog's (SOURCE_DATE_EPOCH), so the same
# sources give the same bytes.
package:
	@sh scripts/ensure-deps.sh package
	@sh scripts/make-package.sh $(BUILD)

# lintian on the package (no error, no warning, only the informational tags
# scripts/check-package.sh accepts), and a second package built with other
# file times, umask and time zone compared byte for byte.
package-check: package
	@sh scripts/ensure-deps.sh package-check
	@sh scripts/check-package.sh $(BUILD)

# The lanes alone, then the installer beside twpack, tar and cp on a release
# of BENCH_MB megabytes (medians of BENCH_ROUNDS interleaved rounds). The
# second drives the installer through the test harness, so it needs the
# test packages too.
BENCH_MB ?= 400
BENCH_ROUNDS ?= 5
bench:
	@sh scripts/ensure-deps.sh bench
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@sh scripts/build.sh $(BUILD) -j $(JOBS) --target bench_lanes bench_install
	@$(BUILD)/bin/bench_lanes
	@$(BUILD)/bin/bench_install $(BENCH_MB) $(BENCH_ROUNDS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) demo
