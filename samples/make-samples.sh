#!/bin/sh
# Builds the mksamples tool and remakes the sample disks samples/n88.d88 and
# samples/micro.d88 from the sources in samples/src/. The output depends only on those
# sources: running it again gives the same bytes (a test checks the committed images).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build/samples}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  if command -v ninja >/dev/null 2>&1; then
    cmake -S "$root" -B "$build" -G Ninja
  else
    cmake -S "$root" -B "$build"
  fi
fi
cmake --build "$build" --target mksamples
"$build/samples/mksamples" "$root/samples/src" "$root/samples"
