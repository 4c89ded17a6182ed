#!/usr/bin/env bash
# The CPU time (user + system) of the catalogue commands over the corpus, whole processes,
# against another build of the tool and against ls_floor: `ls`, `ls -l`, `ls --json` and
# `check`, each pair run in turn (A B A B ...) RUNS times after a warm-up, on all CPUs and
# on two (taskset -c 0,1). Prints the medians and the median of the ratios of the pairs,
# and checks first that both builds print the same bytes.
#
#     BASELINE=PATH/TO/toruvo bench/catalog_vs_baseline.sh [CORPUS_DIR]
#
# Settings: see corpus_common.sh (RUNS defaults to 21 here); BASELINE (required).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-21}
[ -n "${BASELINE:-}" ] && [ -x "$BASELINE" ] || die "set BASELINE to another build of toruvo"

build_tools
(cd "$ROOT" && cmake --build "$BUILD_DIR" --target ls_floor >/dev/null) || die "building ls_floor failed"
FLOOR=$BUILD_DIR/bench/ls_floor
ensure_corpus "${1:-$ROOT/build/bench/corpus}"
warm_cache

for args in "ls" "ls -l" "ls --json" "check"; do
  # shellcheck disable=SC2086
  cmp <("$BASELINE" $args "${CORPUS_FILES[@]}" 2>&1) <("$TORUVO" $args "${CORPUS_FILES[@]}" 2>&1) >/dev/null ||
    die "the two builds print different bytes for $args"
done

# One run's user + system seconds.
cpu_once() {
  local t
  TIMEFORMAT='%U %S'
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); print a[1] + a[2] }'
}

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# pair PREFIX ARGS: medians of the baseline, the tool and the floor, and the ratios.
pair() {
  local prefix=$1 args=$2 a b f ra=() rb=() rf=() ratio=() floor_ratio=()
  for _ in 1 2; do
    # shellcheck disable=SC2086
    $prefix "$TORUVO" $args "${CORPUS_FILES[@]}" >/dev/null 2>&1 || true
  done
  for _ in $(seq "$RUNS"); do
    # shellcheck disable=SC2086
    a=$(cpu_once $prefix "$BASELINE" $args "${CORPUS_FILES[@]}")
    # shellcheck disable=SC2086
    b=$(cpu_once $prefix "$TORUVO" $args "${CORPUS_FILES[@]}")
    # shellcheck disable=SC2086
    f=$(cpu_once $prefix "$FLOOR" "${CORPUS_FILES[@]}")
    ra+=("$a") rb+=("$b") rf+=("$f")
    ratio+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print (a > 0 ? b / a : 0) }')")
    floor_ratio+=("$(awk -v b="$b" -v f="$f" 'BEGIN { print (f > 0 ? b / f : 0) }')")
  done
  printf '%-12s %-16s baseline %7.3f s  now %7.3f s  floor %7.3f s  now/baseline %5.2f  now/floor %5.2f\n' \
    "${prefix:-all CPUs}" "$args" "$(printf '%s\n' "${ra[@]}" | median)" "$(printf '%s\n' "${rb[@]}" | median)" \
    "$(printf '%s\n' "${rf[@]}" | median)" "$(printf '%s\n' "${ratio[@]}" | median)" \
    "$(printf '%s\n' "${floor_ratio[@]}" | median)"
}

describe_machine
for prefix in "" "taskset -c 0,1"; do
  for args in "ls" "ls -l" "ls --json" "check"; do pair "$prefix" "$args"; done
done
