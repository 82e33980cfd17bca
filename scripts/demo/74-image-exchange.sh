# The road of the image editor's exchange in the simulated host: a person adds
# a new 400 x 300 image filled with a colour chosen in the colour dialog,
# applies it, then adds a picture from a PNG file ("Image Object From File")
# and edits it: a rectangle is selected, copied and pasted, the pasted block
# moved and made half transparent in the side panel's Layer section, dropped
# with a click outside the picture, the image saved as a BMP file and the
# changes applied. The saved file is read back with netpbm's bmptopnm and the
# copied clipboard DIB with python3-pil (Debian's Python, which has it).
# Pictures go to the folder named below (build/demo/image-exchange beside the
# build, or image-exchange under ZV_DEMO_OUT).
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/demo_out.bash" image-exchange
plugin="$ZV_BUILD/pagewright/libpagewright.so"
# A picture of our own: 240 x 160, a blue-to-yellow ramp with a red disc.
/usr/bin/python3 - "$work/picture.png" <<'PY'
import sys
from PIL import Image, ImageDraw
picture = Image.new("RGB", (240, 160))
for x in range(240):
    for y in range(160):
        picture.putpixel((x, y), (x, x, 255 - x))
ImageDraw.Draw(picture).ellipse((30, 30, 90, 90), fill=(220, 30, 30))
picture.save(sys.argv[1])
PY
cat > "$work/doc.json" <<'JSON'
{"pages": [{"width": 612, "height": 792, "objects": []}]}
JSON
# The editor's view is 800 x 600 and shows the picture at zoom 1 in its
# middle: the 240 x 160 picture lies at (280, 220)-(520, 380). A pasted block
# is placed in the middle of the view.
cat > "$work/script.txt" <<SCRIPT
ribbon Edit_Insert_Images_NewImage
dlg type 6801 400
dlg type 6802 300
colordialog 3366CC
dlg click 1064
dlg ok
snapshot "$out/new-image.png"
ribbon Image_Close_Apply
filedialog "$work/picture.png"
ribbon Edit_Insert_Images_FromFile
snapshot "$out/opened.png"
ribbon Image_Tools_Select
drag 300 240 360 290
ribbon Image_Clipboard_Copy
clipboard get "$work/copied.dib" CF_DIB
ribbon Image_Clipboard_Paste
drag 400 300 460 340
dlg type 6198 50
dlg key 6198 Return
snapshot "$out/pasted.png"
down 760 580
up 760 580
filedialog "$out/saved.bmp"
ribbon Image_Clipboard_Save
snapshot "$out/dropped.png"
ribbon Image_Close_Apply
snapshot "$out/applied.png"
SCRIPT
"$ZV_BUILD/hostsim/hostsim" run --plugin "$plugin" --doc "$work/doc.json" --script "$work/script.txt" \
  --out "$work/result.json" > /dev/null 2> "$work/stderr.txt" || { cat "$work/stderr.txt" >&2; exit 1; }
# The saved file as netpbm reads it, and the copied block (a packed DIB: a
# BMP file without its 14-byte header) as Pillow reads it.
bmptopnm "$out/saved.bmp" > "$work/saved.ppm" 2> /dev/null
/usr/bin/python3 - "$work/result.json" "$work/saved.ppm" "$work/copied.dib" <<'PY'
import io, json, struct, sys
from PIL import Image
result = json.load(open(sys.argv[1]))
for o in result["document"]["pages"][0]["objects"]:
    print("object: %s %sx%s matrix %s" % (o["type"], o.get("width"), o.get("height"), o["matrix"]))
saved = Image.open(sys.argv[2]).convert("RGB")
print("saved BMP through bmptopnm: %dx%d" % saved.size)
# The block moved to (150, 95)-(210, 145) of the picture.
print("  the ramp outside the pasted block (200, 10): %s" % (saved.getpixel((200, 10)),))
print("  the pasted block, half over the ramp (180, 120): %s" % (saved.getpixel((180, 120)),))
dib = open(sys.argv[3], "rb").read()
header = struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, 14 + struct.unpack_from("<I", dib)[0])
copied = Image.open(io.BytesIO(header + dib)).convert("RGB")
print("copied block through Pillow: %dx%d, top-left %s" % (copied.size + (copied.getpixel((0, 0)),)))
print("clipboard formats: %s" % [f["name"] for f in result["clipboard"]["formats"]])
print("undo list, oldest first:")
for step in result["undo"]:
    print("  %s%s" % (step["title"], "" if step["done"] else " (undone)"))
print("faults:", len(result["errors"]))
PY
echo "pictures: $out/{new-image,opened,pasted,dropped,applied}.png; saved: $out/saved.bmp"
