#!/bin/sh
# vqmodel's exit codes: --help 0, an unknown option or missing value 2, bad input 1 with a
# "FILE:LINE: message" and nothing written.
set -u
vqmodel=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
expect() {  # code, args...
    code=$1
    shift
    "$vqmodel" "$@" >"$scratch/out" 2>"$scratch/err"
    got=$?
    [ "$got" = "$code" ] || fail "vqmodel $* exited $got, not $code"
}
expect 0 --help
grep -q "usage: vqmodel build" "$scratch/out" || fail "--help prints no usage"
expect 0 build --help
expect 2
expect 2 --bogus
expect 2 build
expect 2 build x.xml --out
expect 2 build x.xml --out "$scratch/o" --bogus
expect 2 texture bricks --size 0 --out "$scratch/t.png"
expect 2 texture nothing --size 8 --out "$scratch/t.png"
expect 2 texture flat --size 8 --out "$scratch/t.gif"
# A bad value is named.
expect 2 texture flat --size 100000 --out "$scratch/t.png"
grep -q "^vqmodel: --size '100000' is not a whole number in 1..4096" "$scratch/err" || fail "message: $(cat "$scratch/err")"
expect 2 texture flat --size 8 --color 300,0,0 --out "$scratch/t.png"
grep -q "^vqmodel: --color '300,0,0'" "$scratch/err" || fail "message: $(cat "$scratch/err")"
[ ! -e "$scratch/t.png" ] || fail "a refused texture was written"
cat >"$scratch/bad.xml" <<'XML'
<?xml version="1.0"?>
<root>
 <array id="INFO">
  <node id="model" name="bad" folder="models/bad" />
 </array>
 <array id="MATERIALS">
  <node id="m" texture="flat" />
 </array>
 <array id="PARTS">
  <node id="a" shape="box" sise="1,1,1" material="m" />
 </array>
</root>
XML
expect 1 build "$scratch/bad.xml" --out "$scratch/o"
grep -qx "$scratch/bad.xml:10: unknown keyword 'sise'" "$scratch/err" || fail "message: $(cat "$scratch/err")"
[ ! -e "$scratch/o" ] || fail "a refused build wrote files"
# A picture far too big for a texture: refused at its material's line, nothing written.
printf '\211PNG\r\n\032\n\000\000\000\015IHDR\000\000N \000\000N \010\002\000\000\000' >"$scratch/huge.png"
sed -e 's/texture="flat"/png="huge.png"/' -e 's/sise/size/' "$scratch/bad.xml" >"$scratch/huge.xml"
expect 1 build "$scratch/huge.xml" --out "$scratch/o"
grep -qx "$scratch/huge.xml:7: png 'huge.png' is 20000x20000; a texture is 1..4096 pixels on a side" "$scratch/err" ||
    fail "message: $(cat "$scratch/err")"
[ ! -e "$scratch/o" ] || fail "a refused build wrote files"
sed 's/sise/size/' "$scratch/bad.xml" >"$scratch/good.xml"
expect 0 build "$scratch/good.xml" --out "$scratch/o"
[ -s "$scratch/o/bad.model" ] && [ -s "$scratch/o/bad.xml" ] && [ -s "$scratch/o/bad-m.png" ] || fail "build wrote no model"
ls "$scratch/o" | grep -q XXXXXX && fail "a temporary file was left behind"
expect 0 texture drop --size 16 --seed 3 --out "$scratch/drop.png"
# Sequences: no frames is bad input with nothing written; a broken frame is refused the same way.
expect 2 sequence "$scratch"
expect 2 sequence "$scratch" a/b
mkdir -p "$scratch/seq"
expect 1 sequence "$scratch/seq" walk
grep -q "no frames" "$scratch/err" || fail "message: $(cat "$scratch/err")"
[ ! -e "$scratch/seq/walk.bms" ] || fail "a refused sequence wrote a file"
printf 'not a png' >"$scratch/seq/broken-0000.png"
expect 1 sequence "$scratch/seq" broken
[ ! -e "$scratch/seq/broken.bms" ] || fail "a broken frame wrote a sequence"
cp "$scratch/drop.png" "$scratch/seq/walk-0000.png"
cp "$scratch/drop.png" "$scratch/seq/walk-0001.png"
expect 0 sequence "$scratch/seq" walk
[ -s "$scratch/seq/walk.bms" ] || fail "sequence wrote no file"
echo "vqmodel command line: ok"
