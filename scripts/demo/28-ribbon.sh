# The ribbon and the classic toolbar: a person selects a shape, picks width
# 3.0 in the width list, a dash pattern in the gallery, "Round" cap and a
# clockwise turn, then undoes once; a picture after each step
# (build/demo/ribbon beside the build, or ribbon under ZV_DEMO_OUT) and the
# format bar's values printed. Then the same in the classic interface through
# the "ShapeFormat" drop-downs.
source "$(dirname "$0")/lib/hostsim_demo.bash" ribbon
objects='[{"type": "path", "path": "M 60 250 L 220 250 L 220 120 L 60 120 Z", "fill": [0.85, 0.9, 1],
           "stroke": [0.1, 0.2, 0.6], "lineWidth": 1}]'
cat > "$work/ribbon.json" <<JSON
{"host": {"ribbon": {"Ribbon_Category_Home": ["Home_Panel_Edit"],
                     "Ribbon_Category_Edit": ["Edit_Panel_EDIT", "Edit_Panel_Arrange"],
                     "Ribbon_Category_ObjectFormat": ["Edit_Panel_Shape"]}},
 "pages": [{"width": 300, "height": 300, "objects": $objects}]}
JSON
cat > "$work/classic.json" <<JSON
{"host": {"ui": "classic", "menus": {"Edit": ["Undo", "TouchUp", "Insert", "Delete"]},
          "toolbars": {"Edit": ["Select", "Bates Number"]}},
 "pages": [{"width": 300, "height": 300, "objects": $objects}]}
JSON
cat > "$work/ribbon.txt" <<SCRIPT
tool Pagewright_SelectTool
down 150 120
up 150 120
snapshot "$out/ribbon-1-selected.png"
list Edit_Panel_LineWidth 9
snapshot "$out/ribbon-2-width-3.png"
gallery Edit_Panel_LineStyle 2
snapshot "$out/ribbon-3-dashes.png"
ribbon Edit_Panel_LineCap_Round
snapshot "$out/ribbon-4-round-cap.png"
ribbon Ribbon_Category_ObjectFormat/Edit_Panel_Arrange/Edit_Panel_Rotate_CW
snapshot "$out/ribbon-5-turned.png"
undo
snapshot "$out/ribbon-6-undone.png"
SCRIPT
cat > "$work/classic.txt" <<SCRIPT
tool Pagewright_SelectTool
down 150 120
up 150 120
choose 32838 "$out/classic-1-width-popup.png"
dropdown ShapeFormat ShapeFMT_LineWidth
snapshot "$out/classic-2-width-3.png"
choose 32827 "$out/classic-3-cap-popup.png"
dropdown ShapeFormat ShapeFMT_LineCap
snapshot "$out/classic-4-round-cap.png"
undo
snapshot "$out/classic-5-undone.png"
SCRIPT
worst=0
for mode in ribbon classic; do
  echo "--- hostsim run ($mode)"
  status=0
  "$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/$mode.json" --script "$work/$mode.txt" \
    --out "$work/$mode-result.json" > /dev/null || status=$?
  echo "exit code $status"
  if ((status > worst)); then worst=$status; fi
  python3 - "$work/$mode-result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
shape = result["document"]["pages"][0]["objects"][0]
print("shape: width", shape.get("lineWidth"), "dash", shape.get("dash"), "cap", shape.get("lineCap"),
      "matrix", shape.get("matrix"))
print("undo:", [(step["title"], step["done"]) for step in result["undo"]])
bar = result["formatBar"]
print("format bar: enabled items", [int(i) for i, on in bar["items"].items() if on],
      "stroke", bar["strokeColor"], "fill", bar["fillColor"])
print("opacity control:", result["opacityControl"])
print("errors:", result["errors"])
PY
done
ls "$out"
exit "$worst"
