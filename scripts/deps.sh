#!/usr/bin/env bash
# Makes sure the Debian packages a task needs are installed: installs the missing ones when
# run as root, otherwise prints the one apt line to run and fails.
#   scripts/deps.sh tool|build|test|wine|fuzz|bench|package|package-check|mingw|web ...
set -euo pipefail

declare -A PKGS=(
  # The command-line tool alone (./demo.sh); build adds what the tests and benchmarks read.
  [tool]="cmake ninja-build g++ libcli11-dev zlib1g-dev"
  [build]="cmake ninja-build g++ nlohmann-json3-dev libcli11-dev zlib1g-dev"
  # The completions' tests run zsh and fish beside bash.
  [test]="libgtest-dev libgmock-dev zsh fish"
  [bench]="libbenchmark-dev hyperfine time"
  [fuzz]="clang libclang-rt-14-dev"
  # Making the Debian package (scripts/package.sh deb), and checking it (the package stage
  # of test.sh: lintian, and a clean Debian root to install it into).
  [package]="dpkg-dev file"
  [package-check]="lintian debootstrap"
  [mingw]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev"
  # The web page: Emscripten (with Debian's node), the browser its test drives and a font
  # for its Japanese, npm for the page's packages, Python's http.server to serve it.
  [web]="emscripten chromium fonts-ipafont-gothic nodejs npm python3"
  [wine]="wine wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev g++-mingw-w64-i686-posix xvfb xauth xdotool fonts-ipafont-gothic imagemagick python3 locales"
)

# A package counts as there when it is installed or an installed package provides it (a
# node from elsewhere that brings its own npm).
provided=$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | sed -n 's/^ii *//p' | tr ',' '\n' |
  sed 's/ *(.*//; s/^ *//' | sort -u)
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || grep -qx "$1" <<<"$provided"
}

declare -A seen=()
missing=()
for task in "$@"; do
  [ -n "${PKGS[$task]+set}" ] || { echo "deps.sh: unknown task $task" >&2; exit 2; }
  for p in ${PKGS[$task]}; do
    [ -z "${seen[$p]+set}" ] || continue
    seen[$p]=1
    installed "$p" || missing+=("$p")
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
