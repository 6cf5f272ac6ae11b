#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing, and
# generates the decimal-comma locale the locale tests run under. Safe to run
# again: it does nothing when everything is in place.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libgtest-dev googletest libbenchmark-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libgl-dev
    locales         # fr_FR.UTF-8: number texts must not follow a decimal-comma locale
    xvfb xauth      # a virtual display for the tests that open real windows
    libxtst6        # real pointer input for those tests (the XTEST extension)
)

# The locale the tests look for: French writes 1,5 where C writes 1.5.
test_locale="fr_FR.UTF-8"

has_test_locale() {
    locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8'
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && has_test_locale; then
    exit 0
fi

# Root runs the commands itself; anyone else goes through sudo, if there is one.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "install-deps: these steps need root, and sudo is not installed:" >&2
        [ ${#missing[@]} -eq 0 ] || echo "  apt-get install ${missing[*]}" >&2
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
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "install-deps: no apt-get here (this script is for Debian 12). Install: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    echo "install-deps: ${#missing[@]} Debian package(s) missing: ${missing[*]}"
    echo "install-deps: refreshing the package lists (apt-get update)..."
    as_root apt-get update -q
    echo "install-deps: downloading and installing the packages; on a fresh system this takes a few minutes..."
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
    echo "install-deps: packages installed."
fi

if ! has_test_locale; then
    echo "install-deps: generating the $test_locale locale..."
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null 2>&1; then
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
