#!/usr/bin/env bash
# cmake/install-deps.sh looks for what the build uses before it asks a package
# manager for anything. Run on a machine where everything is installed (as
# `make` leaves it), with the package tools replaced:
#   - stand-ins for dpkg, apt, sudo and the locale tools, which record their call;
#   - or a PATH without any of them, as on a distribution that is not Debian.
# pkg-config pointed at an empty folder makes the libraries look missing.
# Usage: install-deps-test.sh <path to install-deps.sh>
set -uo pipefail

script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

package_tools=(dpkg dpkg-query apt apt-get apt-cache aptitude sudo locale-gen localedef)

# Stand-ins: each records its name and arguments, and succeeds without doing anything.
mkdir "$work/standins"
for tool in "${package_tools[@]}"; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 0\n' "$tool" "$work" > "$work/standins/$tool"
    chmod +x "$work/standins/$tool"
done

# Every command on PATH but the package tools.
mkdir "$work/nodebian"
IFS=: read -r -a path_dirs <<< "$PATH"
for dir in "${path_dirs[@]}"; do
    # The first folder on PATH wins, as for the shell.
    case "$dir" in /*) [ -d "$dir" ] && cp -sn "$dir"/* "$work/nodebian/" 2>/dev/null ;; esac
done
for tool in "${package_tools[@]}"; do
    rm -f "$work/nodebian/$tool"
done

mkdir "$work/no-pkgconfig-files"

# run <name> <PATH> [VAR=value...]: runs the script, keeps its status and output.
run() {
    local name=$1 path=$2
    shift 2
    rm -f "$work/calls"
    env PATH="$path" "$@" bash "$script" > "$work/$name.out" 2>&1
    status=$?
    calls="$(cat "$work/calls" 2>/dev/null || true)"
    output="$(cat "$work/$name.out")"
}

# 1. Debian, everything installed: nothing to do, no package tool called.
run debian-complete "$work/standins:$PATH"
[ "$status" -eq 0 ] || fail "everything installed: exit status $status, output: $output"
[ -z "$calls" ] || fail "everything installed: package tools were called: $calls"

# 2. Not Debian, everything installed: the same, without apt or dpkg to be found.
run other-complete "$work/nodebian"
[ "$status" -eq 0 ] || fail "no dpkg/apt, everything installed: exit status $status, output: $output"

# 3. Debian, the pkg-config libraries missing: apt-get is asked for exactly their
#    packages; they do not appear (the stand-in installs nothing), which is reported.
run debian-libraries-missing "$work/standins:$PATH" PKG_CONFIG_LIBDIR="$work/no-pkgconfig-files" PKG_CONFIG_PATH=
expected_packages="libgtest-dev libbenchmark-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev libgl-dev"
install_call="$(grep 'apt-get install' <<< "$calls" || true)"
[[ "$install_call" == *"install -y -q --no-install-recommends $expected_packages" ]] \
    || fail "libraries missing: expected apt-get install of '$expected_packages', got calls: $calls"
[ "$status" -ne 0 ] || fail "libraries missing: packages that did not appear were reported as installed"
grep -q 'still missing' <<< "$output" || fail "libraries missing: no 'still missing' report in: $output"

# 4. Not Debian, the libraries missing: a clear failure naming what is missing.
run other-libraries-missing "$work/nodebian" PKG_CONFIG_LIBDIR="$work/no-pkgconfig-files" PKG_CONFIG_PATH=
[ "$status" -ne 0 ] || fail "no apt, libraries missing: exit status 0"
grep -q 'no apt-get here' <<< "$output" || fail "no apt, libraries missing: no word of the missing apt-get in: $output"
grep -q 'GoogleTest' <<< "$output" || fail "no apt, libraries missing: GoogleTest not named in: $output"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "install-deps.sh: all cases passed"
