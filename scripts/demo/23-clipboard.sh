# Copy and paste between pages in the simulated host: a person selects two
# shapes, presses Ctrl+C, clicks into the second page, presses Ctrl+V, clicks
# beside the pasted shapes and then on one of them, deletes it with the Delete
# key and undoes once. Each step is pictured as the person sees the view, into
# the folder named below (build/demo/clipboard beside the build, or clipboard
# under ZV_DEMO_OUT), and the clipboard's formats are printed from the result.
source "$(dirname "$0")/lib/hostsim_demo.bash" clipboard
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 220, "objects": [
      {"type": "text", "text": "Shapes to copy", "size": 18, "matrix": [1, 0, 0, 1, 40, 190]},
      {"type": "path", "path": "M 40 160 L 160 160 L 160 80 L 40 80 Z", "fill": [0.9, 0.3, 0.2], "lineWidth": 2},
      {"type": "path", "path": "M 220 160 L 340 160 L 280 60 Z", "fill": [0.2, 0.5, 0.9], "lineWidth": 2}
    ]},
    {"width": 400, "height": 220, "objects": [
      {"type": "text", "text": "Paste here", "size": 18, "matrix": [1, 0, 0, 1, 40, 190]}
    ]}
  ]
}
JSON
# Device pixels: the first page's top-left lies at (10, 10), one pixel a
# point; the second page's at (10, 240).
cat > "$work/script.txt" <<SCRIPT
tool Pagewright_SelectTool
down 110 120
up 110 120
down 290 110 shift
up 290 110 shift
snapshot "$out/1-selected.png"
key C ctrl
snapshot "$out/2-copied.png"
down 380 420
up 380 420
key V ctrl
snapshot "$out/3-pasted.png"
down 390 450
up 390 450
down 300 340
up 300 340
snapshot "$out/4-one-picked.png"
key Delete
snapshot "$out/5-deleted.png"
undo
snapshot "$out/6-undone.png"
SCRIPT
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/script.txt" \
  --out "$work/result.json" > /dev/null
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
for number, page in enumerate(result["document"]["pages"]):
    print("page %d: %s" % (number + 1, [o["bbox"] for o in page["objects"] if o["type"] == "path"]))
print("undo list:", [("%s (%s)" % (s["title"], "done" if s["done"] else "undone")) for s in result["undo"]])
print("clipboard:", ", ".join("%s (%d bytes)" % (f["name"], f["size"]) for f in result["clipboard"]["formats"]))
print("faults:", len(result["errors"]))
PY
echo "pictures: $out/{1-selected,2-copied,3-pasted,4-one-picked,5-deleted,6-undone}.png"
