# The image codecs: a few JPEG and PNG files of the shared test data (when the
# folder is there) decoded through the codec module set by decode_image, each
# with its size, format and metadata, and written as PNG into the folder named
# below (ZV_DEMO_OUT, by default build/demo/decode beside the build).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
data="${ZV_TESTDATA_DIR:-$root/../shared/testdata}"
out="${ZV_DEMO_OUT:-$ZV_BUILD/../demo/decode}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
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
)
for file in "${files[@]}"; do
  [[ -f "$data/$file" ]] || continue
  name="$(basename "$file")"
  echo "--- decode_image $file"
  "$ZV_BUILD/tools/decode_image" "$data/$file" "$out/${name%.*}.png"
done
# A damaged file fails cleanly, with a message.
if [[ -f "$data/png/oss-fuzz-testcase-62371.png" ]]; then
  echo "--- decode_image png/oss-fuzz-testcase-62371.png (damaged)"
  "$ZV_BUILD/tools/decode_image" "$data/png/oss-fuzz-testcase-62371.png" "$out/damaged.png" || echo "exit code $? (refused)"
fi
echo "--- pictures in $out"
