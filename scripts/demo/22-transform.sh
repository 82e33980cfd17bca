# A person selects a shape, turns it by its rotation grip, stretches it by a
# corner grip, nudges it with five presses of the right arrow and undoes the
# three steps. The view is pictured after each step (build/demo/transform
# beside the build, or transform under ZV_DEMO_OUT) and the undo list is
# printed.
source "$(dirname "$0")/lib/hostsim_demo.bash" transform
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "text", "text": "Turn, stretch, nudge", "size": 20, "matrix": [1, 0, 0, 1, 40, 260]},
      {"type": "path", "path": "M 100 200 L 220 200 L 220 120 L 100 120 Z", "fill": [0.2, 0.6, 0.9], "lineWidth": 2}
    ]}
  ]
}
JSON
# Device pixels: the page's top-left lies at (10, 10), one pixel a point. The
# shape's box is (110, 110)-(230, 190) on screen, its rotation grip 20 pixels
# above the middle of its top edge, at (170, 90).
cat > "$work/script.txt" <<EOF2
tool Pagewright_SelectTool
down 170 150
up 170 150
snapshot "$out/1-selected.png"
# The rotation grip dragged about 30 degrees counter-clockwise about (170, 150).
drag 170 90 140 98
snapshot "$out/2-rotated.png"
# The turned shape's box is about (98, 85)-(242, 215): its bottom-right grip.
drag 242 215 262 235
snapshot "$out/3-stretched.png"
keydown Right
keydown Right
keydown Right
keydown Right
keydown Right
keyup Right
snapshot "$out/4-nudged.png"
undo
snapshot "$out/5-undo-nudge.png"
undo
snapshot "$out/6-undo-stretch.png"
undo
snapshot "$out/7-undo-turn.png"
EOF2
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/script.txt" \
  --out "$work/result.json" > /dev/null
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
for step in result["undo"]:
    print("undo list: %-16s %s" % (step["title"], "done" if step["done"] else "undone"))
print("shape back at %s, faults %d" % (result["document"]["pages"][0]["objects"][1]["bbox"], len(result["errors"])))
PY
echo "pictures: $out/{1-selected,2-rotated,3-stretched,4-nudged,5-undo-nudge,6-undo-stretch,7-undo-turn}.png"
