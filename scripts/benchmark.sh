#!/bin/sh
# Installs what is missing, builds the benchmark in build/ and runs it. Extra
# arguments go to Google Benchmark (for example --benchmark_filter=Chorus).
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERNOVALE_BUILD_BENCHMARKS=ON
cmake --build build --target FernovaleBenchmark
exec build/benchmarks/FernovaleBenchmark \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true "$@"
