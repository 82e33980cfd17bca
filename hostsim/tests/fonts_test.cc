// The host's fonts as the plug-in reads them, checked against HarfBuzz's
// reading of the same font files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/run_command.h"
#include "hostsim/tests/fc_match.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"

namespace hostsim {
namespace {

using hostsim_test::FcMatch;
using hostsim_test::TestPlugIn;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// HarfBuzz's reading of one face of a file, in font units.
class HarfBuzzFace {
 public:
  // Sets the scale to the face's units per em so HarfBuzz answers in font units; the blob and face
  // can be dropped because the font holds its own reference to them.
  explicit HarfBuzzFace(const std::string& file, unsigned index = 0) {
    hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
    hb_face_t* face = hb_face_create(blob, index);
    font_ = hb_font_create(face);
    upem_ = static_cast<int32_t>(hb_face_get_upem(face));
    hb_font_set_scale(font_, upem_, upem_);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  ~HarfBuzzFace() { hb_font_destroy(font_); }
  HarfBuzzFace(const HarfBuzzFace&) = delete;
  HarfBuzzFace& operator=(const HarfBuzzFace&) = delete;

  // Converts font units to rounded thousandths of an em: with 2048 units per em, 1139 units give
  // 1139000 / 2048 = 556.15, so 556.
  int32_t Thousandths(int32_t units) const { return static_cast<int32_t>(std::lround(units * 1000.0 / upem_)); }
  // Answers 0 when the face's cmap has no glyph for the character; the tests treat 0 as missing.
  uint32_t GlyphOf(uint32_t unicode) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_, unicode, &glyph) ? glyph : 0;
  }
  uint32_t GlyphNamed(const char* name) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_glyph_from_name(font_, name, -1, &glyph) ? glyph : 0;
  }
  // Horizontal advance in thousandths, the unit the host's widths are compared in.
  int32_t Width(uint32_t glyph) const { return Thousandths(hb_font_get_glyph_h_advance(font_, glyph)); }
  unsigned glyph_count() const { return hb_face_get_glyph_count(hb_font_get_face(font_)); }
  hb_font_extents_t Extents() const {
    hb_font_extents_t extents{};
    hb_font_get_h_extents(font_, &extents);
    return extents;
  }

 private:
  hb_font_t* font_ = nullptr;
  int32_t upem_ = 1000;
};

// The Unicode value of a WinAnsi code as Windows code page 1252 has it,
// where a PDF reader shows the no-break space and the soft hyphen as the
// space and the hyphen; 0 for the codes 1252 leaves unused.
uint32_t WinAnsiUnicode(uint32_t code) {
  static const uint16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Control codes and 0x7F have no character; only 0x80 to 0x9F need the table.
  if (code < 0x20 || code == 0x7F) return 0;
  if (code >= 0x80 && code < 0xA0) return k80[code - 0x80];
  if (code == 0xA0) return 0x20;
  if (code == 0xAD) return 0x2D;
  return code;
}

// The document's font table: keys are resource names, base names the face, and the flags take away
// glyphs, ink, widths or ToUnicode for the switch tests.
constexpr char kFonts[] = R"({
  "Helv": {"base": "Helvetica"},
  "Arial": {"base": "Arial", "type": "simple", "encoding": "WinAnsiEncoding"},
  "Std": {"base": "Helvetica", "encoding": "StandardEncoding"},
  "Mac": {"base": "Helvetica", "encoding": "MacRomanEncoding"},
  "Sym": {"base": "Symbol"},
  "Dings": {"base": "ZapfDingbats"},
  "Hei": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-H", "charset": 134},
  "HeiV": {"base": "SimHei", "type": "composite", "encoding": "Identity-V"},
  "Flagged": {"base": "Helvetica", "missing": [65], "inkless": [66], "noWidths": true},
  "HeiNoMap": {"base": "WenQuanYi Micro Hei", "type": "composite", "noToUnicode": true, "missing": [3]}
})";

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One empty 600 by 800 page to hold the text objects Font adds.
    json file = json::parse(R"({"pages": [{"width": 600, "height": 800, "objects": []}]})");
    file["fonts"] = json::parse(kFonts);
    std::string error;
    // Loading must succeed; the error text is printed if it does not.
    ASSERT_TRUE(LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }

  // The font of a text object in the document that names it.
  ZPD_Font Font(const std::string& name) {
    // Each call adds one text object naming the font at the page's tail and links it to the
    // document's font table. It then asks for its font through the plug-in calls, as a plug-in
    // would reach it.
    auto object = std::make_unique<PageObject>();
    TextData text;
    text.font = name;
    text.items = {TextItem{'x', 0}};
    object->data = text;
    AttachFontTable(object.get(), document_->fonts);
    Page* page = document_->pages()[0].get();
    const uintptr_t position = page->InsertAfter(page->TailPosition(), std::move(object));
    const ZPD_PageObject handle = HostPageGetObjectAt(ToHandle<ZPD_Page>(page->handle()), ToHandle<ZPD_Position>(position));
    return HostTextObjectGetFont(handle);
  }
  const HostFont& Model(ZPD_Font font) {
    // Resolves the plug-in's handle to the host's model of the font; the handle must be a live
    // font, since the result is dereferenced.
    return *host_.Resolve<FontObject>(FromHandle(font), HandleKind::Font, "test")->font;
  }
  std::u16string Text(ZPD_Font font, uint32_t code) {
    const ZPD_WideString string = HostWideStringNew();
    // The returned length must equal the string's length, which the loop then reads out unit by
    // unit.
    const int32_t length = HostFontGetCharInfo(font, code, string);
    std::u16string text;
    for (int32_t i = 0; i < HostWideStringGetLength(string); ++i) text.push_back(HostWideStringGetAt(string, i));
    EXPECT_EQ(length, static_cast<int32_t>(text.size()));
    HostWideStringDestroy(string);
    return text;
  }

  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
};

// Simple fonts: each WinAnsi code's glyph and width as HarfBuzz finds them
// through the face's own cmap, and its Unicode text.
TEST_F(FontsTest, SimpleFontsAnswerHarfBuzzsGlyphsAndWidthsForEveryWinAnsiCode) {
  struct Case {
    const char* font;
    std::string file;
  };
  // Helv must resolve to the Nimbus Sans file of the URW base fonts, and Arial to whatever file
  // fontconfig matches for Liberation Sans.
  const Case cases[] = {
      {"Helv", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"},
      {"Arial", FcMatch("Liberation Sans:style=Regular")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const ZPD_Font font = Font(c.font);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(Model(font).face(), nullptr);
    EXPECT_EQ(Model(font).face()->path(), c.file);
    const HarfBuzzFace hb(c.file);
    int checked = 0;
    for (uint32_t code = 0; code < 256; ++code) {
      const uint32_t unicode = WinAnsiUnicode(code);
      // Codes without a Unicode value are treated like codes whose character the face lacks.
      const uint32_t glyph = unicode != 0 ? hb.GlyphOf(unicode) : 0;
      // For a missing glyph the host must answer -1 and width 0, not glyph 0.
      if (glyph == 0) {
        EXPECT_EQ(HostFontGetGlyph(font, code), -1) << code;
        EXPECT_EQ(HostFontGetCharWidth(font, code), 0) << code;
        continue;
      }
      EXPECT_EQ(HostFontGetGlyph(font, code), static_cast<int32_t>(glyph)) << code;
      EXPECT_EQ(HostFontHasGlyph(font, code), 1) << code;
      EXPECT_EQ(HostFontGetCharWidth(font, code), hb.Width(glyph)) << code;
      EXPECT_EQ(Text(font, code), std::u16string(1, static_cast<char16_t>(unicode))) << code;
      // 0xA0 and 0xAD show as space and hyphen, and those characters map back to 0x20 and 0x2D, so
      // these two codes are left out of the reverse check.
      if (code != 0xA0 && code != 0xAD) {
        EXPECT_EQ(HostFontMapCharCode(font, unicode), code) << code;
      }
      ++checked;
    }
    // At least 210 of the 256 codes must reach the full checks, so a face that lost its cmap
    // cannot pass by failing every lookup alike.
    EXPECT_GE(checked, 210);
    const hb_font_extents_t extents = hb.Extents();
    // Ascent and descent come from the face's horizontal extents, in thousandths.
    EXPECT_EQ(HostFontGetAscent(font), hb.Thousandths(extents.ascender));
    EXPECT_EQ(HostFontGetDescent(font), hb.Thousandths(extents.descender));
    EXPECT_LT(HostFontGetDescent(font), 0);
  }
  EXPECT_THAT(host_.errors(), IsEmpty());
}

// Composite fonts: codes are glyph indices; the character map and the
// ToUnicode text follow the face's cmap, as HarfBuzz reads it, over the BMP.
TEST_F(FontsTest, CompositeFontsAnswerHarfBuzzsGlyphsAndWidthsOverTheWholeBmp) {
  // The expected file is the one fontconfig picks for the family, so the test follows the system's
  // own match.
  const std::string file = FcMatch("WenQuanYi Micro Hei");
  const ZPD_Font font = Font("Hei");
  ASSERT_NE(Model(font).face(), nullptr);
  EXPECT_EQ(Model(font).face()->path(), file);
  const HarfBuzzFace hb(file, 0);
  const ZPD_CharMap map = HostCharMapNew(font);
  ASSERT_NE(map, nullptr);
  int mapped = 0;
  // Every BMP character from 0x20 up, except the surrogates, which are no characters, must map to
  // HarfBuzz's glyph both through the character map and through HostFontMapCharCode.
  for (uint32_t unicode = 0x20; unicode < 0x10000; ++unicode) {
    if (unicode >= 0xD800 && unicode <= 0xDFFF) continue;
    const uint32_t glyph = hb.GlyphOf(unicode);
    ASSERT_EQ(HostCharMapToGlyph(map, unicode), glyph) << unicode;
    ASSERT_EQ(HostFontMapCharCode(font, unicode), glyph) << unicode;
    if (glyph != 0) ++mapped;
  }
  // More than 20000 mapped characters shows the walk met a real CJK cmap rather than agreeing on
  // zeros.
  EXPECT_GT(mapped, 20000);
  // In a composite font the code is the glyph index, so each glyph from 1 to the last is its own
  // code.
  for (uint32_t glyph = 1; glyph < hb.glyph_count(); ++glyph) {
    ASSERT_EQ(HostFontGetCharWidth(font, glyph), hb.Width(glyph)) << glyph;
    ASSERT_EQ(HostFontGetGlyph(font, glyph), static_cast<int32_t>(glyph));
  }
  // Glyph 0 and the first index past the face both give -1.
  EXPECT_EQ(HostFontGetGlyph(font, hb.glyph_count()), -1);
  EXPECT_EQ(HostFontGetGlyph(font, 0), -1);
  // The text of a glyph is the character that maps to it.
  const uint32_t zhong = hb.GlyphOf(0x4E2D);
  EXPECT_EQ(Text(font, zhong), u"\u4E2D");
  const ZPD_WideString string = HostWideStringNew();
  EXPECT_EQ(HostCharMapToUnicode(map, zhong, string), 1);
  EXPECT_EQ(HostWideStringGetAt(string, 0), u'\u4E2D');
  // Indices past the end or below 0 read as 0.
  EXPECT_EQ(HostWideStringGetAt(string, 1), 0);
  EXPECT_EQ(HostWideStringGetAt(string, -1), 0);
  HostWideStringDestroy(string);
  HostCharMapRelease(map);
  const hb_font_extents_t extents = hb.Extents();
  EXPECT_EQ(HostFontGetAscent(font), hb.Thousandths(extents.ascender));
  EXPECT_EQ(HostFontGetDescent(font), hb.Thousandths(extents.descender));
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(FontsTest, SimpleAndCompositeFontsEncodeAndMapByTheirOwnRules) {
  const ZPD_Font helv = Font("Helv");
  const ZPD_Font hei = Font("Hei");
  const ZPD_Font vertical = Font("HeiV");
  // Only the composite fonts use a character map; asking for one on a simple font gives null.
  EXPECT_EQ(HostFontUsesCharMap(helv), 0);
  EXPECT_EQ(HostFontUsesCharMap(hei), 1);
  EXPECT_EQ(HostFontEncodingIsVertical(hei), 0);
  EXPECT_EQ(HostFontEncodingIsVertical(vertical), 1);
  EXPECT_EQ(HostCharMapNew(helv), nullptr);

  struct Encoding {
    ZPD_Font font;
    uint32_t code;
    std::string bytes;
  };
  // A simple font writes a code as one byte and cannot write codes above 0xFF; a composite one
  // writes two big-endian bytes up to 0xFFFF. A code it cannot write gives count 0, so an empty
  // string.
  const Encoding encodings[] = {
      {helv, 0x41, "\x41"},         {helv, 0xFF, "\xFF"},  {helv, 0x100, ""},         {helv, 0xFFFFFFFF, ""},
      {hei, 0x41, std::string("\x00\x41", 2)},               {hei, 0x1234, "\x12\x34"}, {hei, 0xFFFF, "\xFF\xFF"},
      {hei, 0x10000, ""},          {hei, 0xFFFFFFFF, ""},
  };
  for (const Encoding& e : encodings) {
    char buffer[254] = {};
    const int32_t count = HostFontEncodeCharCode(e.font, buffer, e.code);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), e.bytes) << e.code;
  }
  // Measuring takes whole codes: one byte each in a simple font, two in a
  // composite one (a trailing half code counts nothing).
  const int32_t a = HostFontGetCharWidth(helv, 'A');
  EXPECT_EQ(HostFontMeasureText(helv, "AAA", 3), 3 * a);
  const uint32_t glyph = HostFontMapCharCode(hei, 'A');
  // The first two bytes form one code and the trailing 0 is half a code, so three bytes measure
  // one glyph and one byte measures nothing.
  const char two[] = {0, static_cast<char>(glyph), 0};
  EXPECT_EQ(HostFontMeasureText(hei, two, 3), HostFontGetCharWidth(hei, glyph));
  EXPECT_EQ(HostFontMeasureText(hei, two, 1), 0);
  // A null text of length 0 measures 0.
  EXPECT_EQ(HostFontMeasureText(helv, nullptr, 0), 0);

  // The three simple encodings and the symbol faces' own.
  const ZPD_Font standard = Font("Std");
  const ZPD_Font mac = Font("Mac");
  EXPECT_EQ(Text(standard, 0x27), u"\u2019");  // quoteright
  EXPECT_EQ(Text(helv, 0x27), u"'");           // quotesingle
  // StandardEncoding's 0x27 and WinAnsi's 0x92 both stand for U+2019 and so reach the same glyph.
  EXPECT_EQ(HostFontGetGlyph(standard, 0x27), HostFontGetGlyph(helv, 0x92));
  EXPECT_EQ(Text(mac, 0xA5), u"\u2022");  // bullet
  // MacRoman's 0xA5 and WinAnsi's 0x95 are both the bullet U+2022.
  EXPECT_EQ(HostFontGetGlyph(mac, 0xA5), HostFontGetGlyph(helv, 0x95));
  EXPECT_EQ(HostFontGetGlyph(mac, 0xAD), -1);  // Mac OS's not-equal sign is no text character
  EXPECT_EQ(HostFontMapCharCode(mac, 0x2022), 0xA5u);
  // 0x80 is unused in StandardEncoding, so it has no glyph.
  EXPECT_EQ(HostFontGetGlyph(standard, 0x80), -1);
  // Symbol and ZapfDingbats follow their own encodings: 'a' is alpha and 0x21 is U+2701.
  EXPECT_EQ(Text(Font("Sym"), 'a'), u"\u03B1");
  EXPECT_NE(HostFontGetGlyph(Font("Sym"), 'a'), -1);
  EXPECT_EQ(Text(Font("Dings"), 0x21), u"\u2701");
  EXPECT_GT(HostFontGetCharWidth(Font("Dings"), 0x21), 0);

  // Boxes in thousandths: a capital H stands on the baseline.
  HostFontBox box{};
  HostFontGetCharBBox(helv, 'H', &box);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_GT(box.top, 600);
  EXPECT_GT(box.right, box.left);
  HostFontGetBBox(helv, &box);
  // The font's box must reach at least the descent; its top need only exceed the ascent less 300.
  EXPECT_LT(box.bottom, HostFontGetDescent(helv) + 1);
  EXPECT_GT(box.top, HostFontGetAscent(helv) - 300);
  EXPECT_THAT(host_.errors(), IsEmpty());
}

// The document's switches take away what the Parts' fallbacks then make up.
TEST_F(FontsTest, SwitchesTakeGlyphsInkWidthsAndToUnicodeAway) {
  const ZPD_Font helv = Font("Helv");
  const ZPD_Font flagged = Font("Flagged");
  // Code 65 ('A') is listed as missing: no glyph, and its box has no width.
  EXPECT_EQ(HostFontGetGlyph(flagged, 'A'), -1);
  EXPECT_EQ(HostFontHasGlyph(flagged, 'A'), 0);
  HostFontBox box{1, 1, 1, 1};
  HostFontGetCharBBox(flagged, 'A', &box);
  EXPECT_EQ(box.right - box.left, 0);
  // Inkless: the glyph is there, its box is empty.
  EXPECT_EQ(HostFontGetGlyph(flagged, 'B'), HostFontGetGlyph(helv, 'B'));
  HostFontGetCharBBox(flagged, 'B', &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(box.bottom, 0);
  // No widths: measuring the encoded bytes gives what the width table would.
  EXPECT_EQ(HostFontGetCharWidth(flagged, 'C'), 0);
  char bytes[254];
  const int32_t count = HostFontEncodeCharCode(flagged, bytes, 'C');
  // Helv's width is the yardstick because Flagged stands on the same base Helvetica.
  EXPECT_EQ(HostFontMeasureText(flagged, bytes, count), HostFontGetCharWidth(helv, 'C'));

  // No ToUnicode: the code's text and the Unicode-to-code map are gone; the
  // character map still knows both ways.
  const ZPD_Font hei = Font("Hei");
  const ZPD_Font bare = Font("HeiNoMap");
  // The glyph comes from Hei, which has ToUnicode; HeiNoMap stands on the same face, so the same
  // glyph is expected through its character map.
  const uint32_t glyph = HostFontMapCharCode(hei, 0x4E2D);
  ASSERT_NE(glyph, 0u);
  EXPECT_EQ(HostFontMapCharCode(bare, 0x4E2D), 0u);
  EXPECT_EQ(Text(bare, glyph), u"");
  const ZPD_CharMap map = HostCharMapNew(bare);
  EXPECT_EQ(HostCharMapToGlyph(map, 0x4E2D), glyph);
  const ZPD_WideString string = HostWideStringNew();
  EXPECT_EQ(HostCharMapToUnicode(map, glyph, string), 1);
  EXPECT_EQ(HostWideStringGetAt(string, 0), u'\u4E2D');
  HostWideStringDestroy(string);
  HostCharMapRelease(map);
  // HeiNoMap also lists glyph 3 as missing, while Hei still has it.
  EXPECT_EQ(HostFontGetGlyph(bare, 3), -1);
  EXPECT_EQ(HostFontGetGlyph(hei, 3), 3);
  EXPECT_THAT(host_.errors(), IsEmpty());
}

// A name no face answers to is shown with a substitute; a name is never a
// path. The same name answers the same host font.
TEST_F(FontsTest, AbsentAndHostileNamesGetASubstituteFace) {
  // Names built to misbehave: a path, a 4000-byte name, one with a NUL inside, subset prefixes and
  // a style suffix, a lone @ and the empty name.
  for (const std::string& name : std::vector<std::string>{"NoSuchFont", "../../../../etc/passwd", std::string(4000, 'x'),
                                  std::string("A\0B", 3), "ABCDEF+Helvetica", "ABCDEF+Arial,Bold", "@", ""}) {
    SCOPED_TRACE(name.substr(0, 40));
    const ZPD_Font font = Font(name);
    ASSERT_NE(font, nullptr);
    // Asking twice adds a second text object, yet the same font handle must come back.
    EXPECT_EQ(Font(name), font);
    ASSERT_NE(Model(font).face(), nullptr);
    EXPECT_GT(HostFontGetAscent(font), 0);
    // A substitute must still have real metrics: a positive ascent and a width for A.
    EXPECT_GT(HostFontGetCharWidth(font, 'A'), 0);
  }
  EXPECT_THAT(Model(Font("NoSuchFont")).face_note(), HasSubstr("substituted"));
  // The subset prefix and the ,Bold suffix still lead to a Liberation Sans file.
  EXPECT_THAT(Model(Font("ABCDEF+Arial,Bold")).face()->path(), HasSubstr("LiberationSans"));
  EXPECT_NE(Font("Helvetica"), Font("Helv"));  // a table entry is a font of its own
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(FontsTest, CharMapsAndWideStringsLeftBehindAreReported) {
  const ZPD_Font hei = Font("Hei");
  const ZPD_CharMap kept = HostCharMapNew(hei);
  ASSERT_NE(kept, nullptr);
  // The wide string is never destroyed, so it is reported at unload.
  HostWideStringNew();
  // Giving back the host's font as a map is a fault.
  HostCharMapRelease(reinterpret_cast<ZPD_CharMap>(hei));
  // The wrong-kind release is reported at once, before unloading.
  EXPECT_THAT(host_.errors(), testing::ElementsAre(HasSubstr("HostCharMapRelease")));
  host_.UnloadPlugIn();
  std::string all;
  // All errors are joined so the checks do not depend on their order.
  for (const std::string& e : host_.errors()) all += e + "\n";
  EXPECT_THAT(all, HasSubstr("character map"));
  EXPECT_THAT(all, HasSubstr("wide string"));
}

// A "fonts" table of the wrong shape is refused naming the field.
TEST(FontTableTest, WrongShapesAreRefusedNamingTheField) {
  struct Case {
    const char* fonts;
    const char* message;
  };
  const Case cases[] = {
      {R"([1, 2])", "fonts: must be an object"},
      {R"({"F": 3})", "fonts.F: must be an object"},
      {R"({"F": {"type": "Type3"}})", "fonts.F.type: must be \"simple\" or \"composite\""},
      {R"({"F": {"type": 0}})", "fonts.F.type"},
      {R"({"F": {"encoding": "Identity-H"}})", "fonts.F.encoding: must be \"StandardEncoding\""},
      {R"({"F": {"type": "composite", "encoding": "WinAnsiEncoding"}})", "fonts.F.encoding: must be \"Identity-H\""},
      {R"({"F": {"missing": [256]}})", "fonts.F.missing: must hold codes from 0 to 255"},
      {R"({"F": {"type": "composite", "inkless": [65536]}})", "fonts.F.inkless: must hold codes from 0 to 65535"},
      {R"({"F": {"missing": [-1]}})", "fonts.F.missing"},
      {R"({"F": {"missing": [1.5]}})", "fonts.F.missing"},
      {R"({"F": {"missing": [18446744073709551615]}})", "fonts.F.missing"},
      {R"({"F": {"missing": "A"}})", "fonts.F.missing: must be a list of codes"},
      {R"({"F": {"noWidths": "yes"}})", "fonts.F.noWidths: must be true or false"},
      {R"({"F": {"noToUnicode": 1}})", "fonts.F.noToUnicode: must be true or false"},
      {R"({"F": {"embedded": null, "symbolic": []}})", "fonts.F.symbolic: must be true or false"},
      {R"({"F": {"charset": 300}})", "fonts.F.charset: must be a whole number from 0 to 255"},
      {R"({"F": {"base": ""}})", "fonts.F.base: must be a font name of 1 to 127 bytes"},
      {R"({"F": {"base": ["Helvetica"]}})", "fonts.F.base: must be a string"},
      {R"({"F": {"widths": [500]}})", "fonts.F.widths: is no field of a font"},
      {R"({"": {}})", "a font's name must hold 1 to 127 bytes"},
  };
  // Each case loads into a fresh Host; a refused table must leave it with no document.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fonts);
    json file = json::parse(R"({"pages": []})");
    file["fonts"] = json::parse(c.fonts);
    Host host;
    Document* document = nullptr;
    std::string error;
    EXPECT_FALSE(LoadDocument(file, "d", &host, &document, &error));
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_TRUE(host.documents().empty());
  }
  // Built in code: a base of 128 bytes, one over the 127-byte limit, must be refused too.
  json file = json::parse(R"({"pages": []})");
  file["fonts"] = json::parse(R"({"F": {"base": "x", "missing": []}})");
  file["fonts"]["F"]["base"] = std::string(128, 'b');
  Host host;
  Document* document = nullptr;
  std::string error;
  EXPECT_FALSE(LoadDocument(file, "d", &host, &document, &error));
  EXPECT_THAT(error, HasSubstr("fonts.F.base"));
}

// The program as a person runs it: a document whose "fonts" table holds a
// simple, a composite and a flagged font comes back with the table as it was
// and nothing left behind.
TEST(FontTableTest, HostsimRunWritesTheTableBackUnchangedWithNoLeak) {
  char pattern[] = "/tmp/hostsim-fonts-XXXXXX";
  // mkdtemp replaces the X's in place and returns the new directory's path.
  const std::string dir = mkdtemp(pattern);
  const json fonts = json::parse(R"({
    "Body": {"base": "Times-Roman", "type": "simple", "encoding": "WinAnsiEncoding"},
    "Hei": {"base": "SimHei", "type": "composite", "encoding": "Identity-H", "embedded": true, "charset": 134},
    "Odd": {"base": "Arial", "missing": [65, 66], "inkless": [32], "noWidths": true, "noToUnicode": true,
            "symbolic": false}
  })");
  json document = json::parse(R"({"pages": [{"width": 612, "height": 792, "objects": [
      {"type": "text", "text": "Hello", "font": "Body", "matrix": [1, 0, 0, 1, 72, 700]},
      {"type": "text", "text": "中文", "font": "Hei", "matrix": [1, 0, 0, 1, 72, 650]},
      {"type": "text", "text": "AB C", "font": "Odd", "matrix": [1, 0, 0, 1, 72, 600]}]}]})");
  document["fonts"] = fonts;
  std::ofstream(dir + "/doc.json") << document.dump(2);
  // The script picks a tool and sends a press and a release at (90, 95).
  std::ofstream(dir + "/script.txt") << "tool Pagewright_SelectTool\ndown 90 95\nup 90 95\n";
  // Both standard output and errors go to out.txt, so they do not mix with the test's own output.
  const std::string command = std::string(HOSTSIM_EXE) + " run --plugin " + PAGEWRIGHT_PLUGIN + " --doc " + dir +
                              "/doc.json --script " + dir + "/script.txt --out " + dir + "/result.json > " + dir +
                              "/out.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kRunClean);
  std::ifstream in(dir + "/result.json");
  // Parsing without exceptions turns a missing or malformed result into a discarded value, checked
  // after the directory is removed.
  const json result = json::parse(in, nullptr, false);
  // The directory is removed before the asserts on the result, so a bad result still leaves
  // nothing behind in /tmp.
  std::system(("rm -rf '" + dir + "'").c_str());
  ASSERT_FALSE(result.is_discarded());
  // The whole table, flags included, must come back exactly as written.
  EXPECT_EQ(result["document"]["fonts"], fonts);
  EXPECT_EQ(result["errors"], json::array());
  EXPECT_EQ(result["document"]["pages"][0]["objects"][1]["font"], "Hei");
}

}  // namespace
}  // namespace hostsim
