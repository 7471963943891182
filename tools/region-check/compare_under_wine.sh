#!/usr/bin/env bash
# Compares the build's region data with what GDI gives under Wine: for every committed picture
# and every edge-case picture, the bytes (or the error text) of region-data against those of
# region-check.exe; then the regions built back from stored data, scaled and moved.
# usage: compare_under_wine.sh REGION-CHECK.exe REGION-DATA REGION-FIXTURES RESOURCES WORK-DIR
# Exits 77 (skipped) when the exe or Wine is missing. KESTREL_WINEPREFIX names a prefix to reuse.
set -u
exe=$1 model=$2 fixtures=$3 resources=$4 work=$5
if [ ! -f "$exe" ]; then
  echo "skipped: $exe missing (build the win32 preset)"
  exit 77
fi
command -v wine >/dev/null || { echo "skipped: no wine"; exit 77; }

export WINEPREFIX=${KESTREL_WINEPREFIX:-$work/prefix}
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all LC_ALL=C
mkdir -p "$work/pictures" "$work/out"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >"$work/wineboot.log" 2>&1
  wineserver -w
fi
"$fixtures" "$work/pictures" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The text after the program's name on the last line of an error output.
message() { tr -d '\r' <"$1" | tail -n 1 | sed 's/^[a-z-]*: //'; }

for bmp in "$resources"/*.bmp "$work"/pictures/*.bmp; do
  name=$(basename "$bmp" .bmp)
  out="$work/out/$name"
  "$model" "$bmp" "$out.model" 2>"$out.model.err"
  model_status=$?
  wine "$exe" "$bmp" "$out.gdi" 2>"$out.gdi.err"
  gdi_status=$?
  if [ $model_status -ne $gdi_status ]; then
    fail "$name: region-data exit $model_status, region-check exit $gdi_status"
  elif [ $model_status -ne 0 ]; then
    [ "$(message "$out.model.err")" = "$(message "$out.gdi.err")" ] ||
      fail "$name: error texts differ"
  elif ! cmp -s "$out.model" "$out.gdi"; then
    fail "$name: region data differs"
  else
    echo "same: $name ($(stat -c %s "$out.gdi") bytes)"
  fi
done

# A device-dependent bitmap is read as 24 bits per pixel: same outline for a 24-bit picture.
wine "$exe" "$resources/progress_background.bmp" "$work/out/ddb.gdi" --ddb &&
  cmp -s "$work/out/ddb.gdi" "$resources/window_region.bin" || fail "device-dependent bitmap"

# Regions built back from the stored data: scaled to the control, moved to its top left.
check_shape() {
  local what=$1 expected=$2
  shift 2
  wine "$exe" "$1" "$2" "$work/out/shape.gdi" "${@:3}" ||
    { fail "$what: region-check failed"; return; }
  local got
  got=$("$model" --show "$work/out/shape.gdi" | head -n 1)
  [ "$got" = "$expected" ] && echo "same: $what" || fail "$what: got '$got', expected '$expected'"
}
region=$resources/window_region.bin
check_shape "window region unscaled" "34 rectangles, bounds (1, 2) to (444, 182), 576 bytes" \
  --window "$region" 445 183 0 0 445 183
check_shape "window region moved" "34 rectangles, bounds (11, 22) to (454, 202), 576 bytes" \
  --window "$region" 445 183 10 20 999 999 --autosize
check_shape "window region twice as wide" "34 rectangles, bounds (2, 2) to (888, 182), 576 bytes" \
  --window "$region" 445 183 0 0 890 183
stop=$work/out/glyph_stop.model
check_shape "button region unscaled" "1 rectangles, bounds (3, 3) to (13, 13), 48 bytes" \
  --button "$stop" 16 16 16 16
check_shape "button region twice the size, not moved" \
  "1 rectangles, bounds (6, 6) to (26, 26), 48 bytes" --button "$stop" 16 16 32 32

# Errors while building a region, as Shift_JIS texts.
check_error() {
  local what=$1 expected=$2
  shift 2
  if wine "$exe" "$1" "$2" "$work/out/error.gdi" "${@:3}" 2>"$work/out/error.txt"; then
    fail "$what: no error"
    return
  fi
  local got
  got=$(message "$work/out/error.txt" | iconv -f CP932 -t UTF-8)
  [ "$got" = "$expected" ] && echo "same: $what" || fail "$what: got '$got'"
}
: >"$work/out/empty.bin"
head -c 32 /dev/zero >"$work/out/bad.bin"
check_error "window region without data" "Rgn1 のﾘｰｼﾞｮﾝ情報がありません" \
  --window "$work/out/empty.bin" 445 183 0 0 445 183
check_error "window region of no picture" "Rgn1:RgnBitmap のﾋﾞｯﾄﾏｯﾌﾟが正しくありません" \
  --window "$region" 0 183 0 0 445 183
check_error "window region from bad data" "ｳｨﾝﾄﾞｳﾘｰｼﾞｮﾝが作成できません" \
  --window "$work/out/bad.bin" 445 183 0 0 445 183
check_error "button region without data" "RgnBtn1 のﾘｰｼﾞｮﾝ情報がありません" \
  --button "$work/out/empty.bin" 16 16 16 16
check_error "button region of no picture" "RgnBtn1:Glyph1 のﾋﾞｯﾄﾏｯﾌﾟが正しくありません" \
  --button "$stop" 16 0 16 16
check_error "button region from bad data" "ﾘｰｼﾞｮﾝが作成できません" \
  --button "$work/out/bad.bin" 16 16 16 16

if [ $failures -ne 0 ]; then
  echo "$failures comparisons failed"
  exit 1
fi
echo "all region data the same under Wine"
