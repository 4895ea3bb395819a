#!/bin/sh
# Installs what is missing, then builds the FERNOVALE.vst3 bundle in build/.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target FERNOVALE_VST3
echo "Built: $(pwd)/build/FERNOVALE_artefacts/Release/VST3/FERNOVALE.vst3"
