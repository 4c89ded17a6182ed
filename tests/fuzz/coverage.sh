#!/usr/bin/env bash
# Line and branch coverage of the core reached by the fuzz corpora: builds each target with
# clang's source-based coverage (no sanitizers), runs every input of its corpus once and
# prints llvm-cov's report for the core's files.
#
#   tests/fuzz/coverage.sh [CORPUS_ROOT]
# CORPUS_ROOT holds image/, basic/, names/ and tokenize/ (default build/fuzz/corpus); the seeds of
# build/fuzz/seeds are added when present. Run tests/fuzz/run.sh first.
set -euo pipefail
cd "$(dirname "$0")/../.."

root=${1:-build/fuzz/corpus}
out=build/fuzz-cov
mkdir -p "$out"
flags=(-std=c++17 -O1 -I. -fprofile-instr-generate -fcoverage-mapping -DTORUVO_VERSION='"cov"')
mapfile -t core < <(ls host/*.cpp image/*.cpp volume/*.cpp render/*.cpp | grep -v '_win32\.cpp$')

profiles=()
for t in image basic names tokenize; do
  bin=$out/fuzz_$t
  clang++ "${flags[@]}" -fsanitize=fuzzer "tests/fuzz/fuzz_$t.cpp" "${core[@]}" -o "$bin"
  dirs=("$root/$t")
  [ -d "build/fuzz/seeds/$t" ] && dirs+=("build/fuzz/seeds/$t")
  LLVM_PROFILE_FILE="$out/$t.profraw" "$bin" -runs=0 "${dirs[@]}" >"$out/$t.log" 2>&1
  profiles+=("$out/$t.profraw")
done
llvm-profdata merge -o "$out/all.profdata" "${profiles[@]}"
objects=(-object "$out/fuzz_basic" -object "$out/fuzz_names" -object "$out/fuzz_tokenize")
llvm-cov report "$out/fuzz_image" "${objects[@]}" -instr-profile="$out/all.profdata" \
  "${core[@]}"
