#!/usr/bin/env bash
# Builds the Windows program and its tests with mingw-w64 and runs them under Wine on a
# private X display:
#   1. the core tests and the tests of the command-line tool (tests/*.cpp, one GoogleTest
#      executable, which runs toruvo-cli.exe) under Wine, through CTest, so the Win32 host
#      layer and the tool's Windows build are tested;
#   2. the GUI scenarios of tests/wine/driver.cpp, once in a C locale and once in a
#      Japanese one (texts must read right in both);
#   3. the 32-bit build as a compile check, when its compiler is installed.
# Exits non-zero when a step fails.
#
#   tests/wine/run.sh [--filter NAME] [--no-gui] [--shot] [--bench]
#     --filter NAME  only GUI scenarios whose name contains NAME
#     --no-gui       only the build and the core tests
#     --shot         also save docs/main-window.png (the N88 sample disk open)
#     --bench        also time open-dialog-return to filled list for a 192-entry disk
# The Wine prefix is kept under build/wine-prefix (TORUVO_WINEPREFIX); delete it to start
# afresh.
#
# Needs (Debian): wine wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
#   xvfb xauth fonts-ipafont-gothic imagemagick cmake ninja-build libgtest-dev python3
#   locales (ja_JP.UTF-8 is generated when missing); optional g++-mingw-w64-i686-posix for the 32-bit check.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${TORUVO_MINGW_BUILD:-$ROOT/build/mingw}
DEPS=$ROOT/build/mingw-deps
TRIPLE=x86_64-w64-mingw32
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

FILTER=""
GUI=1
SHOT=0
BENCH=0
while [ $# -gt 0 ]; do
  case "$1" in
    --filter) FILTER=$2; shift ;;
    --no-gui) GUI=0 ;;
    --shot) SHOT=1 ;;
    --bench) BENCH=1 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

need=()
for tool in $TRIPLE-g++-posix $TRIPLE-windres cmake ninja Xvfb python3; do
  command -v "$tool" >/dev/null || need+=("$tool")
done
[ -x "$WINE" ] || need+=("wine64")
[ -d /usr/src/googletest ] || need+=("googletest sources")
if [ ${#need[@]} -gt 0 ]; then
  echo "run.sh: missing ${need[*]}. Install, as root:" >&2
  echo "  apt-get install -y --no-install-recommends wine wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 xvfb xauth fonts-ipafont-gothic imagemagick cmake ninja-build libgtest-dev python3 locales" >&2
  exit 1
fi

step() { printf '\n== %s\n' "$*"; }

# --- GoogleTest for the target, from the Debian sources --------------------------------
if [ ! -f "$DEPS/$TRIPLE/lib/libgtest.a" ]; then
  step "GoogleTest for $TRIPLE"
  cmake -S /usr/src/googletest -B "$DEPS/gtest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$DEPS/$TRIPLE" >/dev/null
  cmake --build "$DEPS/gtest-build" >/dev/null
  cmake --install "$DEPS/gtest-build" >/dev/null
fi
export TORUVO_MINGW_DEPS=$DEPS/$TRIPLE

# --- build --------------------------------------------------------------------------------
step "build (mingw-w64 x86_64)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD"

if command -v i686-w64-mingw32-g++-posix >/dev/null; then
  step "build (mingw-w64 i686, compile check)"
  cmake -S "$ROOT" -B "$ROOT/build/mingw-i686" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DTORUVO_TESTS=OFF -DTORUVO_WINE_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build/mingw-i686" --target toruvo_gui
else
  echo "(no i686-w64-mingw32-g++-posix: 32-bit compile check skipped)"
fi

# --- Wine prefix, display, fonts -------------------------------------------------------
export WINEPREFIX=${TORUVO_WINEPREFIX:-$ROOT/build/wine-prefix}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

DISPLAY_NUM=""
XVFB_PID=""
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

for n in $(seq 91 140); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then DISPLAY_NUM=$n; break; fi
done
[ -n "$DISPLAY_NUM" ] || { echo "run.sh: no free X display" >&2; exit 1; }
Xvfb ":$DISPLAY_NUM" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$DISPLAY_NUM ] && break; sleep 0.05; done

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
# One wineserver for the whole run: each program then starts in a fraction of a second.
"$WINESERVER" -p
# The dialog fonts of the program and the Japanese menu texts: replaced by IPA fonts.
# regedit takes a UTF-16LE file with a byte-order mark; Japanese value names survive only so.
REG="$WINEPREFIX/drive_c/toruvo-fonts.reg"
{ printf '\xff\xfe'; sed 's/$/\r/' "$ROOT/tests/wine/fonts.reg.txt" | iconv -f UTF-8 -t UTF-16LE; } >"$REG"
"$WINE" regedit /S 'C:\toruvo-fonts.reg' >/dev/null 2>&1
# The caption buttons are drawn with Marlett, which this Wine finds only in the prefix.
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts" ]; then
  cp -n /usr/share/wine/fonts/marlett.ttf "${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts/" 2>/dev/null || true
fi

winpath() { echo "Z:$(echo "$1" | sed 's|/|\\|g')"; }
TORUVO_EXE=$(winpath "$BUILD/shell/toruvo.exe")
RECORDER_EXE=$(winpath "$BUILD/tests-wine/wine_recorder.exe")
DRIVER="$BUILD/tests-wine/wine_driver.exe"

status=0

# --- core tests under Wine ---------------------------------------------------------------
# Under a UTF-8 locale, so that Wine can give the host file system the names outside
# ASCII that the tests of the command-line tool use.
step "core and command-line tool tests under Wine"
# A test whose program Wine fails to start at all (no output, a hundredth of a second: its
# busy server) is run again, up to three times in all; a test that fails is failed each time.
if ! LANG=C.UTF-8 LC_ALL=C.UTF-8 ctest --test-dir "$BUILD" -j4 --output-on-failure --timeout 120 --repeat until-pass:3; then status=1; fi

# --- GUI scenarios in two locales --------------------------------------------------------
# Wine takes its locale from LANG/LC_ALL of the process; the driver prints the system code
# page it got, which must be 932 in the Japanese run. Host file names are UTF-8 only where
# glibc knows the locale: without it Wine cannot name a file ディスク. So the C run uses
# C.UTF-8 (code page 1252), and ja_JP.UTF-8 is generated when it is missing (as root).
CLOC=C.UTF-8
JA=ja_JP.UTF-8
have_locale() { locale -a 2>/dev/null | tr -d '-' | grep -qix "$(echo "$1" | tr -d '-')"; }
if ! have_locale "$JA" && [ "$(id -u)" -eq 0 ] && [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
  sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi
if [ "$GUI" = 1 ] && ! have_locale "$JA"; then
  echo "run.sh: the ja_JP.UTF-8 locale is missing (apt-get install locales; enable it in /etc/locale.gen; locale-gen)" >&2
  exit 1
fi

if [ "$GUI" = 1 ]; then
  for loc in $CLOC $JA; do
    step "GUI scenarios, locale $loc"
    work="toruvo-gui-${loc%%.*}"
    rm -rf "$WINEPREFIX/drive_c/$work"
    log="$BUILD/gui-${loc%%.*}.log"
    rc=0
    LANG=$loc LC_ALL=$loc "$WINE" "$DRIVER" "$TORUVO_EXE" "$RECORDER_EXE" "C:\\$work" $FILTER \
      >"$log" 2>&1 || rc=$?
    grep -v 'FS volume label and serial are not available' "$log" | tr -d '\r' || true
    [ "$rc" -eq 0 ] || { echo "GUI scenarios failed in locale $loc (exit $rc)"; status=1; }
    # Writes that fail part-way: the same program under a limit on the size of files
    # written (4 KiB; the signal of a passed limit ignored, so the write just fails).
    rc=0
    ( trap '' XFSZ; ulimit -f 4
      LANG=$loc LC_ALL=$loc "$WINE" "$DRIVER" "$TORUVO_EXE" "$RECORDER_EXE" "C:\\$work" --limited
    ) >"$log.limited" 2>&1 || rc=$?
    grep -v 'FS volume label and serial are not available\|^system code page' "$log.limited" | tr -d '\r' || true
    [ "$rc" -eq 0 ] || { echo "write-failure scenario failed in locale $loc (exit $rc)"; status=1; }
    want_cp=1252
    [ "$loc" = "$JA" ] && want_cp=932
    grep -q "^system code page $want_cp," "$log" \
      || { echo "locale $loc did not give code page $want_cp"; status=1; }
  done
fi

# --- screenshot ----------------------------------------------------------------------------
if [ "$SHOT" = 1 ]; then
  step "screenshot docs/main-window.png"
  SAMPLE=$(ls "$ROOT"/samples/*.d88 2>/dev/null | grep -i n88 | head -1 || true)
  [ -n "$SAMPLE" ] || SAMPLE=$(ls "$ROOT"/samples/*.d88 2>/dev/null | head -1 || true)
  if [ -z "$SAMPLE" ]; then
    echo "run.sh: no sample disk in samples/" >&2; status=1
  else
    rm -f "$WINEPREFIX/drive_c/shot.done"
    mkdir -p "$WINEPREFIX/drive_c/disks"
    cp "$SAMPLE" "$WINEPREFIX/drive_c/disks/"
    out=$(mktemp)
    # A Wine virtual desktop draws the window's caption and frame (there is no window
    # manager on the private display).
    LANG=$JA LC_ALL=$JA "$WINE" explorer /desktop=toruvo,640x440 "$DRIVER" --shot \
      "$TORUVO_EXE" "C:\\disks\\$(basename "$SAMPLE")" 'C:\shot.done' >"$out" 2>/dev/null &
    shot_pid=$!
    for _ in $(seq 400); do grep -q '^RECT' "$out" && break; sleep 0.05; done
    sleep 1
    rect=$(grep '^RECT' "$out" | tr -d '\r' || true)
    if [ -z "$rect" ]; then
      echo "run.sh: the screenshot driver did not show the window" >&2; status=1
    else
      read -r _ x y w h <<<"$rect"
      mkdir -p "$ROOT/docs"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$ROOT/docs/main-window.png" || status=1
    fi
    touch "$WINEPREFIX/drive_c/shot.done"
    wait "$shot_pid" || true
    rm -f "$out"
    echo "saved docs/main-window.png (${w}x${h})"
  fi
fi

# --- benchmark -----------------------------------------------------------------------------
if [ "$BENCH" = 1 ]; then
  step "benchmark: open dialog returned -> 192 rows listed"
  "$WINE" "$DRIVER" --bench "$(winpath "$BUILD/shell/toruvo_bench_open.exe")" 'C:\toruvo-bench' 15 \
    | tr -d '\r' | tee "$BUILD/open-timing.txt"
  sort -n "$BUILD/open-timing.txt" | awk '{ a[NR] = $1 } END { if (NR) printf "median %.3f ms, max %.3f ms over %d opens\n", a[int((NR + 1) / 2)], a[NR], NR }'
fi

exit $status
