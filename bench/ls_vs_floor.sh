#!/usr/bin/env bash
# Times the CPU of `toruvo ls --json` over the corpus against ls_floor, a program that makes
# only the reads the catalogue needs (bench/ls_floor.cpp), warm cache; prints the medians of
# user + system time and their ratio, and the bytes each reads per image (pread64 calls, from strace,
# when installed).
#
#     bench/ls_vs_floor.sh [CORPUS_DIR]        (default: build/bench/corpus)
#
# Settings: see corpus_common.sh (RUNS defaults to 11 here). The goal: ls within 2 times
# the floor's CPU.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-11}

build_tools
(cd "$ROOT" && cmake --build "$BUILD_DIR" --target ls_floor >/dev/null) || die "building ls_floor failed"
FLOOR=$BUILD_DIR/bench/ls_floor
ensure_corpus "${1:-$ROOT/build/bench/corpus}"
"$TORUVO" ls --json "${CORPUS_FILES[@]}" >/dev/null || die "toruvo ls --json failed on the corpus"
"$FLOOR" "${CORPUS_FILES[@]}" >/dev/null || die "ls_floor failed on the corpus"
warm_cache

# The median over RUNS runs of a command's user + system seconds.
cpu() {
  local times=() t
  TIMEFORMAT='%U %S'
  for _ in 1 2; do { time "$@" >/dev/null; } 2>/dev/null; done
  for _ in $(seq "$RUNS"); do
    t=$({ time "$@" >/dev/null; } 2>&1 | awk '{ print $1 + $2 }')
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

c_ls=$(cpu "$TORUVO" ls --json "${CORPUS_FILES[@]}")
c_floor=$(cpu "$FLOOR" "${CORPUS_FILES[@]}")
r=$(awk -v a="$c_ls" -v b="$c_floor" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
printf '%-40s %10.1f ms CPU\n' "toruvo ls --json ($IMAGES images)" "$(awk -v t="$c_ls" 'BEGIN { print t * 1000 }')"
printf '%-40s %10.1f ms CPU\n' "ls_floor" "$(awk -v t="$c_floor" 'BEGIN { print t * 1000 }')"
printf '%-40s %10s   (goal: 2 or less)\n' "ratio" "$r"

if command -v strace >/dev/null; then
  bytes() {
    local log
    log=$(mktemp)
    strace -f -qq -e trace=pread64 -o "$log" "$@" >/dev/null 2>&1 || true
    awk -v n="$IMAGES" '/= [0-9]+$/ { s += $NF } END { printf "%.1f", s / n / 1024 }' "$log"
    rm -f "$log"
  }
  printf '%-40s %10s KB per image\n' "bytes read by toruvo ls --json" "$(bytes "$TORUVO" ls --json "${CORPUS_FILES[@]}")"
  printf '%-40s %10s KB per image\n' "bytes read by ls_floor" "$(bytes "$FLOOR" "${CORPUS_FILES[@]}")"
fi
