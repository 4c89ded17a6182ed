#!/usr/bin/env bash
# Times `toruvo put` of one file into a full 2D image against `cp` of the image file, side
# by side in one run, warm cache; prints the medians and their ratio.
#
#     bench/put_vs_cp.sh [CORPUS_DIR]        (default: build/bench/corpus-put, one image)
#
# The image is the corpus's first (a 2D N88 disk with files); before every timed run it is
# copied fresh (untimed), so each put adds the same 6 KB text file to the same disk and
# writes the whole image anew: a new file beside it, flushed to the storage device, renamed
# over the old one. `cp` copies the image without flushing; `cp + fsync` is the same copy
# flushed (dd conv=fsync), the part of put's time that is the storage device's.
#
# The goal: put takes at most twice the time of cp.
set -euo pipefail
IMAGES=${IMAGES:-1}
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-30}

build_tools
ensure_corpus "${1:-$ROOT/build/bench/corpus-put}"

work=$(mktemp -d "${TMPDIR:-/tmp}/toruvo-put-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=${CORPUS_FILES[0]}
head -c 6000 /dev/urandom | base64 >"$work/note.txt"
cp "$src" "$work/disk.d88"
# The put must work before it is worth timing.
"$TORUVO" put "$work/disk.d88" "$work/note.txt" --force || die "toruvo put failed on $src"
warm_cache

w=$(printf '%q' "$work")
s=$(printf '%q' "$src")
tq=$(printf '%q' "$TORUVO")
describe_machine
echo "Image: $src; work folder: $work ($(df -PT "$work" | awk 'NR == 2 { print $2 }'))"
time_commands "cp $s $w/disk.d88" \
  "toruvo put" "$tq put $w/disk.d88 $w/note.txt --force" \
  "cp" "cp $s $w/copy.d88" \
  "cp + fsync" "dd if=$s of=$w/copy.d88 bs=1M conv=fsync status=none"
t_put=${MEDIAN["toruvo put"]}
t_cp=${MEDIAN[cp]}
t_sync=${MEDIAN["cp + fsync"]}
r=$(ratio "$t_put" "$t_cp")
verdict=$(awk -v r="$r" 'BEGIN { print (r <= 2 ? "met" : "missed") }')

echo
printf '%-44s %12s\n' "toruvo put disk.d88 note.txt --force" "$(ms "$t_put")"
printf '%-44s %12s\n' "cp image copy.d88" "$(ms "$t_cp")"
printf '%-44s %12s\n' "cp + fsync (dd conv=fsync)" "$(ms "$t_sync")"
printf '%-44s %12s   (goal: 2 or less, %s)\n' "ratio put / cp" "$r" "$verdict"
printf '%-44s %12s\n' "ratio put / (cp + fsync)" "$(ratio "$t_put" "$t_sync")"
