# Page text with real glyphs: a page holding Helvetica, Times-Bold, Arial, a
# composite Chinese line and a vertical Japanese line is opened in the
# simulated host and pictured (build/demo/page-text beside the build, or
# page-text under ZV_DEMO_OUT); each object's decoded text is printed from the
# result, with its font and codes.
source "$(dirname "$0")/lib/hostsim_demo.bash" page-text
cat > "$work/doc.json" <<'JSON'
{
  "fonts": {
    "Hei": {"base": "WenQuanYi Micro Hei", "type": "composite", "charset": 134},
    "Gothic": {"base": "MS Gothic", "type": "composite", "encoding": "Identity-V", "charset": 128}
  },
  "pages": [
    {"width": 420, "height": 300, "objects": [
      {"type": "text", "text": "Helvetica: Grüße, €5", "size": 18, "matrix": [1, 0, 0, 1, 20, 260]},
      {"type": "text", "text": "Times-Bold: Quarterly report", "font": "Times-Bold", "size": 18,
       "matrix": [1, 0, 0, 1, 20, 225], "fill": [0.1, 0.2, 0.6]},
      {"type": "text", "text": "Arial outlined", "font": "Arial", "size": 22, "renderMode": 1,
       "matrix": [1, 0, 0, 1, 20, 185], "stroke": [0.7, 0.1, 0.1]},
      {"type": "text", "text": "中文页面文字", "font": "Hei", "size": 20, "matrix": [1, 0, 0, 1, 20, 140]},
      {"type": "text", "text": "縦書きの日本語", "font": "Gothic", "size": 18, "matrix": [1, 0, 0, 1, 380, 280]}
    ]}
  ]
}
JSON
echo "--- hostsim run --png $out/page.png"
status=0
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --out "$work/result.json" \
  --png "$out/page.png" > /dev/null || status=$?
echo "exit code $status"
python3 - "$work/result.json" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
for obj in result["document"]["pages"][0]["objects"]:
    font = obj["font"] if isinstance(obj["font"], str) else obj["font"]["base"]
    print("%-10s %-24s codes %s" % (font, obj["text"], [item[0] for item in obj["items"]][:8]))
print("errors:", result["errors"])
PY
exit "$status"
