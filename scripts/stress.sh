#!/bin/sh
# Builds the concurrency stress test, the plug-in bundle and the host stress
# program in build-tsan/ with ThreadSanitizer. Runs the concurrency stress
# test for FERNOVALE_STRESS_SECONDS seconds (default 5): audio, automation,
# state and timer threads at once; then the host stress program, which loads
# the bundle and puts whole instance lives under a host's audio, worker and UI
# threads, for FERNOVALE_HOST_STRESS_SECONDS seconds (default 30) per run-loop
# set-up. Any report fails the run.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

flags="-fsanitize=thread -fno-omit-frame-pointer -g"
link="-fsanitize=thread"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake --build build-tsan --target ConcurrencyStressTests HostStressTests

FERNOVALE_STRESS_SECONDS="${FERNOVALE_STRESS_SECONDS:-5}" xvfb-run -a build-tsan/tests/ConcurrencyStressTests

FERNOVALE_STRESS_SECONDS="${FERNOVALE_HOST_STRESS_SECONDS:-30}" xvfb-run -a build-tsan/tests/host/HostStressTests \
    build-tsan/FERNOVALE_artefacts/RelWithDebInfo/VST3/FERNOVALE.vst3
