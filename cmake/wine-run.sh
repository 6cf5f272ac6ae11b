#!/usr/bin/env bash
# wine-run.sh <wine64> <wine prefix> <program.exe> [arguments...]
#
# Runs a Windows test program under Wine for ctest: the emulator of the
# cross build (cmake/UvoTests.cmake sets it), for the test runs and for the
# listing of their cases alike. Passes the program's exit code on.
#
# Wine's output goes to files first and is copied out once the program has
# ended: Wine's background server keeps whatever stdout and stderr it was
# started with, so a pipe (ctest reads the tests through pipes) would stay
# open until the server goes away. Windows programs end their lines with CR LF;
# the CRs are dropped, so ctest reads the case names as they are.
set -uo pipefail

wine=$1
export WINEPREFIX=$2
shift 2

# No Wine debug channels; no Mono or Gecko install prompt (nothing here needs
# .NET or a browser engine); no menu entries written to the desktop.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

mkdir -p "$WINEPREFIX"
out=$(mktemp "${TMPDIR:-/tmp}/uvo-wine-out.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/uvo-wine-err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT

"$wine" "$@" >"$out" 2>"$err" </dev/null
status=$?

tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit $status
