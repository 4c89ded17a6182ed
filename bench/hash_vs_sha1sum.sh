#!/usr/bin/env bash
# Times `toruvo hash --group` over the whole corpus against `sha1sum` of the same images,
# warm cache, in one run; prints both medians and their ratio, and the peak memory of the
# grouping for 100 and for all images.
#
#     bench/hash_vs_sha1sum.sh [CORPUS_DIR]        (default: build/bench/corpus)
#
# Settings: see corpus_common.sh (RUNS defaults to 10 here).
#
# The goal: hash reads each image once and computes three digests of it (SHA-1 of the
# disk, SHA-1 of its sector data, CRC-32) on a few threads, so it takes no longer than
# sha1sum's one digest on one thread; its peak memory does not grow with the images'
# number beyond their few digests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-10}

build_tools
ensure_corpus "${1:-$ROOT/build/bench/corpus}"

"$TORUVO" hash --group "${CORPUS_FILES[@]}" >/dev/null || die "toruvo hash --group failed on the corpus"
warm_cache

q=$(printf '%q' "$CORPUS")
tq=$(printf '%q' "$TORUVO")
describe_machine
time_commands "" \
  "toruvo hash --group" "$tq hash --group $q/*.d88 > /dev/null" \
  "sha1sum" "sha1sum $q/*.d88 > /dev/null"
t_hash=${MEDIAN["toruvo hash --group"]}
t_sum=${MEDIAN[sha1sum]}
r=$(ratio "$t_hash" "$t_sum")
verdict=$(awk -v r="$r" 'BEGIN { print (r <= 1.0 ? "met" : "missed") }')

echo
printf '%-44s %12s\n' "toruvo hash --group corpus/*.d88" "$(ms "$t_hash")"
printf '%-44s %12s\n' "sha1sum corpus/*.d88" "$(ms "$t_sum")"
printf '%-44s %12s   (goal: 1.0 or less, %s)\n' "ratio hash / sha1sum" "$r" "$verdict"

if [ -x /usr/bin/time ]; then
  rss() {
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f %M "$TORUVO" hash --group "$@" >/dev/null || true
    tail -1 "$out"
    rm -f "$out"
  }
  small=100
  [ "$IMAGES" -lt $small ] && small=$IMAGES
  a=$(rss "${CORPUS_FILES[@]:0:$small}")
  b=$(rss "${CORPUS_FILES[@]}")
  printf '%-44s %6s KB for %d images, %6s KB for %d\n' "peak RSS of toruvo hash --group" "$a" "$small" "$b" "$IMAGES"
else
  echo "peak RSS: not measured (GNU time missing; apt-get install time)"
fi
