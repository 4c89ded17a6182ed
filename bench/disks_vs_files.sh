#!/usr/bin/env bash
# Times ls, ls --json, check and extract of one D88 file holding every disk of the corpus
# against the same commands over the corpus's separate files, warm cache, in one run;
# prints the medians and the ratios (goal: the file of many disks within 1.2 times the
# separate files), and the peak memory of ls --json of the file of many disks against one
# of a tenth of them (it must not grow with the number of disks).
#
#     bench/disks_vs_files.sh [CORPUS_DIR]   (default: build/bench/corpus)
#
# The file of many disks is the corpus's images back to back (CORPUS_DIR/../disks.d88,
# made when missing). Extraction writes into a tmpfs as extract_vs_cat.sh does
# (/dev/shm, or TMPFS_DIR), into a folder emptied before every run, untimed.
# Settings: see corpus_common.sh (RUNS defaults to 11 here).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-11}

build_tools
ensure_corpus "${1:-$ROOT/build/bench/corpus}"
many=$(dirname "$CORPUS")/disks.d88
tenth=$(dirname "$CORPUS")/disks-tenth.d88
if [ ! -f "$many" ] || [ "$CORPUS/.corpus" -nt "$many" ]; then
  cat "${CORPUS_FILES[@]}" >"$many"
  cat "${CORPUS_FILES[@]:0:$((IMAGES / 10 > 0 ? IMAGES / 10 : 1))}" >"$tenth"
fi
tmpfs=${TMPFS_DIR:-/dev/shm}
[ -d "$tmpfs" ] && [ -w "$tmpfs" ] || die "no tmpfs to write into: set TMPFS_DIR"
work=$(mktemp -d "$tmpfs/toruvo-disks.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$TORUVO" ls --json "$many" >/dev/null || die "toruvo ls --json failed on $many"
warm_cache
cat "$many" >/dev/null

q=$(printf '%q' "$CORPUS")
m=$(printf '%q' "$many")
tq=$(printf '%q' "$TORUVO")
out=$(printf '%q' "$work/out")
describe_machine
echo "One file of $IMAGES disks: $many"
time_commands "rm -rf $out && mkdir $out" \
  "ls (one file)" "$tq ls $m > /dev/null" \
  "ls (files)" "$tq ls $q/*.d88 > /dev/null" \
  "ls --json (one file)" "$tq ls --json $m > /dev/null" \
  "ls --json (files)" "$tq ls --json $q/*.d88 > /dev/null" \
  "check (one file)" "$tq check $m > /dev/null" \
  "check (files)" "$tq check $q/*.d88 > /dev/null" \
  "extract (one file)" "$tq extract $m -d $out > /dev/null" \
  "extract (files)" "$tq extract $q/*.d88 -d $out > /dev/null"

echo
for c in "ls" "ls --json" "check" "extract"; do
  a=${MEDIAN["$c (one file)"]}
  b=${MEDIAN["$c (files)"]}
  printf '%-12s one file %10s   files %10s   ratio %s   (goal: 1.2 or less, %s)\n' "$c" "$(ms "$a")" "$(ms "$b")" \
    "$(ratio "$a" "$b")" "$(awk -v a="$a" -v b="$b" 'BEGIN { print (a / b <= 1.2 ? "met" : "missed") }')"
done

if [ -x /usr/bin/time ]; then
  rss() {
    local o
    o=$(mktemp)
    /usr/bin/time -o "$o" -f %M "$TORUVO" ls --json "$1" >/dev/null || true
    tail -1 "$o"
    rm -f "$o"
  }
  printf 'peak RSS of toruvo ls --json: %s KB for a file of %d disks, %s KB for %d\n' \
    "$(rss "$tenth")" $((IMAGES / 10 > 0 ? IMAGES / 10 : 1)) "$(rss "$many")" "$IMAGES"
else
  echo "peak RSS: not measured (GNU time missing; apt-get install time)"
fi
