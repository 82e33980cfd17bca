# Page images with their pixels: a page holding a generated colour picture, a
# 1-bit picture, a JBIG2 page image of the shared test files (when they are
# there) and a picture with a soft mask is opened in the simulated host,
# pictured with --png and its images written with --images into the folder
# named below (build/demo/page-images beside the build, or page-images under
# ZV_DEMO_OUT). Each image's format, size and SHA-256 is printed from the
# result, and pngtopnm reads every written file back.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
data="${ZV_TESTDATA_DIR:-$root/../shared/testdata}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
plugin="$ZV_BUILD/pagewright/libpagewright.so"
source "$(dirname "$0")/lib/demo_out.bash" page-images
# A colour wheel of hues (PPM), a checkerboard with a ring (PBM) and a grey
# ramp used as a soft mask (PGM).
python3 - "$work" <<'PY'
import colorsys, math, sys
work = sys.argv[1]
n = 96
with open(work + "/colours.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (n, n))
    for y in range(n):
        for x in range(n):
            h = (math.atan2(y - n / 2, x - n / 2) / (2 * math.pi)) % 1.0
            v = min(1.0, math.hypot(x - n / 2, y - n / 2) / (n / 2))
            r, g, b = colorsys.hsv_to_rgb(h, v, 1.0)
            f.write(bytes((int(r * 255), int(g * 255), int(b * 255))))
w, h = 64, 48
with open(work + "/checks.pbm", "wb") as f:
    f.write(b"P4\n%d %d\n" % (w, h))
    for y in range(h):
        bits = [((x // 8 + y // 8) % 2 == 0) != (abs(math.hypot(x - 32, y - 24) - 16) < 2) for x in range(w)]
        f.write(bytes(sum(bits[i + k] << (7 - k) for k in range(8)) for i in range(0, w, 8)))
with open(work + "/ramp.pgm", "wb") as f:
    f.write(b"P5\n%d %d\n255\n" % (n, n))
    for y in range(n):
        f.write(bytes(min(255, x * 255 // (n - 1)) for x in range(n)))
PY
jbig2=""
if [[ -f "$data/jbig2/bitmap.jbig2" ]]; then
  jbig2=",
      {\"type\": \"image\", \"pixels\": \"$data/jbig2/bitmap.jbig2\", \"filter\": [\"FlateDecode\", \"JBIG2Decode\"],
       \"matrix\": [180, 0, 0, 180, 270, 20]}"
fi
cat > "$work/doc.json" <<JSON
{"pages": [{"width": 460, "height": 360, "objects": [
  {"type": "image", "pixels": "colours.ppm", "matrix": [110, 0, 0, 110, 10, 235]},
  {"type": "image", "pixels": "checks.pbm", "matrix": [128, 0, 0, 96, 10, 110]},
  {"type": "image", "pixels": "colours.ppm", "mask": "ramp.pgm", "matrix": [80, 40, -40, 80, 190, 215]}$jbig2
]}]}
JSON
echo "--- hostsim run --png $out/page.png --images $out/images"
# The images are written to the scratch folder and copied over, so that only
# this run's files are listed and none but those are replaced.
mkdir -p "$work/images" "$out/images"
status=0
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --out "$work/result.json" \
  --png "$out/page.png" --images "$work/images" > /dev/null || status=$?
echo "exit code $status"
cp "$work"/images/*.png "$out/images/"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
for obj in result["document"]["pages"][0]["objects"]:
    print("%-28s format %3d  %3d x %-3d  sha256 %s%s" % (obj["pixels"].split("/")[-1], obj["format"], obj["width"],
          obj["height"], obj["sha256"][:16], "  (masked)" if "maskSha256" in obj else ""))
print("faults:", len(result["errors"]))
for e in result["errors"]:
    print("  ", e)
PY
for png in "$work"/images/*.png; do
  echo "$(basename "$png"): $(pngtopnm "$png" | head -c 2) $(pngtopnm "$png" | wc -c) bytes read back by pngtopnm"
done
exit "$status"
