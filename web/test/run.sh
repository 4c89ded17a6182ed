#!/usr/bin/env bash
# The web page's test: builds the tool and the page, makes the disks it opens (the sample
# disks, a disk of every layout made with the tool, a file of several disks, the damaged
# images of the fuzz seeds, a file that is no image), serves the page on the loopback
# address and drives it in headless Chromium (web/test/page-test.mjs), which checks what
# the page shows and writes against what the tool prints for the same files.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target toruvo
JOBS=$jobs web/build.sh
toruvo=$PWD/build/release/cli/toruvo

work=$PWD/build/web/test
rm -rf "$work"
mkdir -p "$work/disks" "$work/damaged" "$work/files"

# The damaged images: the fuzz seeds, written by their generator built with the native
# compiler.
g++ -std=c++17 -O1 -I. tests/fuzz/make_seeds.cpp tests/builder/*.cpp -o "$work/make_seeds" -lz
"$work/make_seeds" "$work/seeds" >/dev/null
cp "$work"/seeds/image/*.d88 "$work/damaged/"
# A gzip file that unpacks to more than a member may (70 MB of zeros).
head -c 70000000 /dev/zero | gzip -9n >"$work/damaged/zeros.d88.gz"

# Disks of every layout, each with a BASIC program, an ASCII file and machine language.
printf '10 PRINT "HELLO":GOTO 10\r\n20 IF A THEN 10 ELSE 20\r\n30 A=&H7F+1.5:DATA 1,2\r\n' >"$work/files/prog.bas"
printf '10 PRINT "TEXT"\r\n20 END\r\n\x1a' >"$work/files/text.asc"
printf '\x21\x00\xc0\x3e\x41\xc9hello\xa1\xb2\xdf\x00' >"$work/files/code.bin"
# A program of about 64 KB for the speed of a listing.
awk 'BEGIN { for (n = 10; n <= 10860; n += 10) printf "%d A=A+1:PRINT \"LINE %d\";A;SIN(A)*2.5:IF A>100 THEN %d ELSE GOSUB %d\r\n", n, n, n, n + 10 }' \
  >"$work/files/big.bas"
for layout in 1D 2D 2DD 2HD; do
  d=$work/disks/built-$layout.d88
  "$toruvo" mkdisk "$d" --layout "$layout" --name "BUILT $layout"
  "$toruvo" put "$d" "$work/files/prog.bas" --as PROG --type B --tokenize
  "$toruvo" put "$d" "$work/files/text.asc" --as TEXT.ASC --type A
  "$toruvo" put "$d" "$work/files/code.bin" --as CODE --type M --load C000
done
"$toruvo" put "$work/disks/built-2D.d88" "$work/files/big.bas" --as BIG --type B --tokenize
# A program saved as SAVE "NAME",P saves it (scrambled, flagged protected), and one marked
# read-only: both listed as text.
"$toruvo" put "$work/disks/built-2DD.d88" "$work/files/prog.bas" --as SECRET --type B --tokenize --protect
"$toruvo" put "$work/disks/built-2DD.d88" "$work/files/prog.bas" --as KEPT --type B --tokenize --read-only
"$toruvo" mkdisk "$work/disks/built-micro.d88" --micro --name "BUILT MICRO"
"$toruvo" put "$work/disks/built-micro.d88" "$work/files/prog.bas" --as PROG --type B --tokenize
# A long catalogue: 148 files on a 2HD disk (kept apart from disks/, which are checked in full).
mkdir -p "$work/long" "$work/files/many"
for i in $(seq 1 148); do printf '%d\r\n\x1a' "$i" >"$work/files/many/F$i.TXT"; done
"$toruvo" mkdisk "$work/long/long-2HD.d88" --layout 2HD --name LONG
"$toruvo" put "$work/long/long-2HD.d88" "$work/files/many"/F*.TXT
cp samples/*.d88 "$work/disks/"
cat samples/n88.d88 "$work/disks/built-2DD.d88" samples/micro.d88 >"$work/disks/several.d88"
cp README.md "$work/files/notes.txt"
# The other files a user holds: a gzipped disk, a ZIP of disks in folders with a text beside
# them, a raw sector image and a cassette tape, each read by the page as the tool reads it.
gzip -9nc samples/n88.d88 >"$work/disks/n88.d88.gz"
(cd "$work/disks" && python3 -c '
import zipfile
with zipfile.ZipFile("disks.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.write("built-2DD.d88", "PC88/BUILT.D88")
    z.write("micro.d88", "MICRO.D88")
    z.writestr("readme.txt", "two disks\n")
')
"$toruvo" convert samples/n88.d88 "$work/disks/n88.2d" --to raw -q
"$toruvo" put "$work/disks/prog.cmt" "$work/files/prog.bas" --as PROG --type B --tokenize -q

# The page served on a free loopback port, as ./demo.sh web serves it.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/page >"$work/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "web test: chromium is not on PATH" >&2; exit 1; }
TORUVO=$toruvo CHROMIUM=$chromium PAGE_URL="http://127.0.0.1:$port/" PAGE_FILE="$PWD/build/web/page/index.html" \
  WORK=$work SCREENSHOT=$PWD/build/web/page.png node web/test/page-test.mjs
