#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "core/string16.h"
#include "core/tests/oracle_tools.h"

namespace {

// The decoded bytes, or "<refused>".
std::string Decode(const std::u16string& text, char16_t padding = u'=') {
  const ZV_Base64Decoder decoder(padding);
  const auto count = static_cast<int32_t>(text.size());
  const int32_t size = decoder.Decode(text.data(), count, nullptr);
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  const int32_t written = decoder.Decode(text.data(), count, reinterpret_cast<uint8_t*>(out.data()));
  if (size < 0 || written < 0) {
    EXPECT_EQ(size, written) << "the size query and the decode disagree";
    return "<refused>";
  }
  EXPECT_EQ(size, written);
  CZV_String8 string;
  EXPECT_EQ(decoder.Decode(CZV_String16View(text.data(), count), &string), written);
  EXPECT_EQ(std::string(string.c_str(), static_cast<size_t>(string.GetLength())), out);
  return out;
}

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"", ""},          {u"Zg==", "f"},         {u"Zm8=", "fo"},         {u"Zm9v", "foo"},
      {u"Zm9vYg==", "foob"}, {u"Zm9vYmE=", "fooba"}, {u"Zm9vYmFy", "foobar"}, {u"TWFu", "Man"},
      {u"TWE=", "Ma"},    {u"TQ==", "M"},         {u"TWE", "Ma"},          {u"TQ", "M"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.first), c.second) << std::string(c.second);
  // Another padding character; "=" is then outside the alphabet.
  EXPECT_EQ(Decode(u"TQ**", u'*'), "M");
  EXPECT_EQ(Decode(u"TQ==", u'*'), "<refused>");
  // A lone last character still gives v0 << 2.
  EXPECT_EQ(Decode(u"TWFuT"), std::string("Man") + static_cast<char>(19 << 2));
}

// White space between characters is skipped; anything else outside the
// alphabet is refused, above 0x7F included (U+0141 once decoded as "A").
TEST(Base64Test, WhiteSpaceIsSkippedOtherCharactersRefused) {
  EXPECT_EQ(Decode(u" Zm9v\r\nYm\tFy \n"), "foobar");
  EXPECT_EQ(Decode(u"Zm9vYg==\r\n"), "foob");
  EXPECT_EQ(Decode(u"Zm9vYg=\n=\n"), "foob");
  const std::u16string refused[] = {u"Zm9v*mFy", u"Zm9\u0141", u"\u0141\u0141\u0141\u0141", u"Zg==Zg==",
                                    std::u16string(u"Zm9v\0Ym", 7), u"-_-_"};
  for (const std::u16string& text : refused) EXPECT_EQ(Decode(text), "<refused>");
  CZV_String8 out("previous");
  EXPECT_EQ(ZV_Base64Decoder().Decode(CZV_String16View(u"Zm9\u00c1"), &out), -1);
  EXPECT_TRUE(out.IsEmpty());
}

// The openssl command line encodes (with its line breaks every 64
// characters); the decoder gives the bytes back, from UTF-8 text.
TEST(Base64Test, DecodesOpenSslOutput) {
  oracle::ScratchFolder folder;
  for (size_t length : {0, 1, 2, 3, 47, 48, 49, 1000, 4099}) {
    const oracle::Bytes data = oracle::Random(length, static_cast<uint32_t>(length));
    oracle::WriteFile(folder / "in", data);
    ASSERT_TRUE(oracle::Run("openssl base64 -in '" + (folder / "in") + "' -out '" + (folder / "out") + "'"));
    const std::string text = oracle::ReadText(folder / "out");
    CZV_String8 decoded;
    const int32_t count =
        ZV_Base64Decoder().DecodeText(CZV_String8View(text.data(), static_cast<int32_t>(text.size())), &decoded);
    ASSERT_EQ(count, static_cast<int32_t>(length));
    EXPECT_EQ(oracle::Bytes(decoded.c_str(), decoded.c_str() + decoded.GetLength()), data) << length;
  }
}

}  // namespace
