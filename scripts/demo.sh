#!/usr/bin/env bash
# The sample disk: its catalogue, then its BASIC program as a listing, then how to look
# at the other files.
set -euo pipefail
cd "$(dirname "$0")/.."
toruvo=${1:-build/release/cli/toruvo}
disk=samples/n88.d88

echo "\$ toruvo ls $disk"
"$toruvo" ls "$disk"
echo
echo "\$ toruvo view $disk DEMO --utf8"
"$toruvo" view "$disk" DEMO --utf8
echo "(63 program lines in 64 lines of text: line 650 holds a line feed, after which the"
echo " machine's LIST goes on in a new line, the one that begins with a space.)"
echo
echo "The other files of the sample disks:"
# Each command on a line of its own, whatever its length, and what it shows below it.
while IFS='@' read -r cmd what; do
  printf '  %s\n      %s\n' "$toruvo $cmd" "$what"
done <<EOT
view $disk MEMO --utf8@the ASCII text, up to its 0x1A mark
view $disk HELLO | od -A x -t x1z@the machine code, without its address header
export $disk HELLO -o HELLO.bin@the raw bytes, header included
view samples/micro.d88 GUESS --utf8@the Micro Disk Basic program
ls --json samples/*.d88@both catalogues as JSON
extract $disk -d sample-files@every file into a folder
EOT
