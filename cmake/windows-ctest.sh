#!/usr/bin/env bash
# windows-ctest.sh <build folder> [parallel jobs]
#
# Runs the cross-built Windows tests through ctest under Wine (`make
# test-windows`). The whole run gets a virtual display of its own, since the
# editor tests open real windows, and one Wine server, kept up from the first
# test to the last instead of one started per test program; it is stopped at
# the end, with every Wine process of this run's prefix.
set -euo pipefail

build=$(cd "${1:?usage: windows-ctest.sh <build folder> [parallel jobs]}" && pwd)
jobs=${2:-1}

if [ -z "${UVO_WINDOWS_DISPLAY:-}" ]; then
    # A fresh server, never the desktop's: the test windows would take its focus.
    command -v xvfb-run >/dev/null || {
        echo "windows-ctest: xvfb-run is missing (make test-windows installs it)" >&2
        exit 1
    }
    exec env UVO_WINDOWS_DISPLAY=1 xvfb-run -a -s "-screen 0 2560x1440x24 -nolisten tcp" "$0" "$build" "$jobs"
fi

wine=$(sed -n 's/^UVO_WINE64:FILEPATH=//p' "$build/CMakeCache.txt")
wineserver=$(dirname "$wine")/wineserver
[ -x "$wine" ] && [ -x "$wineserver" ] || {
    echo "windows-ctest: no Wine found through $build/CMakeCache.txt" >&2
    exit 1
}

# As cmake/wine-run.sh runs each program: its output into files, never a pipe.
export WINEPREFIX=$build/wine
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
mkdir -p "$WINEPREFIX"

stop_wine() {
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
}
trap stop_wine EXIT

"$wineserver" -p >"$build/wineserver.log" 2>&1
# Creates the prefix on the first run (some 20 s), checks it afterwards.
"$wine" wineboot --init >"$build/wineboot.log" 2>&1 </dev/null || {
    cat "$build/wineboot.log" >&2
    echo "windows-ctest: Wine could not set up its prefix in $WINEPREFIX" >&2
    exit 1
}

# Under Wine each test program takes a second or so to start, so the tests run
# side by side, except those that open real windows: they take the keyboard
# focus and bring their windows to the front, and all share this one display,
# so they run one at a time afterwards.
# (The suites declared with UVO_REAL_WINDOW_SUITE.)
window_tests='RealWindow|OverlayWindow|VirtualDisplayWindow'
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$window_tests" || status=$?
ctest --test-dir "$build" --output-on-failure -R "$window_tests" || status=$?
exit $status
