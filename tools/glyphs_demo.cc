/*
 * Fills a cairo picture with lines of glyph outlines from the built-in font programs. It draws the
 * plain programs, then two multiple-master substitutes over three weights and widths, then lines
 * slanted or emboldened by a substitution record. Each line loads its program twice: one copy is
 * altered by the record, and the other gives the unaltered advances that widths are measured from.
 * FillPath maps em-unit points to pixels and fills them with the winding rule.
 */
#include "tools/glyphs_demo.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <memory>

#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"

namespace {

constexpr const char* kText = "Sphinx of black quartz, judge my vow! 0123";
constexpr double kEm = 30;          // pixels per em
constexpr double kLine = 40;        // pixels per line
constexpr double kLabelWidth = 330;  // pixels before the text

// A face of built-in program `index`, at its default design coordinates.
std::unique_ptr<CZV_FontFace> Program(int32_t index) {
  // If GetStandardFontData fails, the face comes back empty, which DrawLine checks through
  // GetFace.
  CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
  std::unique_ptr<CZV_FontFace> face(new CZV_FontFace);
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (repository->GetStandardFontData(index, &data, &size))
    face->SetFace(repository->LoadFaceFromMemory(data, size, 0), false);
  return face;
}

// The glyphs of the text; Symbol and the dingbats, whose glyphs have no
// Latin letters, show their first glyphs instead.
std::vector<uint32_t> Glyphs(CZV_FontFace& face, int32_t index) {
  std::vector<uint32_t> glyphs;
  if (index == 12 || index == 13) {
    for (uint32_t glyph = 1; glyph < 40; ++glyph) glyphs.push_back(glyph);
  } else {
    // Each byte of kText is looked up; characters the face lacks give glyph 0.
    for (const char* c = kText; *c; ++c) glyphs.push_back(FT_Get_Char_Index(face.GetFace(), static_cast<unsigned char>(*c)));
  }
  return glyphs;
}

// The glyph's advance in em at the face's current design coordinates.
double Advance(CZV_FontFace& face, uint32_t glyph) {
  FT_Fixed advance = 0;
  // A failed lookup counts as zero advance, so the pen does not move for that glyph.
  if (FT_Get_Advance(face.GetFace(), glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<double>(advance) / face.GetFace()->units_per_EM;
}

void FillPath(cairo_t* cr, const CZV_Path& path, double x, double y) {
  const ZV_PathPoint* p = path.GetPoints();
  for (int32_t i = 0; i < path.GetPointCount(); ++i) {
    // Scaling by kEm and subtracting from the baseline turns em units with y up into cairo's
    // y-down pixels.
    const double px = x + p[i].x * kEm, py = y - p[i].y * kEm;
    switch (p[i].flags & ZV_PT_TYPE) {
      case ZV_PT_MOVETO:
        cairo_move_to(cr, px, py);
        break;
      case ZV_PT_LINETO:
        cairo_line_to(cr, px, py);
        break;
      // Any other type starts a cubic curve using this point and the next two; a curve cut short
      // at the path's end stops the glyph without a fill.
      default:
        if (i + 2 >= path.GetPointCount()) return;
        cairo_curve_to(cr, px, py, x + p[i + 1].x * kEm, y - p[i + 1].y * kEm, x + p[i + 2].x * kEm,
                       y - p[i + 2].y * kEm);
        i += 2;
        break;
    }
    // After a curve, i is on its end point, so the close flag is read from each segment's last
    // point.
    if (p[i].flags & ZV_PT_CLOSEFIGURE) cairo_close_path(cr);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
}

struct Line {
  std::string label;
  int32_t program;
  uint32_t flags;
  int32_t weight, italic_angle;
  double width_factor;  // of each glyph's regular advance; 0: the face's own
};

// Draws one line at the baseline y; false when a glyph that should have an
// outline has none.
bool DrawLine(cairo_t* cr, const Line& line, double y) {
  std::unique_ptr<CZV_FontFace> face = Program(line.program);
  std::unique_ptr<CZV_FontFace> regular = Program(line.program);  // the regular advances
  // Returns false only when either face fails to load; a glyph without a path is skipped but still
  // moves the pen.
  if (!face->GetFace() || !regular->GetFace()) return false;
  // A record is set only when the line asks for flags, weight or slant.
  if (line.flags || line.weight || line.italic_angle) {
    ZV_SubstRecord* record = new ZV_SubstRecord;
    record->flags = line.flags;
    record->weight = line.weight;
    record->italic_angle = line.italic_angle;
    face->SetSubstRecord(record);
  }
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13);
  cairo_move_to(cr, 10, y);
  cairo_show_text(cr, line.label.c_str());
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.2);
  double x = kLabelWidth;
  for (uint32_t glyph : Glyphs(*face, line.program)) {
    const double regular_advance = Advance(*regular, glyph);
    // Width is in thousandths of an em of the regular advance: 0.5 em at factor 0.8 gives 400, and
    // factor 0 passes 0, keeping the face's own width.
    const int32_t width = line.width_factor > 0 ? static_cast<int32_t>(regular_advance * line.width_factor * 1000) : 0;
    std::unique_ptr<CZV_Path> path(face->GetGlyphPath(glyph, width));
    if (path) FillPath(cr, *path, x, y);
    // Multiple masters: the advance at the coordinates the glyph was made at.
    x += (line.flags & ZV_SUBST_MULTIPLE_MASTER ? Advance(*face, glyph) : regular_advance) * kEm;
  }
  return true;
}

}  // namespace

bool WriteGlyphsPicture(const std::string& path, std::vector<std::string>& labels) {
  static const char* kNames[14] = {"Courier",     "Courier-Bold",          "Courier-BoldOblique",
                                   "Courier-Oblique", "Helvetica",         "Helvetica-Bold",
                                   "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman",
                                   "Times-Bold",  "Times-BoldItalic",      "Times-Italic",
                                   "Symbol",      "ZapfDingbats"};
  std::vector<Line> lines;
  // Fourteen plain lines, one per program 0 to 13, with no record.
  for (int32_t index = 0; index < 14; ++index) lines.push_back({kNames[index], index, 0, 0, 0, 0});
  const struct {
    const char* family;
    int32_t program;
    int32_t weights[3];  // design units of the weight axis
  } substitutes[] = {{"Zelvo Serif", 14, {240, 320, 560}}, {"Zelvo Sans", 15, {300, 400, 700}}};
  // Two substitutes × three weights × three widths add 18 lines; the label rounds the width to a
  // percent, so 1.25 reads 125%.
  for (const auto& s : substitutes) {
    for (const int32_t weight : s.weights) {
      for (const double width : {0.8, 1.0, 1.25}) {
        char label[96];
        std::snprintf(label, sizeof label, "%s, weight %d, %d%% wide", s.family, weight,
                      static_cast<int>(width * 100 + 0.5));
        lines.push_back({label, s.program, ZV_SUBST_MULTIPLE_MASTER, weight, 0, width});
      }
    }
  }
  // Program 4 is Helvetica in kNames; these lines set the record's slant, weight or both.
  lines.push_back({"Helvetica, record: slant -12", 4, 0, 0, -12, 0});
  lines.push_back({"Helvetica, record: weight 700", 4, 0, 700, 0, 0});
  lines.push_back({"Helvetica, record: slant -12, weight 700", 4, 0, 700, -12, 0});
  lines.push_back({"Zelvo Sans, record: slant -12, weight 700", 15, ZV_SUBST_MULTIPLE_MASTER, 700, -12, 0});

  // Baselines fall at kLine × (i + 1) for 36 lines, so the height is one line more: 40 × 37 =
  // 1480.
  const int width = 1320, height = static_cast<int>(kLine * (lines.size() + 1));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  // Drawing stops at the first failing line; its label has still been added.
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    ok = DrawLine(cr, lines[i], kLine * (i + 1));
    labels.push_back(lines[i].label);
  }
  // Only the context is destroyed here; the surface lives on to be written, and a failure skips
  // the write.
  cairo_destroy(cr);
  ok = ok && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
