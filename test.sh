#!/usr/bin/env bash
# Builds the Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test inside one virtual X display.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLANEX_SANITIZE=ON
cmake --build "$build"

# intercept_tls_get_addr=0: with it on, LeakSanitizer's exit-time scan walks
# the dynamic thread-local blocks it recorded for the graphics driver's
# threads, and a block freed when such a thread ended could be read as a
# range starting near address zero, so the scan crashed ("Tracer caught
# signal 11") at random after the test itself had passed. Static
# thread-local storage and every stack are still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's software renderer draws on the test's own thread: a handful of
# rasterizer threads per test process would only compete for the cores under
# a parallel run.
export LP_NUM_THREADS=0

jobs=$(nproc)
# -noreset: an X server resets when its last client leaves, and a test that
# connects during the reset cannot open the display.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs"

# The control protocol's fuzzer: clang, in a build directory of its own where
# only the fuzz target and what it links are built, run for a bounded time
# from the committed seeds. New inputs stay in the build directory.
fuzz=build/fuzz
cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVORLANEX_SANITIZE=ON -DVORLANEX_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -O1" > /dev/null
cmake --build "$fuzz" --target protocol_fuzzer
mkdir -p "$fuzz/corpus"
if ! "$fuzz/tests/fuzz/protocol_fuzzer" -max_total_time=20 -timeout=10 -artifact_prefix="$fuzz/" \
    "$fuzz/corpus" tests/fuzz/corpus > "$fuzz/fuzz.log" 2>&1; then
  tail -n 80 "$fuzz/fuzz.log"
  echo "The control protocol fuzzer failed; the input is saved in $fuzz/" >&2
  exit 1
fi
grep -E "^Done [0-9]+ runs" "$fuzz/fuzz.log" || true
