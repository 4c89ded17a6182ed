#!/usr/bin/env bash
# Inspects the packages that scripts/package.sh made in build/packages/:
#   the Debian package: its files (the sample disks among them) and dependencies, lintian's
#     verdict (no error or warning); installed with dpkg into a clean
#     Debian root (debootstrap --variant=minbase, kept under build/clean-root; when not
#     root or without debootstrap, unpacked into a folder instead), where `toruvo --version`
#     and `toruvo ls` of the installed sample disk run;
#   `cmake --install` of the same build under another prefix: the tool, manual and samples,
#     none of Debian's own files (its changelog, the lintian override);
#   the Windows zip: its files; toruvo-cli.exe --version and ls of the sample disk run
#     under Wine and give what the native tool gives.
# Exits non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok   $*"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

deb=$(ls build/packages/toruvo_*.deb 2>/dev/null | head -1 || true)
zip=$(ls build/packages/toruvo-*-win64.zip 2>/dev/null | head -1 || true)
version=$(sed -n 's/^project(toruvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sample_ls() { "$1" ls samples/n88.d88; }

# --- Debian package -----------------------------------------------------------------------
if [ -z "$deb" ]; then
  fail "no Debian package in build/packages"
else
  echo "== $deb"
  files=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
  for f in ./usr/bin/toruvo ./usr/share/man/man1/toruvo.1.gz \
           ./usr/share/bash-completion/completions/toruvo ./usr/share/zsh/vendor-completions/_toruvo \
           ./usr/share/fish/vendor_completions.d/toruvo.fish ./usr/share/doc/toruvo/copyright \
           ./usr/share/doc/toruvo/changelog.Debian.gz ./usr/share/lintian/overrides/toruvo \
           ./usr/share/doc/toruvo/examples/n88.d88 ./usr/share/doc/toruvo/examples/micro.d88; do
    grep -qx "$f" <<<"$files" && ok "has $f" || fail "$deb lacks $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  grep -q 'libc6' <<<"$depends" || fail "Depends does not name libc6"
  grep -q 'zlib1g' <<<"$depends" || fail "Depends does not name zlib1g (the shared zlib it links)"
  [ "$(dpkg-deb -f "$deb" Package)" = toruvo ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "version is not $version-1"
  # Debian's own checks of a package. Its notes (I:) are shown; an error or a warning fails.
  if command -v lintian >/dev/null; then
    lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true
    if lintian --fail-on error,warning "$deb" >/dev/null 2>&1; then
      ok "lintian finds no error or warning"
    else
      fail "lintian"
    fi
  else
    fail "lintian is not installed (scripts/deps.sh package-check)"
  fi
  want=$(sample_ls build/package-deb/cli/toruvo 2>/dev/null || true)

  clean=build/clean-root
  if [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null && command -v chroot >/dev/null; then
    if [ ! -f "$clean/.made" ]; then
      rm -rf "$clean"
      # The mirror apt uses (a "deb URL" line or a "URIs:" field), not its security archive.
      mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | sed -n 's/^[[:space:]]*\(deb\|URIs:\)[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\(https\?:[^[:space:]]*\).*/\3/p' \
        | grep -v -- '-security' | head -1 || true)
      echo "making a clean Debian root in $clean (debootstrap --variant=minbase bookworm ${mirror:-default mirror})"
      if debootstrap --variant=minbase bookworm "$clean" ${mirror:+"$mirror"} >"$tmp/debootstrap.log" 2>&1; then
        touch "$clean/.made"
      else
        tail -20 "$tmp/debootstrap.log"
        fail "debootstrap"
      fi
    fi
    if [ -f "$clean/.made" ]; then
      cp "$deb" "$clean/tmp/toruvo.deb"
      if chroot "$clean" dpkg -i /tmp/toruvo.deb >"$tmp/dpkg.log" 2>&1; then
        ok "installs with dpkg in a clean Debian root (its dependencies are there)"
      else
        cat "$tmp/dpkg.log"; fail "dpkg -i in the clean root"
      fi
      got=$(chroot "$clean" toruvo --version 2>&1 || true)
      [ "$got" = "toruvo $version" ] && ok "toruvo --version in the clean root: $got" || fail "toruvo --version gave '$got'"
      # The sample disk the manual's examples use, where the package puts it.
      got=$(chroot "$clean" toruvo ls /usr/share/doc/toruvo/examples/n88.d88 2>&1 || true)
      [ -n "$want" ] && [ "$got" = "$want" ] && ok "toruvo ls of the installed sample disk in the clean root" ||
        fail "toruvo ls in the clean root gave: $got"
      chroot "$clean" test -f /usr/share/man/man1/toruvo.1.gz && ok "manual page installed" || fail "manual page"
      chroot "$clean" dpkg --purge toruvo >/dev/null 2>&1 || true
      rm -f "$clean/tmp/toruvo.deb"
    fi
  else
    echo "(not root or no debootstrap: the package is unpacked into a folder, not installed)"
    dpkg-deb -x "$deb" "$tmp/deb"
    got=$("$tmp/deb/usr/bin/toruvo" --version 2>&1 || true)
    [ "$got" = "toruvo $version" ] && ok "toruvo --version: $got" || fail "toruvo --version gave '$got'"
  fi
fi

# --- cmake --install under a prefix of one's own ---------------------------------------
if [ -d build/package-deb ]; then
  echo "== cmake --install build/package-deb --prefix (a folder)"
  cmake --install build/package-deb --prefix "$tmp/local" >/dev/null
  for f in bin/toruvo share/man/man1/toruvo.1.gz share/doc/toruvo/examples/n88.d88 share/doc/toruvo/examples/micro.d88; do
    [ -f "$tmp/local/$f" ] && ok "installs $f" || fail "cmake --install lacks $f"
  done
  for f in share/lintian share/doc/toruvo/changelog.Debian.gz; do
    [ ! -e "$tmp/local/$f" ] && ok "leaves out Debian's $f" || fail "cmake --install put Debian's $f under its prefix"
  done
fi

# --- Windows zip --------------------------------------------------------------------------
if [ -z "$zip" ]; then
  fail "no Windows zip in build/packages"
else
  echo "== $zip"
  top=toruvo-$version-win64
  list=$(cmake -E tar tf "$zip")
  for f in toruvo.exe toruvo-cli.exe README.md LICENSE licenses/CLI11.txt licenses/protected-key.txt \
           licenses/mingw-w64-runtime.txt licenses/gcc-runtime.txt; do
    grep -qx "$top/$f" <<<"$list" && ok "has $f" || fail "$zip lacks $top/$f"
  done
  (cd "$tmp" && cmake -E tar xf "$ROOT/$zip")
  WINE=/usr/lib/wine/wine64
  if [ -x "$WINE" ]; then
    export WINEPREFIX=${TORUVO_WINEPREFIX:-$ROOT/build/wine-prefix} WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # A new prefix is made first, on its own: what Wine says the first time it starts
    # (the prefix made, updated) is no output of the program's.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      "$WINE" wineboot -i >/dev/null 2>&1 || true
      WINESERVER=/usr/lib/wine/wineserver
      [ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || true)
      [ -z "$WINESERVER" ] || "$WINESERVER" -w || true
    fi
    # Output to files: Wine's helper processes keep a pipe open after the program ends.
    # Wine's own words go to standard error; the version is what standard output holds.
    "$WINE" "$tmp/$top/toruvo-cli.exe" --version >"$tmp/v.txt" 2>"$tmp/v.err" || true
    got=$(tr -d '\r' <"$tmp/v.txt")
    [ "$got" = "toruvo $version" ] && ok "toruvo-cli.exe --version under Wine: $got" ||
      fail "toruvo-cli.exe --version gave '$got' ($(cat "$tmp/v.err"))"
    "$WINE" "$tmp/$top/toruvo-cli.exe" ls samples/n88.d88 >"$tmp/ls.txt" 2>"$tmp/ls.err" || true
    want=$(sample_ls build/release/cli/toruvo 2>/dev/null || sample_ls build/package-deb/cli/toruvo 2>/dev/null || true)
    [ -n "$want" ] && [ "$(cat "$tmp/ls.txt")" = "$want" ] && ok "toruvo-cli.exe ls of the sample disk gives what toruvo gives" \
      || fail "toruvo-cli.exe ls gave: $(cat "$tmp/ls.txt" "$tmp/ls.err")"
  else
    echo "(no wine64: the Windows programs are not run)"
  fi
fi

exit $status
