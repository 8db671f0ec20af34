# vnis -- top-level driver. `make demo` builds everything and packages the
# example product; `make test` builds and runs every test. Both first install
# what the machine lacks (Debian packages, see scripts/install-deps.sh).
SHELL := /bin/bash
BUILD ?= build
OUT ?= out
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: all demo test deps native asan win64 win32 bench size size-report fuzz screenshots clean

all: demo

deps:
	@scripts/install-deps.sh

# Native release build: the tools that land in out/bin.
native: deps
	cmake -S . -B $(BUILD)/native $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/native -j $(JOBS)

# Native build with AddressSanitizer and UndefinedBehaviorSanitizer, for tests.
asan: deps
	cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVNIS_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)

# The Windows tests that need setups built by vnpack use the native tools of
# the asan build (HOST_TOOLS).
HOST_TOOLS ?= $(abspath $(BUILD)/asan/tools)
WIN64_CONFIG := -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DVNIS_HOST_TOOLS=$(HOST_TOOLS)
WIN32_CONFIG := -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake

win64: deps
	cmake -S . -B $(BUILD)/win64 $(CMAKE_GEN) $(WIN64_CONFIG)
	cmake --build $(BUILD)/win64 -j $(JOBS)

win32: deps
	cmake -S . -B $(BUILD)/win32 $(CMAKE_GEN) $(WIN32_CONFIG)
	cmake --build $(BUILD)/win32 -j $(JOBS)

# Member times come from SOURCE_DATE_EPOCH (the last commit's time), so the
# same sources give byte-identical setups.
DEMO_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null || echo 1767225600)
LUMIVOX := examples/lumivox/app/project

demo: native win64 win32
	@mkdir -p $(OUT)/bin $(OUT)/share/vnis
	cp $(BUILD)/native/tools/vndt/vndt $(BUILD)/native/tools/vnpack/vnpack $(OUT)/bin/
	cp $(BUILD)/win64/app/vnsetup.exe $(OUT)/share/vnis/vnsetup-x64.exe
	cp $(BUILD)/win32/app/vnsetup.exe $(OUT)/share/vnis/vnsetup-x86.exe
	cp tools/vnpack/project.schema.json $(OUT)/share/vnis/
	SOURCE_DATE_EPOCH=$(DEMO_EPOCH) $(OUT)/bin/vnpack build $(BUILD)/win64/$(LUMIVOX) -o $(OUT)/lumivox-setup.exe --arch x64
	SOURCE_DATE_EPOCH=$(DEMO_EPOCH) $(OUT)/bin/vnpack build $(BUILD)/win32/$(LUMIVOX) -o $(OUT)/lumivox-setup-x86.exe --arch x86
	@ls -l $(OUT)/lumivox-setup.exe $(OUT)/lumivox-setup-x86.exe

# Every build's tests run, also after another build's failed; then the
# slowest tests with their share of their timeouts (scripts/test-times.py).
# The exit code is ctest's.
test: asan win64 win32
	@rc=0; for build in asan win64 win32; do \
	  echo "== ctest $(BUILD)/$$build"; \
	  ctest --test-dir $(BUILD)/$$build --output-on-failure -j $(JOBS) --output-junit Testing/junit.xml || rc=1; \
	done; \
	scripts/test-times.py $(BUILD)/asan $(BUILD)/win64 $(BUILD)/win32; \
	exit $$rc

# Renders each page of the example setup under Xvfb into docs/screenshots/.
screenshots: asan win64
	tests/gui/screenshots.sh $(BUILD)/asan/tools/vnpack/vnpack $(BUILD)/win64 docs/screenshots

# Benchmarks, on the release build; each prints its table and fails when a
# target is missed. The install bench runs our setup and an NSIS installer
# under Wine (installs nsis; BENCH_RUNS=3 runs each by default).
bench: native win64 win32
	@rc=0; $(BUILD)/native/bench/archive_bench || rc=1; \
	  bench/install_bench.sh $(BUILD)/native $(BUILD)/win64 || rc=1; \
	  $(MAKE) --no-print-directory size-report || rc=1; \
	  exit $$rc

# Where the bytes of the setup program go, for both architectures, beside
# NSIS's, and against the budget in bench/size-budget (bench/size_report.py).
# Builds only the setup programs.
size: deps
	cmake -S . -B $(BUILD)/win64 $(CMAKE_GEN) $(WIN64_CONFIG)
	cmake -S . -B $(BUILD)/win32 $(CMAKE_GEN) $(WIN32_CONFIG)
	$(MAKE) --no-print-directory size-report

size-report:
	@scripts/install-deps.sh nsis
	cmake --build $(BUILD)/win64 -j $(JOBS) --target vnsetup vnsetup-plain
	cmake --build $(BUILD)/win32 -j $(JOBS) --target vnsetup vnsetup-plain
	bench/size_report.py report --nsis --budget bench/size-budget i686:$(BUILD)/win32 x86_64:$(BUILD)/win64

# libFuzzer targets, each run for a bounded time (FUZZ_SECONDS per target).
FUZZ_SECONDS ?= 60
fuzz: deps
	scripts/install-deps.sh clang
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVNIS_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzzers
	@for f in $(BUILD)/fuzz/fuzz/fuzz_*; do \
	  [ -x $$f ] || continue; n=$$(basename $$f); mkdir -p $(BUILD)/fuzz/corpus/$$n; \
	  if [ -d fuzz/regressions/$$n ]; then \
	    echo "== $$n: regressions"; $$f fuzz/regressions/$$n/* || exit 1; fi; \
	  echo "== $$n ($(FUZZ_SECONDS) s)"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(BUILD)/fuzz/ \
	    $(BUILD)/fuzz/corpus/$$n fuzz/corpus/$$n || exit 1; done

clean:
	rm -rf $(BUILD) $(OUT)
