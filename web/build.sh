#!/usr/bin/env bash
# Builds the web page: installs the page's npm packages from the lock file when they are
# missing, then the WebAssembly module and the page. The page is build/web/page/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten finds its JavaScript packages (acorn) there, whatever node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
[ -f build/web/build.ninja ] || emcmake cmake -S web -B build/web -G Ninja >/dev/null
cmake --build build/web -j "${JOBS:-$(nproc)}"
