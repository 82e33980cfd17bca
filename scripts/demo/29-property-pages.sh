# The road of the shell's property pages in the simulated host: a person
# selects the red shape, shows the property panel and brings its Appearance
# page forward, chooses "GRAY" for the stroke and drags its slider, types a
# line width of 3, picks a dash style, opens the fill's swatch popup and from
# its "other color" band the colour picker, drags in the picker's square and
# presses OK, then undoes once. The view with the pane beside it is pictured
# after each step into the folder named below (build/demo/property-pages
# beside the build, or property-pages under ZV_DEMO_OUT).
source "$(dirname "$0")/lib/hostsim_demo.bash" property-pages
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "path", "path": "M 60 220 L 200 220 L 200 100 L 60 100 Z", "fill": [1, 0.9, 0.2],
       "stroke": [0.9, 0, 0], "lineWidth": 1}
    ]}
  ]
}
JSON
# Device pixels: the page's top-left lies at (10, 10), one pixel a point, so
# the shape's middle is at (140, 150). The swatch popup's "other color" band
# is its last 18 pixels; the picker's square starts near (20, 20).
cat > "$work/script.txt" <<SCRIPT
tool Pagewright_SelectTool
down 140 150
up 140 150
panel show
panel page PageObject_PathApp
snapshot "$out/1-appearance.png"
dlg select 1034 2
dlg slide 1032 60
snapshot "$out/2-gray-stroke.png"
dlg type 1038 3
snapshot "$out/3-line-width.png"
dlg select 1029 4
snapshot "$out/4-dash.png"
dlg click 1036
snapshot "$out/5-swatches.png"
dlg press 100 160
snapshot "$out/6-picker.png"
dlg drag 40 40 120 90
snapshot "$out/7-picker-dragged.png"
dlg ok
snapshot "$out/8-fill-chosen.png"
undo
snapshot "$out/9-undone.png"
SCRIPT
hostsim_run --doc "$work/doc.json" --script "$work/script.txt" --out "$work/result.json"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
shape = result["document"]["pages"][0]["objects"][0]
print("shape after the undo: stroke %s, width %s, dash %s, fill %s" % (
    shape.get("stroke"), shape.get("lineWidth"), shape.get("dash"), shape.get("fill")))
page = result["shownPropertyPage"]
print("page shown:", page["id"] if page else None)
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
PY
echo "pictures in $out"
