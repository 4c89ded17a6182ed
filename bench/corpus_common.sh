# Shared by ls_vs_cat.sh and extract_vs_cat.sh (sourced, not run): the Release build of the
# tool and the corpus generator, the corpus, and the timing of shell commands.
#
# Settings (environment):
#   BUILD_DIR  build folder (default: build/bench, the "bench" preset)
#   IMAGES     images in the corpus (default 1000)
#   SEED       corpus seed (default 8801)
#   MACHINE    percentage of machine-language files in the corpus (default 30)
#   RUNS       timed repetitions of each command (the script sets its default)
#   TIMER      "hyperfine" or "loop"; default: hyperfine when installed, else the loop

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build/bench}
IMAGES=${IMAGES:-1000}
SEED=${SEED:-8801}
MACHINE=${MACHINE:-30}
IMAGE_BYTES=348848

die() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# Configures (once) and builds the tool and the generator in Release.
build_tools() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    echo "Configuring a Release build in $BUILD_DIR" >&2
    local ok=0
    if [ "$BUILD_DIR" = "$ROOT/build/bench" ]; then
      (cd "$ROOT" && cmake --preset bench >/dev/null) || ok=1
    else
      local gen=()
      command -v ninja >/dev/null && gen=(-G Ninja)
      cmake -S "$ROOT" -B "$BUILD_DIR" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DTORUVO_BENCH=ON \
        -DTORUVO_TESTS=OFF >/dev/null || ok=1
    fi
    if [ $ok -ne 0 ]; then
      rm -f "$BUILD_DIR/CMakeCache.txt"
      die "configuring failed; as root: apt-get install -y --no-install-recommends cmake ninja-build g++ nlohmann-json3-dev libcli11-dev libbenchmark-dev"
    fi
  fi
  grep -q '^CMAKE_BUILD_TYPE:[A-Z]*=Release$' "$BUILD_DIR/CMakeCache.txt" ||
    die "$BUILD_DIR is not a Release build; use another BUILD_DIR"
  cmake --build "$BUILD_DIR" --target toruvo make_corpus create_floor -j "$(nproc)" >/dev/null ||
    die "the build failed (cmake --build $BUILD_DIR --target toruvo make_corpus create_floor)"
  TORUVO=$BUILD_DIR/cli/toruvo
  MAKE_CORPUS=$BUILD_DIR/bench/make_corpus
  CREATE_FLOOR=$BUILD_DIR/bench/create_floor
  [ -x "$TORUVO" ] && [ -x "$MAKE_CORPUS" ] || die "toruvo or make_corpus missing in $BUILD_DIR"
}

# Makes the corpus in $1 unless it is there already, made by the same generator with the
# same count and seed. Sets CORPUS (absolute) and CORPUS_FILES (the images, in order).
ensure_corpus() {
  mkdir -p "$1" || die "cannot make $1"
  CORPUS=$(cd "$1" && pwd)
  local stamp=$CORPUS/.corpus
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$IMAGES $SEED $MACHINE" ] || [ "$MAKE_CORPUS" -nt "$stamp" ]; then
    echo "Making the corpus: $IMAGES images ($MACHINE % machine-language files) in $CORPUS" >&2
    rm -f "$stamp" "$CORPUS"/disk*.d88
    "$MAKE_CORPUS" -n "$IMAGES" -s "$SEED" -m "$MACHINE" "$CORPUS" >&2 || die "make_corpus failed"
    echo "$IMAGES $SEED $MACHINE" >"$stamp"
  fi
  CORPUS_FILES=("$CORPUS"/*.d88)
  [ "${#CORPUS_FILES[@]}" -eq "$IMAGES" ] || die "$CORPUS holds ${#CORPUS_FILES[@]} images, not $IMAGES"
}

# Reads every image twice so that the timings run from the page cache.
warm_cache() {
  cat "${CORPUS_FILES[@]}" >/dev/null
  cat "${CORPUS_FILES[@]}" >/dev/null
}

if [ -z "${TIMER:-}" ]; then
  if command -v hyperfine >/dev/null; then TIMER=hyperfine; else TIMER=loop; fi
fi

# time_commands PREPARE NAME COMMAND [NAME COMMAND ...]
# Runs each bash COMMAND (after PREPARE, untimed, before every run; "" for none) twice to
# warm up and then RUNS times, and sets MEDIAN[NAME] to the median wall time in seconds and,
# with hyperfine, CPU[NAME] to the mean CPU time (user + system) in seconds.
# hyperfine runs each command in a new bash and takes off the time of starting one; the
# loop runs it in a subshell, which costs a fork.
declare -A MEDIAN CPU
time_commands() {
  local prepare=$1
  shift
  if [ "$TIMER" = hyperfine ]; then
    local csv args=()
    csv=$(mktemp)
    [ -n "$prepare" ] && args+=(--prepare "$prepare")
    while [ $# -gt 0 ]; do
      args+=(-n "$1" "$2")
      shift 2
    done
    hyperfine --shell=bash --warmup 2 --runs "$RUNS" --style basic --export-csv "$csv" "${args[@]}" >&2 ||
      die "hyperfine failed"
    local name median user system
    while IFS=, read -r name _ _ median user system _; do
      [ "$name" = command ] && continue
      MEDIAN[$name]=$median
      CPU[$name]=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.6f", u + s }')
    done <"$csv"
    rm -f "$csv"
  else
    while [ $# -gt 0 ]; do
      local name=$1 cmd=$2 i t0 t1
      shift 2
      for ((i = 0; i < 2; i++)); do
        eval "$prepare"
        (eval "$cmd") || die "failed: $cmd"
      done
      MEDIAN[$name]=$(
        for ((i = 0; i < RUNS; i++)); do
          eval "$prepare"
          t0=$(date +%s%N)
          (eval "$cmd")
          t1=$(date +%s%N)
          echo $((t1 - t0))
        done | sort -n | awk '{ t[NR] = $1 }
          END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m / 1e9 }'
      )
      printf '  %-28s median %8.4f s of %d runs\n' "$name" "${MEDIAN[$name]}" "$RUNS" >&2
    done
  fi
}

# Seconds as milliseconds with one decimal.
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
# a / b with three decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

describe_machine() {
  local cpu
  cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //')
  echo "Machine: $(nproc) cores${cpu:+, $cpu}; timer: $TIMER; $("$TORUVO" --version 2>&1 | head -1)"
  echo "Corpus: $IMAGES images of $IMAGE_BYTES bytes, $MACHINE % machine-language files, in $CORPUS"
}

# program_text FILE: 82 KB of typical BASIC statements as a listing shows them (CR LF line
# ends), the same every time: the program of startup_vs_floor.sh and cli_vs_baseline.sh.
program_text() {
  awk 'BEGIN {
    split("PRINT \"HELLO\";A;B$|A=A+1.5*B|IF A>10 THEN 100 ELSE 200|FOR I=1 TO 100 STEP 2|NEXT I|" \
          "GOSUB 1000|X#=1234.125#+Y#|POKE &HC000,255|A$=MID$(B$,2,3)+CHR$(65)|LOCATE 10,5:COLOR 7|" \
          "ON A GOTO 10,20,30|WHILE A<3:A=A+1:WEND|DATA 1,2,\"A:B\",3|REM comment here|" \
          "Y=SIN(X)*COS(3.14159)/2|CLS 3:WIDTH 80,25", st, "|")
    seed = 5; size = 0
    for (n = 10; size < 82000; n += 10) {
      line = n " "
      k = 1 + (n / 10) % 4
      for (i = 0; i < k; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        line = line (i ? ":" : "") st[1 + seed % 16]
      }
      printf "%s\r\n", line
      size += length(line) + 2
    }
  }' > "$1"
}
