# The graphics engine: a colour ramp blended over a backdrop in each of the
# sixteen blend modes, one picture converted through the bitmap formats and
# back, one stretched, shrunk, mirrored and turned, and lines of text filled
# from the glyph outlines of the built-in font programs. The pictures go to
# the folder named below (build/demo/graphics beside the build, or graphics
# under ZV_DEMO_OUT). compositing.png shows the compositor: layers in every
# blend mode, a palette image and masks inside clip regions. render-gdi.png
# and render-gdiplus.png show a test page drawn through the render device on a
# memory context, without and with the GDI+ stand-in; page.ps is the same page
# printed through the PostScript driver (the printer's job),
# page-postscript.png that job rendered by Ghostscript, and
# page-gdi-printer.png the page printed through the GDI printer driver, to
# compare with render-gdi.png. fonts.png shows PDF font names set in the faces
# the font mapper chose over the system's fonts, and the run prints each
# substitution record.
set -euo pipefail
source "$(dirname "$0")/lib/demo_out.bash" graphics
echo "--- render_demo $out"
"$ZV_BUILD/tools/render_demo" "$out"
