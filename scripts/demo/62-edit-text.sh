# The road of editing page text in the simulated host: a person double-clicks
# a line with the select tool, types at its end, starts a new line with
# Return, types "recieve", right-clicks the misspelt word and takes the
# context menu's first suggestion, clicks outside the text and undoes the
# edit. The view is pictured while editing (caret, red wavy line under the
# misspelt word), with the menu open, after the commit and after the undo,
# into the folder named below (build/demo/edit-text beside the build, or
# edit-text under ZV_DEMO_OUT).
source "$(dirname "$0")/lib/hostsim_demo.bash" edit-text
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "text", "text": "Letters we", "font": "Helvetica", "size": 20, "matrix": [1, 0, 0, 1, 40, 220]}
    ]}
  ]
}
JSON
# Device pixels: the page's top-left lies at (10, 10), one pixel a point; the
# line's baseline runs at y = 90 from x = 50. The second line's baseline lies
# about 23 pixels lower; "recieve" spans x = 50 to about 115 there.
cat > "$work/script.txt" <<SCRIPT
tool Pagewright_SelectTool
dblclick 80 84
key End
key Space
type sent
key Return
type recieve
snapshot "$out/editing.png"
# 32855 is the first spelling suggestion; the picture shows the menu open.
choose 32855 "$out/menu.png"
rdown 80 106
rup 80 106
snapshot "$out/corrected.png"
down 350 280
up 350 280
snapshot "$out/committed.png"
undo
snapshot "$out/undone.png"
SCRIPT
hostsim_run --doc "$work/doc.json" --script "$work/script.txt" --out "$work/result.json"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
for menu in result["popupMenus"]:
    texts = [item["text"].replace("&", "") + (" (grey)" if item.get("grey") else "")
             for item in menu["items"] if not item.get("separator")]
    print("context menu at %s: %s; chosen %s" % (menu["position"], texts, menu["choice"]))
print("text after the undo:", [o.get("text") for o in result["document"]["pages"][0]["objects"]])
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
print("faults:", len(result["errors"]))
PY
echo "pictures: $out/{editing,menu,corrected,committed,undone}.png"
