#!/bin/sh
# Fails on unformatted code, builds everything and runs every test, then the
# sanitizer pass with short fuzzing runs. Installs missing Debian packages first.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRERAZIDEVARA_TESTS=ON \
    -DRERAZIDEVARA_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)"
./scripts/sanitize.sh
