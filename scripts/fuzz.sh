#!/bin/sh
# Builds the saved-state fuzzer in build-fuzz/ (clang 14, libFuzzer, ASan and
# UBSan over the plug-in and JUCE), writes the seed blocks and fuzzes
# setStateInformation for FUZZ_SECONDS seconds (default 60) in FUZZ_JOBS
# processes (default: one per core). Arguments go to libFuzzer.
#
#   Long run:  FUZZ_SECONDS=3600 ./scripts/fuzz.sh
#   Replay:    build-fuzz/fuzz/StateFuzzer build-fuzz/fuzz/crash-<hash>
#
# Inputs that reach new code are kept in build-fuzz/fuzz/corpus for the next
# run. A crash, sanitizer report, broken property or hang (10 s) writes the
# input to build-fuzz/fuzz/ and fails the run.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
link="-fsanitize=address,undefined"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
    -DFERNOVALE_BUILD_TESTS=OFF -DFERNOVALE_BUILD_FUZZERS=ON
cmake --build build-fuzz --target StateFuzzer StateFuzzerSeeds

work=build-fuzz/fuzz
rm -rf "$work/seeds"
"$work/StateFuzzerSeeds" "$work/seeds"
mkdir -p "$work/corpus"

"$work/StateFuzzer" -fork="${FUZZ_JOBS:-$(nproc)}" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
    -dict=fuzz/StateFuzzer.dict -artifact_prefix="$work/" "$@" "$work/corpus" "$work/seeds"
