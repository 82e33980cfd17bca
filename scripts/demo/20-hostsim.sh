# Pagewright in the simulated host: the plug-in is loaded, a small document
# opened, and the tools and handlers it registered are listed; then the same
# in classic mode, where shut-down releases the shell's menu items and toolbar.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
plugin="$ZV_BUILD/pagewright/libpagewright.so"
cat > "$work/doc.json" <<'JSON'
{
  "pages": [
    {"width": 612, "height": 792, "objects": [
      {"type": "text", "text": "Quarterly report", "size": 24, "matrix": [1, 0, 0, 1, 72, 700]},
      {"type": "path", "path": "M 72 600 L 300 600 L 300 500 L 72 500 Z", "fill": [0.9, 0.2, 0.1], "lineWidth": 2},
      {"type": "image", "width": 64, "height": 48, "matrix": [128, 0, 0, 96, 320, 480]}
    ]}
  ]
}
JSON
echo "--- hostsim run (ribbon)"
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --out "$work/result.json"
echo "exit code $?"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
print("result: plug-in %s, version value 0x%08X, %d objects, errors %s" % (
    result["plugIn"]["name"], result["plugIn"]["versionValue"],
    len(result["document"]["pages"][0]["objects"]), result["errors"]))
print("events:")
for event in result["events"]:
    print("  " + event)
PY

cat > "$work/classic.json" <<'JSON'
{
  "host": {
    "ui": "classic",
    "menus": {"Edit": ["Copy", {"name": "Edit_Panel_EditPageObject", "items": ["EditText", "EditImage"]},
                       {"name": "Clip", "items": ["ClipInside"]}]},
    "toolbars": {"ShapeFormat": ["LineWidth", "LineColor"]}
  },
  "pages": [{"width": 300, "height": 200, "objects": []}]
}
JSON
echo "--- hostsim run (classic menus)"
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/classic.json" --out "$work/classic-result.json" > /dev/null
echo "exit code $?"
python3 - "$work/classic-result.json" <<'PY'
import json, sys
for event in json.load(open(sys.argv[1]))["events"]:
    if "released" in event or event.startswith("PlugInExit"):
        print("  " + event)
PY
