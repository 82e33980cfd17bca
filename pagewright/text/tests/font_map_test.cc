// The text module's font map over the simulated host's fonts: the fallback
// chain in its order, the page fonts it may take, the default faces it makes
// and the fonts it gives back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/text/font_map.h"
#include "platform/scalable_face.h"

namespace pagewright {
namespace testing {
namespace {

using json = nlohmann::ordered_json;

// The glyph of a character in a face of the catalogue, as FreeType reads it.
uint32_t GlyphIn(const std::u16string& face, char32_t character) {
  std::string file;
  int32_t index = 0;
  if (!platform::FindCatalogueFaceFile(face, &file, &index)) return 0;
  std::string why;
  std::unique_ptr<platform::ScalableFace> opened = platform::ScalableFace::Open(file, index, &why);
  return opened ? opened->GlyphOfUnicode(character) : 0;
}

class FontMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inkless_a_ = GlyphIn(u"WenQuanYi Micro Hei", U'A');
    ASSERT_NE(inkless_a_, 0u);
    json file = json::parse(R"({
      "fonts": {
        "Body": {"base": "Helvetica"},
        "Emb": {"base": "ABCDEF+WenQuanYi Micro Hei", "type": "composite", "embedded": true, "charset": 134},
        "Vert": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V", "charset": 134},
        "DJ": {"base": "DejaVu Sans", "type": "composite"}
      },
      "pages": [
        {"width": 600, "height": 800, "fonts": ["Emb", "Vert", "DJ"],
         "objects": [{"type": "text", "text": "x", "font": "Body"},
                     {"type": "text", "text": "x", "font": "Emb"},
                     {"type": "text", "text": "x", "font": "Vert"}]},
        {"width": 600, "height": 800, "objects": [{"type": "text", "text": "x", "font": "Body"}]}]})");
    file["fonts"]["Emb"]["inkless"] = json::array({inkless_a_});
    std::string error;
    ASSERT_TRUE(hostsim::LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main));
  }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
  }

  ZPD_Page Page(size_t index) { return hostsim::ToHandle<ZPD_Page>(document_->pages()[index]->handle()); }
  ZPD_PdfDocument PdfDoc() { return hostsim::ToHandle<ZPD_PdfDocument>(document_->pdf_handle()); }
  // The page's text object at that place, bottom first.
  ZPD_PageObject Object(size_t page, int place) {
    ZPD_Position position = HostPageGetHeadPosition(Page(page));
    for (int i = 0; i < place; ++i) HostPageGetNextObject(Page(page), &position);
    return HostPageGetObjectAt(Page(page), position);
  }
  std::unique_ptr<CTE_FontMap> Map(size_t page, int place) {
    return std::make_unique<CTE_FontMap>(PdfDoc(), Page(page), Object(page, place));
  }
  int32_t Loads(const char* name) { return host_.pdf_fonts().loads(host_.FontHandle(document_->fonts, name)); }
  ZPD_Font TableFont(const char* name) { return hostsim::ToHandle<ZPD_Font>(host_.FontHandle(document_->fonts, name)); }

  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
  hostsim::Document* document_ = nullptr;
  uint32_t inkless_a_ = 0;
};

// U+00E9 stays in the object's simple font; U+20AC, which a simple font
// cannot give, goes past the embedded and the vertical page fonts to the
// first that serves, and is then found among the entries.
TEST_F(FontMapTest, FallbackGoesEntriesThenPageFontsInOrder) {
  {
    std::unique_ptr<CTE_FontMap> map = Map(0, 0);
    ASSERT_EQ(map->CountFonts(), 1);
    EXPECT_EQ(map->object_font_index(), 0);
    EXPECT_EQ(map->EntryCharset(0), 1);
    EXPECT_EQ(map->GetWordFontIndex(0x00E9, 1, 0), 0);
    // What the simple font's encoding (WinAnsi) holds stays in it, with the
    // encoding's code.
    EXPECT_EQ(map->GetWordFontIndex(0x00FF, 1, 0), 0);
    EXPECT_EQ(map->GetWordFontIndex(0x20AC, 1, 0), 0);
    EXPECT_EQ(map->CharCodeFromUnicode(0, 0x20AC), 0x80);
    EXPECT_EQ(map->CharCodeFromUnicode(0, 0x201C), 0x93);
    // U+0416 is not in it.
    EXPECT_EQ(map->GetWordFontIndex(0x0416, 1, 0), 1);
    EXPECT_EQ(map->GetFont(1), TableFont("DJ"));
    EXPECT_EQ(map->GetWordFontIndex(0x0100, 1, 0), 1);
    EXPECT_EQ(map->CountFonts(), 2);
    EXPECT_EQ(Loads("DJ"), 1);
    EXPECT_EQ(Loads("Emb"), 0);
    EXPECT_EQ(Loads("Vert"), 0);
    EXPECT_EQ(map->CharCodeFromUnicode(1, 0x0416), static_cast<int32_t>(HostFontMapCharCode(TableFont("DJ"), 0x0416)));
    EXPECT_EQ(map->GetFont(7), nullptr);
    EXPECT_EQ(map->CharCodeFromUnicode(7, u'a'), -1);
  }
  // The page font the map took went back with it.
  EXPECT_EQ(Loads("DJ"), 0);
}

// A GB2312 character no entry and no page font shows: SimSun in charset 134,
// added once under the charset the call gave; the next one reuses it.
TEST_F(FontMapTest, ChineseCharacterAddsTheDefaultFaceOnce) {
  std::unique_ptr<CTE_FontMap> map = Map(1, 0);
  const int32_t index = map->GetWordFontIndex(0x4E2D, 1, 0);
  ASSERT_EQ(index, 1);
  EXPECT_EQ(map->EntryCharset(1), 1);
  ZPD_Font simsun = map->GetFont(1);
  EXPECT_EQ(GetFontFamilyName(simsun), "SimSun");
  EXPECT_EQ(HostFontGetCharset(HostFontGetSubstFont(simsun)), 134);
  EXPECT_EQ(HostFontEncodingIsVertical(simsun), 0);
  EXPECT_EQ(map->GetWordFontIndex(0x6587, 1, 0), 1);
  EXPECT_EQ(map->GetWordFontIndex(0x4E2D, 1, 1), 1);
  EXPECT_EQ(map->CountFonts(), 2);
  // Another charset asked for: the same font, a new entry.
  EXPECT_EQ(map->GetWordFontIndex(0x4E2D, 134, 0), 1);
  EXPECT_EQ(map->AddFont(simsun, 134), 2);
  EXPECT_EQ(map->AddFont(simsun, 134), 2);
}

// A vertical object's map never takes the horizontal page fonts and makes
// its default face vertical; a horizontal map never takes the vertical one.
TEST_F(FontMapTest, PageFontsOfTheOtherDirectionAreNeverTaken) {
  std::unique_ptr<CTE_FontMap> vertical = Map(0, 2);
  EXPECT_EQ(vertical->vertical(), 1);
  EXPECT_EQ(vertical->GetWordFontIndex(0x20AC, 1, 0), 0);  // its own face has the euro
  // Armenian: only the horizontal DejaVu page font has it.
  // (No default face shows it either.)
  const int32_t index = vertical->GetWordFontIndex(0x0531, 1, 0);
  EXPECT_TRUE(index < 0 || vertical->GetFont(index) != TableFont("DJ"));
  EXPECT_EQ(Loads("DJ"), 0);

  std::unique_ptr<CTE_FontMap> horizontal = Map(0, 0);
  const int32_t kana = horizontal->GetWordFontIndex(0x3042, 1, 0);
  ASSERT_GE(kana, 1);
  EXPECT_NE(horizontal->GetFont(kana), TableFont("Vert"));
  EXPECT_EQ(HostFontEncodingIsVertical(horizontal->GetFont(kana)), 0);
}

// An embedded subset font: a letter whose glyph paints nothing is refused,
// the two spaces are accepted without drawing, a letter with ink is taken.
TEST_F(FontMapTest, EmbeddedGlyphsNeedInk) {
  ZPD_Font emb = TableFont("Emb");
  EXPECT_EQ(CTE_FontMap::CanShowChar(emb, u'A'), 0);
  EXPECT_EQ(CTE_FontMap::CanShowChar(emb, u'B'), 1);
  EXPECT_EQ(CTE_FontMap::CanShowChar(emb, 0x0020), 1);
  EXPECT_EQ(CTE_FontMap::CanShowChar(emb, 0x3000), 1);
  EXPECT_EQ(CTE_FontMap::CanShowChar(emb, 0x2003), 0);  // the em space: a real glyph without ink
  EXPECT_EQ(CTE_FontMap::CanShowChar(emb, 0xE000), 0);  // no glyph at all
  EXPECT_EQ(GlyphHasInk(emb, HostFontMapCharCode(emb, u'B')), 1);
  EXPECT_EQ(GlyphHasInk(emb, inkless_a_), 0);
}

TEST(InkBitmapTest, SidesAreBounded) {
  struct Case {
    int32_t low, high, side;
  } const cases[] = {
      {-200, 1000, 7}, {0, 0, 1}, {0, 199, 1}, {0, 200, 2}, {1000, -1000, 1},
      {0, 204600, 1024}, {0, 204800, 1024}, {INT32_MIN, INT32_MAX, 1024}, {INT32_MAX, INT32_MIN, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(InkBitmapSide(c.low, c.high), c.side) << c.low << " " << c.high;
}

TEST_F(FontMapTest, CharsetsAndDefaultFaces) {
  struct Case {
    char16_t character;
    int32_t charset;
    int32_t expected;
  } const cases[] = {
      {0x0130, 1, 162}, {0x015F, 1, 162}, {0x4E2D, 1, 134}, {0x3042, 1, 128}, {0xAC00, 1, 129},
      {0x0416, 1, 204}, {0x0041, 1, 0},   {0x0041, 238, 238}, {0xE000, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetForChar(c.character, c.charset), c.expected) << c.character;
  EXPECT_STREQ(DefaultFaceForCharset(162), "Helvetica");
  EXPECT_STREQ(DefaultFaceForCharset(134), "SimSun");
  EXPECT_STREQ(DefaultFaceForCharset(178), "Arial");
  EXPECT_STREQ(DefaultFaceForCharset(238), "Tahoma");
  EXPECT_STREQ(DefaultFaceForCharset(1), "Helvetica");
  // U+0130 typed with charset 1 asks for Helvetica, whose WinAnsi codes lack
  // it: the system face made for the Turkish charset shows it.
  std::unique_ptr<CTE_FontMap> map = Map(1, 0);
  const int32_t index = map->GetWordFontIndex(0x0130, 1, 0);
  ASSERT_GE(index, 0);
  EXPECT_EQ(GetFontFamilyName(map->GetFont(index)), "Arial");
  EXPECT_EQ(map->GetWordFontIndex(0x011F, 1, index), index);
}

TEST_F(FontMapTest, SameFamilyComparesTheStyleFreeName) {
  std::unique_ptr<CTE_FontMap> map = std::make_unique<CTE_FontMap>(PdfDoc(), Page(1), nullptr);
  EXPECT_EQ(map->CountFonts(), 0);
  const int32_t arial = map->AddFont(LoadDocumentFont(PdfDoc(), u"Arial", 0, 0), 0);
  const int32_t bold = map->AddFont(LoadDocumentFont(PdfDoc(), u"Arial,Bold", 0, 0), 0);
  const int32_t helvetica = map->AddFont(LoadDocumentFont(PdfDoc(), u"Helvetica-Bold", 0, 0), 0);
  ASSERT_EQ(bold, 1);
  EXPECT_EQ(GetFontFamilyName(map->GetFont(bold)), "Arial,Bold");
  EXPECT_EQ(map->IsSameFamily(arial, bold), 1);
  EXPECT_EQ(map->IsSameFamily(arial, helvetica), 0);
  EXPECT_EQ(map->IsSameFamily(5, 5), 1);
  EXPECT_EQ(map->IsSameFamily(0, 5), 0);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
