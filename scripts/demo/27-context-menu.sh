# The object context menu in the simulated host: a person right-clicks the red
# shape, picks "Shear" from the menu, types 30 into the number dialog and
# presses OK; the sheared shape is pictured, then the shear is undone. The
# pictures go to the folder named below (build/demo/context-menu beside the
# build, or context-menu under ZV_DEMO_OUT).
source "$(dirname "$0")/lib/hostsim_demo.bash" context-menu
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "text", "text": "Quarterly report", "size": 20, "matrix": [1, 0, 0, 1, 40, 250]},
      {"type": "path", "path": "M 40 200 L 200 200 L 200 120 L 40 120 Z", "fill": [0.9, 0.3, 0.2], "lineWidth": 2}
    ]}
  ]
}
JSON
# Device pixels: the page's top-left lies at (10, 10), one pixel a point; the
# shape's middle is at (130, 150).
cat > "$work/sheared.txt" <<EOF2
tool Pagewright_SelectTool
choose 32793 "$out/menu.png"
rdown 130 150
rup 130 150
dlg type 1001 30
snapshot "$out/dialog.png"
dlg ok
EOF2
cp "$work/sheared.txt" "$work/undone.txt"
echo "undo" >> "$work/undone.txt"
for name in sheared undone; do
  "$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/$name.txt" \
    --out "$work/$name.json" --png "$out/$name.png" > /dev/null
  python3 - "$work/$name.json" "$name" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
shape = result["document"]["pages"][0]["objects"][1]
menu = result["popupMenus"][0]
greyed = [i["text"] for i in menu["items"] if i.get("grey")]
dialog = result["dialogs"][0]
print("%-7s shape matrix %s; menu chose %s (greyed: %s); dialog %s \"%s\" ended %s; undo list %s; faults %d" % (
    sys.argv[2], shape.get("matrix"), menu["choice"], ", ".join(greyed), dialog["template"], dialog["caption"],
    dialog["result"], [("%s (%s)" % (s["title"], "done" if s["done"] else "undone")) for s in result["undo"]],
    len(result["errors"])))
PY
done
echo "pictures: $out/{menu,dialog,sheared,undone}.png"
