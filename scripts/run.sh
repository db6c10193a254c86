#!/bin/sh
# Builds the application and starts it. Installs missing Debian packages first.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh build run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRERAZIDEVARA_TESTS=OFF \
    -DRERAZIDEVARA_WERROR=OFF
cmake --build build --target rerazidevara
exec ./build/ReraziDevara/App/rerazidevara "$@"
