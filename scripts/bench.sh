#!/bin/sh
# Builds the benchmarks in a Release tree and prints one table: the median of ours
# and of its baseline, measured alternately in one run, their ratio and the target.
# Those that need the test sshd or the keyring run in the tests' private session,
# so nothing touches the real home or keyring.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DRERAZIDEVARA_BENCH=ON -DRERAZIDEVARA_TESTS=ON >/dev/null
cmake --build "$build" --target runner_bench parser_bench ssh_bench startup_bench \
    responsiveness_bench hostile_bench >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT INT TERM
run() {
    mode=$1
    bench=$2
    path=$build/bench/$bench
    # ssh_bench is built beside the program, to find its askpass helper as it does.
    [ ! -x "$build/ReraziDevara/App/$bench" ] || path=$build/ReraziDevara/App/$bench
    if ! tests/support/run-test.sh "$mode" "$path" 2>"$log"; then
        echo "$bench failed:" >&2
        cat "$log" >&2
        exit 1
    fi
}

printf '| %-36s | %-45s | %-45s | %6s | %-11s |\n' benchmark "ours (median)" \
    "baseline (median)" ratio target
printf '|%s|%s|%s|%s|%s|\n' -------------------------------------- \
    ----------------------------------------------- \
    ----------------------------------------------- -------- -------------
run --isolated runner_bench
run --isolated parser_bench
run --keyring ssh_bench
run --isolated startup_bench
run --keyring responsiveness_bench
run --keyring hostile_bench
