#!/usr/bin/env bash
# Whole processes against their floor: `toruvo --version` against /bin/true, and
# `toruvo tokenize` of an 82 KB program text, `toruvo list` of its 63 KB of tokens and
# `toruvo view` of the same program on a 2D disk, to standard output, against `cat` of the
# same file (goals: 1.2 times). Start-up counts here: every table the tool needs is made
# when it is compiled, and the tool is linked statically.
#
#   bench/startup_vs_floor.sh
#
# Each pair runs in turn, in ROUNDS rounds of RUNS runs of each (hyperfine -N, the two
# commands one after the other in every round), so that a change of the machine's load
# falls on both; the medians of all runs are set against each other.
#
# Settings (environment): BUILD_DIR (default build/bench), ROUNDS (default 10), RUNS
# (default 30). Needs hyperfine (apt-get install hyperfine).
set -euo pipefail
source "$(dirname "$0")/corpus_common.sh"
ROUNDS=${ROUNDS:-10}
RUNS=${RUNS:-30}
command -v hyperfine >/dev/null || die "needs hyperfine (apt-get install hyperfine)"
build_tools

work=$BUILD_DIR/startup
mkdir -p "$work"
program_text "$work/prog.txt"
"$TORUVO" tokenize "$work/prog.txt" -o "$work/prog.bas" --force
"$TORUVO" mkdisk "$work/img.d88" --force -q
"$TORUVO" put "$work/img.d88" "$work/prog.bas" --as PROG --force -q
echo "program: $(wc -c < "$work/prog.txt") bytes of text, $(wc -c < "$work/prog.bas") bytes of tokens" >&2

# pair NAME A B: the medians of A and B run in turn, and their ratio.
pair() {
  local name=$1 a=$2 b=$3 r
  rm -f "$work"/pair.*.csv
  for r in $(seq "$ROUNDS"); do
    hyperfine -N --warmup 3 --runs "$RUNS" --style none --export-json "$work/pair.$r.json" "$a" "$b" >/dev/null 2>&1 ||
      die "hyperfine failed on: $a"
  done
  # Every run's time of each command, from the rounds' JSON: "times": [ ... ].
  awk -v name="$name" '
    /"times": \[/ { k++; inside = 1; next }
    inside && /\]/ { inside = 0; next }
    inside { gsub(/[ ,]/, ""); if ($0 != "") t[k % 2, n[k % 2]++] = $0 + 0 }
    function median(c,   i, j, m, v, a) {
      m = n[c]
      for (i = 0; i < m; i++) a[i] = t[c, i]
      for (i = 1; i < m; i++) { v = a[i]; for (j = i - 1; j >= 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
      return m % 2 ? a[int(m / 2)] : (a[m / 2 - 1] + a[m / 2]) / 2
    }
    END {
      ma = median(1); mb = median(0)
      printf "%-10s %8.3f ms  floor %8.3f ms  ratio %.3f  (%d runs each)\n", name, ma * 1000, mb * 1000, ma / mb, n[1]
    }' "$work"/pair.*.json
  rm -f "$work"/pair.*.json
}

pair "--version" "$TORUVO --version" "/bin/true"
pair "tokenize" "$TORUVO tokenize $work/prog.txt" "cat $work/prog.txt"
pair "list" "$TORUVO list $work/prog.bas" "cat $work/prog.bas"
pair "view" "$TORUVO view $work/img.d88 prog" "cat $work/img.d88"
