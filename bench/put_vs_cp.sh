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
#
# Then `toruvo put` of 148 small text files (200 to 1,900 bytes each, the same every run)
# in one call onto a blank 2D disk, against `cp` of the same 148 files into an empty folder,
# in turn (put, cp, put, cp, ...; the disk made blank and the folder emptied before each
# run, untimed), and prints the median CPU time (user + system) of each and their ratio
# (goal: 1.5 or less). With valgrind installed it also counts the instructions of one run
# of each (callgrind), steadier than times on a loaded machine. BASELINE=PATH runs another
# build of the tool in the same turns.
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

# --- many files in one put ---
mkdir -p "$work/many" "$work/dest"
awk -v dir="$work" 'BEGIN { srand(8801); for (i = 1; i <= 148; i++) { f = sprintf("%s/many/f%03d.txt", dir, i);
  n = 200 + int(rand() * 1700); s = ""; line = 10;
  while (length(s) < n) { s = s line " PRINT \"LINE " line " OF FILE " i "\"\r\n"; line += 10 }
  printf "%s", substr(s, 1, n) > f; close(f) } }'
"$TORUVO" mkdisk "$work/blank.d88" --force
cp "$work/blank.d88" "$work/many.d88"
"$TORUVO" put "$work/many.d88" "$work"/many/*.txt || die "toruvo put of 148 files failed"
runs=${RUNS:-30}
batch=10  # each sample: ten puts (or cps) one after the other, for a time the clock resolves
TIMEFORMAT='%3U %3S'
cpu_of() { { time "$@" >/dev/null 2>&1; } 2>&1 | awk -v k="$batch" '{ printf "%.5f\n", ($1 + $2) / k }'; }
puts() { local k; for ((k = 0; k < batch; k++)); do "$1" put "$work/many$k.d88" "$work"/many/*.txt; done; }
cps() { local k; for ((k = 0; k < batch; k++)); do cp "$work"/many/*.txt "$work/dest$k/"; done; }
fresh() {
  local k
  for ((k = 0; k < batch; k++)); do
    cp "$work/blank.d88" "$work/many$k.d88"
    rm -rf "$work/dest$k" && mkdir "$work/dest$k"
  done
}
: >"$work/t_put"; : >"$work/t_cp"; : >"$work/t_base"
for ((i = 0; i < runs + 2; i++)); do
  fresh
  t=$(cpu_of puts "$TORUVO")
  [ "$i" -ge 2 ] && echo "$t" >>"$work/t_put"
  t=$(cpu_of cps)
  [ "$i" -ge 2 ] && echo "$t" >>"$work/t_cp"
  if [ -n "${BASELINE:-}" ]; then
    fresh
    t=$(cpu_of puts "$BASELINE")
    [ "$i" -ge 2 ] && echo "$t" >>"$work/t_base"
  fi
done
median() { sort -n "$1" | awk '{ t[NR] = $1 } END { if (NR == 0) exit; print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
m_put=$(median "$work/t_put")
m_cp=$(median "$work/t_cp")
r=$(awk -v a="$m_put" -v b="$m_cp" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
verdict=$(awk -v r="$r" 'BEGIN { print (r <= 1.5 ? "met" : "missed") }')
echo
echo "148 files in one call, CPU (user + system) of one call, median of $runs samples of $batch calls, in turn:"
printf '%-44s %10s\n' "toruvo put disk.d88 f001.txt ... f148.txt" "$(ms "$m_put")"
printf '%-44s %10s\n' "cp f001.txt ... f148.txt dest/" "$(ms "$m_cp")"
[ -n "${BASELINE:-}" ] && printf '%-44s %10s\n' "baseline put" "$(ms "$(median "$work/t_base")")"
printf '%-44s %10s     (goal: 1.5 or less, %s)\n' "ratio put / cp" "$r" "$verdict"
if command -v valgrind >/dev/null; then
  count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
  cp "$work/blank.d88" "$work/many.d88"
  i_put=$(count "$TORUVO" put "$work/many.d88" "$work"/many/*.txt)
  rm -rf "$work/dest" && mkdir "$work/dest"
  i_cp=$(count cp "$work"/many/*.txt "$work/dest/")
  echo "instructions of one run (callgrind): put $i_put, cp $i_cp"
  if [ -n "${BASELINE:-}" ]; then
    cp "$work/blank.d88" "$work/many.d88"
    echo "instructions of one run of the baseline: $(count "$BASELINE" put "$work/many.d88" "$work"/many/*.txt)"
  fi
fi
