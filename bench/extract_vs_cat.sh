#!/usr/bin/env bash
# Times `toruvo extract` of every image of the corpus, each into a fresh folder on tmpfs,
# against cat of the same images, warm cache, in one run; prints the medians and the ratios.
#
#     bench/extract_vs_cat.sh [CORPUS_DIR]   (default: build/bench/corpus)
#
# `toruvo extract` takes one image, so the timed command is a bash loop that runs one
# process per image. It is set against the same loop running one cat per image (to
# /dev/null, and into a file on the same tmpfs), and against one cat over all the images:
#
#   extract              for f in corpus/*.d88; do toruvo extract "$f" -d OUT/NAME; done
#   extract --raw        the same with --raw (the bytes of each file, no BASIC listing)
#   extract all          toruvo extract corpus/*.d88 -d OUT   (one call: OUT/STEM/...)
#   tar -x               tar -xf FILES.tar -C OUT, where FILES.tar holds exactly the files
#                        that `extract all` writes (the cost of creating those files)
#   create floor         create_floor FILES.tar OUT/f: the same files made with nothing but
#                        mkdirat, openat(O_CREAT|O_EXCL), write and close (bench/create_floor.cpp)
#   extract all, BASELINE  `extract all` with another build of the tool (BASELINE=PATH), to
#                        set a change against what it changes
#   cat per image        for f in corpus/*.d88; do cat "$f" > /dev/null; done
#   cat per image > tmpfs  for f in corpus/*.d88; do cat "$f" > OUT/NAME; done
#   cat all              cat corpus/*.d88 > /dev/null
#
# OUT is emptied before every run (not timed). It lies in /dev/shm when that is a tmpfs,
# else in a tmpfs mounted for the run (as root), or in TMPFS_DIR when that is set.
# Settings: see corpus_common.sh (RUNS defaults to 5 here).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-5}

build_tools
ensure_corpus "${1:-$ROOT/build/bench/corpus}"

# A tmpfs to write into.
mounted=""
tmpfs=${TMPFS_DIR:-}
if [ -z "$tmpfs" ]; then
  if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
    tmpfs=/dev/shm
  else
    tmpfs=$(mktemp -d)
    mount -t tmpfs -o size=4g tmpfs "$tmpfs" 2>/dev/null ||
      die "no tmpfs: /dev/shm is not one and mounting one needs root (or set TMPFS_DIR)"
    mounted=$tmpfs
  fi
fi
work=$(mktemp -d "$tmpfs/toruvo-extract.XXXXXX")
cleanup() {
  rm -rf "$work"
  if [ -n "$mounted" ]; then umount "$mounted" && rmdir "$mounted"; fi
}
trap cleanup EXIT

q=$(printf '%q' "$CORPUS")
tq=$(printf '%q' "$TORUVO")
out=$(printf '%q' "$work/out")
prepare="rm -rf $out && mkdir $out"
loop() { echo "for f in $q/*.d88; do b=\${f##*/}; $1 || exit 1; done"; }
cmd_extract=$(loop "$tq extract \"\$f\" -d $out/\"\${b%.d88}\" > /dev/null")
cmd_raw=$(loop "$tq extract \"\$f\" -d $out/\"\${b%.d88}\" --raw > /dev/null")
cmd_cat_each=$(loop "cat \"\$f\" > /dev/null")
cmd_cat_copy=$(loop "cat \"\$f\" > $out/\"\$b\"")
cmd_cat_all="cat $q/*.d88 > /dev/null"
cmd_batch="$tq extract $q/*.d88 -d $out > /dev/null"
tarball=$(printf '%q' "$work/files.tar")
cmd_tar="tar -xf $tarball -C $out"
cmd_floor="$(printf '%q' "$CREATE_FLOOR") $tarball $out/f"
baseline=()
if [ -n "${BASELINE:-}" ]; then
  [ -x "$BASELINE" ] || die "BASELINE=$BASELINE is not a program"
  baseline=("extract all (baseline)" "$(printf '%q' "$BASELINE") extract $q/*.d88 -d $out > /dev/null")
fi

# One untimed run: it must work, and it tells how much is written.
eval "$prepare"
eval "$cmd_extract" || die "toruvo extract failed on an image of the corpus"
files=$(find "$work/out" -type f | wc -l)
bytes=$(du -sb "$work/out" | cut -f1)
eval "$prepare"
eval "$cmd_raw" || die "toruvo extract --raw failed on an image of the corpus"
raw_bytes=$(du -sb "$work/out" | cut -f1)
eval "$prepare"
eval "$cmd_batch" || die "toruvo extract of all images failed"
batch_files=$(find "$work/out" -type f | wc -l)
tar -cf "$work/files.tar" -C "$work/out" . || die "tar -c failed"
warm_cache

describe_machine
echo "Output: $tmpfs (tmpfs); one extract writes $files files, $bytes bytes ($raw_bytes with --raw)"
echo "extract of all images in one call writes $batch_files files; tar -x extracts the same files"
time_commands "$prepare" \
  "extract" "$cmd_extract" \
  "extract --raw" "$cmd_raw" \
  "cat per image" "$cmd_cat_each" \
  "cat per image > tmpfs" "$cmd_cat_copy" \
  "cat all" "$cmd_cat_all" \
  "extract all" "$cmd_batch" \
  "tar -x" "$cmd_tar" \
  "create floor" "$cmd_floor" \
  "${baseline[@]}"

t_ex=${MEDIAN[extract]}
t_raw=${MEDIAN["extract --raw"]}
t_each=${MEDIAN["cat per image"]}
t_copy=${MEDIAN["cat per image > tmpfs"]}
t_all=${MEDIAN["cat all"]}
t_batch=${MEDIAN["extract all"]}
t_tar=${MEDIAN["tar -x"]}
echo
printf '%-46s %12s\n' "extract, one process per image" "$(ms "$t_ex")"
printf '%-46s %12s\n' "extract --raw, one process per image" "$(ms "$t_raw")"
printf '%-46s %12s\n' "cat > /dev/null, one process per image" "$(ms "$t_each")"
printf '%-46s %12s\n' "cat > tmpfs file, one process per image" "$(ms "$t_copy")"
printf '%-46s %12s\n' "cat of all images > /dev/null, one process" "$(ms "$t_all")"
printf '%-46s %12s\n' "extract IMAGE... -d DIR, one process" "$(ms "$t_batch")"
printf '%-46s %12s\n' "tar -x of the same files, one process" "$(ms "$t_tar")"
printf '%-46s %12s\n' "create floor of the same files, one process" "$(ms "${MEDIAN["create floor"]}")"
printf '%-46s %12s   (goal: 0.5 or less, %s)\n' "ratio extract IMAGE... / tar -x, wall" "$(ratio "$t_batch" "$t_tar")" \
  "$(awk -v a="$t_batch" -v b="$t_tar" 'BEGIN { print (a / b <= 0.5 ? "met" : "missed") }')"
if [ -n "${CPU["extract all"]:-}" ]; then
  c_batch=${CPU["extract all"]}
  printf '%-46s %12s   (goal: 1.3 or less, %s)\n' "ratio extract IMAGE... / tar -x, CPU" \
    "$(ratio "$c_batch" "${CPU["tar -x"]}")" \
    "$(awk -v a="$c_batch" -v b="${CPU["tar -x"]}" 'BEGIN { print (a / b <= 1.3 ? "met" : "missed") }')"
  printf '%-46s %12s\n' "ratio extract IMAGE... / create floor, CPU" "$(ratio "$c_batch" "${CPU["create floor"]}")"
fi
if [ ${#baseline[@]} -gt 0 ]; then
  printf '%-46s %12s\n' "extract IMAGE... with BASELINE" "$(ms "${MEDIAN["extract all (baseline)"]}")"
  printf '%-46s %12s\n' "ratio extract IMAGE... / BASELINE, wall" "$(ratio "$t_batch" "${MEDIAN["extract all (baseline)"]}")"
fi
printf '%-46s %12s\n' "ratio extract / cat per image" "$(ratio "$t_ex" "$t_each")"
printf '%-46s %12s\n' "ratio extract / cat per image > tmpfs" "$(ratio "$t_ex" "$t_copy")"
printf '%-46s %12s\n' "ratio extract / cat of all" "$(ratio "$t_ex" "$t_all")"
printf '%-46s %12s\n' "ratio extract --raw / cat per image" "$(ratio "$t_raw" "$t_each")"
awk -v n="$IMAGES" -v t="$t_ex" -v c="$t_each" 'BEGIN {
  printf "%-46s %9.1f us\n", "extract per image, less the cat loop", (t - c) / n * 1e6 }'
