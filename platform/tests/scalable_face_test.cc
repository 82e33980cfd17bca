/*
 * Tests the scalable face wrapper against font files installed on the system. The wrapper answers
 * glyph lookups by name and by Unicode value, and gives outlines, boxes and advances. One test
 * checks that outlines a face keeps between calls match fresh answers from another face of the
 * same file. Others check that truncated or non-font files are refused with the path in the
 * message, and that standard font names map to files. The last test checks the glyph-name and
 * simple-encoding tables.
 */
#include "platform/scalable_face.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/font_encodings.h"

namespace platform {
namespace {

using ::testing::HasSubstr;

// Several tests open this file and expect it to be installed.
const char kNimbusSans[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

TEST(ScalableFaceTest, OutlinesAreClosedFiguresInsideTheGlyphBox) {
  std::string why;
  const auto face = ScalableFace::Open(kNimbusSans, 0, &why);
  ASSERT_NE(face, nullptr) << why;
  EXPECT_EQ(face->units_per_em(), 1000);
  EXPECT_TRUE(face->has_glyph_names());
  const uint32_t o = face->GlyphOfName("o");
  ASSERT_NE(o, 0u);
  EXPECT_EQ(face->GlyphOfUnicode('o'), o);
  EXPECT_EQ(face->UnicodeOfGlyph(o), static_cast<uint32_t>('o'));
  EXPECT_EQ(face->GlyphName(o), "o");
  EXPECT_TRUE(face->Covers(0x20AC));
  EXPECT_FALSE(face->Covers(0x4E2D));
  FaceBox box;
  ASSERT_TRUE(face->GlyphBox(o, &box));
  std::vector<OutlinePoint> points;
  ASSERT_TRUE(face->Outline(o, &points));
  int figures = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_GE(points[i].x, box.left);
    EXPECT_LE(points[i].x, box.right);
    // The test takes a point with flag value 6 as the first point of a figure, and the low bit set
    // on the point before it as that figure's close.
    if (points[i].flag == 6) {
      ++figures;
      EXPECT_TRUE(i == 0 || (points[i - 1].flag & 1)) << "the figure before point " << i << " is open";
    }
  }
  EXPECT_EQ(figures, 2);  // the ring's outer and inner edges
  EXPECT_EQ(points.back().flag & 1, 1);
  // A space has an advance and no ink; a glyph past the end has neither.
  const uint32_t space = face->GlyphOfUnicode(' ');
  EXPECT_GT(face->Advance(space), 0);
  ASSERT_TRUE(face->GlyphBox(space, &box));
  EXPECT_EQ(box.right - box.left, 0);
  // glyph_count() is one past the last valid index, so every query for it must fail or answer 0.
  EXPECT_FALSE(face->GlyphBox(face->glyph_count(), &box));
  EXPECT_FALSE(face->Outline(face->glyph_count(), &points));
  EXPECT_EQ(face->Advance(face->glyph_count()), 0);
}

// Answers a face keeps are the ones FreeType gives: every glyph of a face
// larger than what a face keeps, asked twice (the first pass overflows the
// kept outlines and names), against the first answers of another face.
TEST(ScalableFaceTest, KeptOutlinesAndNamesAreFreeTypesOwn) {
  const char kFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string why;
  const auto kept = ScalableFace::Open(kFile, 0, &why);
  const auto fresh = ScalableFace::Open(kFile, 0, &why);
  ASSERT_NE(kept, nullptr) << why;
  ASSERT_NE(fresh, nullptr) << why;
  const uint32_t count = kept->glyph_count();
  ASSERT_GT(count, 5000u);
  // One extra slot, so the out-of-range index glyph_count() is compared too.
  std::vector<std::vector<OutlinePoint>> outlines(count + 1);
  std::vector<bool> found(count + 1);
  std::vector<std::pair<std::string, uint32_t>> names;
  for (uint32_t glyph = 0; glyph <= count; ++glyph) {
    found[glyph] = fresh->Outline(glyph, &outlines[glyph]);
    std::string name = fresh->GlyphName(glyph);
    // Each name is paired with what the fresh face maps it back to, including glyphs that share a
    // name.
    if (!name.empty()) names.emplace_back(name, fresh->GlyphOfName(name));
  }
  // An unknown name is expected to map to glyph 0.
  names.emplace_back("no-such-glyph", 0);
  std::vector<OutlinePoint> points;
  // The first pass fills whatever the kept face stores. The second pass must give the same answers
  // from what was stored.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t glyph = 0; glyph <= count; ++glyph) {
      ASSERT_EQ(kept->Outline(glyph, &points), found[glyph]) << "glyph " << glyph;
      ASSERT_EQ(points.size(), outlines[glyph].size()) << "glyph " << glyph << ", pass " << pass;
      for (size_t i = 0; i < points.size(); ++i) {
        const OutlinePoint& p = outlines[glyph][i];
        ASSERT_TRUE(points[i].x == p.x && points[i].y == p.y && points[i].flag == p.flag)
            << "glyph " << glyph << " point " << i << ", pass " << pass;
      }
    }
    for (const auto& [name, glyph] : names) ASSERT_EQ(kept->GlyphOfName(name), glyph) << name;
  }
}

TEST(ScalableFaceTest, FilesThatAreNoFontOrCutShortAreRefused) {
  char name[] = "/tmp/scalable-face-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::ifstream in(kNimbusSans, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Lengths 0 and 12 give too little for any header. 600 and half the file give a header whose
  // tables run past the end.
  for (const size_t keep : {size_t{0}, size_t{12}, size_t{600}, bytes.size() / 2}) {
    // Truncates the temporary file and writes the first `keep` bytes of the font into it.
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(keep));
    std::string why;
    const auto face = ScalableFace::Open(name, 0, &why);
    if (face == nullptr) {
      // The refusal message must name the file that was refused.
      EXPECT_THAT(why, HasSubstr(name));
      continue;
    }
    // What FreeType accepts of a cut file must still answer without harm.
    std::vector<OutlinePoint> points;
    FaceBox box;
    // Only checks that every glyph can be asked about; the answers are not compared.
    for (uint32_t glyph = 0; glyph < face->glyph_count(); ++glyph) {
      face->Outline(glyph, &points);
      face->GlyphBox(glyph, &box);
    }
  }
  std::string why;
  // A face index outside the file's faces, or a negative one, is refused.
  EXPECT_EQ(ScalableFace::Open(kNimbusSans, 5, &why), nullptr);
  EXPECT_EQ(ScalableFace::Open(kNimbusSans, -1, &why), nullptr);
  // Below a file: a path that cannot exist.
  EXPECT_EQ(ScalableFace::Open(std::string(name) + "/font.otf", 0, &why), nullptr);
  // The name is removed before the descriptor from mkstemp is closed.
  std::remove(name);
  close(fd);
}

TEST(ScalableFaceTest, StandardNamesAndTheCatalogueFindTheirFiles) {
  EXPECT_EQ(StandardFontFile("Helvetica"), kNimbusSans);
  EXPECT_THAT(StandardFontFile("ZapfDingbats"), HasSubstr("D050000L"));
  EXPECT_TRUE(IsStandardSymbolFont("Symbol"));
  EXPECT_FALSE(IsStandardSymbolFont("Helvetica"));
  EXPECT_EQ(StandardFontFile("Arial"), "");
  EXPECT_EQ(StandardFontFile("helvetica"), "");  // PDF names are exact
  std::string file;
  int32_t index = -1;
  ASSERT_TRUE(FindCatalogueFaceFile(u"Arial", &file, &index));
  EXPECT_THAT(file, HasSubstr("LiberationSans-Regular"));
  EXPECT_FALSE(FindCatalogueFaceFile(u"No Such Face", &file, &index));
  // -205 x 1000 / 2048 is about -100.1, which rounds to -100.
  EXPECT_EQ(FontUnitsToThousandths(-205, 2048), -100);
  EXPECT_EQ(FontUnitsToThousandths(1, 2000), 1);  // half rounds away from 0
  // Zero units per em give 0 instead of a division.
  EXPECT_EQ(FontUnitsToThousandths(1, 0), 0);
}

TEST(FontEncodingsTest, GlyphNamesGiveTheirUnicodeValues) {
  struct Case {
    const char* name;
    uint32_t unicode;
  };
  // Per the expected values, lowercase hex digits, a surrogate value, a value past 0x10FFFF, more
  // than one code in a "uni" name, and a "u" name that is too short all give 0. A suffix after a
  // dot is dropped, as with "A.sc".
  const Case cases[] = {
      {"A", 'A'},           {"quoteright", 0x2019}, {"Euro", 0x20AC},    {"A.sc", 'A'},     {"uni4E2D", 0x4E2D},
      {"u1F600", 0x1F600},  {"uniD800", 0},         {"uni4e2d", 0},      {"u110000", 0},    {"uni4E2D4E2E", 0},
      {"zzz", 0},           {"", 0},                {".notdef", 0},      {"u12", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeOfGlyphName(c.name), c.unicode) << c.name;
  EXPECT_STREQ(EncodingGlyphName(SimpleEncoding::Standard, 0x60), "quoteleft");
  EXPECT_STREQ(EncodingGlyphName(SimpleEncoding::WinAnsi, 0x60), "grave");
  EXPECT_STREQ(EncodingGlyphName(SimpleEncoding::MacRoman, 0xDB), "currency");
  // 0x81 has no glyph name in WinAnsi, and 256 lies outside any one-byte code.
  EXPECT_EQ(EncodingGlyphName(SimpleEncoding::WinAnsi, 0x81), nullptr);
  EXPECT_EQ(EncodingGlyphName(SimpleEncoding::WinAnsi, 256), nullptr);
  EXPECT_EQ(EncodingCodeOfUnicode(SimpleEncoding::WinAnsi, 0x20AC), 0x80u);
  EXPECT_EQ(EncodingCodeOfUnicode(SimpleEncoding::WinAnsi, 0x20), 0x20u);  // not the no-break space's 0xA0
  EXPECT_EQ(EncodingCodeOfUnicode(SimpleEncoding::Standard, 0x20AC), 0u);
}

}  // namespace
}  // namespace platform
