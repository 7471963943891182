#!/usr/bin/env bash
# Runs a Windows test program ($2, with arguments $3...) in the prefix of the Wine session that
# CTest gave the test (state file $1.<id>, session 0 when CTest gave none) and passes its exit
# code on. Its output goes through a file: a Wine process that lives on must
# not keep CTest's pipe open.
set -uo pipefail
# CTest names the session as "id:<n>,slots:1".
session=${CTEST_RESOURCE_GROUP_0_WINE:-id:0}
session=${session#id:}
state=$1.${session%%,*}
exe=$(realpath -- "$2")
shift 2
[ -f "$state" ] || { echo "no Wine session ($state): run through ctest" >&2; exit 1; }
[ -f "$exe" ] || { echo "$exe missing: cmake --preset win32 && cmake --build --preset win32" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"
. "$state"
export DISPLAY WINEPREFIX
out=$(mktemp)
(cd "$(dirname "$exe")" && timeout --kill-after=5 240 wine "$exe" "$@" </dev/null >"$out" 2>&1)
rc=$?
cat "$out"
rm -f "$out"
exit $rc
