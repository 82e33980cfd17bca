// Document fonts made for names, system faces checked for bold italic, and
// the names fonts are shown under, over the simulated host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/shell/document_fonts.h"
#include "platform/logical_font.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;

// Whether fontconfig has a bold italic (or oblique) face of the family.
bool FcHasBoldItalic(const std::string& family) {
  // Runs two fontconfig queries in one shell command, asking for the family at weight 200 (bold)
  // with slant 100 (italic) or slant 110 (oblique), and discards errors, so any line either query
  // prints means such a face is installed.
  const std::string command = "fc-list '" + family + ":weight=200:slant=100' family 2>/dev/null; fc-list '" + family +
                              ":weight=200:slant=110' family 2>/dev/null";
  // The pipe is owned with pclose as its deleter, so the child process is closed on every return
  // path; a failed popen leaves it null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[256];
  // Reads only the first line, since any output answers yes; a null pipe or empty output gives
  // false.
  return pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr;
}

// Loads a JSON document with three font entries and one page holding a text object and a path
// object, makes it the host's active document, then loads the test plug-in; TearDown unloads it
// and requires no host errors and no logical fonts still alive.
class DocumentFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "Odd" keeps trailing spaces and is embedded, and "Blank" is only spaces, so the display-name
    // test sees "(Embedded Font) Odd" and "UnknownFont" for them.
    json file = json::parse(R"({
      "fonts": {
        "Odd": {"base": "Odd  ", "embedded": true},
        "Blank": {"base": "   "},
        "Sans": {"base": "Helvetica"}
      },
      "pages": [{"width": 600, "height": 800, "objects": [
        {"type": "text", "text": "x", "font": "Odd"},
        {"type": "path", "path": "M 0 0 L 10 10"}]}]})");
    std::string error;
    ASSERT_TRUE(hostsim::LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main));
  }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
    EXPECT_EQ(platform::LiveLogicalFonts(), 0);
  }
  ZPD_PdfDocument PdfDoc() { return hostsim::ToHandle<ZPD_PdfDocument>(document_->pdf_handle()); }
  ZPD_Font TableFont(const char* name) { return hostsim::ToHandle<ZPD_Font>(host_.FontHandle(document_->fonts, name)); }
  // Walks from the page's head position `place` steps in page order, so 0 is the text object and 1
  // the path object.
  ZPD_PageObject Object(int place) {
    ZPD_Page page = hostsim::ToHandle<ZPD_Page>(document_->pages()[0]->handle());
    ZPD_Position position = HostPageGetHeadPosition(page);
    for (int i = 0; i < place; ++i) HostPageGetNextObject(page, &position);
    return HostPageGetObjectAt(page, position);
  }

  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
  hostsim::Document* document_ = nullptr;
};

TEST_F(DocumentFontsTest, NamesMakeStandardOrSystemFonts) {
  struct Case {
    const char16_t* name;
    int32_t charset;
    int32_t vertical;
    // The flag fields are the values the host font queries must answer for the made font.
    const char* family;  // null: no font
    int symbolic;
    int uses_char_map;
    int is_vertical;
  } const cases[] = {
      // Standard names ignore charset and direction.
      {u"Courier-Oblique", 134, 1, "Courier-Oblique", 0, 0, 0},
      {u"ZapfDingbats", 0, 1, "ZapfDingbats", 1, 0, 0},
      {u"Arial,Bold", 0, 0, "Arial,Bold", 0, 0, 0},
      {u"Arial-BoldOblique", 0, 0, "Arial,BoldItalic", 0, 0, 0},
      {u"SimSun", 134, 1, "SimSun", 0, 1, 1},
      // A face the system lacks in the asked charset falls to another it has.
      {u"Arial", 134, 0, "Arial", 0, 0, 0},
      {u"WenQuanYi Micro Hei-Bold", 134, 0, "WenQuanYi Micro Hei", 0, 1, 0},
      {u"No Such Face", 0, 0, nullptr, 0, 0, 0},
      {u"", 0, 0, nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Labels each case by its expected family, or "none" when no font should be made.
    SCOPED_TRACE(c.family != nullptr ? c.family : "none");
    ZPD_Font font = LoadDocumentFont(PdfDoc(), c.name, c.charset, c.vertical);
    if (c.family == nullptr) {
      EXPECT_EQ(font, nullptr);
      continue;
    }
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetFontFamilyName(font), c.family);
    EXPECT_EQ(HostFontIsSymbolic(font), c.symbolic);
    EXPECT_EQ(HostFontUsesCharMap(font), c.uses_char_map);
    EXPECT_EQ(HostFontEncodingIsVertical(font), c.is_vertical);
    // Loading the same name, charset and direction again must give back the very same handle.
    EXPECT_EQ(LoadDocumentFont(PdfDoc(), c.name, c.charset, c.vertical), font);
  }
}

// Bold italic as fontconfig has it: Liberation Sans and DejaVu Sans (an
// oblique) have one, WenQuanYi Micro Hei and Z003 do not.
TEST_F(DocumentFontsTest, CheckSystemFontFindsRealBoldItalicFaces) {
  for (const char* face : {"Liberation Sans", "DejaVu Sans", "WenQuanYi Micro Hei", "Z003"}) {
    SCOPED_TRACE(face);
    // The expectation is asked of fontconfig at run time, so this loop follows whatever faces are
    // installed.
    EXPECT_EQ(CheckSystemFont(platform::Utf16FromUtf8(face)), FcHasBoldItalic(face) ? 1 : 0);
  }
  // Pins the answers for two faces whose bold italic is known, independent of the loop above.
  EXPECT_EQ(CheckSystemFont(u"Liberation Sans"), 1);
  EXPECT_EQ(CheckSystemFont(u"WenQuanYi Micro Hei"), 0);
  // A name with the embedded prefix is never taken as a system face.
  EXPECT_EQ(CheckSystemFont(u"(Embedded Font) Liberation Sans"), 0);
  EXPECT_EQ(CheckSystemFont(u"No Such Face"), 0);
  EXPECT_EQ(CheckSystemFont(u""), 0);
}

TEST_F(DocumentFontsTest, DisplayNamesOfFontsAndObjects) {
  EXPECT_EQ(GetFontDisplayName(nullptr, TableFont("Odd")), u"(Embedded Font) Odd");
  EXPECT_EQ(GetFontDisplayName(nullptr, TableFont("Blank")), u"UnknownFont");
  EXPECT_EQ(GetFontDisplayName(nullptr, TableFont("Sans")), u"Helvetica");

  ZPD_Font font = nullptr;
  // The text object's font name comes back with the embedded prefix, and its font handle is
  // written to the out parameter.
  EXPECT_EQ(GetObjectFontName(nullptr, Object(0), &font), u"(Embedded Font) Odd");
  EXPECT_EQ(font, TableFont("Odd"));
  ZPD_Font untouched = TableFont("Sans");
  // A path object has no font: the name is empty and the out parameter keeps its earlier value.
  EXPECT_EQ(GetObjectFontName(nullptr, Object(1), &untouched), u"");
  EXPECT_EQ(untouched, TableFont("Sans"));
}

}  // namespace
}  // namespace pagewright
