#!/bin/sh
# Builds every test in build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer (the default compiler, as for build/) and runs
# the whole CTest suite there. Any finding aborts the program that makes it,
# so the run fails.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
link="-fsanitize=address,undefined"

# Flags given here reach only this build folder; JUCE configures its helper
# tool juceaide separately and builds it without them.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link"

# The build already runs instrumented programs (test discovery, the VST3
# manifest helper), so the options hold for it too.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1"

cmake --build build-asan
xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
