#!/usr/bin/env bash
# Builds the toruvo tool and shows the bundled sample disk: its catalogue, then its BASIC
# program as a listing, then the commands that show the other files.
# Needs only bash and apt: run as root, it installs the Debian packages that are missing;
# otherwise it prints the one apt-get line to run first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh build test
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target toruvo
scripts/demo.sh build/release/cli/toruvo
