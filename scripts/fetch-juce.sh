#!/bin/sh
# Downloads and unpacks Debian trixie's JUCE 8 source package into a cache
# outside the work tree, using the mirror this machine's apt already trusts,
# and applies our own fixes to it. Prints the unpacked tree's path. Later runs
# reuse the cache; when our fixes have changed since the tree was patched, the
# tree is unpacked afresh from the downloaded package and patched again.
set -eu

patches="$(cd "$(dirname "$0")" && pwd)/juce-patches"
cache="${FERNOVALE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/fernovale}"
tree="$cache/juce-src"

# Each applied fix leaves a stamp holding its checksum.
checksum() {
    sha256sum < "$1" | cut -d ' ' -f 1
}

# True when every stamp in the tree belongs to a current fix, unchanged.
stamps_are_current() {
    for stamp in "$tree"/.fernovale-*.patch; do
        [ -e "$stamp" ] || continue
        patch_file="$patches/${stamp##*/.fernovale-}"
        [ -f "$patch_file" ] && [ "$(cat "$stamp")" = "$(checksum "$patch_file")" ] || return 1
    done
}

apply_patches() {
    for patch_file in "$patches"/*.patch; do
        stamp="$tree/.fernovale-$(basename "$patch_file")"
        if [ ! -f "$stamp" ]; then
            patch -d "$tree" -p1 --forward --quiet --no-backup-if-mismatch < "$patch_file" >&2
            checksum "$patch_file" > "$stamp"
        fi
    done
}

unpack() {
    rm -rf "$tree"
    dpkg-source -x "$1" "$tree" >&2
    touch "$tree/.fernovale-complete"
}

downloaded=$(ls "$cache"/download/juce_*.dsc 2>/dev/null | tail -n 1 || true)

if [ -f "$tree/CMakeLists.txt" ] && [ -f "$tree/.fernovale-complete" ] && ! stamps_are_current \
   && [ -n "$downloaded" ]; then
    echo "fetch-juce: our fixes changed; unpacking JUCE afresh" >&2
    unpack "$downloaded"
fi

if [ -f "$tree/CMakeLists.txt" ] && [ -f "$tree/.fernovale-complete" ] && stamps_are_current; then
    apply_patches
    echo "$tree"
    exit 0
fi

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
         | awk -v rel="$codename" '$2 == rel { print $1; exit }')
if [ -z "$mirror" ]; then
    echo "fetch-juce: no apt mirror found for release '$codename'" >&2
    exit 1
fi

apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$cache/download"
printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s trixie main\n' \
    "$mirror" > "$apt_dir/sources.list"

apt_private() {
    apt-get -q \
        -o Dir::Etc::sourcelist="$apt_dir/sources.list" \
        -o Dir::Etc::sourceparts=- \
        -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::Cache="$apt_dir" \
        "$@"
}

apt_private update >&2
(cd "$cache/download" && apt_private source --download-only juce >&2)

unpack "$(ls "$cache"/download/juce_*.dsc | tail -n 1)"
apply_patches
echo "$tree"
