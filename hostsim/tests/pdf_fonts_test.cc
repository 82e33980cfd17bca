// PDF documents, their fonts and the page dictionaries, as the plug-in
// reaches them; the faces chosen are checked against fontconfig's own match.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/tests/fc_match.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"

namespace hostsim {
namespace {

using hostsim_test::FcMatch;
using hostsim_test::TestPlugIn;
using json = nlohmann::ordered_json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Copies at most 31 UTF-16 units of the face into face_name and cuts longer names. The struct is
// value-initialised, so weight, italic and charset are the only other fields set, and the rest of
// the name stays zero.
HostLogFont LogFont(const std::u16string& face, int32_t weight, uint8_t italic, uint8_t charset) {
  HostLogFont font{};
  font.weight = weight;
  font.italic = italic;
  font.charset = charset;
  face.copy(font.face_name, std::min<size_t>(face.size(), 31));
  return font;
}

// SetUp loads a two-page document whose first page lists F1, Hei and Times-Roman. Times-Roman is
// not among the document's fonts. SetUp then makes the document active before it loads the test
// plug-in, so the plug-in's calls can reach this document's pages and PDF handle.
class PdfFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    json file = json::parse(R"({
      "fonts": {
        "F1": {"base": "Helvetica"},
        "Hei": {"base": "WenQuanYi Micro Hei", "type": "composite", "charset": 134, "embedded": true},
        "V": {"base": "SimHei", "type": "composite", "encoding": "Identity-V", "charset": 134}
      },
      "pages": [{"width": 600, "height": 800, "fonts": ["F1", "Hei", "Times-Roman"], "objects": []},
                {"width": 600, "height": 800, "objects": []}]})");
    std::string error;
    // A fatal assertion in SetUp stops the fixture, and gtest then skips the test body, so no test
    // runs against a half-loaded host.
    ASSERT_TRUE(LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }
  // Page and PdfDoc turn the host's internal handles into the handle types the plug-in calls take.
  ZPD_Page Page(size_t index) { return ToHandle<ZPD_Page>(document_->pages()[index]->handle()); }
  ZPD_PdfDocument PdfDoc() { return ToHandle<ZPD_PdfDocument>(document_->pdf_handle()); }
  // Family asks the host to fill a fresh byte string with the family name, reads it back through
  // the host's handle table, and checks that the returned length matches the text. It destroys the
  // string before returning, so the test leaks no handles.
  std::string Family(ZPD_Font font) {
    ZPD_ByteString name = HostByteStringNew();
    const int32_t length = HostFontGetFamilyName(font, name);
    std::string text = *host_.Resolve<std::string>(name, HandleKind::ByteString, "test");
    EXPECT_EQ(length, static_cast<int32_t>(text.size()));
    HostByteStringDestroy(name);
    return text;
  }
  // Model resolves the plug-in's font handle to the host's FontObject, so a test can inspect the
  // face the host actually chose.
  const HostFont& Model(ZPD_Font font) {
    return *host_.Resolve<FontObject>(FromHandle(font), HandleKind::Font, "test")->font;
  }

  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
};

// The page's Resources/Font entries, in order, lead to the same fonts the
// document's text objects name; each load is counted until released.
TEST_F(PdfFontsTest, PageFontDictionaryListsThePageFontsInOrder) {
  // Each lookup takes the previous result as its dictionary, so a missing Resources would show up
  // here as a null fonts.
  ZPD_PdfObject fonts = HostPdfDictGetDict(HostPdfDictGetDict(HostPageGetDictionary(Page(0)), "Resources"), "Font");
  ASSERT_NE(fonts, nullptr);
  std::vector<std::string> keys;
  std::vector<ZPD_Font> loaded;
  ZPD_ByteString key = HostByteStringNew();
  // GetNextElement advances the position and sets it to null after the last entry, so the loop
  // needs no count. It also overwrites key with each entry's name.
  for (ZPD_DictPosition at = HostPdfDictGetStartPosition(fonts); at != nullptr;) {
    ZPD_PdfObject element = HostPdfDictGetNextElement(fonts, &at, key);
    keys.push_back(*host_.Resolve<std::string>(key, HandleKind::ByteString, "test"));
    // An entry may be a reference, so GetDirect resolves it to the font dictionary that
    // LoadFromDict expects.
    loaded.push_back(HostFontLoadFromDict(PdfDoc(), HostPdfObjectGetDirect(element)));
  }
  HostByteStringDestroy(key);
  EXPECT_THAT(keys, ElementsAre("F1", "Hei", "Times-Roman"));
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], ToHandle<ZPD_Font>(host_.FontHandle(document_->fonts, "F1")));
  EXPECT_EQ(Family(loaded[1]), "WenQuanYi Micro Hei");
  EXPECT_EQ(HostFontIsEmbedded(loaded[1]), 1);
  EXPECT_EQ(Family(loaded[2]), "Times-Roman");
  // Each load adds one to the font's count and each release takes one away: 1 load, then 0 after
  // the loop releases it.
  EXPECT_EQ(host_.pdf_fonts().loads(FromHandle(loaded[0])), 1);
  for (ZPD_Font font : loaded) HostFontRelease(font);
  EXPECT_EQ(host_.pdf_fonts().loads(FromHandle(loaded[0])), 0);

  // A page without fonts has no Resources; a non-font dictionary loads none.
  EXPECT_EQ(HostPdfDictGetDict(HostPageGetDictionary(Page(1)), "Resources"), nullptr);
  // The Font dictionary itself holds font entries, not a font, so loading from it gives null and
  // records no error.
  EXPECT_EQ(HostFontLoadFromDict(PdfDoc(), fonts), nullptr);
  EXPECT_THAT(host_.errors(), IsEmpty());
}

// Loading the same dictionary twice returns the same handle with two loads. Releasing once leaves
// one load, and that load is what the unload reports later.
TEST_F(PdfFontsTest, LoadsAreCountedAndALeftLoadIsReported) {
  ZPD_PdfObject fonts = HostPdfDictGetDict(HostPdfDictGetDict(HostPageGetDictionary(Page(0)), "Resources"), "Font");
  ZPD_DictPosition at = HostPdfDictGetStartPosition(fonts);
  ZPD_PdfObject first = HostPdfObjectGetDirect(HostPdfDictGetNextElement(fonts, &at, nullptr));
  ZPD_Font a = HostFontLoadFromDict(PdfDoc(), first);
  ZPD_Font b = HostFontLoadFromDict(PdfDoc(), first);
  EXPECT_EQ(a, b);
  HostFontRelease(a);
  EXPECT_THAT(host_.errors(), IsEmpty());

  // A position that is not the dictionary's, a font that was never loaded.
  ZPD_DictPosition wrong = ToHandle<ZPD_DictPosition>(99);
  // A position that the dictionary never handed out gives null and clears the position. This
  // records the first of the two errors.
  EXPECT_EQ(HostPdfDictGetNextElement(fonts, &wrong, nullptr), nullptr);
  EXPECT_EQ(wrong, nullptr);
  // V exists in the document but was never loaded through LoadFromDict, so releasing it records
  // the second error.
  HostFontRelease(ToHandle<ZPD_Font>(host_.FontHandle(document_->fonts, "V")));
  ASSERT_EQ(host_.errors().size(), 2u);
  EXPECT_THAT(host_.errors()[1], HasSubstr("no load to give back"));

  // The unload finds the one load still held from a and b and reports it.
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors().back(), HasSubstr("unreleased (1 load)"));
}

// A system font: the face as fontconfig matches it, styled only when the
// family has that style, simple or composite by charset.
TEST_F(PdfFontsTest, WindowsFontsFollowFaceStyleAndCharset) {
  // vertical is passed to the call and expected back from EncodingIsVertical. An empty file leaves
  // the face path unchecked. uses_char_map marks a composite font, which is also the case that has
  // a CID font.
  struct Case {
    std::u16string face;
    int32_t weight;
    uint8_t italic;
    uint8_t charset;
    int vertical;
    const char* family;
    std::string file;  // fontconfig's match
    int uses_char_map;
    int symbolic;
  };
  const Case cases[] = {
      {u"Liberation Sans", 700, 1, 0, 0, "Liberation Sans,BoldItalic", FcMatch("Liberation Sans:bold:italic"), 0, 0},
      {u"Arial", 700, 0, 1, 0, "Arial,Bold", FcMatch("Liberation Sans:bold"), 0, 0},
      {u"Arial", 400, 1, 0, 0, "Arial,Italic", FcMatch("Liberation Sans:italic"), 0, 0},
      {u"Arial", 400, 0, 0, 0, "Arial", FcMatch("Liberation Sans:regular"), 0, 0},
      {u"WenQuanYi Micro Hei", 700, 1, 134, 0, "WenQuanYi Micro Hei", FcMatch("WenQuanYi Micro Hei"), 1, 0},
      {u"SimSun", 400, 0, 134, 1, "SimSun", "", 1, 0},
      {u"DejaVu Sans", 400, 0, 2, 0, "DejaVu Sans", FcMatch("DejaVu Sans:regular"), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const HostLogFont request = LogFont(c.face, c.weight, c.italic, c.charset);
    ZPD_Font font = HostPdfDocAddWindowsFont(PdfDoc(), &request, c.vertical, 1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Family(font), c.family);
    if (!c.file.empty()) {
      EXPECT_EQ(Model(font).face()->path(), c.file);
    }
    EXPECT_EQ(HostFontUsesCharMap(font), c.uses_char_map);
    EXPECT_EQ(HostFontEncodingIsVertical(font), c.vertical);
    EXPECT_EQ(HostFontIsSymbolic(font), c.symbolic);
    EXPECT_EQ(HostFontIsEmbedded(font), 0);
    // The substitute font carries the charset of the request: 134 for the Chinese cases and 2 for
    // DejaVu Sans.
    EXPECT_EQ(HostFontGetCharset(HostFontGetSubstFont(font)), c.charset);
    if (c.uses_char_map) {
      EXPECT_EQ(HostFontEncodingGetCharset(HostFontGetCIDFont(font)), c.charset);
    } else {
      EXPECT_EQ(HostFontGetCIDFont(font), nullptr);
    }
    // The same request answers the same font, and a document naming the
    // font by its family name (as a result written with it does) draws it
    // with the same face.
    EXPECT_EQ(HostPdfDocAddWindowsFont(PdfDoc(), &request, c.vertical, 1), font);
    // DefaultFontDesc builds a face from the written family name alone, such as "Arial,Bold". That
    // face must resolve to the same file as the font made from the request.
    EXPECT_EQ(HostFont(DefaultFontDesc(c.family)).face()->path(), Model(font).face()->path());
  }
  // A composite font shows and reads back a Chinese character.
  const HostLogFont hei = LogFont(u"SimSun", 400, 0, 134);
  ZPD_Font font = HostPdfDocAddWindowsFont(PdfDoc(), &hei, 0, 1);
  // The Unicode character U+4E2D is mapped to the font's own char code. That code must have a
  // glyph, and GetCharInfo must give back the same character.
  const uint32_t code = HostFontMapCharCode(font, 0x4E2D);
  EXPECT_GT(HostFontGetGlyph(font, code), 0);
  ZPD_WideString text = HostWideStringNew();
  EXPECT_EQ(HostFontGetCharInfo(font, code, text), 1);
  EXPECT_EQ(HostWideStringGetAt(text, 0), u'\x4E2D');
  HostWideStringDestroy(text);

  // An unknown face and an empty name both return null, and neither counts as an error.
  const HostLogFont unknown = LogFont(u"No Such Face", 400, 0, 0);
  const HostLogFont empty = LogFont(u"", 400, 0, 0);
  EXPECT_EQ(HostPdfDocAddWindowsFont(PdfDoc(), &unknown, 0, 1), nullptr);
  EXPECT_EQ(HostPdfDocAddWindowsFont(PdfDoc(), &empty, 0, 1), nullptr);
  EXPECT_THAT(host_.errors(), IsEmpty());
}

// A scratch document made by the plug-in holds its own fonts. The encoding is released right after
// it is used, so the Courier font must not depend on the plug-in keeping it.
TEST_F(PdfFontsTest, StandardFontsAndScratchDocuments) {
  ZPD_PdfDocument scratch = HostPdfDocNew();
  ZPD_Encoding encoding = HostEncodingNewBuiltin(1);
  ZPD_Font courier = HostPdfDocAddStandardFont(scratch, "Courier-Oblique", encoding);
  HostEncodingRelease(encoding);
  ZPD_Font dings = HostPdfDocAddStandardFont(scratch, "ZapfDingbats", nullptr);
  ASSERT_NE(courier, nullptr);
  ASSERT_NE(dings, nullptr);
  EXPECT_EQ(Family(courier), "Courier-Oblique");
  EXPECT_EQ(Model(courier).face()->path(), FcMatch("Nimbus Mono PS:italic"));
  EXPECT_EQ(HostFontIsSymbolic(courier), 0);
  EXPECT_EQ(HostFontIsSymbolic(dings), 1);
  // "Arial" is not a standard font name, and builtin encoding 7 is refused; both calls give null.
  EXPECT_EQ(HostPdfDocAddStandardFont(scratch, "Arial", nullptr), nullptr);
  EXPECT_EQ(HostEncodingNewBuiltin(7), nullptr);
  // The scratch document counts its two fonts, and destroying it drops the count to 0.
  EXPECT_EQ(host_.pdf_fonts().document_font_count(FromHandle(scratch)), 2u);
  HostPdfDocDestroy(scratch);
  EXPECT_EQ(host_.pdf_fonts().document_font_count(FromHandle(scratch)), 0u);
  EXPECT_THAT(host_.errors(), IsEmpty());

  // Its fonts died with it; the host's own PDF document is not the plug-in's.
  HostFontIsSymbolic(courier);
  HostPdfDocDestroy(PdfDoc());
  ASSERT_EQ(host_.errors().size(), 2u);
  EXPECT_THAT(host_.errors()[0], HasSubstr("destroyed handle"));
  EXPECT_THAT(host_.errors()[1], HasSubstr("the host's"));
}

// Four malformed lists are each refused with an error that names pages[0].fonts: a string in place
// of an array, a number, an empty name and a duplicate name. A valid list is written back in its
// given order, B before A, not sorted.
TEST(PdfFontsDocumentTest, PageFontListsAreCheckedAndWrittenBack) {
  const char* bad[] = {R"("F1")", R"([1])", R"([""])", R"(["F1", "F1"])"};
  for (const char* fonts : bad) {
    SCOPED_TRACE(fonts);
    Host host;
    Document* document = nullptr;
    std::string error;
    json file = json::parse(std::string(R"({"pages": [{"width": 6, "height": 8, "objects": [], "fonts": )") +
                            fonts + "}]}");
    EXPECT_FALSE(LoadDocument(file, "d", &host, &document, &error));
    EXPECT_THAT(error, HasSubstr("pages[0].fonts"));
  }
  Host host;
  Document* document = nullptr;
  std::string error;
  json file = json::parse(R"({"pages": [{"width": 6, "height": 8, "objects": [], "fonts": ["B", "A"]}]})");
  ASSERT_TRUE(LoadDocument(file, "d", &host, &document, &error)) << error;
  EXPECT_EQ(DocumentToJson(*document)["pages"][0]["fonts"], json::parse(R"(["B", "A"])"));
}

}  // namespace
}  // namespace hostsim
