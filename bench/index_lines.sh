#!/usr/bin/env bash
# Times how the reading of a folder's index grows with its length: `toruvo put` of one file
# the index lists, and `mkdisk --from` of the folder, with 12,500, 25,000, 50,000 and
# 100,000 more records in the index (files the folder does not hold: put reads only the
# record of its file, mkdisk --from refuses the folder). Prints the median of each and how much longer the longest
# index takes than the shortest.
#
#     bench/index_lines.sh
#
# The goal: linear, so 8 times the records take at most about 8 times as long (10 or less),
# and 100,000 records take well under a second.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-5}

build_tools
work=$(mktemp -d "${TMPDIR:-/tmp}/toruvo-index-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$TORUVO" extract "$ROOT/samples/n88.d88" -d "$work/x" --raw -q || die "extract of the sample failed"
cp "$work/x/toruvo-index.tsv" "$work/base.tsv"
"$TORUVO" mkdisk "$work/p.d88" || die "mkdisk failed"
cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //')
echo "Machine: $(nproc) cores${cpu:+, $cpu}; timer: $TIMER; $("$TORUVO" --version 2>&1 | head -1)"

sizes=(12500 25000 50000 100000)
declare -A T_PUT T_FROM
for n in "${sizes[@]}"; do
  d=$work/x$n
  cp -r "$work/x" "$d"
  { cat "$work/base.tsv"; awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "file\tF%d\t4D454D4F2020202020\tA\t00\t0000\t0000\traw\n", i }'; } \
    >"$d/toruvo-index.tsv"
  dq=$(printf '%q' "$d")
  wq=$(printf '%q' "$work")
  tq=$(printf '%q' "$TORUVO")
  # Each reads the whole index; mkdisk --from then refuses the files that are not there.
  time_commands "rm -f $wq/m.d88" \
    "put $n" "$tq put $wq/p.d88 $dq/MEMO --force" \
    "from $n" "! $tq mkdisk $wq/m.d88 --from $dq 2>/dev/null"
  T_PUT[$n]=${MEDIAN["put $n"]}
  T_FROM[$n]=${MEDIAN["from $n"]}
done

echo
printf '%-12s %16s %16s\n' "records" "put" "mkdisk --from"
for n in "${sizes[@]}"; do
  printf '%-12s %16s %16s\n' "$n" "$(ms "${T_PUT[$n]}")" "$(ms "${T_FROM[$n]}")"
done
first=${sizes[0]}
last=${sizes[-1]}
rp=$(ratio "${T_PUT[$last]}" "${T_PUT[$first]}")
rf=$(ratio "${T_FROM[$last]}" "${T_FROM[$first]}")
verdict=$(awk -v a="$rp" -v b="$rf" 'BEGIN { print (a <= 10 && b <= 10 ? "met" : "missed") }')
printf '%-12s %16s %16s   (goal: 10 or less for 8 times the records, %s)\n' "$last / $first" "$rp" "$rf" "$verdict"
