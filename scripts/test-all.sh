#!/usr/bin/env bash
# Builds and runs the tests. With no argument every stage runs, in this order:
#   native  the GoogleTest suite (core, rendering, the toruvo tool, sample disks); the
#           benchmarks are built
#   asan    the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz    each libFuzzer target for a bounded time on its seed corpus
#   wine    the Windows program, the core tests and the command-line tool, cross-built
#           and run under Wine
#   package the Debian package and the Windows zip, built and inspected
#   web     the web page, built with Emscripten and driven in headless Chromium
# The packages of every stage asked for are checked first, so that a user who is not root
# gets one apt line for all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native asan fuzz wine package web)

groups=(build)
for stage in "${stages[@]}"; do
  case "$stage" in
    native) groups+=(test bench) ;;
    asan) groups+=(test) ;;
    fuzz) groups+=(fuzz) ;;
    wine) groups+=(test wine) ;;
    package) groups+=(package package-check mingw wine) ;;
    web) groups+=(web) ;;
  esac
done
scripts/deps.sh "${groups[@]}"

for stage in "${stages[@]}"; do
  echo "=== $stage ==="
  case "$stage" in
    native)
      scripts/deps.sh build test
      cmake --preset release >/dev/null
      cmake --build --preset release -j "$jobs"
      ctest --preset release -j "$jobs"
      # The benchmarks are not run here, only built, so that they keep building.
      scripts/deps.sh bench
      cmake --preset bench >/dev/null
      cmake --build --preset bench -j "$jobs"
      ;;
    asan)
      scripts/deps.sh build test
      cmake --preset asan >/dev/null
      cmake --build --preset asan -j "$jobs"
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"
      ;;
    fuzz)
      if [ -x tests/fuzz/run.sh ]; then
        scripts/deps.sh build fuzz
        tests/fuzz/run.sh
      else
        echo "no fuzz targets"
      fi
      ;;
    wine)
      if [ -x tests/wine/run.sh ]; then
        scripts/deps.sh build test wine
        tests/wine/run.sh
      else
        echo "no Windows tests"
      fi
      ;;
    package)
      scripts/package.sh deb zip
      scripts/check-packages.sh
      ;;
    web)
      scripts/deps.sh build web
      web/test/run.sh
      ;;
    *)
      echo "unknown stage: $stage" >&2
      exit 2
      ;;
  esac
done
