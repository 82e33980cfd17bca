#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

// glibc's iconv: a second converter, written apart from ICU's tables.
bool Iconv(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->assign(in.size() * 4 + 16, '\0');
  char* input = const_cast<char*>(in.data());
  size_t input_left = in.size();
  char* output = out->data();
  size_t output_left = out->size();
  const size_t result = iconv(cd, &input, &input_left, &output, &output_left);
  iconv_close(cd);
  out->resize(out->size() - output_left);
  return result != static_cast<size_t>(-1) && input_left == 0;
}

std::u16string Units(const std::string& utf16le) {
  std::u16string units(utf16le.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(utf16le[2 * i]) |
                                     static_cast<uint8_t>(utf16le[2 * i + 1]) << 8);
  }
  return units;
}

struct CodePage {
  uint32_t number;
  const char* iconv_name;
  // Code points whose byte code the two converters choose differently: the
  // table maps two byte codes to each and the converters keep different ones.
  std::vector<char16_t> disputed;
};

// Every single byte and every lead/trail pair that both converters map to a
// character is compared, one by one and as one text, in both directions.
// Codes that glibc leaves unmapped are not compared: the Windows tables map
// their user-defined areas to private-use code points (E000..F8FF) and a few
// single bytes (80, A0, FF) that glibc's tables lack.
TEST(CodePageTest, EastAsianTablesAgreeWithIconv) {
  const CodePage pages[] = {
      {932, "CP932", {}},
      {936, "CP936", {}},
      {949, "CP949", {}},
      // Box drawing that Big5 has twice (A2A4..A2A7 and F9F9, F9E9..F9EB).
      {950, "CP950", {0x2550, 0x255E, 0x256A, 0x2561}},
  };
  for (const CodePage& page : pages) {
    std::string text;
    std::string text_utf16;
    int compared = 0;
    for (int lead = 0; lead <= 0xFE; ++lead) {
      for (int trail = lead < 0x81 ? -1 : 0x40; trail <= (lead < 0x81 ? -1 : 0xFE); ++trail) {
        const std::string bytes =
            trail < 0 ? std::string(1, static_cast<char>(lead)) : std::string{static_cast<char>(lead), static_cast<char>(trail)};
        std::string expected;
        if (!Iconv("UTF-16LE", page.iconv_name, bytes, &expected)) continue;
        std::u16string ours;
        ASSERT_TRUE(MultiByteToUtf16(page.number, bytes, &ours));
        ASSERT_EQ(ours, Units(expected)) << page.number << " byte code " << std::hex << lead << " " << trail;
        text += bytes;
        text_utf16 += expected;
        ++compared;
        std::string back;
        ASSERT_TRUE(Utf16ToMultiByte(page.number, ours, &back));
        std::string iconv_back;
        ASSERT_TRUE(Iconv(page.iconv_name, "UTF-16LE", expected, &iconv_back));
        if (std::find(page.disputed.begin(), page.disputed.end(), ours[0]) == page.disputed.end()) {
          EXPECT_EQ(back, iconv_back) << page.number << " U+" << std::hex << static_cast<int>(ours[0]);
        }
      }
    }
    EXPECT_GT(compared, 14000) << page.number;
    // Whole texts, through the size query and the fill.
    const int32_t needed = MultiByteToWide(page.number, text.data(), static_cast<int32_t>(text.size()), nullptr, 0);
    ASSERT_EQ(needed, static_cast<int32_t>(text_utf16.size() / 2));
    std::u16string wide(static_cast<size_t>(needed), u'\0');
    ASSERT_EQ(MultiByteToWide(page.number, text.data(), static_cast<int32_t>(text.size()), wide.data(), needed - 1), 0);
    ASSERT_EQ(MultiByteToWide(page.number, text.data(), static_cast<int32_t>(text.size()), wide.data(), needed),
              needed);
    EXPECT_EQ(wide, Units(text_utf16));
  }
}

TEST(CodePageTest, Cp1252AgreesWithIconvAndKeepsTheUnassignedBytes) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string bytes(1, static_cast<char>(byte));
    std::u16string ours;
    ASSERT_TRUE(MultiByteToUtf16(1252, bytes, &ours));
    std::string expected;
    if (Iconv("UTF-16LE", "WINDOWS-1252", bytes, &expected)) {
      EXPECT_EQ(ours, Units(expected)) << byte;
    } else {
      // The five bytes the code page leaves unassigned map to the C1 control of
      // the same value, as the system's table has them.
      EXPECT_EQ(ours, std::u16string(1, static_cast<char16_t>(byte))) << byte;
    }
    std::string back;
    ASSERT_TRUE(Utf16ToMultiByte(1252, ours, &back));
    EXPECT_EQ(back, bytes);
  }
}

TEST(CodePageTest, ReplacementsForWhatCannotConvert) {
  struct ToBytes {
    uint32_t code_page;
    std::u16string text;
    std::string expected;
  };
  const ToBytes to_bytes[] = {
      {1252, u"A\u0100\u4E00z", "A??z"},      // no best fit: U+0100 is not "A"
      {1252, u"\uFF21", "?"},                  // fullwidth A stays unmapped
      {932, u"\u00C4\u3042", "?\x82\xA0"},      // A-umlaut is not in the table
      {936, u"\U0001F600", "?"},               // one "?" for the pair
      {kCodePageUtf8, u"a\xD800z", "a\xEF\xBF\xBDz"},  // unpaired surrogate
  };
  for (const ToBytes& c : to_bytes) {
    std::string out;
    ASSERT_TRUE(Utf16ToMultiByte(c.code_page, c.text, &out));
    EXPECT_EQ(out, c.expected) << c.code_page;
  }
  struct ToWide {
    uint32_t code_page;
    std::string bytes;
    std::u16string expected;
  };
  const ToWide to_wide[] = {
      {932, "\x82", u"\uFFFD"},                  // lead byte at the end
      {932, "\x85\x40", u"\uFFFD"},              // unassigned pair
      {932, "\x81\x20", u"\uFFFD "},              // lead byte with a bad trail
      {949, "\xB0", u"\uFFFD"},
      {950, "\xA4@\xA4", u"\u4E00\uFFFD"},
      {kCodePageUtf8, "a\xC3(\xF0\x9F\x98\x80", u"a\uFFFD(\U0001F600"},
      {932, "\x1A\x1C\x7F", u"\x1A\x1C\x7F"},  // control codes keep their values
  };
  for (const ToWide& c : to_wide) {
    std::u16string out;
    ASSERT_TRUE(MultiByteToUtf16(c.code_page, c.bytes, &out));
    EXPECT_EQ(out, c.expected) << c.code_page;
  }
  std::string back;
  ASSERT_TRUE(Utf16ToMultiByte(932, u"\x1A\x1C\x7F", &back));
  EXPECT_EQ(back, "\x1A\x1C\x7F");
}

TEST(CodePageTest, CountedCallsAndTheAnsiSetting) {
  EXPECT_EQ(MultiByteToWide(1252, "abc", 0, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWide(1252, nullptr, 3, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWide(12345, "abc", 3, nullptr, 0), 0);  // unknown code page
  EXPECT_FALSE(IsCodePageKnown(12345));
  std::u16string out;
  EXPECT_FALSE(MultiByteToUtf16(12345, "abc", &out));
  EXPECT_TRUE(MultiByteToUtf16(932, "", &out));
  EXPECT_TRUE(out.empty());
  char bytes[4];
  EXPECT_EQ(WideToMultiByte(932, u"\u3042\u3044", 2, nullptr, 0), 4);
  EXPECT_EQ(WideToMultiByte(932, u"\u3042\u3044", 2, bytes, 3), 0);  // does not fit
  EXPECT_EQ(WideToMultiByte(932, u"\u3042\u3044", 2, bytes, 4), 4);

  EXPECT_EQ(AnsiCodePage(), kCodePageWestern);
  EXPECT_EQ(AnsiToUtf16("\x80"), u"\u20AC");
  SetAnsiCodePage(932);
  EXPECT_EQ(AnsiToUtf16("\x82\xA0"), u"\u3042");
  EXPECT_EQ(Utf16ToAnsi(u"\u3042"), "\x82\xA0");
  SetAnsiCodePage(0);
  EXPECT_EQ(AnsiCodePage(), kCodePageWestern);
}

}  // namespace
}  // namespace platform
