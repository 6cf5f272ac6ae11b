#!/usr/bin/env bash
# What the 64-bit Windows build needs on Debian 12, used by `make windows` and
# `make test-windows` only, so a Linux build installs none of it:
#   - the mingw-w64 cross compiler (posix threads), zlib for mingw, Wine to run
#     the Windows tests, Xvfb for the tests that open windows;
#   - libpng and libjpeg-turbo for mingw, which Debian does not package: they
#     are built here from Debian's own source packages into a private prefix.
#
# Usage: install-windows-deps.sh <deps folder>
#   <deps folder>/sources   the Debian source packages (.dsc, .orig.tar.*,
#                           .debian.tar.*); taken from third_party/windows in
#                           a source archive, else downloaded with `apt-get
#                           source`, unless they are already there
#   <deps folder>/mingw64   the prefix the two libraries are installed into
# Safe to run again: it does nothing when everything is in place.
set -euo pipefail

deps_dir=${1:?usage: install-windows-deps.sh <deps folder>}
mkdir -p "$deps_dir"
deps_dir=$(cd "$deps_dir" && pwd)
sources_dir=$deps_dir/sources
prefix=$deps_dir/mingw64
triple=x86_64-w64-mingw32
here=$(cd "$(dirname "$0")" && pwd)

# The libraries the Windows module carries; their upstream versions are named
# in THIRD-PARTY-NOTICES, so a different one is reported below.
source_packages=(libpng1.6 libjpeg-turbo)
expected_upstream=(1.6.39 2.1.5)

say() { echo "install-windows-deps: $*"; }

has_command() { command -v "$1" >/dev/null 2>&1; }
mingw_root=/usr/$triple

# What the Windows build uses, looked for itself first (as cmake/install-deps.sh
# does); only what is missing is asked of apt, by its Debian package.
missing=()
need() {
    local package=$1
    shift
    "$@" || missing+=("$package")
}
# The cross compiler, with std::thread through winpthreads, and its binutils.
need g++-mingw-w64-x86-64-posix eval \
    "has_command $triple-g++-posix && has_command $triple-gcc-posix && has_command $triple-windres && has_command $triple-objdump"
# zlib, which JUCE's Debian modules take from the system.
need libz-mingw-w64-dev eval "[ -f $mingw_root/include/zlib.h ] && [ -f $mingw_root/lib/libz.a ]"
# GoogleTest's sources, built for Windows with the tests.
need googletest test -f /usr/src/googletest/CMakeLists.txt
# Runs the Windows tests (Debian's wine64 keeps its binary off PATH).
need wine64 eval '{ has_command wine64 || [ -x /usr/lib/wine/wine64 ]; }'
# A virtual display for the tests that open windows.
need xvfb eval 'has_command Xvfb && has_command xvfb-run'
need xauth has_command xauth
need cmake has_command cmake
need ninja-build has_command ninja
need make has_command make

have_sources() {
    local p
    for p in "${source_packages[@]}"; do
        compgen -G "$sources_dir/${p}_*.dsc" >/dev/null || return 1
    done
}

# A source archive of a release carries them (third_party/windows): no download.
archived_sources=$here/../third_party/windows
if ! have_sources && compgen -G "$archived_sources/*.dsc" >/dev/null; then
    mkdir -p "$sources_dir"
    cp "$archived_sources"/* "$sources_dir"/
fi

built_stamp=$prefix/.uvo-built

if [ ${#missing[@]} -eq 0 ] && [ -f "$built_stamp" ]; then
    exit 0
fi
# dpkg-source unpacks the source packages, for a build of the two libraries.
[ -f "$built_stamp" ] || need dpkg-dev has_command dpkg-source

# Root runs the commands itself; anyone else goes through sudo, if there is one.
sudo=""
if [ "$(id -u)" -ne 0 ] && { [ ${#missing[@]} -ne 0 ] || ! have_sources; }; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "install-windows-deps: installing packages needs root, and sudo is not installed." >&2
        [ ${#missing[@]} -eq 0 ] || echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi
as_root() {
    if ! $sudo "$@"; then
        echo "install-windows-deps: '$*' failed." >&2
        exit 1
    fi
}

export DEBIAN_FRONTEND=noninteractive
# Another apt run (a second build on the same machine) holds the lock for a while.
apt_options=(-q -o DPkg::Lock::Timeout=600)
updated=0

if [ ${#missing[@]} -ne 0 ]; then
    command -v apt-get >/dev/null 2>&1 || {
        echo "install-windows-deps: no apt-get here (this script is for Debian 12). Install: ${missing[*]}" >&2
        exit 1
    }
    say "${#missing[@]} Debian package(s) missing: ${missing[*]}"
    as_root apt-get update "${apt_options[@]}"
    updated=1
    say "installing them (Wine is large: this takes a few minutes on a fresh system)..."
    as_root apt-get install -y "${apt_options[@]}" --no-install-recommends "${missing[@]}"
fi

# --- the source packages -------------------------------------------------------------
# `apt-get source` needs deb-src entries. Where the system has none, one file of
# ours mirrors its Debian deb entries as deb-src; written whole each time, so
# running this again changes nothing.
src_list=/etc/apt/sources.list.d/uvo-debian-src.sources

has_deb_src() {
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    grep -qsiE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

write_deb_src_entries() {
    local tmp
    tmp=$(mktemp)
    {
        echo "# deb-src twins of this system's Debian entries, for the Windows build's"
        echo "# libpng and libjpeg-turbo (written by Uvo's cmake/install-windows-deps.sh)."
        # deb822 stanzas whose types include deb, on a Debian archive.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && /URIs:[^\n]*debian/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
            /etc/apt/sources.list.d/*.sources 2>/dev/null || true
        # One-line entries, turned into stanzas.
        { grep -hsE '^[[:space:]]*deb[[:space:]]+[^#]*debian' /etc/apt/sources.list /etc/apt/sources.list.d/*.list || true; } |
            sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//' |
            while read -r uri suite components; do
                printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$components"
            done
    } >"$tmp"
    if ! grep -q '^Types: deb-src' "$tmp"; then
        rm -f "$tmp"
        echo "install-windows-deps: no Debian entries in the apt sources to add deb-src twins for;" >&2
        echo "  add deb-src lines for Debian 12 yourself, or put the source packages of" >&2
        echo "  ${source_packages[*]} into $sources_dir." >&2
        exit 1
    fi
    as_root install -m 644 "$tmp" "$src_list"
    rm -f "$tmp"
}

source_index_ready() {
    local p
    for p in "${source_packages[@]}"; do
        apt-cache showsrc --only-source "$p" 2>/dev/null | grep -q '^Package:' || return 1
    done
}

if ! have_sources; then
    if ! has_deb_src; then
        say "adding deb-src entries ($src_list) for apt-get source..."
        write_deb_src_entries
        as_root apt-get update "${apt_options[@]}"
        updated=1
    fi
    if ! source_index_ready; then
        [ $updated -eq 1 ] || as_root apt-get update "${apt_options[@]}"
    fi
    say "downloading the source packages ${source_packages[*]} into $sources_dir..."
    mkdir -p "$sources_dir"
    for p in "${source_packages[@]}"; do
        compgen -G "$sources_dir/${p}_*.dsc" >/dev/null && continue
        # Newest first; a mirror may list a version whose files it no longer
        # (or not yet) serves, so the next one is tried.
        fetched=0
        for v in $(apt-cache showsrc --only-source "$p" | sed -n 's/^Version: //p' | sort -rV | uniq); do
            if (cd "$sources_dir" && apt-get source --download-only -q "$p=$v" >"$deps_dir/download-$p.log" 2>&1); then
                fetched=1
                break
            fi
            say "$p $v could not be downloaded, trying an older version"
        done
        [ $fetched -eq 1 ] || {
            cat "$deps_dir/download-$p.log" >&2
            echo "install-windows-deps: no source package of $p could be downloaded." >&2
            exit 1
        }
    done
fi

# --- libpng and libjpeg-turbo for mingw ---------------------------------------------
[ -f "$built_stamp" ] && exit 0

toolchain=$here/mingw-w64-x86_64.cmake
work=$deps_dir/work
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"

# The newest source package of a name (a later download may sit beside an older one).
newest_dsc() { ls "$sources_dir/${1}"_*.dsc | sort -V | tail -n 1; }

unpack() {
    local dsc=$1 dest=$2
    dpkg-source -x "$dsc" "$dest" >"$work/unpack-$(basename "$dest").log" 2>&1 || {
        cat "$work/unpack-$(basename "$dest").log" >&2
        exit 1
    }
}

for i in "${!source_packages[@]}"; do
    dsc=$(newest_dsc "${source_packages[$i]}")
    upstream=$(basename "$dsc" .dsc | sed -E 's/^[^_]+_([0-9]+:)?//; s/-[^-]*$//')
    if [ "$upstream" != "${expected_upstream[$i]}" ]; then
        say "NOTE: ${source_packages[$i]} is $upstream here, THIRD-PARTY-NOTICES names ${expected_upstream[$i]}: update the notices."
    fi
    unpack "$dsc" "$work/${source_packages[$i]}"
    echo "$(basename "$dsc" .dsc)" >>"$work/versions"
done

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4

# ccache, where there is one, makes a rebuild in a fresh clone quick.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cross_cmake() {
    local name=$1 src=$2
    shift 2
    cmake -S "$src" -B "$work/build-$name" -G Ninja "${launcher[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/$name.log" 2>&1 &&
        cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
        cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
        tail -n 40 "$work/$name.log" >&2
        echo "install-windows-deps: building $name for mingw failed (log: $work/$name.log)" >&2
        exit 1
    }
}

say "building libpng and libjpeg-turbo for mingw into $prefix..."
# Static libraries only: the module carries them, and imports nothing but Windows' own DLLs.
cross_cmake libpng "$work/libpng1.6" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
# No SIMD: that would need nasm, and the plug-in decodes no JPEG on any hot path.
cross_cmake libjpeg-turbo "$work/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# JUCE includes jpeglib.h with JPEG_INTERNALS defined, which pulls in jpegint.h.
cp "$work/libjpeg-turbo/jpegint.h" "$prefix/include/"
# JUCE includes it inside a namespace of its own and names that namespace's
# `boolean`, which jconfig.h leaves to Windows' rpcndr.h (outside it) once that
# header is read. The typedef is made unconditional: the same type as
# rpcndr.h's and as the library was built with (unsigned char), so nothing
# changes for the library.
sed -i 's|^#ifndef __RPCNDR_H__ .*$|#if 1 /* Uvo: always, see cmake/install-windows-deps.sh */|' "$prefix/include/jconfig.h"
grep -q '^#if 1 /\* Uvo' "$prefix/include/jconfig.h" || {
    echo "install-windows-deps: jconfig.h is not as expected; see the boolean typedef in $prefix/include/jconfig.h" >&2
    exit 1
}

cp "$work/versions" "$prefix/VERSIONS"
touch "$built_stamp"
say "done: $(tr '\n' ' ' <"$prefix/VERSIONS")"
