# Entry points for building, running and testing Redoubt.
#
# Every target first calls tools/install-deps.sh, which returns at once when
# all Debian packages are present, and then drives the CMake presets in
# CMakePresets.json (build trees under build/<preset>).
#
#   make run   ARGS="--seed 7"        extra arguments for the game
#   make test  TEST_PRESET=release    build type for the test run
#   make bench BENCH_ARGS=--benchmark_filter=Path
#   make fuzz  FUZZ_SECONDS=600 FUZZ_PARALLEL=3 FUZZ_FLAGS=-max_len=65536

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c

# Debug keeps assertions and readable stacks; switch to release if a clean
# build and test ever outgrows the CI budget on a two-core machine.
TEST_PRESET ?= debug
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
ARGS        ?=
BENCH_ARGS  ?=
# Per reader. One at a time by default: each fuzz program keeps a core busy.
FUZZ_SECONDS  ?= 60
FUZZ_PARALLEL ?= 1
FUZZ_FLAGS    ?=
CTEST_FLAGS := --output-on-failure --timeout 300 -j$(JOBS)

GAME      := build/release/apps/redoubt
BENCH_DIR := build/release/bench

.DEFAULT_GOAL := help
.PHONY: help deps run test bench asan fuzz clean release debug

help:
	@echo "Redoubt make targets:"
	@echo "  make run     build the release preset and start the game"
	@echo "               on its first level (windowed with a display, else"
	@echo "               --headless --autoplay: a player builds towers and plays it"
	@echo "               to its end; docs/autoplay.md);"
	@echo "               extra arguments via ARGS=\"...\""
	@echo "  make test    build the $(TEST_PRESET) preset and run every unit test"
	@echo "               (TEST_PRESET=release to pick another preset)"
	@echo "  make bench   build the release preset and run every benchmark program"
	@echo "               (extra arguments via BENCH_ARGS=\"...\")"
	@echo "  make asan    build and test with AddressSanitizer and UBSan"
	@echo "  make fuzz    build the fuzz preset (clang, libFuzzer) and fuzz every"
	@echo "               content reader for $(FUZZ_SECONDS) s on its seed corpus;"
	@echo "               fails on any crash, stall or runaway memory"
	@echo "               (FUZZ_SECONDS=..., FUZZ_PARALLEL=..., FUZZ_FLAGS=...)"
	@echo "  make deps    install missing Debian packages"
	@echo "  make clean   remove build/"

deps:
	@bash tools/install-deps.sh

# Configuring again each time is cheap and picks up preset edits; the build
# itself re-globs sources through CONFIGURE_DEPENDS.
release debug: deps
	cmake --preset $@
	cmake --build --preset $@

# Only the game itself: a first `make run` should not wait for the tests,
# the benchmarks or the content tools.
run: deps
	cmake --preset release
	cmake --build --preset release --target redoubt
	@if [[ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]]; then \
	  set -x; exec $(GAME) $(ARGS); \
	else \
	  echo "No display found: the autoplay builds and plays the first level headless to its end (--autoplay)."; \
	  set -x; exec $(GAME) --headless --autoplay $(ARGS); \
	fi

test: deps
	cmake --preset $(TEST_PRESET)
	cmake --build --preset $(TEST_PRESET)
	ctest --preset $(TEST_PRESET) $(CTEST_FLAGS)

# Benchmark programs are the targets CMake recorded in REDOUBT_BENCH_TARGETS;
# every executable in the folder is the fallback if the cache lacks the list.
bench: release
	@names=$$(sed -n 's/^REDOUBT_BENCH_TARGETS:INTERNAL=//p' build/release/CMakeCache.txt 2>/dev/null | tr ';' ' ' || true); \
	progs=(); \
	for n in $$names; do progs+=("$(BENCH_DIR)/$$n"); done; \
	if (( $${#progs[@]} == 0 )) && [[ -d $(BENCH_DIR) ]]; then \
	  while IFS= read -r p; do progs+=("$$p"); done \
	    < <(find $(BENCH_DIR) -maxdepth 1 -type f -perm -u+x | sort); \
	fi; \
	if (( $${#progs[@]} == 0 )); then echo "No benchmark programs in $(BENCH_DIR)."; exit 0; fi; \
	failed=(); \
	for p in "$${progs[@]}"; do \
	  echo "=== $$p"; \
	  "$$p" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true $(BENCH_ARGS) \
	    || failed+=("$$p"); \
	done; \
	if (( $${#failed[@]} > 0 )); then echo "Benchmarks failed: $${failed[*]}"; exit 1; fi

# Leak checking stays on (the default); UBSan prints where it fired.
asan: deps
	cmake --preset asan
	cmake --build --preset asan
	UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan $(CTEST_FLAGS)

# The fuzz tools are installed only here, so `make test` never needs clang.
fuzz:
	@bash tools/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	FUZZ_FLAGS="$(FUZZ_FLAGS)" bash tools/run-fuzz.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

clean:
	rm -rf build
