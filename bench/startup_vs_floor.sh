#!/usr/bin/env bash
# Whole processes against their floor: `toruvo --version` against /bin/true, and
# `toruvo tokenize` and `toruvo list` of a program of about 60 KB of tokens against `cat`
# of the same file (goals: 1.2 and 1.1 times). Start-up counts here: every table the tool
# needs is made when it is compiled.
#
#   bench/startup_vs_floor.sh
#
# Settings (environment): BUILD_DIR (default build/bench), RUNS (default 300).
# Needs hyperfine (apt-get install hyperfine).
set -euo pipefail
source "$(dirname "$0")/corpus_common.sh"
RUNS=${RUNS:-300}
command -v hyperfine >/dev/null || die "needs hyperfine (apt-get install hyperfine)"
build_tools

work=$BUILD_DIR/startup
mkdir -p "$work"
# The text: 82 KB of typical statements, the same every time.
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
}' > "$work/prog.txt"
"$TORUVO" tokenize "$work/prog.txt" -o "$work/prog.bas" --force
echo "program: $(wc -c < "$work/prog.txt") bytes of text, $(wc -c < "$work/prog.bas") bytes of tokens" >&2

# pair NAME A B: the medians of A and B run in turn, and their ratio.
pair() {
  local name=$1 a=$2 b=$3 csv=$work/pair.csv
  hyperfine -N --warmup 20 --runs "$RUNS" --style none --export-csv "$csv" "$a" "$b" >/dev/null 2>&1 ||
    die "hyperfine failed on: $a"
  awk -F, -v name="$name" 'NR == 2 { a = $4 } NR == 3 { b = $4 }
    END { printf "%-10s %8.3f ms  floor %8.3f ms  ratio %.3f\n", name, a * 1000, b * 1000, a / b }' "$csv"
}

pair "--version" "$TORUVO --version" "/bin/true"
pair "tokenize" "$TORUVO tokenize $work/prog.txt" "cat $work/prog.txt"
pair "list" "$TORUVO list $work/prog.bas" "cat $work/prog.bas"
