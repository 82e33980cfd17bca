// Logical fonts of the GDI stand-in: the face realised for a request, its
// style's file, its font data by tag and offset, and its life in a context.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/font_catalogue.h"
#include "platform/gdi.h"
#include "platform/gdi_font.h"

namespace platform {
namespace {

// Directory of the Liberation files whose sizes identify which file a realised font uses.
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";

// Opens the file at its end, so tellg gives its size. A file that cannot be opened gives 0.
size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<size_t>(in.tellg()) : 0;
}

struct Realised {
  std::string face;
  uint32_t size;
};

// Selects a new font made from the request into a new memory context. It reads the face name and
// the size of the whole font data, then restores the old font and deletes the new one.
Realised Realise(const GdiFontRequest& request) {
  std::unique_ptr<GdiContext> dc(GdiContext::CreateMemory());
  GdiFont* font = GdiFont::Create(request);
  GdiFont* old = dc->SelectFont(font);
  // Table 0 with a null buffer asks only for the size of the whole file.
  Realised out{dc->GetTextFace(), dc->GetFontData(0, 0, nullptr, 0)};
  dc->SelectFont(old);
  DeleteGdiObject(font);
  return out;
}

TEST(GdiFontTest, RealisedFaces) {
  GdiFontRequest request;
  request.face = "arial";
  EXPECT_EQ(Realise(request).face, "Arial");
  // Arial is realised on LiberationSans-Regular, shown by the data size matching that file.
  EXPECT_EQ(Realise(request).size, FileSize(std::string(kLiberation) + "LiberationSans-Regular.ttf"));
  // Weight 700 and italic keep the name Arial but switch to the BoldItalic file.
  request.weight = 700;
  request.italic = 1;
  EXPECT_EQ(Realise(request).face, "Arial");
  EXPECT_EQ(Realise(request).size, FileSize(std::string(kLiberation) + "LiberationSans-BoldItalic.ttf"));
  // A device face is not taken when only TrueType will do.
  request = GdiFontRequest{};
  request.face = "Nimbus Sans";
  EXPECT_EQ(Realise(request).face, "Nimbus Sans");
  // With TrueType-only precision the device face is passed over, and Arial is realised instead.
  request.out_precision = kOutTrueTypeOnlyPrecision;
  EXPECT_EQ(Realise(request).face, "Arial");
  // A face without the charset asked: the charset's fallback.
  request = GdiFontRequest{};
  request.face = "Arial";
  // Arial lacks Shift-JIS, so the charset's fallback, MS Gothic, is used. An unknown face with the
  // default charset gives Arial.
  request.charset = kCharsetShiftJis;
  EXPECT_EQ(Realise(request).face, "MS Gothic");
  request.face = "No Such Face";
  request.charset = kCharsetDefault;
  EXPECT_EQ(Realise(request).face, "Arial");
}

TEST(GdiFontTest, FontDataByTagAndOffset) {
  std::unique_ptr<GdiContext> dc(GdiContext::CreateMemory());
  // The stock font has no data.
  EXPECT_EQ(dc->GetFontData(0, 0, nullptr, 0), kGdiError);
  EXPECT_EQ(dc->GetTextFace(), "System");
  GdiFont* font = CreateFontA(-10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  dc->SelectFont(font);
  const uint32_t whole = dc->GetFontData(0, 0, nullptr, 0);
  ASSERT_GT(whole, 100u);
  // An offset shortens the size reported, and an offset past the end is an error.
  EXPECT_EQ(dc->GetFontData(0, 10, nullptr, 0), whole - 10);
  EXPECT_EQ(dc->GetFontData(0, whole + 1, nullptr, 0), kGdiError);
  uint8_t head[8] = {};
  // The first bytes are 00 01, the start of the TrueType version 1.0 header.
  EXPECT_EQ(dc->GetFontData(0, 0, head, 4), 4u);
  EXPECT_EQ(head[0], 0);
  EXPECT_EQ(head[1], 1);
  // A read near the end is cut short: only the 2 bytes left are copied.
  EXPECT_EQ(dc->GetFontData(0, whole - 2, head, 8), 2u);
  // Tags are packed with the first letter in the lowest byte. Here 'name' is a table of the file,
  // while 'ttcf' and 'zzzz' are not.
  const uint32_t name = 'n' | 'a' << 8 | 'm' << 16 | uint32_t{'e'} << 24;
  EXPECT_GT(dc->GetFontData(name, 0, nullptr, 0), 0u);
  EXPECT_EQ(dc->GetFontData('t' | 't' << 8 | 'c' << 16 | uint32_t{'f'} << 24, 0, nullptr, 0), kGdiError);
  EXPECT_EQ(dc->GetFontData('z' | 'z' << 8 | 'z' << 16 | uint32_t{'z'} << 24, 0, nullptr, 0), kGdiError);
  // Selected, it outlives DeleteObject; SaveDC and RestoreDC keep it.
  EXPECT_FALSE(DeleteGdiObject(font));
  dc->SaveDC();
  dc->SelectFont(GdiFont::Stock());
  EXPECT_EQ(dc->GetTextFace(), "System");
  dc->RestoreDC(-1);
  EXPECT_EQ(dc->GetTextFace(), "Courier New");
  FontMetrics metrics;
  ASSERT_TRUE(dc->GetTextMetrics(&metrics));
  EXPECT_EQ(metrics.charset, kCharsetAnsi);
  dc->SelectFont(GdiFont::Stock());
  // Once the stock font is selected again, nothing holds the font, so deletion succeeds.
  EXPECT_TRUE(DeleteGdiObject(font));
}

TEST(GdiFontTest, EnumerationAsTheCatalogueHasIt) {
  std::unique_ptr<GdiContext> dc(GdiContext::CreateMemory());
  GdiFontRequest filter;
  filter.face = "ms gothic";
  filter.charset = kCharsetDefault;
  std::vector<std::pair<std::string, int>> seen;
  EXPECT_EQ(EnumFontFamiliesEx(*dc, filter,
                               [&](const GdiFontRequest& logfont, FontType) {
                                 seen.emplace_back(logfont.face, logfont.charset);
                                 return 1;
                               }),
            1);
  // The filter's face matches without regard to case. MS Gothic is reported for charset 128, then
  // 0, and the result is the callback's last answer.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"MS Gothic", 128}, {"MS Gothic", 0}}));
  filter.face.clear();
  int calls = 0;
  // The third call answers 0, which ends the enumeration and becomes its result.
  EXPECT_EQ(EnumFontFamiliesEx(*dc, filter, [&](const GdiFontRequest&, FontType) { return ++calls < 3 ? 1 : 0; }), 0);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace platform
