#!/usr/bin/env bash
# Builds the toruvo tool and shows the bundled sample disk: its catalogue, then its BASIC
# program as a listing, then the commands that show the other files.
#   ./demo.sh web   builds the web page instead and serves it on http://127.0.0.1:8088/
# Needs only bash and apt: run as root, it installs the Debian packages that are missing;
# otherwise it prints the one apt-get line to run first.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = web ]; then
  scripts/deps.sh build web
  web/build.sh
  echo "The page: http://127.0.0.1:8088/ (Ctrl+C stops the server; build/web/page/index.html also opens as a file)"
  exec python3 -m http.server 8088 --bind 127.0.0.1 --directory build/web/page
fi
# Only the tool is built, without the tests, so only what it needs is installed.
scripts/deps.sh tool
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORUVO_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target toruvo
scripts/demo.sh build/demo/cli/toruvo
