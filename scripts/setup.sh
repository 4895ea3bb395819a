#!/bin/sh
# Installs the Debian packages the build and the tests need (only those that
# are missing) and fetches JUCE 8 into the cache. Safe to run repeatedly.
set -eu

packages="
    build-essential cmake ninja-build pkg-config dpkg-dev patch
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev
    libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
    libxrandr-dev libxrender-dev libxtst-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
    googletest libgtest-dev libbenchmark-dev
    libflac-dev libvorbis-dev libogg-dev
    xvfb xauth fonts-dejavu-core
    clang libclang-rt-14-dev
"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    echo "setup: installing$missing" >&2
    $sudo apt-get update -q
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

"$(dirname "$0")/fetch-juce.sh" > /dev/null
