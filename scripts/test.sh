#!/usr/bin/env bash
# Installs what is missing; builds the engine under ThreadSanitizer and runs the threaded engine tests; fuzzes
# the parsers of outside input for a bounded time; then builds every test with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

jobs="$(nproc)"
# Prints how long the stage that just ended took (wall clock), so a slow run shows where its time went.
stage_start=$SECONDS
stage_done() {
    echo "== $1: $((SECONDS - stage_start)) s"
    stage_start=$SECONDS
}
export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
# The fast unwinder takes allocation stacks from frame pointers: our frames and the allocating library's top ones,
# which is what the leak suppressions match (tests/support/lsan.supp); the slow one would walk Qt's frames (built
# without frame pointers) on every allocation, at twice the CPU time of a Qt test program.
# A freed block waits in a quarantine of 32 MB instead of 256 before it is handed out again: a use after free is
# still caught until 32 MB more have been freed after it, and the default made every allocation of a busy Qt test
# touch fresh pages (measured: a quarter of such a test's CPU time, half its memory).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:fast_unwind_on_malloc=1:quarantine_size_mb=32"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

tsan="${LUMIVEL_TSAN_DIR:-$root/build-tsan}"
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVEL_SANITIZE=thread -DLUMIVEL_ENGINE_ONLY=ON
# Only the programs of the threaded tests: no other test runs in this tree.
cmake --build "$tsan" -j "$jobs" --target threaded_tests
stage_done "ThreadSanitizer build"
# ThreadSanitizer cannot map its shadow memory under the kernel's high-entropy address randomisation.
(cd "$tsan" && TSAN_OPTIONS="halt_on_error=1" setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs" -L threaded --no-tests=ignore)
stage_done "threaded tests under ThreadSanitizer"

# Fuzz the parsers of outside input for a bounded time each (clang + libFuzzer, engine only).
if [ -n "$(ls fuzz/*Fuzzer.cpp 2>/dev/null)" ]; then
    fuzzbuild="${LUMIVEL_FUZZ_DIR:-$root/build-fuzz}"
    CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVEL_ENGINE_ONLY=ON \
        -DLUMIVEL_BUILD_TESTS=OFF -DLUMIVEL_FUZZ=ON -DLUMIVEL_SANITIZE=address,undefined -DLUMIVEL_PCH=ON
    cmake --build "$fuzzbuild" -j "$jobs" --target fuzzers
    stage_done "fuzzer build"
    fuzzers=("$fuzzbuild"/fuzz/*Fuzzer)
    # As many fuzzers at once as there are cores, each on a core of its own. The stage has a budget of a minute of
    # every core, shared by the fuzzers: a minute each where there are as many cores as fuzzers, never less than
    # half a minute each (four fuzzers on two cores: half a minute each, a minute in all instead of two), and never
    # more than a minute. LUMIVEL_FUZZ_SECONDS sets each fuzzer's time instead.
    fuzz_seconds=$((60 * jobs / ${#fuzzers[@]}))
    fuzz_seconds=$((fuzz_seconds < 30 ? 30 : fuzz_seconds > 60 ? 60 : fuzz_seconds))
    fuzz_seconds="${LUMIVEL_FUZZ_SECONDS:-$fuzz_seconds}"
    fuzz_one() {
        local fuzzer="$1" corpus seeds
        corpus="$(mktemp -d)"
        seeds="$root/fuzz/corpus/$(basename "$fuzzer")"
        [ -d "$seeds" ] || seeds=""
        echo "Fuzzing $(basename "$fuzzer") for $fuzz_seconds s"
        if "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=0 "$corpus" $seeds > "$corpus.log" 2>&1; then
            rm -rf "$corpus" "$corpus.log"
        else
            echo "$(basename "$fuzzer") failed:"
            tail -50 "$corpus.log"
            return 1
        fi
    }
    for ((first = 0; first < ${#fuzzers[@]}; first += jobs)); do
        pids=()
        for fuzzer in "${fuzzers[@]:first:jobs}"; do
            fuzz_one "$fuzzer" &
            pids+=("$!")
        done
        failed=0
        for pid in "${pids[@]}"; do
            wait "$pid" || failed=1
        done
        [ "$failed" -eq 0 ] || exit 1
    done
    stage_done "fuzzing"
fi

# The whole tree under AddressSanitizer and UndefinedBehaviorSanitizer is built with clang: it compiles our sources
# with these sanitizers in little more than half the CPU time GCC takes, the largest part of the run on two cores.
# Its own folder, since a tree keeps the compiler it was first configured with (a developer's build-asan is GCC's).
asan="${LUMIVEL_ASAN_DIR:-$root/build-asan-clang}"
# Precompiled headers (LUMIVEL_PCH) take about a third off its compile time; a developer's tree goes without them, so a
# source that forgets an include still fails there. The page layout library is compiled at -O1
# (LUMIVEL_OPTIMIZE_LAYOUT): the whole-book tests, half the tests' CPU time, lay out pages in it (see
# cmake/LumivelBuild.cmake).
CC=clang CXX=clang++ cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVEL_SANITIZE=address,undefined \
    -DLUMIVEL_BUILD_BENCH=ON -DLUMIVEL_PCH=ON -DLUMIVEL_OPTIMIZE_LAYOUT=ON
if ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$asan/CMakeCache.txt"; then
    echo "$asan was configured with another compiler than clang: remove it, or name another folder in LUMIVEL_ASAN_DIR"
    exit 1
fi
# Each test program lists its test cases once it is linked (see lumivel_add_test); a listing allocates next to
# nothing, so it goes without the leak check at its exit, a third of its CPU time.
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" cmake --build "$asan" -j "$jobs"
stage_done "AddressSanitizer build"
# The leak check matches its suppressions by library name (tests/support/lsan.supp), which needs no symbols, but
# with symbolisation on it symbolises every frame of each suppressed leak's stack first: up to a second of each
# Qt test program, a quarter of the tests' time on two cores. The whole run goes without symbols; the tests that
# fail run once more with them, so every report in the log still names functions, files and lines.
if ! (cd "$asan" && ASAN_OPTIONS="$ASAN_OPTIONS:symbolize=0" ctest --output-on-failure -j "$jobs"); then
    echo "Running the failed tests again with symbolised reports:"
    (cd "$asan" && ctest --rerun-failed --output-on-failure -j "$jobs") || true
    exit 1
fi
stage_done "tests under AddressSanitizer"
