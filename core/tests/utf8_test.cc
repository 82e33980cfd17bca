/*
 * Tests the UTF-8 decoder and encoder. Tables fix how bad or unusual input is handled, and
 * streamed input must match whole input. Further tests cover the edge where output reaches a
 * buffer's size, allocation failure, and round trips against Python's codecs. Decode and Encode
 * pass explicit lengths and rebuild the result from GetLength, so embedded zeros take part in
 * every comparison.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/tests/heap_fault.h"

namespace {

std::u16string Decode(const std::string& bytes) {
  const CZV_String16 s = CZV_String16::FromUTF8(bytes.data(), static_cast<int32_t>(bytes.size()));
  return std::u16string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

std::string Encode(const std::u16string& units) {
  const CZV_String8 s = ZV_UTF8EncodeText(units.data(), static_cast<int32_t>(units.size()));
  return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

TEST(UTF8Test, DecoderRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string units;
  };
  // Rules shown here: an unfinished sequence is dropped when a non-continuation byte arrives. FE
  // and FF are skipped without breaking the sequence around them. Longer and overlong forms are
  // accepted while the value stays within U+10FFFF. For example, the five-byte lead F8 adds no
  // bits and the continuations 00,00,04,00 give 4<<6 = 0x100.
  const Case cases[] = {
      {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"three bytes", "\xE2\x82\xAC", u"\x20AC"},
      {"two bytes", "\xC3\xA9", u"\xE9"},
      {"unfinished, then ASCII", "\xC3" "A", u"A"},
      {"unfinished, then a lead", "\xE2\x82\xE2\x82\xAC", u"\x20AC"},
      {"unfinished at the end", "a\xE2\x82", u"a"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u""},
      {"lone continuations", "\x80\xBF" "b", u"b"},
      {"overlong forms are taken", "\xC0\x80\xE0\x80\xAF\xC1\xBF", std::u16string(u"\0/\x7F", 3)},
      {"surrogate code points become one unit", "\xED\xA0\x80\xED\xBF\xBF", u"\xD800\xDFFF"},
      {"five bytes", "\xF8\x80\x80\x84\x80", u"\x100"},
      {"six bytes, in range", "\xFC\x80\x80\x80\x80\xBF", u"\x3F"},
      {"six bytes, too large", "\xFD\xBF\xBF\xBF\xBF\xBF", u""},
      {"FE and FF are ignored, even inside a sequence", "\xFE\xE2\xFF\x82\xAC", u"\x20AC"},
      {"a surrogate pair written as two sequences", "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
      {"zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.units) << c.what;
  // A null pointer gives the empty string even with a nonzero length.
  EXPECT_TRUE(CZV_String16::FromUTF8(nullptr, 5).IsEmpty());
  // With no length, reading stops at the terminating zero.
  EXPECT_EQ(CZV_String16::FromUTF8("caf\xC3\xA9"), u"caf\u00E9");  // up to the zero
  EXPECT_EQ(CZV_String8("\xE2\x82\xAC").UTF8Decode(), u"\u20AC");
}

TEST(UTF8Test, EncoderRules) {
  struct Case {
    const char* what;
    std::u16string units;
    std::string bytes;
  };
  // A high surrogate followed by a unit that is not a low surrogate drops both units. A lone low
  // surrogate is still encoded as three bytes.
  const Case cases[] = {
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"high surrogate, then not a low one: both dropped", u"\xD83D" "A" "b", "b"},
      {"two highs: the second is dropped with the first", u"\xD800\xD800\xDC00", "\xED\xB0\x80"},
      {"lone low surrogate", u"\xDC00", "\xED\xB0\x80"},
      {"high surrogate at the end", u"a\xDBFF", "a"},
      {"edges of the forms", std::u16string(u"\0\x7F\x80\x7FF\x800\xFFFF", 6),
       std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 12)},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.units), c.bytes) << c.what;
  EXPECT_EQ(ZV_UTF8EncodeText(u"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(ZV_UTF8EncodeText(nullptr).IsEmpty());
  EXPECT_EQ(CZV_String16(u"\u20AC").UTF8Encode(), "\xE2\x82\xAC");
  // Unit by unit and all at once agree, the pending surrogate carried across.
  ZV_UTF8Encoder encoder;
  // Fed one unit at a time, the high surrogate D83D is held until DE00 arrives, so the pair
  // becomes one four-byte sequence.
  for (char16_t u : std::u16string(u"x\xD83D\xDE00y")) encoder.Input(u);
  EXPECT_EQ(encoder.GetResult(), CZV_String8View("x\xF0\x9F\x98\x80y"));
}

TEST(UTF8Test, ByteByByteMatchesWholeInput) {
  std::mt19937 rng(3);
  std::string bytes;
  // ASCII runs (the fast path), lead bytes, continuations and FE/FF mixed.
  for (int i = 0; i < 200000; ++i) {
    // Values 0 to 7 give ASCII, 8 to 11 give continuations 0x80 to 0xBF, and 12 to 15 give 0xC0 to
    // 0xFF, so leads, FE and FF all appear.
    const uint32_t r = rng() % 16;
    bytes.push_back(static_cast<char>(r < 8 ? rng() % 0x80 : r < 12 ? 0x80 + rng() % 0x40 : 0xC0 + rng() % 0x40));
  }
  ZV_UTF8Decoder whole;
  whole.InputBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ZV_UTF8Decoder single;
  for (char c : bytes) single.Input(static_cast<uint8_t>(c));
  EXPECT_EQ(whole.GetResult(), single.GetResult());
  // More than 100000 units shows that the random mix still decodes to plenty of text, not mostly
  // dropped bytes.
  EXPECT_GT(whole.GetResult().GetLength(), 100000);

  // The last byte of a four-byte sequence gives two units when the output is
  // one unit short of full (63 units in a buffer of 128 bytes).
  ZV_UTF8Decoder edge;
  for (int i = 0; i < 63; ++i) edge.Input('a');
  for (uint8_t b : {0xF0, 0x9F, 0x98, 0x80}) edge.Input(b);
  EXPECT_EQ(edge.GetResult(), CZV_String16View((std::u16string(63, u'a') + u"\U0001F600").c_str()));
  // A high surrogate from an earlier call completes a pair with one unit,
  // three bytes short of a full buffer (125 of 128).
  ZV_UTF8Encoder encoder;
  // 62 two-byte characters fill 124 bytes and the 'a' makes 125. The pair then adds four bytes,
  // giving 129.
  for (int i = 0; i < 62; ++i) encoder.Input(u'\u00E9');
  encoder.Input(u'a');
  encoder.Input(0xD83D);
  encoder.Input(0xDE00);
  EXPECT_EQ(encoder.GetResult().GetLength(), 129);
  EXPECT_FALSE(encoder.HasFailed());
}

TEST(UTF8Test, AllocationFailureGivesTheEmptyString) {
  ScopedHeapFault heap;
  heap.FailAfter(0, true);
  EXPECT_TRUE(CZV_String16::FromUTF8("abc").IsEmpty());
  EXPECT_TRUE(ZV_UTF8EncodeText(u"abc").IsEmpty());
  heap.FailAfter(-1);
  // The decoder is built before FailAfter(0), so the fault reaches its first Input rather than its
  // construction.
  ZV_UTF8Decoder decoder;
  heap.FailAfter(0);
  decoder.Input('a');
  EXPECT_TRUE(decoder.HasFailed());
  EXPECT_EQ(decoder.GetResult().GetLength(), 0);
}

// Valid text round-trips against Python's codecs: a generated corpus of
// strings over every plane, each as Python encodes it in UTF-8 and UTF-16.
TEST(UTF8Test, RoundTripsAgainstPythonCodecs) {
  const char* script =
      "import random, struct, sys\n"
      "random.seed(2024)\n"
      "ranges = [(0, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]\n"
      "out = sys.stdout.buffer\n"
      "for n in range(3000):\n"
      "    text = ''.join(chr(random.randint(*random.choice(ranges))) for _ in range(random.randint(0, 40)))\n"
      "    for data in (text.encode('utf-8'), text.encode('utf-16-le')):\n"
      "        out.write(struct.pack('<I', len(data)) + data)\n";
  // The quoted heredoc marker keeps the shell from expanding anything inside the script. Python
  // writes, for each string, a record of its UTF-8 bytes and then a record of its UTF-16LE bytes.
  FILE* pipe = popen(("python3 - <<'EOF'\n" + std::string(script) + "EOF\n").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  auto read_item = [pipe](std::string* data) {
    uint8_t size[4];
    if (std::fread(size, 1, 4, pipe) != 4) return false;
    // Each record starts with a 4-byte little-endian length, rebuilt here as struct.pack('<I')
    // wrote it.
    data->resize(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24);
    return std::fread(data->data(), 1, data->size(), pipe) == data->size();
  };
  std::string utf8;
  std::string utf16;
  int strings = 0;
  std::string all8;
  std::u16string all16;
  // Reading stops at the first short record, so a truncated stream shows up as a count below 3000.
  while (read_item(&utf8) && read_item(&utf16)) {
    const std::u16string units(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size() / 2);
    ASSERT_EQ(Decode(utf8), units) << strings;
    ASSERT_EQ(Encode(units), utf8) << strings;
    all8 += utf8;
    all16 += units;
    ++strings;
  }
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(strings, 3000);
  // All strings joined and converted in one call also check sequences that lie on the boundary
  // between two strings.
  EXPECT_EQ(Decode(all8), all16);
  EXPECT_EQ(Encode(all16), all8);
}

}  // namespace
