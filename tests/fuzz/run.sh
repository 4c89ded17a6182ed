#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, writes their seed corpora and runs each target
# for a bounded time. Exits non-zero when a target finds a crash, an overrun, undefined
# behaviour, a leak or an input that takes longer than the hang guard.
#
#   tests/fuzz/run.sh                 every target, FUZZ_SECONDS (default 60) each
#   FUZZ_SECONDS=600 tests/fuzz/run.sh fuzz_image
#
# Needs: clang, libclang-rt-14-dev (Debian), cmake, ninja-build.
# Environment:
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_JOBS     parallel fuzzing processes per target (default 1)
#   FUZZ_BUILD    build folder (default build/fuzz)
#   FUZZ_CORPUS   where the corpora grow (default $FUZZ_BUILD/corpus); seeds are added to it
# Findings (crash-*, timeout-*, leak-*, oom-*) are written to $FUZZ_BUILD/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-build/fuzz}
corpus=${FUZZ_CORPUS:-$build/corpus}
findings=$build/findings
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_image fuzz_basic fuzz_names fuzz_tokenize fuzz_put fuzz_media fuzz_tape)

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORUVO_FUZZ=ON -DTORUVO_TESTS=OFF >/dev/null
cmake --build "$build" --target make_seeds "${targets[@]}"

seeds=$build/seeds
rm -rf "$seeds"
shopt -s nullglob
"$build/tests/fuzz/make_seeds" "$seeds" samples/*.d88

mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
  case "$t" in
    fuzz_image) dir=image; max_len=65536 ;;
    fuzz_put) dir=put; max_len=65536 ;;
    fuzz_media) dir=media; max_len=65536 ;;
    fuzz_basic) dir=basic; max_len=8192 ;;
    fuzz_names) dir=names; max_len=16 ;;
    fuzz_tokenize) dir=tokenize; max_len=8192 ;;
    fuzz_tape) dir=tape; max_len=16384 ;;
    *) echo "unknown target: $t" >&2; exit 2 ;;
  esac
  mkdir -p "$corpus/$dir"
  rm -f "$findings/$t"-*  # findings of an earlier run
  echo "=== $t: ${seconds}s ==="
  parallel=()
  [ "$jobs" -le 1 ] || parallel=(-fork="$jobs")
  log=$build/$t.log
  # -timeout: the hang guard; every input must finish well under a second.
  set +e
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/$t" "$corpus/$dir" "$seeds/${dir/put/image}" \
    -dict=tests/fuzz/toruvo.dict -max_len=$max_len -timeout=1 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$t-" \
    "${parallel[@]}" >"$log" 2>&1
  rc=$?
  set -e
  grep -E 'INITED|DONE|stat::number_of_executed_units|ERROR|SUMMARY|ALARM|Test unit written' "$log" | tail -n 20 || true
  if [ $rc -ne 0 ] || compgen -G "$findings/$t-*" >/dev/null; then
    echo "$t: FINDING (exit $rc; see $log and $findings)" >&2
    status=1
  fi
done
exit $status
