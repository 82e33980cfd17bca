// Glyph outlines against fontTools, which reads the same font files on its
// own, and against FreeType's own decomposition of the same load.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <memory>

#include "graphics/font_face.h"
#include "graphics/tests/font_fixtures.h"

namespace {

using font_test::Outline;
using font_test::FreeTypeOutline;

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
