#!/usr/bin/env bash
# Builds the packages into build/packages/:
#   scripts/package.sh deb   the Debian package of the command-line tool (toruvo_VERSION_ARCH.deb)
#   scripts/package.sh zip   the Windows zip: toruvo.exe, toruvo-cli.exe, README, licences
# With no argument, both. Run as root it installs the Debian packages it needs; otherwise
# it prints the apt line to run.
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip)
jobs=$(nproc)
out=build/packages
mkdir -p "$out"

groups=(build)
for kind in "${kinds[@]}"; do
  case "$kind" in
    deb) groups+=(package) ;;
    zip) groups+=(mingw) ;;
    *) echo "package.sh: unknown package $kind (deb or zip)" >&2; exit 2 ;;
  esac
done
scripts/deps.sh "${groups[@]}"

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb)
      # Built with the flags Debian builds its packages with (all hardening on), against
      # the system's shared zlib (a Debian package embeds no library).
      flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
      cmake -S . -B build/package-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORUVO_TESTS=OFF -DTORUVO_SHARED_ZLIB=ON \
        -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
      cmake --build build/package-deb -j "$jobs"
      rm -f build/package-deb/*.deb
      (cd build/package-deb && cpack -G DEB >/dev/null)
      cp build/package-deb/*.deb "$out/"
      ls "$out"/*.deb
      ;;
    zip)
      cmake --preset mingw >/dev/null
      cmake --build --preset mingw -j "$jobs"
      rm -f build/mingw-app/*.zip
      (cd build/mingw-app && cpack -G ZIP >/dev/null)
      cp build/mingw-app/*.zip "$out/"
      ls "$out"/*.zip
      ;;
  esac
done
