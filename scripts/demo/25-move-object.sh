# The road of one request in the simulated host: a person picks the select
# tool, drags the red shape across its page, undoes the move and redoes it.
# Each stage is run from the start and pictured as the person sees the view;
# the pictures go to the folder named below (build/demo/move-object beside the
# build, or move-object under ZV_DEMO_OUT).
source "$(dirname "$0")/lib/hostsim_demo.bash" move-object
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "text", "text": "Quarterly report", "size": 20, "matrix": [1, 0, 0, 1, 40, 250]},
      {"type": "path", "path": "M 40 200 L 200 200 L 200 120 L 40 120 Z", "fill": [0.9, 0.3, 0.2], "lineWidth": 2},
      {"type": "image", "width": 64, "height": 48, "matrix": [100, 0, 0, 75, 250, 100]},
      {"type": "path", "path": "M 40 60 L 360 60", "stroke": [0.2, 0.2, 0.8]}
    ]},
    {"width": 400, "height": 200, "objects": []}
  ]
}
JSON
# Device pixels: the first page's top-left lies at (10, 10), one pixel a point.
steps=(
  "before|tool Pagewright_SelectTool"
  "moved|drag 100 170 180 200"
  "undone|undo"
  "redone|redo"
)
script="$work/script.txt"
: > "$script"
for step in "${steps[@]}"; do
  name="${step%%|*}"
  echo "${step#*|}" >> "$script"
  "$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$script" \
    --out "$work/$name.json" --png "$out/$name.png" > /dev/null
  python3 - "$work/$name.json" "$name" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
shape = result["document"]["pages"][0]["objects"][1]
print("%-7s shape at %s, selection %s, undo list %s, faults %d" % (
    sys.argv[2], shape["bbox"], result["document"]["selection"],
    [("%s (%s)" % (s["title"], "done" if s["done"] else "undone")) for s in result["undo"]],
    len(result["errors"])))
PY
done
echo "pictures: $out/{before,moved,undone,redone}.png"
