#!/usr/bin/env bash
# Fixture cleanup for the Wine tests: in every session ($1.*), ends every Wine process of the
# prefix and Xvfb, and removes the files.
set -uo pipefail
base=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"
for state in "$base".*; do
  [ -f "$state" ] || continue
  (
    . "$state"
    export DISPLAY WINEPREFIX
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    case "${KESTREL_WINE_ROOT:-}" in
      */kestrel-wine.*) rm -rf "$KESTREL_WINE_ROOT" ;;
    esac
  )
  rm -f "$state"
done
exit 0
