# The road of drawing a rectangle in the simulated host, in ribbon mode: a
# person picks the rectangle from the "Button_Shapes" gallery, drags it out
# on the page, opens the path tool on the new shape with a double click,
# drags a corner, deletes a side through the context menu and undoes that
# once. The view is pictured on the way (before, during the drag, after the
# commit, with the menu open, after the undo) into the folder named below
# (build/demo/draw-shape beside the build, or draw-shape under ZV_DEMO_OUT).
source "$(dirname "$0")/lib/hostsim_demo.bash" draw-shape
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "text", "text": "Site plan", "size": 20, "matrix": [1, 0, 0, 1, 40, 250]}
    ]}
  ]
}
JSON
# Device pixels: the page's top-left lies at (10, 10), one pixel a point.
# The rectangle spans (100, 100) to (200, 160); its top side runs through
# (150, 100), its bottom-right corner is dragged to (240, 200).
cat > "$work/script.txt" <<SCRIPT
snapshot "$out/before.png"
gallery Button_Shapes 1
down 100 100
move 130 120
move 160 140
snapshot "$out/during.png"
move 200 160
up 200 160
snapshot "$out/committed.png"
dblclick 150 100
drag 200 160 240 200
snapshot "$out/corner-dragged.png"
# 32799 is the context menu's "Delete"; the picture shows the menu open.
choose 32799 "$out/menu.png"
rdown 150 100
rup 150 100
snapshot "$out/side-deleted.png"
undo
snapshot "$out/undone.png"
SCRIPT
hostsim_run --doc "$work/doc.json" --script "$work/script.txt" --out "$work/result.json"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
print("active tool:", result["activeTool"])
for menu in result["popupMenus"]:
    def texts(items):
        return [item["text"].replace("&", "") + ("" if not item.get("grey") else " (grey)")
                for item in items if not item.get("separator")]
    print("context menu at %s: %s; chosen %s" % (menu["position"], texts(menu["items"]), menu["choice"]))
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
print("faults:", len(result["errors"]))
PY
echo "pictures: $out/{before,during,committed,corner-dragged,menu,side-deleted,undone}.png"
