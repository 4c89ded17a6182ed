#!/usr/bin/env bash
# Sets list_basic_bench against another build of it, in turn, on one processor.
#
#     BASELINE=PATH/TO/list_basic_bench bench/list_basic_vs_baseline.sh [FILTER] [ROUNDS]
#
# Builds list_basic_bench in Release if needed (in BUILD_DIR, default build/bench, the
# "bench" preset), then runs the baseline and it in turn (A B A B ...) ROUNDS times
# (default 10), each run three repetitions of the benchmarks FILTER names (a Google
# Benchmark regular expression, default Constants/65536), pinned to the processor CPU
# (default 3). For each benchmark and build it prints the median and the best of the
# runs' medians (bytes of tokens a second): on a shared, loaded machine the median says
# what a run gives, the best what the code can.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
FILTER=${1:-Constants/65536}
ROUNDS=${2:-10}
CPU=${CPU:-3}
[ -n "${BASELINE:-}" ] && [ -x "$BASELINE" ] || die "set BASELINE to another build's list_basic_bench"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  (cd "$ROOT" && cmake --preset bench >/dev/null) || die "configuring failed"
fi
cmake --build "$BUILD_DIR" --target list_basic_bench -j 8 >/dev/null || die "the build failed"
BENCH=$BUILD_DIR/bench/list_basic_bench

declare -A seen
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((r = 0; r < ROUNDS; ++r)); do
  for who in baseline this; do
    bin=$BENCH
    [ "$who" = baseline ] && bin=$BASELINE
    taskset -c "$CPU" "$bin" --benchmark_filter="$FILTER" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true 2>/dev/null |
      sed -nE "s/^(BM_[^ ]+)_median .*bytes_per_second=([0-9.]+)([kMG])\/s.*/$who \1 \2 \3/p" >>"$results"
  done
done
printf '%-40s %-9s %10s %10s\n' benchmark build median best
awk '{ v = $3; if ($4 == "G") v *= 1000; if ($4 == "k") v /= 1000; print $2, $1, v }' "$results" |
  sort -k1,1 -k2,2 -k3,3n |
  awk '{ k = $1 " " $2; n[k]++; v[k, n[k]] = $3 }
       END { for (k in n) { c = n[k]; m = c % 2 ? v[k, (c + 1) / 2] : (v[k, c / 2] + v[k, c / 2 + 1]) / 2;
             split(k, p, " "); printf "%-40s %-9s %8.1f M %8.1f M\n", p[1], p[2], m, v[k, c] } }' | sort
