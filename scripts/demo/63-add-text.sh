# The road of adding text in the simulated host: a person takes "Add Text",
# clicks on the page, picks Arial in the format bar (a family with bold and
# italic faces, so the bold and italic buttons are usable), types "Title",
# selects it, makes it 24 points, bold and underlined, and clicks outside.
# Then they drag the new text with the select tool (its underline, a path of
# its own, stays); the picture mid-drag shows the text's glyph preview.
# Pictures go to the folder named below (build/demo/add-text beside the build,
# or add-text under ZV_DEMO_OUT).
source "$(dirname "$0")/lib/hostsim_demo.bash" add-text
cat > "$work/doc.json" <<'JSON'
{"pages": [{"width": 400, "height": 300, "objects": []}]}
JSON
# Device pixels: the page's top-left lies at (10, 10), one pixel a point. The
# click at (60, 120) puts the new line's origin there.
cat > "$work/script.txt" <<SCRIPT
ribbon "Add Text"
down 60 120
up 60 120
format font Arial
type Title
key Home
key End shift
format size 24
format bold on
format underline on
snapshot "$out/formatting.png"
down 350 280
up 350 280
snapshot "$out/committed.png"
tool Pagewright_SelectTool
down 80 112
move 120 150
move 160 190
snapshot "$out/dragging.png"
up 160 190
snapshot "$out/moved.png"
SCRIPT
hostsim_run --doc "$work/doc.json" --script "$work/script.txt" --out "$work/result.json"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
for o in result["document"]["pages"][0]["objects"]:
    font = o.get("font")
    name = font.get("base") if isinstance(font, dict) else font
    print("object: %s %s %s at %s" % (o["type"], repr(o.get("text", "")), name or "", o["matrix"][4:]))
bar = result["formatBar"]
print("format bar at the end: font %s, size %s, bold %s, underline %s" %
      (bar["fontName"], bar["fontSize"], bar["bold"], bar["underline"]))
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
print("faults:", len(result["errors"]))
PY
echo "pictures: $out/{formatting,committed,dragging,moved}.png"
