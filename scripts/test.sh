#!/bin/sh
# Installs what is missing, builds everything in build/ and runs every test.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
# The editor tests need a display; Xvfb gives them one.
xvfb-run -a ctest --test-dir build --output-on-failure -j "$(nproc)"
