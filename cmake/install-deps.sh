#!/usr/bin/env bash
# Makes sure what the build and the tests use is here, installs what is missing
# from Debian's packages, and generates the decimal-comma locale the locale
# tests run under. Safe to run again.
#
# It looks for the things themselves first (commands on PATH, libraries through
# pkg-config, JUCE's CMake package, fonts, the locale, Xvfb). Only when one is
# missing does it turn to the package manager: on a machine that has everything,
# whatever its distribution, it exits 0 without calling dpkg or apt.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The locale the tests look for: French writes 1,5 where C writes 1.5.
test_locale="fr_FR.UTF-8"

has_command() { command -v "$1" >/dev/null 2>&1; }

has_cmake() {
    # cmake_minimum_required in CMakeLists.txt
    local version
    version="$(cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9][0-9]*\.[0-9][0-9]*\).*/\1/p')"
    [ -n "$version" ] && printf '3.22\n%s\n' "$version" | sort -V -C
}

has_pkg() { has_command pkg-config && pkg-config --exists "$@"; }

# JUCE 7.0.5's CMake package where find_package(JUCE 7.0.5 EXACT CONFIG) looks
# for it (a source archive carries its own in third_party/JUCE), with the
# juceaide tool it runs during the build.
has_juce() {
    local dir found=""
    for dir in ${JUCE_DIR:-} "$root_dir"/third_party/JUCE/lib/cmake/JUCE-7.0.5 \
        /usr/lib/*/cmake/JUCE-7.0.5 /usr/lib/cmake/JUCE-7.0.5 \
        /usr/local/lib/*/cmake/JUCE-7.0.5 /usr/local/lib/cmake/JUCE-7.0.5; do
        if [ -f "$dir/JUCEConfig.cmake" ] && [ -f "$dir/JUCEConfigVersion.cmake" ]; then
            found="$dir"
            break
        fi
    done
    [ -n "$found" ] || return 1
    has_command juceaide || compgen -G "/usr/lib/*/juce/juceaide" >/dev/null \
        || [ -x /usr/local/lib/juce/juceaide ] || [ -n "${JUCE_JUCEAIDE:-}" ]
}

# JUCE's default sans-serif face here, which the tests' pictures are drawn with.
has_dejavu_font() {
    if has_command fc-list; then
        fc-list 'DejaVu Sans' file 2>/dev/null | grep -q .
    else
        compgen -G "/usr/share/fonts/*/dejavu/DejaVuSans.ttf" >/dev/null
    fi
}

has_test_locale() {
    locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8'
}

can_generate_locale() { has_command locale-gen || has_command localedef; }

# Each check, what it stands for, and the Debian package that provides it.
missing=()      # Debian packages
missing_what=() # what they stand for, for a machine without apt
need() {
    local package=$1 what=$2
    shift 2
    if ! "$@"; then
        missing+=("$package")
        missing_what+=("$what")
    fi
}

check_everything() {
    missing=()
    missing_what=()
    need build-essential "a C and C++ compiler and make" \
        eval 'has_command cc && has_command c++ && has_command make'
    need cmake "CMake 3.22 or later" has_cmake
    need ninja-build "ninja" has_command ninja
    need pkg-config "pkg-config" has_command pkg-config
    need juce-modules-source "JUCE 7.0.5 (its CMake package and juceaide)" has_juce
    need libgtest-dev "GoogleTest (pkg-config gtest)" has_pkg gtest gtest_main
    need libbenchmark-dev "Google Benchmark (pkg-config benchmark)" has_pkg benchmark
    need libfreetype-dev "FreeType headers (pkg-config freetype2)" has_pkg freetype2
    need libfontconfig1-dev "Fontconfig headers (pkg-config fontconfig)" has_pkg fontconfig
    need libpng-dev "libpng headers (pkg-config libpng)" has_pkg libpng
    need libjpeg-dev "libjpeg headers (pkg-config libjpeg)" has_pkg libjpeg
    need libasound2-dev "ALSA headers (pkg-config alsa)" has_pkg alsa
    need libx11-dev "X11 headers (pkg-config x11)" has_pkg x11
    need libxext-dev "Xext headers (pkg-config xext)" has_pkg xext
    need libxinerama-dev "Xinerama headers (pkg-config xinerama)" has_pkg xinerama
    need libxrandr-dev "XRandR headers (pkg-config xrandr)" has_pkg xrandr
    need libxcursor-dev "Xcursor headers (pkg-config xcursor)" has_pkg xcursor
    need libxtst-dev "XTest headers for the real-window benchmark (pkg-config xtst)" has_pkg xtst
    need libgl-dev "OpenGL headers (pkg-config gl)" has_pkg gl
    need fonts-dejavu-core "the DejaVu Sans font" has_dejavu_font
    need xvfb "Xvfb and xvfb-run" eval 'has_command Xvfb && has_command xvfb-run'
    need xauth "xauth" has_command xauth
    if ! has_test_locale; then
        need locales "locale-gen or localedef, to make the $test_locale locale" can_generate_locale
    fi
}

check_everything
if [ ${#missing[@]} -eq 0 ] && has_test_locale; then
    exit 0
fi

report_missing() {
    local i
    for i in "${!missing[@]}"; do
        echo "  ${missing_what[$i]}  (Debian: ${missing[$i]})" >&2
    done
}

# Root runs the commands itself; anyone else goes through sudo, if there is one.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if has_command sudo; then
        sudo="sudo"
    else
        echo "install-deps: these steps need root, and sudo is not installed:" >&2
        report_missing
        has_test_locale || echo "  generate the $test_locale locale (locale-gen)" >&2
        echo "Run 'make deps' as root once (or install sudo), then run make again." >&2
        exit 1
    fi
fi

as_root() {
    if ! $sudo "$@"; then
        echo "install-deps: '$*' failed." >&2
        [ -z "$sudo" ] || echo "Is your user allowed to use sudo? Otherwise run 'make deps' as root." >&2
        exit 1
    fi
}

if [ ${#missing[@]} -ne 0 ]; then
    if ! has_command apt-get; then
        echo "install-deps: missing, and no apt-get here to install it (this script installs from Debian 12):" >&2
        report_missing
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    echo "install-deps: ${#missing[@]} Debian package(s) missing: ${missing[*]}"
    echo "install-deps: refreshing the package lists (apt-get update)..."
    as_root apt-get update -q
    echo "install-deps: downloading and installing the packages; on a fresh system this takes a few minutes..."
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
    check_everything
    if [ ${#missing[@]} -ne 0 ]; then
        echo "install-deps: still missing after installing the packages:" >&2
        report_missing
        exit 1
    fi
    echo "install-deps: packages installed."
fi

if ! has_test_locale; then
    echo "install-deps: generating the $test_locale locale..."
    if [ -f /etc/locale.gen ] && has_command locale-gen; then
        # Enable it in /etc/locale.gen (uncomment, or add the line) so that it
        # survives a later reconfiguration of the locales package.
        if grep -q '^# *fr_FR\.UTF-8 UTF-8' /etc/locale.gen; then
            as_root sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        elif ! grep -q '^fr_FR\.UTF-8 UTF-8' /etc/locale.gen; then
            echo "fr_FR.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
        fi
        as_root locale-gen
    else
        as_root localedef -i fr_FR -c -f UTF-8 "$test_locale"
    fi
    has_test_locale || {
        echo "install-deps: the $test_locale locale is still missing after generating it." >&2
        exit 1
    }
fi
