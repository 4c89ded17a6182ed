#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 and starts it under Wine on this display:
#   tests/wine/start.sh [IMAGE.d88]
# The image, if given, is opened at start as File > Open would open it. The Wine prefix is
# $WINEPREFIX (default ~/.wine); the dialog fonts are mapped to the IPA Japanese fonts
# there, so the Japanese texts render whatever the locale. Wine is $TORUVO_WINE when set,
# else Debian's wine64, else the wine64 or wine on the PATH; without Wine or the
# cross-compiler it prints the apt line that installs them.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WINE=${TORUVO_WINE:-/usr/lib/wine/wine64}
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine || true)

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ -z "$WINE" ]; then
  echo "start.sh: needs (as root): apt-get install -y --no-install-recommends wine wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 fonts-ipafont-gothic cmake ninja-build" >&2
  exit 1
fi

(cd "$ROOT" && cmake --preset mingw >/dev/null)
cmake --build "$ROOT/build/mingw-app"

export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEDEBUG=${WINEDEBUG:--all}
prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -f "$prefix/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1 || true; fi
REG="$prefix/drive_c/toruvo-fonts.reg"
{ printf '\xff\xfe'; sed 's/$/\r/' "$ROOT/tests/wine/fonts.reg.txt" | iconv -f UTF-8 -t UTF-16LE; } >"$REG"
"$WINE" regedit /S 'C:\toruvo-fonts.reg' >/dev/null 2>&1 || true
# The caption buttons are drawn with Marlett, which this Wine finds only in the prefix.
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts" ]; then
  cp -n /usr/share/wine/fonts/marlett.ttf "${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts/" 2>/dev/null || true
fi

args=()
if [ $# -gt 0 ]; then args=("Z:$(realpath "$1" | sed 's|/|\\|g')"); fi
exec "$WINE" "$ROOT/build/mingw-app/shell/toruvo.exe" "${args[@]}"
