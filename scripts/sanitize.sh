#!/bin/sh
# The sanitizer pass. First every suite, Qt layers included, built with GCC,
# AddressSanitizer and UndefinedBehaviorSanitizer; then the core built with clang
# under the same sanitizers, its tests, and a short bounded run of each libFuzzer
# target from its seed corpus; last the runner's and the model's tests under
# ThreadSanitizer.
#   FUZZ_SECONDS  seconds per fuzz target (default 20)
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRERAZIDEVARA_SANITIZE=ON \
    -DRERAZIDEVARA_WERROR=ON
cmake --build build-asan
# Resident memory means nothing under the sanitizer's quarantine, so the one test
# that measures it runs in the plain build only. So do the desktop session tests (X,
# Wayland, accessibility, keyboard): they wait on a real window manager with time
# limits the sanitized program misses, and LeakSanitizer reports libdbus's
# allocations (loaded by Qt's X platform) at exit. The KWallet session-key test
# runs hundreds of key exchanges on a display of its own: the plain pass only.
GTEST_FILTER='-RunawayOutputTest.*' ctest --test-dir build-asan \
    -E '^(app_(x_session|wayland_session|accessibility|keyboard)_test|credentials_session_key_test_kwallet)$' \
    --output-on-failure -j"$(nproc)"

seconds=${FUZZ_SECONDS:-20}
build=build-sanitize
tests="base_test runner_test records_test metrics_test paths_test sshconfig_test"
fuzzers="parse_fuzz profiles_fuzz validate_fuzz editor_fuzz"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DRERAZIDEVARA_SANITIZE=ON -DRERAZIDEVARA_FUZZ=ON -DRERAZIDEVARA_WERROR=ON
# shellcheck disable=SC2086
cmake --build "$build" --target $tests $fuzzers

regex=$(echo "$tests" | sed 's/ /|/g')
ctest --test-dir "$build" -R "^($regex)\$" --output-on-failure -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
for fuzzer in $fuzzers; do
    name=${fuzzer%_fuzz}
    mkdir -p "$work/$name"
    cp fuzz/corpus/"$name"/* "$work/$name"/
    echo "== $fuzzer for ${seconds}s"
    "$build/fuzz/$fuzzer" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
        "$work/$name" 2>"$work/$name.log" || { tail -n 60 "$work/$name.log"; exit 1; }
    tail -n 1 "$work/$name.log"
done

# The runner supervises each child from several threads and the model hands its
# blocking calls to threads of its own. Qt and GLib are not built with
# ThreadSanitizer, so what happens inside them is left out (tests/support/tsan.supp),
# and G_SLICE has GLib allocate with plain malloc and free, which the checker follows.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRERAZIDEVARA_TSAN=ON \
    -DRERAZIDEVARA_WERROR=ON
threaded="runner_test model_storage_test model_remote_test"
# shellcheck disable=SC2086
cmake --build build-tsan --target $threaded
regex=$(echo "$threaded" | sed 's/ /|/g')
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/support/tsan.supp" \
    G_SLICE=always-malloc ctest --test-dir build-tsan -R "^($regex)\$" --output-on-failure \
    -j"$(nproc)"
