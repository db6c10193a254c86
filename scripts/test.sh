#!/bin/sh
# Builds everything and runs every test, then the sanitizer pass over the core with
# short fuzzing runs. Installs missing Debian packages first.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRERAZIDEVARA_TESTS=ON \
    -DRERAZIDEVARA_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)"
./scripts/sanitize.sh
