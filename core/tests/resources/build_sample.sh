#!/usr/bin/env bash
# Makes the sample resource table and the oracles the tests compare with:
# pictures, icons and cursor (icotool), sample.res (windres), sample.index and
# sample.payload (pack_res.py), and netpbm's readings of the pictures.
# Usage: build_sample.sh OUTDIR [RCFILE]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
rc="${2:-$here/sample.rc}"
mkdir -p "$out"
cd "$out"
python3 "$here/make_pictures.py" .
icotool -c -b 1 -o i1.ico icon1.png
icotool -c -b 4 -o i4.ico icon4.png
icotool -c -b 8 -o i8.ico icon8.png
icotool -c -b 24 -o i24.ico icon24.png
icotool -c -b 32 -o i32.ico icon32_32.png
icotool -c -o multi.ico icon32_16.png icon8.png icon32_32.png icon32_48.png
icotool -c -r icon32_48.png -o raw.ico
icotool -c --cursor -X 2 -Y 3 -o pointer.cur pointer.png
x86_64-w64-mingw32-windres -O res -I . "$rc" sample.res
python3 "$here/pack_res.py" sample.res sample.index sample.payload
for picture in mono vga ramp toolbar; do
  bmptopnm "$picture.bmp" 2>/dev/null | ppmtoppm > "$picture.ppm"
done
for picture in icon1 icon4 icon8 icon24 icon32_32 icon32_48 pointer; do
  pngtopam -alphapam "$picture.png" > "$picture.pam"
done
