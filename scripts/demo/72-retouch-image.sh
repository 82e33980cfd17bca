# The road of retouching a page image in the simulated host: a person
# double-clicks an image with the select tool, and the document window shows
# the image editor with its side panel. They paint two diagonal strokes with
# the Brush (the editor's tool when it opens: until the editor's ribbon offers
# the tools, no other can be chosen), undo the second, zoom in with Ctrl and
# the wheel, and save, answering Yes to keeping the change: the image is
# written back with one "Edit Image" step, which they then undo. Pictures go
# to the folder named below (build/demo/retouch-image beside the build, or
# retouch-image under ZV_DEMO_OUT).
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/demo_out.bash" retouch-image
plugin="$ZV_BUILD/pagewright/libpagewright.so"
# A 160 x 120 picture: a sky fading to a green hill, on a 400 x 300 page.
python3 - "$work/doc.json" <<'PY'
import json, sys
rows = []
for y in range(120):
    row = []
    for x in range(160):
        hill = y > 80 + 15 * ((x - 80) / 80.0) ** 2 - 15
        r, g, b = (60, 140 + y // 3, 50) if hill else (120 + y, 170 + y // 2, 255)
        row.append((r << 16) | (g << 8) | b)
    rows.append(row)
doc = {"pages": [{"width": 400, "height": 300, "objects": [
    {"type": "image", "format": 24, "pixels": rows, "matrix": [240, 0, 0, 180, 80, 60]}]}]}
json.dump(doc, open(sys.argv[1], "w"))
PY
# Device pixels: the page's top-left lies at (10, 10), one pixel a point, so
# the image covers (90, 70) to (330, 250). The editor shows the 160 x 120
# picture at zoom 1 centred in the 800 x 600 window: (320, 240) to (480, 360).
cat > "$work/script.txt" <<SCRIPT
snapshot "$out/page-before.png"
tool Pagewright_SelectTool
dblclick 210 160
drag 340 260 460 340
drag 340 340 460 260
snapshot "$out/editor-two-strokes.png"
undo
wheel 120 ctrl
snapshot "$out/editor.png"
answer yes
save
snapshot "$out/page-after-write-back.png"
undo
snapshot "$out/page-after-undo.png"
SCRIPT
mkdir -p "$work/images"
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/script.txt" \
  --out "$work/result.json" --images "$work/images" > /dev/null 2> "$work/stderr.txt" ||
  { cat "$work/stderr.txt" >&2; exit 1; }
# The page image as it was, from a run without actions.
: > "$work/empty.txt"
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/empty.txt" \
  --out "$work/first.json" > /dev/null 2> "$work/stderr.txt" || { cat "$work/stderr.txt" >&2; exit 1; }
cp "$work/images/"*.png "$out/"
python3 - "$work/result.json" "$work/first.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
first = json.load(open(sys.argv[2]))["document"]["pages"][0]["objects"][0]
image = result["document"]["pages"][0]["objects"][0]
print("page image at the end: matrix %s, its first pixels again: %s" %
      (image["matrix"], image["sha256"] == first["sha256"]))
editing = result["imageEditing"]
print("at the end: pane %s, frame zoom %.1f, panels shown %s" %
      (editing["viewPane"], editing["frameZoom"], editing["shownPanels"]))
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
for box in result["messageBoxes"]:
    print("asked: %r -> %s" % (box["text"], box["answer"]))
print("faults:", len(result["errors"]))
PY
echo "pictures: $out/{page-before,editor-two-strokes,editor,page-after-write-back,page-after-undo}.png"
echo "the page image as --images wrote it at the end: $out/page1-object1.png"
