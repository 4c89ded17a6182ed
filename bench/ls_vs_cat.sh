#!/usr/bin/env bash
# Times `toruvo ls --json` over the whole corpus against `cat` of the same images, warm
# cache, in one run; prints both medians and their ratio, and the peak memory of the listing
# for 100 and for all images.
#
#     bench/ls_vs_cat.sh [CORPUS_DIR]        (default: build/bench/corpus)
#
# Builds the tool and the generator in Release if needed, and makes the corpus if it is
# missing. Settings: see corpus_common.sh (RUNS defaults to 15 here). Wall times come from
# hyperfine when it is installed (apt-get install hyperfine), else from a bash loop over
# `date +%s%N`; peak memory from GNU time (apt-get install time).
#
# The goal: listing takes at most a quarter of cat's time (it needs only the track table,
# the IPL, the directory track and the first cluster of each machine-language file), and its
# peak memory does not grow with the number of images.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-15}

build_tools
ensure_corpus "${1:-$ROOT/build/bench/corpus}"

# The listing must work before it is worth timing.
"$TORUVO" ls --json "${CORPUS_FILES[@]}" >/dev/null || die "toruvo ls --json failed on the corpus"
warm_cache

q=$(printf '%q' "$CORPUS")
tq=$(printf '%q' "$TORUVO")
describe_machine
time_commands "" \
  "toruvo ls --json" "$tq ls --json $q/*.d88 > /dev/null" \
  "cat" "cat $q/*.d88 > /dev/null"
t_ls=${MEDIAN["toruvo ls --json"]}
t_cat=${MEDIAN[cat]}
r=$(ratio "$t_ls" "$t_cat")
verdict=$(awk -v r="$r" 'BEGIN { print (r <= 0.25 ? "met" : "missed") }')

echo
printf '%-44s %12s\n' "toruvo ls --json corpus/*.d88 > /dev/null" "$(ms "$t_ls")"
printf '%-44s %12s\n' "cat corpus/*.d88 > /dev/null" "$(ms "$t_cat")"
printf '%-44s %12s   (goal: 0.25 or less, %s)\n' "ratio ls / cat" "$r" "$verdict"
awk -v n="$IMAGES" -v t="$t_ls" 'BEGIN { printf "%-44s %9.1f us\n", "toruvo ls per image", t / n * 1e6 }'

# Peak resident memory: the first 100 images against all of them.
if [ -x /usr/bin/time ]; then
  rss() {
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f %M "$TORUVO" ls "$@" >/dev/null || true
    tail -1 "$out"
    rm -f "$out"
  }
  small=100
  [ "$IMAGES" -lt $small ] && small=$IMAGES
  for mode in --json ""; do
    label="toruvo ls${mode:+ $mode}"
    # shellcheck disable=SC2086 # $mode is one word or none
    a=$(rss $mode "${CORPUS_FILES[@]:0:$small}")
    # shellcheck disable=SC2086
    b=$(rss $mode "${CORPUS_FILES[@]}")
    printf '%-44s %6s KB for %d images, %6s KB for %d\n' "peak RSS of $label" "$a" "$small" "$b" "$IMAGES"
  done
else
  echo "peak RSS: not measured (GNU time missing; apt-get install time)"
fi
