# Pagewright in the simulated host: the plug-in is loaded, a small document
# opened, and the tools and handlers it registered are listed with the path
# module's shapes gallery; then the same in classic mode, where the path
# module's menu item shows its "Shape" toolbar and shut-down releases the
# menu items and toolbars.
source "$(dirname "$0")/lib/hostsim_demo.bash"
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
registrations = result["registrations"]
print("path module tools:")
for tool in registrations["tools"]:
    if "Path" in tool["name"]:
        print("  %s (%d words)%s" % (tool["name"], tool["words"],
              ", selection handler " + tool["selectionHandler"] if "selectionHandler" in tool else ""))
print("path module handlers: selection %s, page-view handlers %d" % (
    [h["name"] for h in registrations["handlers"]["selection"] if "Path" in h["name"]],
    len(registrations["handlers"]["pageView"])))
for category in result["ribbon"]["categories"]:
    for panel in category["panels"]:
        for element in panel["elements"]:
            if element["name"] == "Button_Shapes":
                group = element["groups"][0]
                print('gallery "%s" in %s > %s: label "%s", title "%s", tooltip "%s", image %s, enabled %s' % (
                    element["name"], category["name"], panel["name"], element["label"], element["title"],
                    element["tooltip"], element["smallImage"], element["enabled"]))
                print('  group "%s": strip %s, item width %d, %d items' % (
                    group["name"], group["strip"], group["itemWidth"], len(group["items"])))
PY

cat > "$work/classic.json" <<'JSON'
{
  "host": {
    "ui": "classic",
    "menus": {"Edit": ["Copy", {"name": "TouchUp", "items": ["AddText", "AddImageFromFile"]},
                       {"name": "Edit_Panel_EditPageObject", "items": ["EditText", "EditImage"]},
                       {"name": "Clip", "items": ["ClipInside"]}]},
    "toolbars": {"ShapeFormat": ["LineWidth", "LineColor"], "Edit": ["AddNewText", "AddNewImage", "Crop"]}
  },
  "pages": [{"width": 300, "height": 200, "objects": []}]
}
JSON
printf 'menu Edit TouchUp AddNewPath\n' > "$work/classic.script"
echo "--- hostsim run (classic menus): menu Edit TouchUp AddNewPath"
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/classic.json" --script "$work/classic.script" \
  --out "$work/classic-result.json" > /dev/null
echo "exit code $?"
python3 - "$work/classic-result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
print("active tool:", result["activeTool"])
edit = next(menu for menu in result["menus"] if menu["name"] == "Edit")
touch_up = next(item for item in edit["items"] if item["name"] == "TouchUp")
print("Edit > TouchUp:", [item["name"] for item in touch_up["items"]])
for toolbar in result["toolbars"]:
    print('toolbar "%s" ("%s"), %s:' % (toolbar["name"], toolbar["shownTitle"] or toolbar["title"],
                                      "shown" if toolbar["shown"] else "hidden"))
    for position, button in enumerate(toolbar["buttons"]):
        print('  %d %-22s %-22s image %-9s%s%s' % (position, button["name"], '"%s"' % button["label"],
              button["image"], " checked" if button["checked"] else "", "" if button["enabled"] else " disabled"))
print("at shut-down:")
for event in result["events"]:
    if "released" in event or event.startswith("PlugInExit"):
        print("  " + event)
PY
