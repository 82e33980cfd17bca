# Typing what a Latin font cannot encode, in the simulated host: a person
# double-clicks a Helvetica line and types Greek, the euro sign, curly quotes,
# a dash and an ellipsis at its end, clicks outside, then does the same in a
# line sized by its text matrix (size 1, scaled 20 times). Each character that
# the line's encoding holds keeps its font with its own code; the Greek goes
# to a face that can show it. The page is pictured while editing and after
# both commits, into the folder named below (build/demo/type-any-script beside
# the build, or type-any-script under ZV_DEMO_OUT), and the written text
# objects are decoded and compared with what was typed.
source "$(dirname "$0")/lib/hostsim_demo.bash" type-any-script
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 400, "height": 300, "objects": [
      {"type": "text", "text": "Helvetica:", "font": "Helvetica", "size": 20, "matrix": [1, 0, 0, 1, 40, 220]},
      {"type": "text", "text": "Matrix:", "font": "Helvetica", "size": 1, "textMatrix": [20, 0, 0, 20],
       "matrix": [1, 0, 0, 1, 40, 120]}
    ]}
  ]
}
JSON
typed='Αθήνα €5 “quoted” — done…'
# Device pixels: the page's top-left lies at (10, 10), one pixel a point; the
# first line's baseline runs at y = 90, the second's at y = 190, both from
# x = 50.
cat > "$work/script.txt" <<SCRIPT
tool Pagewright_SelectTool
dblclick 80 84
key End
key Space
type $typed
snapshot "$out/editing.png"
down 350 280
up 350 280
tool Pagewright_SelectTool
dblclick 70 184
key End
key Space
type $typed
snapshot "$out/editing-scaled.png"
down 350 280
up 350 280
snapshot "$out/committed.png"
SCRIPT
hostsim_run --doc "$work/doc.json" --script "$work/script.txt" --out "$work/result.json"
python3 - "$work/result.json" "$typed" <<'PY'
import json, sys
result, typed = json.load(open(sys.argv[1])), sys.argv[2]
lines = {}
for o in result["document"]["pages"][0]["objects"]:
    if o["type"] != "text":
        continue
    font = o["font"]["base"] if isinstance(o["font"], dict) else o["font"]
    codes = " ".join("%02X" % item[0] for item in o["items"])
    print("text object at (%.1f, %.1f) in %s: %r, codes %s" % (o["matrix"][4], o["matrix"][5], font, o["text"], codes))
    lines.setdefault(round(o["matrix"][5]), []).append(o["text"])
wanted = {220: "Helvetica: " + typed, 120: "Matrix: " + typed}
ok = True
for y, text in sorted(wanted.items(), reverse=True):
    got = "".join(lines.get(y, []))
    print("line at y = %d decodes to %r: %s" % (y, got, "as typed" if got == text else "NOT as typed"))
    ok = ok and got == text
print("undo list, oldest first:", [step["title"] for step in result["undo"]])
print("message boxes:", [box["text"] for box in result["messageBoxes"]])
print("faults:", len(result["errors"]))
sys.exit(0 if ok and not result["errors"] else 1)
PY
echo "pictures: $out/{editing,editing-scaled,committed}.png"
