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
scripts/deps.sh build test
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target toruvo
scripts/demo.sh build/release/cli/toruvo
