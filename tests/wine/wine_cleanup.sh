#!/usr/bin/env bash
# Fixture cleanup for the Wine tests: ends every Wine process of the prefix, Xvfb, and the files.
set -uo pipefail
state=$1
[ -f "$state" ] || exit 0
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"
. "$state"
export DISPLAY WINEPREFIX
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
[ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
case "${KESTREL_WINE_ROOT:-}" in
  */kestrel-wine.*) rm -rf "$KESTREL_WINE_ROOT" ;;
esac
rm -f "$state"
exit 0
