#!/bin/sh
# Builds the concurrency stress test in build-tsan/ with ThreadSanitizer and
# runs it for FERNOVALE_STRESS_SECONDS seconds (default 5): audio, automation,
# state and timer threads at once. Any report fails the run.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

flags="-fsanitize=thread -fno-omit-frame-pointer -g"
link="-fsanitize=thread"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake --build build-tsan --target ConcurrencyStressTests

FERNOVALE_STRESS_SECONDS="${FERNOVALE_STRESS_SECONDS:-5}" xvfb-run -a build-tsan/tests/ConcurrencyStressTests
