#!/usr/bin/env bash
# `toruvo extract` of the whole corpus in one call, the same with another build of the tool
# (BASELINE=PATH) and `tar -x` of exactly the files it writes, run in turn RUNS times (so
# that a change of load falls on all three alike), the output folder on a tmpfs emptied
# before each run (not timed). Prints each run's CPU (user + system), user and wall time
# and the medians.
#
#     BASELINE=PATH bench/extract_in_turn.sh [CORPUS_DIR]   (default: build/bench/corpus)
#
# Settings: see corpus_common.sh (RUNS defaults to 11 here); TMPFS_DIR (default /dev/shm).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/corpus_common.sh"
RUNS=${RUNS:-11}
[ -n "${BASELINE:-}" ] && [ -x "$BASELINE" ] || die "set BASELINE to another build of toruvo"
command -v /usr/bin/time >/dev/null || die "needs /usr/bin/time"

build_tools
ensure_corpus "${1:-$ROOT/build/bench/corpus}"
tmpfs=${TMPFS_DIR:-/dev/shm}
[ "$(stat -f -c %T "$tmpfs" 2>/dev/null)" = tmpfs ] || die "$tmpfs is not a tmpfs (set TMPFS_DIR)"
work=$(mktemp -d "$tmpfs/toruvo-in-turn.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$TORUVO" extract "${CORPUS_FILES[@]}" -d "$work/out" >/dev/null || die "toruvo extract failed"
tar -cf "$work/files.tar" -C "$work/out" . || die "tar -c failed"
warm_cache
describe_machine
for ((i = 0; i < RUNS; ++i)); do
  for which in extract baseline tar; do
    rm -rf "$work/out" && mkdir "$work/out"
    case $which in
      extract) cmd=("$TORUVO" extract "${CORPUS_FILES[@]}" -d "$work/out") ;;
      baseline) cmd=("$BASELINE" extract "${CORPUS_FILES[@]}" -d "$work/out") ;;
      tar) cmd=(tar -xf "$work/files.tar" -C "$work/out") ;;
    esac
    /usr/bin/time -f "$which %U %S %e" -a -o "$work/times" "${cmd[@]}" >/dev/null
  done
done
awk '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { cpu[$1] = cpu[$1] " " ($2 + $3); user[$1] = user[$1] " " $2; wall[$1] = wall[$1] " " $4 }
  END {
    for (k in cpu) printf "%-9s CPU:%s\n%-9s user:%s\n%-9s wall:%s\n", k, cpu[k], "", user[k], "", wall[k]
    printf "\n%-9s %8s %8s %8s %12s\n", "median", "CPU", "user", "wall", "CPU / tar"
    n = split("extract baseline tar", order, " ")
    for (i = 1; i <= n; ++i) {
      k = order[i]
      printf "%-9s %7.2fs %7.2fs %7.2fs %12.2f\n", k, median(cpu[k]), median(user[k]), median(wall[k]),
        median(cpu[k]) / median(cpu["tar"])
    }
  }' "$work/times"
