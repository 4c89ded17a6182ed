#!/usr/bin/env bash
# Builds and runs every test: the GoogleTest suite, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, a bounded fuzz run, the Windows program and tools under
# Wine, the Debian package and Windows zip, built and inspected, and the web page driven in
# headless Chromium.
#   ./test.sh                 every stage
#   ./test.sh native wine ... only those stages (native asan fuzz wine package web)
# Needs only bash and apt: run as root, it installs the Debian packages that are missing;
# otherwise it prints the one apt-get line to run first.
set -euo pipefail
cd "$(dirname "$0")"
exec scripts/test-all.sh "$@"
