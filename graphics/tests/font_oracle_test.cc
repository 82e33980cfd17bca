// Glyph outlines against fontTools, which reads the same font files on its
// own, and against FreeType's own decomposition of the same load.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <memory>

#include "graphics/font_face.h"
#include "graphics/tests/font_fixtures.h"

namespace {

using font_test::Outline;
using font_test::Point;

// FreeType's outline of the load GetGlyphPath makes for a face without a
// substitution record, read by plain callbacks: quadratics become cubics by
// the integer rule, figures of one point are left out, and the last point of
// each figure closes it.
struct PlainReader {
  Outline points;
  long cx = 0, cy = 0;

  void Add(char kind, long x, long y) { points.push_back({kind, x / 4096.0, y / 4096.0, false}); }
  void EndFigure() {
    const size_t n = points.size();
    if (n >= 2 && points[n - 2].kind == 'M' && points[n - 1].x == points[n - 2].x &&
        points[n - 1].y == points[n - 2].y) {
      points.resize(n - 2);
    } else if (n > 0) {
      points.back().close = true;
    }
  }
};

Outline FreeTypeOutline(FT_Face face, uint32_t glyph) {
  static const FT_Outline_Funcs kFuncs = {
      [](const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        if (!r->points.empty()) r->EndFigure();
        r->Add('M', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      [](const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        r->Add('L', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        r->Add('C', r->cx + (c->x - r->cx) * 2 / 3, r->cy + (c->y - r->cy) * 2 / 3);
        r->Add('C', c->x + (to->x - c->x) / 3, c->y + (to->y - c->y) / 3);
        r->Add('C', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        r->Add('C', c1->x, c1->y);
        r->Add('C', c2->x, c2->y);
        r->Add('C', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      0, 0};
  PlainReader reader;
  FT_Set_Pixel_Sizes(face, 0, 64);
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  if (!FT_IS_SFNT(face)) flags |= FT_LOAD_NO_HINTING;
  if (FT_Load_Glyph(face, glyph, flags) != 0) return reader.points;
  FT_Outline_Decompose(&face->glyph->outline, &kFuncs, &reader);
  if (!reader.points.empty()) reader.EndFigure();
  return reader.points;
}

class FontOracleTest : public font_test::ModuleTest {
 protected:
  // Every glyph of the face against fontTools within the tolerance, and
  // against FreeType's own decomposition exactly.
  void CompareFace(FT_Face face, const std::string& file, int face_index, double tolerance) {
    ASSERT_NE(face, nullptr) << file;
    const std::vector<Outline> theirs = font_test::ReadFontToolsOutlines(file, face_index);
    ASSERT_EQ(static_cast<long>(theirs.size()), face->num_glyphs) << file;
    CZV_FontFace font;
    font.SetFace(face, false);
    int mismatches = 0, drawn = 0;
    for (uint32_t glyph = 0; glyph < theirs.size(); ++glyph) {
      std::unique_ptr<CZV_Path> path(font.GetGlyphPath(glyph, 0));
      const Outline ours = font_test::FromPath(path.get());
      if (!ours.empty()) ++drawn;
      const std::string against_fonttools = font_test::CompareOutlines(ours, theirs[glyph], tolerance);
      const std::string against_freetype = font_test::CompareOutlines(ours, FreeTypeOutline(face, glyph), 0);
      if (!against_fonttools.empty() || !against_freetype.empty()) {
        if (++mismatches <= 5)
          ADD_FAILURE() << file << " glyph " << glyph << ": fontTools: " << against_fonttools
                        << "; FreeType: " << against_freetype;
      }
    }
    EXPECT_EQ(mismatches, 0) << file;
    EXPECT_GT(drawn, static_cast<int>(theirs.size()) / 2) << file;
  }
};

TEST_F(FontOracleTest, BuiltInStandardProgramsAgreeWithFontTools) {
  ZV_REQUIRE_FONTTOOLS();
  // Unhinted CFF: within one 26.6 unit of a 64-pixel em (plus float rounding).
  const double tolerance = 1.0 / 4096 + 1e-6;
  for (int32_t index = 0; index < 14; ++index) {
    SCOPED_TRACE(index);
    CompareFace(StandardFace(index), font_test::kUrw + font_test::StandardFontFiles()[index] + ".otf", 0,
                tolerance);
  }
}

TEST_F(FontOracleTest, HintedTrueTypeAgreesWithFontTools) {
  ZV_REQUIRE_FONTTOOLS();
  // Hinted at 64 pixels: points move by up to two pixels. (In some other
  // Liberation faces the hinting lifts a few composite accents by just over
  // two: Serif Regular 11 of 2602 glyphs, by 2.03 pixels.)
  const double tolerance = 2.0 / 64;
  for (const char* name : {"LiberationSans-Regular", "LiberationSans-BoldItalic", "LiberationSerif-Bold", "LiberationSerif-Italic", "LiberationMono-Regular"}) {
    const std::string file = std::string(font_test::kLiberation) + name + ".ttf";
    const oracle::Bytes bytes = oracle::ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    CompareFace(repository_->LoadFaceFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), file, 0,
                tolerance);
  }
}

}  // namespace
