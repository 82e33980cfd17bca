# The image codecs: a few JPEG, PNG, GIF, BMP, TIFF and JPEG 2000 files of the
# shared test data (when the folder is there) decoded through the codec module
# set by decode_image, each with its size, format and metadata, and written as
# PNG into the folder named below (build/demo/decode beside the build, or
# decode under ZV_DEMO_OUT); every frame of a multi-frame GIF or TIFF is
# numbered. Last, a two-page TIFF made from two of them by the TIFF module,
# listed with tiffinfo.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
data="${ZV_TESTDATA_DIR:-$root/../shared/testdata}"
source "$(dirname "$0")/lib/demo_out.bash" decode
if [[ ! -d "$data" ]]; then
  echo "--- no test data folder at $data: nothing to decode"
  exit 0
fi
files=(
  jpg/rgb24.jpg                    # baseline, 4:2:0
  jpg/successive_approximation.jpg # progressive
  jpg/buggie-cmyk.jpg              # Adobe YCCK with an ICC profile and Exif
  jpg/grayscale_mcu.jpg            # grey
  png/buggie.png                   # RGBA
  png/exif.png                     # palette with tRNS and pHYs
  png/pngsuite/ibasn6a16.png       # interlaced, 16 bits
  gif/gifsuite/animated_transparent_frame_restoreprev_loop.gif  # 4 frames, transparency, disposal 3
  gif/gifsuite/animated_interlaced_loop.gif                     # interlaced frames
  gif/download-animation.gif                                     # local palettes
  bmp/bitmap.bmp                   # 1 bit, bottom-up
  bmp/top-down.bmp                 # 24 bits, top-down
  bmp/rgba32-1.bmp                 # 32 bits with alpha
  tiff/cmyk.tiff                   # CMYK through the built-in grid
  tiff/rgb_alpha.tiff              # RGBA, straight alpha
  tiff/generated/text-g4.tif       # CCITT G4
  jpeg2000/kakadu-lossy-rgba-u8-prog0-layers1-res6-mct.jp2  # JPEG 2000, lossy RGBA
  jpeg2000/openjpeg-lossless-indexed-u8-rgb-u8.jp2          # JPEG 2000, palette
)
for file in "${files[@]}"; do
  [[ -f "$data/$file" ]] || continue
  name="$(basename "$file")"
  echo "--- decode_image $file"
  "$ZV_BUILD/tools/decode_image" "$data/$file" "$out/${name%.*}.png"
done
# refused FILE OUT: FILE of the test data is refused with a message and exit
# code 1; one that decodes, or a crash, fails the demonstration.
refused() {
  local code=0
  "$ZV_BUILD/tools/decode_image" "$data/$1" "$2" || code=$?
  if ((code != 1)); then
    echo "faults: 1 ($1 gave exit code $code, though it is shown as refused with exit code 1)"
    exit 1
  fi
  echo "exit code 1 (refused)"
}
# A damaged file fails cleanly, with a message.
if [[ -f "$data/png/oss-fuzz-testcase-62371.png" ]]; then
  echo "--- decode_image png/oss-fuzz-testcase-62371.png (damaged)"
  refused png/oss-fuzz-testcase-62371.png "$out/damaged.png"
fi
for file in gif/gifsuite/bad_lzw_data.gif \
    jpeg2000/openjpeg-lossless-rgba-u8-prog0-tile-part-index-overflow.jp2; do
  if [[ -f "$data/$file" ]]; then
    echo "--- decode_image $file (refused as the modules do)"
    refused "$file" "$out/refused.png"
  fi
done
if [[ -f "$data/bmp/top-down.bmp" && -f "$data/tiff/lzw.tiff" ]]; then
  echo "--- decode_image --pages: a two-page TIFF"
  "$ZV_BUILD/tools/decode_image" --pages "$out/two-pages.tif" "$data/bmp/top-down.bmp" "$data/tiff/lzw.tiff"
  if command -v tiffinfo >/dev/null 2>&1; then tiffinfo "$out/two-pages.tif"; fi
fi
echo "--- pictures in $out"
