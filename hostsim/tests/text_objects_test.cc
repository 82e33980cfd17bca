// Text objects over real fonts: codes read from text or items, written back
// with their decoded text, boxes from the fonts' advances, the items and the
// font through the host's operations, and the byte strings their bytes
// travel in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "hostsim/text_objects.h"
#include "pagewright/host/host_calls.h"
#include "platform/codepage.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// HarfBuzz's glyph for a character in the file fontconfig matches for the
// family: the oracle for composite codes, which are glyph indices.
uint32_t HarfBuzzGlyph(const std::string& family, uint32_t unicode) {
  // fc-match prints the font file that fontconfig picks for the family. The unique_ptr's deleter
  // runs pclose when the pipe leaves scope, including on the early return.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("fc-match -f '%{file}' '" + family + "'").c_str(), "r"), pclose);
  char file[512] = {};
  // Returns 0 if the command can't start or prints nothing. Since 0 is also the result for a
  // character without a glyph, callers must treat 0 as no answer.
  if (!pipe || std::fgets(file, sizeof file, pipe.get()) == nullptr) return 0;
  hb_blob_t* blob = hb_blob_create_from_file(file);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_codepoint_t glyph = 0;
  // glyph stays 0 when the font has no nominal glyph for the character.
  hb_font_get_nominal_glyph(font, unicode, &glyph);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return glyph;
}

// Both entries use the same family: Hei is a horizontal composite font with charset 134, and HeiV
// is a composite font with the Identity-V encoding.
constexpr char kFonts[] = R"({
  "Hei": {"base": "WenQuanYi Micro Hei", "type": "composite", "charset": 134},
  "HeiV": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V"}
})";

// Every test loads a single 600 x 800 page carrying these two fonts and the given objects.
json DocumentFile(const json& objects) {
  json file = json::parse(R"({"pages": [{"width": 600, "height": 800}]})");
  file["fonts"] = json::parse(kFonts);
  file["pages"][0]["objects"] = objects;
  return file;
}

class TextObjectsTest : public ::testing::Test {
 protected:
  // The document is made active before the plug-in loads, in the same order the drawing fixture
  // uses.
  void Load(const json& objects) {
    std::string error;
    ASSERT_TRUE(LoadDocument(DocumentFile(objects), "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }
  PageObject& Object(size_t index) {
    // slots() is walked with std::advance, so index must be below the slot count.
    auto it = document_->pages()[0]->slots().begin();
    std::advance(it, index);
    return *it->object;
  }
  // std::get throws std::bad_variant_access if the object's data is not text.
  const TextData& Text(size_t index) { return std::get<TextData>(Object(index).data); }
  ZPD_PageObject Handle(size_t index) {
    // Each call gives the object a host-owned handle and converts it to the plug-in facing type.
    return ToHandle<ZPD_PageObject>(Object(index).GiveHandle(&host_.handles(), HandleOwner::Host));
  }
  // The whole document is written afresh on each call, so the result reflects changes made through
  // handles since the last call.
  json Written(size_t index) { return DocumentToJson(*document_)["pages"][0]["objects"][index]; }

  Host host_;
  Document* document_ = nullptr;
};

TEST_F(TextObjectsTest, TextIsEncodedThroughTheFontAndWrittenBackWithItsItems) {
  Load(json::parse(R"([
    {"type": "text", "text": "é€ A"},
    {"type": "text", "text": "中文", "font": "Hei"},
    {"type": "text", "font": "Helvetica", "items": [[65, 0], [-1, 120.5], [86, -3]]}])"));
  // With the default font, each character becomes a one-byte code with kerning 0, in the order the
  // characters appear.
  EXPECT_EQ(Text(0).items, (std::vector<TextItem>{{0xE9, 0}, {0x80, 0}, {32, 0}, {65, 0}}));
  // Composite codes are glyph indices, so the expected values come from HarfBuzz over the same
  // font file.
  const uint32_t zhong = HarfBuzzGlyph("WenQuanYi Micro Hei", 0x4E2D);
  const uint32_t wen = HarfBuzzGlyph("WenQuanYi Micro Hei", 0x6587);
  ASSERT_NE(zhong, 0u);
  EXPECT_EQ(Text(1).items, (std::vector<TextItem>{{static_cast<int32_t>(zhong), 0}, {static_cast<int32_t>(wen), 0}}));

  EXPECT_EQ(Written(0)["text"], "é€ A");
  EXPECT_EQ(Written(0)["items"], json::parse("[[233, 0], [128, 0], [32, 0], [65, 0]]"));
  EXPECT_EQ(Written(1)["text"], "中文");
  EXPECT_EQ(Written(1)["font"], "Hei");
  // Text is decoded from codes 65 and 86. The -1 item carries only a kerning of 120.5 and adds no
  // character.
  EXPECT_EQ(Written(2)["text"], "AV");
  EXPECT_EQ(Written(2)["items"], json::parse("[[65, 0], [-1, 120.5], [86, -3]]"));

  // The written document reads back as itself; its items win over its text.
  const json written = DocumentToJson(*document_);
  json changed = written;
  // Only the text is changed while the items are kept. An identical reload of the pages then shows
  // that the items decide the codes.
  changed["pages"][0]["objects"][0]["text"] = "something else";
  Document* again = nullptr;
  std::string error;
  ASSERT_TRUE(LoadDocument(changed, "again", &host_, &again, &error)) << error;
  EXPECT_EQ(DocumentToJson(*again)["pages"], written["pages"]);
}

TEST(TextObjectsReadTest, HostileTextsAndItemsAreRefusedNamingTheField) {
  json too_many = json::array();
  // This builds kMostTextItems + 1 items, one over the limit.
  for (size_t i = 0; i <= kMostTextItems; ++i) too_many.push_back({65, 0});
  // The codes allowed run from -1 to 255 for a one-byte font and up to 65535 for a composite font.
  // A missing kerning, a non-number or a fractional code fails the list check. A kerning of 1e9
  // and a code of 2^64 - 1 each fail their own range check.
  const std::pair<json, std::string> cases[] = {
      {json::parse(R"({"type": "text", "items": 5})"), "objects[0].items: must be a list"},
      {json::parse(R"({"type": "text", "items": [[256, 0]]})"), "items[0]: its code must lie between -1"},
      {json::parse(R"({"type": "text", "items": [[-2, 0]]})"), "items[0]: its code"},
      {json::parse(R"({"type": "text", "items": [[65, 0], [65]]})"), "items[1]: must be a list of [code, kerning]"},
      {json::parse(R"({"type": "text", "items": [[65, "x"]]})"), "items[0]: must be a list"},
      {json::parse(R"({"type": "text", "items": [[65.5, 0]]})"), "items[0]: must be a list"},
      {json::parse(R"({"type": "text", "items": [[65, 1e9]]})"), "items[0]: its kerning"},
      {json::parse(R"({"type": "text", "items": [[18446744073709551615, 0]]})"), "items[0]: its code"},
      {json::parse(R"({"type": "text", "font": "Hei", "items": [[65536, 0]]})"), "and 65535"},
      {json::parse(R"({"type": "text", "text": "a中"})"), "text: character U+4E2D has no code in the font"},
      {json::parse(R"({"type": "text", "text": "\u0000"})"), "text: character U+0000"},
      {json::parse(R"({"type": "text"})"), "objects[0].text: missing"},
      {json::parse(R"({"type": "text", "text": "a", "font": {"type": "composite"}})"), "font.base: missing"},
      {json::parse(R"({"type": "text", "text": "a", "font": {"base": "X", "size": 1}})"), "font.size: is no field"},
      {json::parse(R"({"type": "text", "text": "a", "font": 7})"), "objects[0].font: must be a string"},
      {json{{"type", "text"}, {"items", too_many}}, "items: holds more than 65536 items"},
  };
  // Each case gets a fresh host, so earlier failures leave nothing behind. The load must fail with
  // an error naming the field's path.
  for (const auto& [object, expected] : cases) {
    Host host;
    Document* document = nullptr;
    std::string error;
    EXPECT_FALSE(LoadDocument(DocumentFile(json::array({object})), "d", &host, &document, &error)) << object.dump();
    EXPECT_THAT(error, HasSubstr(expected)) << object.dump();
  }
}

TEST_F(TextObjectsTest, BoxesFollowTheFontsAdvancesSpacingsAndKernings) {
  // Helvetica's widths: A 667, V 667, a 556, b 556, space 278.
  Load(json::parse(R"([
    {"type": "text", "size": 10, "charSpace": 1, "items": [[65, 0], [-1, 80], [86, 0]]},
    {"type": "text", "size": 10, "wordSpace": 2, "text": "a b", "textMatrix": [2, 0, 0, 1]},
    {"type": "text", "size": 10, "wordSpace": 2, "font": "Hei", "items": [[32, 0]]},
    {"type": "text", "size": 10, "font": "HeiV", "text": "中文"}])"));
  // At size 10, each thousandth is 0.01: A adds 6.67, kerning 80 subtracts 0.8, and V adds 6.67.
  // The character spacing of 1 is added after each of the two glyphs.
  EXPECT_NEAR(Object(0).BoundingBox().right, 6.67f - 0.8f + 1 + 6.67f + 1, 1e-4);
  // The text matrix doubles x: (a 5.56 + space 2.78 + word spacing 2 + b 5.56) * 2.
  EXPECT_NEAR(Object(1).BoundingBox().right, 2 * (5.56f + 2.78f + 2 + 5.56f), 1e-4);
  // Two-byte codes take no word spacing, even code 32.
  EXPECT_NEAR(Object(2).BoundingBox().right, TextFont(Text(2)).CharWidth(32) / 100.0f, 1e-4);
  // Vertical writing: one em down for each character, centred across.
  const Box column = Object(3).BoundingBox();
  // Two characters at size 10 run down one em of 10 each, from 0 to -20.
  EXPECT_FLOAT_EQ(column.top, 0);
  EXPECT_FLOAT_EQ(column.bottom, -20);
  EXPECT_FLOAT_EQ(column.left, -column.right);
  EXPECT_GT(column.right, 4);
}

TEST_F(TextObjectsTest, ItemsAreReadAndReplacedThroughTheOperations) {
  Load(json::parse(R"([{"type": "text", "size": 10, "items": [[65, 0], [-1, 80], [86, 5]]}])"));
  const ZPD_PageObject text = Handle(0);
  // The count includes the -1 item, which holds only a kerning.
  ASSERT_EQ(HostTextObjectCountChars(text), 3);
  int32_t code = 7;
  float kerning = 7;
  HostTextObjectGetCharInfo(text, 1, &code, &kerning);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(kerning, 80);
  HostTextObjectGetCharInfo(text, 3, &code, &kerning);  // outside: left as they were
  EXPECT_EQ(code, -1);
  EXPECT_EQ(kerning, 80);

  const uint32_t codes[] = {66, 67};
  const float kernings[] = {0, 40};
  // SetText replaces all items with count codes and kernings. Kerning 40 at size 10 subtracts 0.4
  // from the width.
  HostTextObjectSetText(text, 2, codes, kernings);
  EXPECT_EQ(Text(0).items, (std::vector<TextItem>{{66, 0}, {67, 40}}));
  EXPECT_NEAR(Object(0).BoundingBox().right, 6.67f + 7.22f - 0.4f, 1e-4);  // B 667, C 722
  // Null kernings give each code a kerning of 0.
  HostTextObjectSetText(text, 1, codes, nullptr);
  EXPECT_EQ(Text(0).items, (std::vector<TextItem>{{66, 0}}));
  EXPECT_THAT(host_.errors(), IsEmpty());

  // A code the font cannot hold, a kerning beyond the limits or a count
  // that is no count changes nothing.
  const uint32_t wide[] = {65, 256};
  const float huge[] = {1e30f};
  HostTextObjectSetText(text, 2, wide, nullptr);
  HostTextObjectSetText(text, 1, codes, huge);
  HostTextObjectSetText(text, -1, codes, nullptr);
  HostTextObjectSetText(text, 2, nullptr, nullptr);
  EXPECT_EQ(Text(0).items, (std::vector<TextItem>{{66, 0}}));
  // Each of the four refused calls logs exactly one error.
  EXPECT_EQ(host_.errors().size(), 4u);
}

TEST_F(TextObjectsTest, TheStateAnswersTheFontItWasGivenAndTheObjectIsWrittenWithIt) {
  Load(json::parse(R"([
    {"type": "text", "text": "A"},
    {"type": "text", "text": "中", "font": "Hei"}])"));
  // The state is tied to object 0. Setting a font on the state changes that object's font, as the
  // check on Handle(0) shows.
  const ZPD_TextState state = HostPageObjectGetTextState(Handle(0));
  const ZPD_Font hei = HostTextObjectGetFont(Handle(1));
  EXPECT_EQ(HostTextStateGetFont(state), HostTextObjectGetFont(Handle(0)));
  HostTextStateSetFont(state, hei);
  EXPECT_EQ(HostTextStateGetFont(state), hei);
  EXPECT_EQ(HostTextObjectGetFont(Handle(0)), hei);
  EXPECT_EQ(Written(0)["font"], "Hei");  // the table's entry: written by its name
  // The codes stay as they were; a copy keeps the font.
  EXPECT_EQ(Text(0).items, (std::vector<TextItem>{{65, 0}}));
  // A clone keeps the same font handle.
  const ZPD_PageObject copy = HostPageObjectClone(Handle(0));
  EXPECT_EQ(HostTextObjectGetFont(copy), hei);
  HostPageObjectDestroy(copy);

  // A font no name of this document stands for (an entry of another
  // document's table) is written with its description and reads back so.
  Document* other = nullptr;
  std::string error;
  json file = DocumentFile(json::parse(R"([{"type": "text", "text": "a", "font": "Odd"}])"));
  // Odd lives only in the other document's table, and its description sets a base font, a missing
  // code and noWidths.
  file["fonts"]["Odd"] = json::parse(R"({"base": "Arial", "missing": [66], "noWidths": true})");
  ASSERT_TRUE(LoadDocument(file, "other", &host_, &other, &error)) << error;
  const PageObject& odd_object = *other->pages()[0]->slots().front().object;
  const ZPD_Font odd = HostTextObjectGetFont(
      ToHandle<ZPD_PageObject>(const_cast<PageObject&>(odd_object).GiveHandle(&host_.handles(), HandleOwner::Host)));
  HostTextStateSetFont(state, odd);
  EXPECT_EQ(HostTextStateGetFont(state), odd);
  const json written = Written(0);
  EXPECT_EQ(written["font"]["base"], "Arial");
  EXPECT_EQ(written["font"]["missing"], json::parse("[66]"));
  EXPECT_EQ(written["font"]["noWidths"], true);
  std::unique_ptr<PageObject> back;
  // Reading the written object back must produce the same JSON and an equal font description.
  ASSERT_TRUE(PageObjectFromJson(written, &back, &error)) << error;
  EXPECT_EQ(PageObjectToJson(*back), written);
  EXPECT_TRUE(SameFontDesc(TextFont(std::get<TextData>(back->data)).desc(), TextFont(Text(0)).desc()));
  EXPECT_THAT(host_.errors(), IsEmpty());

  // A state handle passed as a font is refused: the font stays Odd and one error is logged.
  HostTextStateSetFont(state, ToHandle<ZPD_Font>(FromHandle(state)));  // not a font
  EXPECT_EQ(HostTextStateGetFont(state), odd);
  EXPECT_EQ(host_.errors().size(), 1u);
}

TEST_F(TextObjectsTest, ByteStringsHoldTheirBytesAndReadAsAnsiText) {
  Load(json::array());
  // With code page 1252, byte 0x80 reads back as the euro sign. The reset at the end keeps this
  // setting from reaching other tests.
  platform::SetAnsiCodePage(1252);
  const char bytes[] = {'a', '\0', '\x80'};
  const ZPD_ByteString string = HostByteStringFromWide(bytes, 3);
  int32_t length = 0;
  // The zero byte in the middle is kept, so the length is 3, not 1.
  const char* read = HostByteStringGetBytes(string, &length);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(std::string(read, 3), std::string(bytes, 3));
  const ZPD_WideString wide = HostWideStringNew();
  // The result is the number of UTF-16 units written.
  EXPECT_EQ(HostByteStringToWide(string, wide), 3);
  EXPECT_EQ(std::u16string(HostWideStringGetText(wide), 3), (std::u16string{u'a', 0, u'€'}));
  // A null pointer with a count of 0 gives an empty string rather than null.
  const ZPD_ByteString empty = HostByteStringFromWide(nullptr, 0);
  EXPECT_EQ(HostByteStringToWide(empty, wide), 0);
  EXPECT_THAT(host_.errors(), IsEmpty());

  // A negative count, or a null pointer with a nonzero count, returns null and logs one error
  // each.
  EXPECT_EQ(HostByteStringFromWide(bytes, -1), nullptr);
  EXPECT_EQ(HostByteStringFromWide(nullptr, 2), nullptr);
  EXPECT_EQ(host_.errors().size(), 2u);
  HostByteStringDestroy(string);
  HostByteStringDestroy(empty);
  HostWideStringDestroy(wide);
  platform::SetAnsiCodePage(0);
  host_.UnloadPlugIn();
  // Unloading adds no error, because every string created here was destroyed.
  EXPECT_EQ(host_.errors().size(), 2u);  // nothing left behind
}

}  // namespace
}  // namespace hostsim
