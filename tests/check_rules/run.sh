#!/usr/bin/env bash
# The rules checker (scripts/check-rules) on scratch copies of a few of the tree's files, never
# on the tree itself: the clean copy passes; each break of a rule planted in it fails, named by
# its file and line; the lines the rules allow, planted alike, pass.
#   tests/check_rules/run.sh [-v]   (-v: show the checker's output of the run with every break)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
checker="$root/scripts/check-rules"
verbose=${1:-}
scratch=$(mktemp -d /tmp/kestrel-check-rules.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
clean="$scratch/clean"
mkdir -p "$clean/src"

# The files of the clean copy, found by what they hold (the tree's files move and change
# names): those that use what a layer's list or a rule's exception allows. A layer whose folder
# holds no such file is left out; the breaks planted there go into a file of their own.
while IFS='|' read -r layer text; do
  [ -d "$root/src/$layer" ] || continue
  find "$root/src/$layer" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
    sort -z | { xargs -0 -r grep -lF -- "$text" || true; } | head -n 2 >"$scratch/picked"
  while IFS= read -r f; do
    mkdir -p "$clean/src/$layer"
    cp "$f" "$clean/src/$layer/"
  done <"$scratch/picked"
done <<'PICKS'
base|#include <zlib.h>
base|#include <emmintrin.h>
base|LastPathDelimiter(
platform|#include <
platform/posix|#include <curl/curl.h>
platform/posix|#include <unistd.h>
platform/win32|MultiByteToWideChar
platform/win32|#include <winsock2.h>
ui/win32|#include <commctrl.h>
ui/console|#include <
download|'\\'
parse|#include <
merge|#include <
PICKS
[ -n "$(find "$clean/src" -type f)" ] || { echo "check_rules: no file of src/ was copied" >&2; exit 1; }

failures=0
fail() {
  echo "check_rules: $*" >&2
  failures=$((failures + 1))
}

if ! out=$(python3 "$checker" "$clean" 2>&1); then
  fail "the clean copy of these files fails:"
  (cd "$clean" && find src -type f | sort | sed 's/^/  /') >&2
  echo "$out" >&2
  exit 1
fi
[ -z "$out" ] || fail "the clean copy passes but the checker prints: $out"

# plant TREE LAYER LINE: LINE added to the first file of TREE/src/LAYER (a file of its own when
# there is none), each "<NL>" in it a line break; prints "file:line" of its last line.
plant() {
  local tree=$1 layer=$2 line=$3 f
  f=
  if [ -d "$tree/src/$layer" ]; then
    f=$(find "$tree/src/$layer" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sort |
      head -n 1)
  fi
  if [ -z "$f" ]; then
    mkdir -p "$tree/src/$layer"
    f="$tree/src/$layer/planted.cpp"
    printf '#include <string>\n' >"$f"
  fi
  [ -z "$(tail -c 1 "$f")" ] || printf '\n' >>"$f"
  printf '%s\n' "${line//<NL>/$'\n'}" >>"$f"
  echo "${f#"$tree"/}:$(wc -l <"$f")"
}

# Layer | what the checker must say of the line (empty: the line breaks no rule) | the line.
cases=$(
  cat <<'CASES'
download|<unistd.h> in src/download, a portable layer|#include <unistd.h>
grabber|<pthread.h> in src/grabber, a portable layer|#include <pthread.h>
grabber|<signal.h> in src/grabber, a portable layer|#include <signal.h>
base|<windows.h> in src/base, a portable layer: only standard C++ headers and <emmintrin.h> <zlib.h>|#include <windows.h>
platform|<sys/stat.h> in src/platform, a portable layer|#include <sys/stat.h>
app|<stdio.h> in src/app, a portable layer|#include <stdio.h>
table|<curl/curl.h> in src/table, a portable layer|  #  include <curl/curl.h>
widgets|<unistd.h> in src/widgets: no layer list|#include <unistd.h>
platform/posix|<windows.h> in src/platform/posix: neither a standard C++ header nor on the platform/posix layer's list|#include <windows.h>
platform/win32|<unistd.h> in src/platform/win32: neither|#include <unistd.h>
ui/console|<windows.h> in src/ui/console: neither|#include <windows.h>
ui/win32|<pthread.h> in src/ui/win32: neither|#include <pthread.h>
parse|a path delimiter searched by hand (rfind('\\')): the second byte of a Shift_JIS character (表, ソ, 十, 能) can be 0x5C; use LastPathDelimiter, EndsWithPathDelimiter or LastFolderDelimiter (base/sjis.h)|    const auto cut = path.rfind('\\');
merge|a path delimiter searched by hand (find_last_of('\\')): the second byte|    const size_t cut = name.find_last_of('\\');
run|a path delimiter searched by hand (back() == '\\'): the second byte|    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
app|a path delimiter searched by hand (rfind("\\")): the second byte|    return path.rfind("\\", end);
grabber|a path delimiter searched by hand (back() != '\\'): the second byte|    if (dir.back() != '\\') dir += '\\';
ui/console|a path delimiter searched by hand ('\\' == path.back()): the second byte|    if ('\\' == path.back()) return;
app|a sleeping wait (sleep_for) outside src/platform|    std::this_thread::sleep_for(std::chrono::milliseconds(50));
download|a sleeping wait (usleep()) outside src/platform|    usleep(1000);
parse|a sleeping wait (usleep()) outside src/platform|    /* a comment over<NL>       two lines */ usleep(1000);
ui/win32|a sleeping wait (Sleep()) outside src/platform|    Sleep(10);
grabber|a sleeping wait (nanosleep()) outside src/platform|    nanosleep(&ts, nullptr);
ui/console|a sleeping wait (sleep()) outside src/platform|    ::sleep(1);
ui/win32|a code page conversion by a system call (MultiByteToWideChar) outside src/base and src/platform: use Cp932ToUtf8|    MultiByteToWideChar(932, 0, s, -1, w, n);
merge|a code page conversion by a system call (WideCharToMultiByte)|    WideCharToMultiByte(932, 0, w, -1, s, n, nullptr, nullptr);
grabber|a code page conversion by a system call (iconv)|    iconv(cd, &in, &inLeft, &out, &outLeft);
table|a code page conversion by a system call (mbstowcs)|    std::mbstowcs(w, s, n);
run|a code page conversion by a system call (wcstombs)|    std::wcstombs(s, w, n);
base||#include <zlib.h>
base||    iconv(cd, &in, &inLeft, &out, &outLeft);
platform||    std::this_thread::sleep_for(std::chrono::milliseconds(1));
platform/posix||#include <pthread.h>
platform/posix||    usleep(1000);
platform/win32||    MultiByteToWideChar(932, 0, s, -1, w, n);
ui/win32||#include <windows.h>
ui/console||#include <termios.h>
parse||#include <string_view>
parse||    const auto slash = url.rfind('/');
parse||    const auto cut = LastPathDelimiter(path);
download||    const size_t cut = wide.rfind(L'\\');
run||    // never rfind('\\'), sleep_for or iconv here; see #include <unistd.h>
run||    /* no Sleep(10) nor MultiByteToWideChar(932, ...) */ int kept = 0;
table||/*<NL>#include <unistd.h><NL>    usleep(1000);<NL>*/
parse||    const char* raw = R"x(usleep(1) "iconv(" )" )x";
merge||    Log("sleep(1) and iconv( in a message");
merge||    static constexpr int kMillion = 1'000'000; const char q = '\'';
CASES
)

while IFS='|' read -r layer says line; do
  tree="$scratch/case"
  rm -rf "$tree"
  cp -a "$clean" "$tree"
  at=$(plant "$tree" "$layer" "$line")
  status=0
  out=$(python3 "$checker" "$tree" 2>&1) || status=$?
  if [ -z "$says" ]; then
    if [ "$status" != 0 ] || [ -n "$out" ]; then
      fail "src/$layer, $line: breaks no rule, but the checker says (status $status): $out"
    fi
  elif [ "$status" != 1 ]; then
    fail "src/$layer, $line: the checker passes it (status $status)"
  else
    case "$out" in
      "$at: $says"*) [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] ||
        fail "$at: more than the planted line named: $out" ;;
      *) fail "$at: expected \"$at: $says...\", got: $out" ;;
    esac
  fi
done <<<"$cases"

# Every break at once, each in its own layer's file: each is named, nothing else is.
tree="$scratch/all"
cp -a "$clean" "$tree"
: >"$scratch/expected"
while IFS='|' read -r layer says line; do
  [ -n "$says" ] || continue
  at=$(plant "$tree" "$layer" "$line")
  printf '%s: %s\n' "$at" "$says" >>"$scratch/expected"
done <<<"$cases"
status=0
python3 "$checker" "$tree" >"$scratch/all.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "every break at once: status $status"
while IFS= read -r want; do
  grep -qF -- "$want" "$scratch/all.out" || fail "every break at once: no line \"$want\""
done <"$scratch/expected"
while IFS= read -r got; do
  named=0
  while IFS= read -r want; do
    case "$got" in "$want"*) named=1 ;; esac
  done <"$scratch/expected"
  [ "$named" = 1 ] || fail "every break at once: a line not planted: $got"
done <"$scratch/all.out"
[ "$verbose" != -v ] || { echo "-- scripts/check-rules on every break at once (status $status):"; cat "$scratch/all.out"; }

# Two files of one library, each a file of its own in the clean copy (no "<NL>" in a path):
# file A | its lines | file B | its lines | what the checker must say of B (empty: nothing).
twins=$(
  cat <<'CASES'
parse/twin_a.cpp|namespace {<NL>int Width(int x) { return x; }<NL>}  // namespace|parse/twin_b.cpp|namespace kestrel {<NL>namespace {<NL>long Width(long x) { return 2 * x; }<NL>}  // namespace<NL>}  // namespace kestrel|Width, of internal linkage, is also defined in src/parse/twin_a.cpp:2
merge/twin_a.cpp|static int Count(const char* s) { return *s; }|merge/twin_b.cpp|namespace {<NL>constexpr int kLimit = 3;<NL>}  // namespace<NL>static int Count(int n) { return n + kLimit; }|Count, of internal linkage, is also defined in src/merge/twin_a.cpp:1
ui/win32/twin_a.cpp|namespace {<NL>constexpr wchar_t kClassName[] = L"A";<NL>}|ui/win32/twin_b.cpp|namespace {<NL>constexpr wchar_t kClassName[] = L"B";<NL>}|kClassName, of internal linkage, is also defined in src/ui/win32/twin_a.cpp:2
platform/twin_a.cpp|namespace {<NL>bool IsFault(int e) { return e != 0; }<NL>}|platform/win32/twin_b.cpp|namespace {<NL>bool IsFault(unsigned long e) { return e > 1; }<NL>}|IsFault, of internal linkage, is also defined in src/platform/twin_a.cpp:2
platform/posix/twin_a.cpp|namespace {<NL>bool IsFault(int e) { return e != 0; }<NL>}|platform/win32/twin_b.cpp|namespace {<NL>bool IsFault(unsigned long e) { return e > 1; }<NL>}|
parse/twin_a.cpp|namespace {<NL>int Width(int x) { return x; }<NL>}|merge/twin_b.cpp|namespace {<NL>int Width(long x) { return 2 * x; }<NL>}|
parse/twin_a.cpp|namespace {<NL>struct Cell {<NL>    int Width() const { return 1; }<NL>};<NL>}|parse/twin_b.cpp|namespace {<NL>int Width(long x) { return 2 * x; }<NL>}|
parse/twin_a.cpp|namespace kestrel {<NL>int Width(int x) { return x; }<NL>}|parse/twin_b.cpp|namespace kestrel {<NL>int Width(long x) { return 2 * x; }<NL>}|
parse/twin_a.cpp|namespace {<NL>bool operator==(A a, B b) { return a.x == b.x; }<NL>}|parse/twin_b.cpp|namespace {<NL>bool operator==(C a, D b) { return a.x == b.x; }<NL>}|
parse/twin_a.cpp|int Parse() {<NL>    static int calls = 0;<NL>    return ++calls;<NL>}|parse/twin_b.cpp|int Load() {<NL>    static int calls = 0;<NL>    return ++calls;<NL>}|
CASES
)
while IFS='|' read -r a a_lines b b_lines says; do
  tree="$scratch/twins"
  rm -rf "$tree"
  cp -a "$clean" "$tree"
  for f in "$a" "$b"; do mkdir -p "$tree/src/$(dirname "$f")"; done
  printf '%s\n' "${a_lines//<NL>/$'\n'}" >"$tree/src/$a"
  printf '%s\n' "${b_lines//<NL>/$'\n'}" >"$tree/src/$b"
  status=0
  out=$(python3 "$checker" "$tree" 2>&1) || status=$?
  if [ -z "$says" ]; then
    [ "$status" = 0 ] && [ -z "$out" ] ||
      fail "src/$a and src/$b: break no rule, but the checker says (status $status): $out"
  elif [ "$status" != 1 ]; then
    fail "src/$a and src/$b: the checker passes them (status $status)"
  else
    case "$out" in
      "src/$b:"[0-9]*": $says"*) [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] ||
        fail "src/$b: more than the twin named: $out" ;;
      *) fail "src/$b: expected \"src/$b:N: $says...\", got: $out" ;;
    esac
  fi
done <<<"$twins"

# The lists, by the option and by the environment.
for how in option environment; do
  if [ "$how" = option ]; then
    lists=$(python3 "$checker" --print-lists)
  else
    lists=$(KESTREL_RULES_LISTS=1 python3 "$checker")
  fi
  for want in 'src/grabber: portable; (none)' 'src/base: portable; <emmintrin.h> <zlib.h>' \
    'src/platform/posix: ' '<curl/curl.h>'; do
    grep -qF -- "$want" <<<"$lists" || fail "the lists by the $how lack \"$want\""
  done
done

[ "$failures" = 0 ] || exit 1
echo "check_rules: the checker names every planted break and passes the clean copy"
