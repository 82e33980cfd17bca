/*
 * Answers the shell's font and text questions from constant tables. It finds the code page a
 * Unicode character belongs to and the charset number a code page maps to. It checks whether a
 * font name is one of the fourteen standard names, and whether the system lists a face under a
 * given charset. Each lookup is a linear scan where the first match decides, so table order
 * matters. No state is kept between calls.
 */
#include "pagewright/shell/code_pages.h"

#include <vector>

#include "platform/font_catalogue.h"

namespace pagewright {
namespace {

// Both bounds are inclusive code points.
struct CodePageRange {
  uint32_t first;
  uint32_t last;
  uint32_t code_page;
};

// Searched in order, the first match winning: the Turkish pairs come before
// the Latin Extended-A row that holds them. Blocks of no code page are the
// rows left out; they give 0xFFFF.
constexpr CodePageRange kCodePageRanges[] = {
    {0x0000, 0x007F, 1252}, {0x0080, 0x00FF, 1252}, {0x011E, 0x011F, 1254}, {0x0130, 0x0131, 1254},
    {0x015E, 0x015F, 1254}, {0x0100, 0x017F, 1250}, {0x0180, 0x024F, 1250}, {0x0370, 0x03FF, 1253},
    {0x0400, 0x04FF, 1251}, {0x0590, 0x05FF, 1255}, {0x0600, 0x06FF, 1256}, {0x0E00, 0x0E7F, 874},
    {0x1E00, 0x1EFF, 1258}, {0x1F00, 0x1FFF, 1253}, {0x2160, 0x216B, 936},  {0x2170, 0x2179, 936},
    {0x2190, 0x2199, 949},  {0x2460, 0x2473, 932},  {0x2474, 0x249B, 936},  {0x249C, 0x24E9, 949},
    {0x2500, 0x2573, 936},  {0x2581, 0x258F, 936},  {0x3040, 0x309F, 932},  {0x30A0, 0x30FF, 932},
    {0x3100, 0x3129, 936},  {0x3130, 0x318F, 949},  {0x3200, 0x321C, 949},  {0x3260, 0x327F, 949},
    {0x3388, 0x33D0, 949},  {0x4E00, 0x9FA5, 936},  {0xAC00, 0xD7AF, 949},  {0xE815, 0xE864, 936},
    {0xF900, 0xFA0B, 949},  {0xFA0C, 0xFA0D, 936},  {0xFA0E, 0xFA2D, 932},  {0xFB50, 0xFDFF, 1256},
    {0xFE70, 0xFEFF, 1256}, {0xFF00, 0xFF5F, 936},  {0xFF60, 0xFF9F, 932},
};

struct CodePageCharset {
  uint32_t code_page;
  int32_t charset;
};
// A code page missing from this table falls back to charset 1, the same value listed for code page
// 0.
constexpr CodePageCharset kCharsets[] = {
    {1252, 0},    {0, 1},       {42, 2},      {10000, 77},  {10001, 78},  {10003, 79},  {10008, 80},  {10002, 81},
    {10005, 83},  {10004, 84},  {10006, 85},  {10081, 86},  {10021, 87},  {10029, 88},  {10007, 89},  {932, 128},
    {949, 129},   {1361, 130},  {936, 134},   {950, 136},   {1253, 161},  {1254, 162},  {1258, 163},  {1255, 177},
    {1256, 178},  {1257, 186},  {1251, 204},  {874, 222},   {1250, 238},  {437, 254},   {850, 255},
};

// Matched whole and case-sensitively, so "helvetica" or "Helvetica " gives 0.
constexpr const char16_t* kStandardFontNames[] = {
    u"Courier",   u"Courier-Bold",   u"Courier-BoldOblique",   u"Courier-Oblique",
    u"Helvetica", u"Helvetica-Bold", u"Helvetica-BoldOblique", u"Helvetica-Oblique",
    u"Times-Roman", u"Times-Bold",   u"Times-Italic",          u"Times-BoldItalic",
    u"Symbol",    u"ZapfDingbats",
};

}  // namespace

uint32_t CodePageFromUnicode(uint32_t character) {
  // For U+011E the scan reaches {0x011E, 0x011F} before {0x0100, 0x017F} and returns 1254, while
  // U+0150 passes the Turkish rows and returns 1250.
  for (const CodePageRange& range : kCodePageRanges) {
    if (character >= range.first && character <= range.last) return range.code_page;
  }
  return kNoCodePage;
}

int32_t CharsetFromCodePage(uint32_t code_page) {
  for (const CodePageCharset& pair : kCharsets) {
    if (pair.code_page == code_page) return pair.charset;
  }
  return 1;
}

int32_t IsStandardFontName(const std::u16string& name) {
  for (const char16_t* standard : kStandardFontNames) {
    if (name == standard) return 1;
  }
  return 0;
}

int32_t SystemFontHasCharset(const std::u16string& face, int32_t charset) {
  // The charsets the enumeration reports for the face, as the system's
  // callback collects them.
  std::vector<uint8_t> found;
  // Every enumerated font's charset byte is kept, duplicates included, and the search runs only
  // after the enumeration call returns.
  platform::FontCatalogue::System().Enumerate(face, platform::kCharsetDefault,
                                              [&](const platform::EnumeratedFont& font) {
                                                found.push_back(font.charset);
                                                return true;
                                              });
  for (uint8_t covered : found) {
    // The byte widens to int, so a charset below 0 or above 255 never matches.
    if (covered == charset) return 1;
  }
  return 0;
}

}  // namespace pagewright
