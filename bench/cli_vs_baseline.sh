#!/usr/bin/env bash
# Checks that the tool and another build of it (BASELINE) answer the same command lines
# alike: the same bytes on standard output and on standard error, the same exit status and
# the same output files, for some 190 command lines of list, view, export, tokenize, ls,
# info, check, hash, help, convert, split and join (good input and bad, options of all
# kinds, missing and extra words, --lang, the Japanese messages), as a change to the reading
# of the command line or to the work behind it must leave them.
#
#   BASELINE=PATH/TO/toruvo bench/cli_vs_baseline.sh
#
# Settings (environment): BUILD_DIR (default build/bench), BASELINE (required).
set -euo pipefail
source "$(dirname "$0")/corpus_common.sh"
[ -n "${BASELINE:-}" ] && [ -x "$BASELINE" ] || die "set BASELINE to another build of toruvo"
BASELINE=$(cd "$(dirname "$BASELINE")" && pwd)/$(basename "$BASELINE")
build_tools

work=$BUILD_DIR/cli-vs-baseline
rm -rf "$work"
mkdir -p "$work/fx"
fx=$work/fx
# The inputs, made with the baseline: a large program and its text, a disk holding it, the
# sample disks, a file of two disks, a protected program, texts of kanji and of bad bytes.
program_text "$fx/prog.txt"
B=$BASELINE
"$B" tokenize "$fx/prog.txt" -o "$fx/prog.bas" --force
"$B" mkdisk "$fx/img.d88" --force -q
"$B" put "$fx/img.d88" "$fx/prog.bas" --as PROG --force -q
cp "$ROOT/samples/n88.d88" "$ROOT/samples/micro.d88" "$fx/"
"$B" export "$fx/n88.d88" demo -o "$fx/demo.bas"
"$B" export "$fx/n88.d88" hello -o "$fx/ml.bin"
"$B" join "$fx/multi.d88" "$fx/n88.d88" "$fx/n88.d88"
"$B" put "$fx/img.d88" "$fx/demo.bas" --as PROTD --protect --force -q
"$B" export "$fx/img.d88" protd -o "$fx/prot.bas"
printf '10 PRINT "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"\r\n' > "$fx/kj.txt"
printf '10 PRINT "A\r\n20 GOTO\r\n30 ? \x80\x81\r\n' > "$fx/bad.txt"
mkdir -p "$fx/nodir"
# For convert, split and join: an output that exists, and a raw 2D image of zeros (a disk
# that mounts in no layout). What they write goes into o/, emptied before every run.
cp "$fx/n88.d88" "$fx/exists.d88"
head -c 327680 /dev/zero > "$fx/zeros.img"
head -c 655360 /dev/zero > "$fx/zeros2dd.img"

cat > "$work/lines" <<'EOF'
list prog.bas
list prog.txt
list missing.bas
list nodir/
list .
list prog.bas extra
list prog.bas -o out.txt
list prog.bas --utf8
list prog.bas --micro
list prog.bas --n88 --micro
list prog.bas --protected
list prog.bas --plain
list prog.bas --protected --plain
list prot.bas
list prot.bas --plain
list
list --help
list -h
list prog.bas --frob
list prog.bas -q -v
list prog.bas --charset xx
list prog.bas --charset
list prog.bas -o
list -
list ''
list list
list help
list view
list prog.bas --lang ja
list missing.bas --lang ja
list missing.bas --lang=ja
list missing.bas --lang fr
--lang ja list missing.bas
list demo.bas
list ml.bin
view img.d88 prog
view img.d88 PROG
view img.d88 nothere
view img.d88 1:prog
view img.d88 0:prog
view img.d88 2:prog
view img.d88 '#1'
view img.d88 '#9'
view img.d88 prog --disk 1
view img.d88 prog --disk 2
view img.d88 prog --disk 0
view img.d88 2:prog --disk 1
view img.d88 prog extra
view img.d88
view missing.d88 prog
view prog.bas prog
view multi.d88 demo
view multi.d88 2:demo
view multi.d88 3:demo
view n88.d88 demo
view n88.d88 memo
view n88.d88 hello
view n88.d88 hello --binary
view n88.d88 demo --utf8
view micro.d88 guess
view img.d88 :prog
view img.d88 prog:
view img.d88 12345678901:prog
view img.d88 view
view view img.d88
view --help
view img.d88 prog --text --binary
view img.d88 prog --lang ja
view img.d88 prog -o out.txt
export n88.d88 demo
export n88.d88 2:demo
export n88.d88 nothere
export n88.d88
export multi.d88 2:hello -o out.txt
tokenize prog.txt
tokenize prog.bas
tokenize missing.txt
tokenize kj.txt
tokenize kj.txt --charset sjis
tokenize kj.txt --charset raw
tokenize bad.txt
tokenize bad.txt -v
tokenize prog.txt --micro
tokenize
tokenize prog.txt extra
tokenize prog.txt --charset
tokenize --help
tokenize tokenize
tokenize prog.txt --lang ja
tokenize bad.txt --lang ja
tokenize prog.txt -o out.txt -v
ls n88.d88
ls n88.d88 micro.d88
ls n88.d88 missing.d88
ls missing.d88
ls multi.d88
ls n88.d88 -l
ls n88.d88 --json
ls
ls ls
ls n88.d88 ls
info n88.d88
info missing.d88
check n88.d88
check missing.d88
hash n88.d88
hash n88.d88 micro.d88
help
help list
help frob
--help
-h
--version
-V
frob
--frob
--lang
--lang ja
--lang ja help
help --lang ja
help view --lang ja
put --help
mkdisk
join
convert n88.d88 o/n.2d
convert n88.d88 o/n.img
convert n88.d88 o/n.2d -v
convert n88.d88 o/n.raw --to RAW -q
convert n88.d88 o/n.d88 -v
convert n88.d88 o/n.D77
convert n88.d88 o/n.xyz
convert n88.d88 o/n.xyz --to d88
convert n88.d88 o/n.img --to frob
convert n88.d88 o/n.img --layout 3D
convert n88.d88 o/n.img --layout 2hd
convert n88.d88 o/n.2hd
convert n88.d88 o/n.1d --to raw
convert multi.d88 o/m.img
convert multi.d88 o/m.img -q
convert multi.d88 o/m.img --force
convert multi.d88 o/m.img --force -q
convert multi.d88 o/m.img --disk 2
convert multi.d88 o/m.img --disk 4
convert multi.d88 o/m.d88 --disk 3
convert multi.d88 o/m.d88
convert n88.d88 exists.d88
convert n88.d88 exists.d88 --force
convert n88.d88 nodir
convert n88.d88 nodir/
convert n88.d88 nodir --to d88
convert n88.d88 nodir/ --to raw
convert n88.d88 n88.d88 --force
convert n88.d88 o/none/x.d88
convert n88.d88 - --to raw
convert n88.d88 -
convert missing.d88 o/x.d88
convert prog.txt o/x.d88
convert zeros.img o/z.d88
convert zeros.img o/z.2dd
convert zeros.img o/z.img --layout 2DD
convert zeros.img o/z.img
convert zeros.img o/z.2d --lang ja
convert zeros2dd.img o/z.img
convert zeros2dd.img o/z.img --layout 2d
convert zeros2dd.img o/z.2hd
convert multi.d88 o/m.img --lang ja
convert
convert n88.d88
convert --help
split multi.d88 -d o
split multi.d88 -d o -q
split multi.d88 -d o -v
split multi.d88 -d o/new
split n88.d88 -d o
split multi.d88 -d exists.d88
split multi.d88 -d o/none/deeper
split missing.d88 -d o
split multi.d88 -d exists.d88 --lang ja
split
join o/j.d88 n88.d88 micro.d88
join o/j.d88 n88.d88 micro.d88 -v
join o/j.d88 n88.d88 missing.d88
join o/j.d88 multi.d88 --disk 2 --disk 1 -v
join o/j.d88 multi.d88 n88.d88 --disk 3
join exists.d88 n88.d88
join exists.d88 n88.d88 --force
join nodir n88.d88
join n88.d88 n88.d88 --force
join o/j.d88 prog.txt
join o/j.d88
join o/j.d88 n88.d88 missing.d88 --lang ja
EOF

# run TOOL OUT: each line run in the inputs' folder, in the C locale, and again with
# LANG=ja_JP.UTF-8; its output, messages, status and output file kept.
run() {
  local tool=$1 out=$2 n=0 line env
  mkdir -p "$out"
  while IFS= read -r line; do
    for env in LANG=C LANG=ja_JP.UTF-8; do
      n=$((n + 1))
      rm -f "$fx/out.txt"
      rm -rf "$fx/o" && mkdir "$fx/o"
      (cd "$fx" && eval "set -- $line" && env -u LC_ALL -u LC_MESSAGES -u LANGUAGE "$env" "$tool" "$@" \
        >"$out/$n.out" 2>"$out/$n.err" </dev/null; echo $? >"$out/$n.status") || true
      [ -f "$fx/out.txt" ] && mv "$fx/out.txt" "$out/$n.file"
      [ -z "$(ls -A "$fx/o")" ] || mv "$fx/o" "$out/$n.o"
    done
  done < "$work/lines"
  echo "$n"
}

count=$(run "$BASELINE" "$work/baseline")
run "$TORUVO" "$work/tool" >/dev/null
if diff -r "$work/baseline" "$work/tool" >"$work/diff"; then
  echo "the same output, messages, statuses and files for $count runs ($((count / 2)) command lines, two languages)"
else
  cat "$work/diff"
  die "the tool and $BASELINE differ (above; $work)"
fi
