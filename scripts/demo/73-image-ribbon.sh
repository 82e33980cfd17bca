# The image editor's ribbon as a person uses it: a landscape picture on a page
# is opened in the editor (a double click with the select tool), turned grey
# with "Greyen" from the filter gallery, flipped with "Flip Horizontally", its
# sky picked with the Magic Wand and cut out (the cut area white), and the
# changes applied to the page. A picture of the screen after each step goes to
# the folder named below (build/demo/image-ribbon beside the build, or
# image-ribbon under ZV_DEMO_OUT); the undo titles are printed.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
plugin="$ZV_BUILD/pagewright/libpagewright.so"
source "$(dirname "$0")/lib/demo_out.bash" image-ribbon
# A 160 x 120 landscape: an even blue sky over green hills, a yellow sun on
# the left (so the flip shows).
python3 - "$work" <<'PY'
import math, sys
w, h = 160, 120
with open(sys.argv[1] + "/landscape.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        for x in range(w):
            hill = 70 + 12 * math.sin(x / 18.0)
            if y > hill:
                pixel = (40, 140 - int((y - hill) * 0.6), 50)
            elif math.hypot(x - 35, y - 30) < 14:
                pixel = (250, 220, 60)
            else:
                pixel = (110, 170, 235)
            f.write(bytes(pixel))
PY
# The picture lies on the page at (70, 90)-(230, 210) in page space: device
# pixels (80, 100)-(240, 220). In the editor the view shows it at zoom 1,
# centred in the 800 x 600 window: at (320, 240)-(480, 360); the sky is
# around (440, 250).
cat > "$work/doc.json" <<'JSON'
{"pages": [{"width": 300, "height": 300, "objects": [
  {"type": "image", "pixels": "landscape.ppm", "matrix": [160, 0, 0, 120, 70, 90]}]}]}
JSON
cat > "$work/script.txt" <<SCRIPT
tool Pagewright_SelectTool
dblclick 160 160
snapshot "$out/1-opened.png"
gallery Image_Filter_Filter 2
snapshot "$out/2-greyen.png"
ribbon Image_Images_FlipHori
snapshot "$out/3-flipped.png"
ribbon Image_Tools_Magic
down 440 250
up 440 250
wait 300
snapshot "$out/4-sky-selected.png"
ribbon Image_Tools_Slice
snapshot "$out/5-cut-out.png"
ribbon Image_Close_Apply
snapshot "$out/6-applied.png"
SCRIPT
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/script.txt" \
  --out "$work/result.json" > /dev/null 2> "$work/stderr.txt" || { cat "$work/stderr.txt" >&2; exit 1; }
python3 - "$work/result.json" "$out" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
print("pictures in", sys.argv[2])
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
print("active tool at the end:", result["activeTool"])
print("faults:", len(result["errors"]))
for e in result["errors"]:
    print("  ", e)
PY
