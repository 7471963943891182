#!/usr/bin/env bash
# Fixture setup for the Wine tests: $2 sessions (default 1), each an Xvfb display, a Wine prefix
# and a persistent wineserver of its own, made side by side. Session i writes DISPLAY,
# WINEPREFIX and what the cleanup needs to the state file $1.i; CTest hands each test one
# session (the "wine" resource), so tests in different sessions run at the same time.
set -euo pipefail
state=$1
sessions=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"

for tool in Xvfb wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "wine_setup: $tool missing (run scripts/setup)" >&2; exit 1; }
done

# One session into the state file $1.
make_session() {
  local state=$1 root xvfb_pid display=
  root=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-wine.XXXXXX")
  # Xvfb picks a free display and tells its number through the FIFO; it must not hold CTest's
  # pipes, so it gets its own session and a log file.
  mkfifo "$root/display.fifo"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root/display.fifo" \
    </dev/null >"$root/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 30 display <"$root/display.fifo" || true
  if [ -z "$display" ]; then
    echo "wine_setup: Xvfb did not start" >&2
    cat "$root/xvfb.log" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    return 1
  fi
  export DISPLAY=":$display" WINEPREFIX="$root/prefix"

  cat >"$state" <<STATE
KESTREL_WINE_ROOT=$root
XVFB_PID=$xvfb_pid
DISPLAY=$DISPLAY
WINEPREFIX=$WINEPREFIX
STATE

  {
    wineboot -i
    # Without a window manager Wine waits 2 s for each hidden window; unmanaged windows do not.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f
    # The windows ask for MS P Gothic; its proportional stand-in here is IPA P Gothic.
    for name in 'ＭＳ Ｐゴシック' 'MS PGothic'; do
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$name" /t REG_SZ /d IPAPGothic /f
    done
    wineserver -w
  } </dev/null >"$root/wineboot.log" 2>&1 || {
    echo "wine_setup: wineboot failed" >&2
    cat "$root/wineboot.log" >&2
    return 1
  }
  # One server for all its tests: each run then starts in a fraction of a second.
  setsid wineserver -p </dev/null >>"$root/wineboot.log" 2>&1
  echo "wine_setup: session $state: display $DISPLAY, prefix $WINEPREFIX"
}

pids=()
for ((i = 0; i < sessions; i++)); do
  make_session "$state.$i" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
