// Font names made from a face and style flags, and split back.
#include <gtest/gtest.h>

#include <string>

#include "pagewright/shell/font_names.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

std::string Utf8(const std::u16string& text) { return platform::Utf8FromUtf16(text); }

TEST(FontNamesTest, TheEmbeddedPrefixIsThePlugInsString) {
  EXPECT_EQ(EmbeddedFontPrefix(), u"(Embedded Font) ");
  EXPECT_TRUE(HasEmbeddedFontPrefix(u"(Embedded Font) Arial"));
  EXPECT_FALSE(HasEmbeddedFontPrefix(u"(Embedded Font)Arial"));
  EXPECT_FALSE(HasEmbeddedFontPrefix(u"Arial"));
}

TEST(FontNamesTest, FacesAndFlagsMakeStandardNames) {
  const struct {
    const char16_t* face;
    int32_t bold;
    int32_t italic;
    const char16_t* name;
  } kCases[] = {
      {u"Times Roman", 0, 0, u"Times-Roman"},
      {u"TimesRoman", 1, 1, u"Times-BoldItalic"},
      {u"Times Roman", 0, 1, u"Times-Italic"},
      {u"TimesRoman", 1, 0, u"Times-Bold"},
      {u"Arial", 1, 1, u"Arial-BoldOblique"},
      {u"Arial", 0, 1, u"Arial-Oblique"},
      {u"Arial", 0, 0, u"Arial"},
      {u"Helvetica", 1, 0, u"Helvetica-Bold"},
      {u"Courier", 1, 1, u"Courier-BoldOblique"},
      // Only the two exact spellings count as Times.
      {u"Times-Roman", 1, 0, u"Times-Roman-Bold"},
      {u"times roman", 0, 0, u"times roman"},
      // Any non-zero flag counts.
      {u"Arial", -1, 2, u"Arial-BoldOblique"},
      {u"(Embedded Font) Arial", 1, 1, u"(Embedded Font) Arial"},
      {u"(Embedded Font) Times Roman", 0, 1, u"(Embedded Font) Times Roman"},
      {u"", 1, 0, u"-Bold"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MakeStandardFontName(c.face, c.bold, c.italic), c.name)
        << Utf8(c.face) << " " << c.bold << " " << c.italic;
  }
}

TEST(FontNamesTest, NamesSplitIntoFaceAndStyle) {
  const struct {
    const char16_t* name;
    const char16_t* base;
    int32_t bold;
    int32_t italic;
  } kCases[] = {
      {u"Times-BoldItalic", u"Times", 1, 1},
      {u"Helvetica-Oblique", u"Helvetica", 0, 1},
      {u"Arial,Bold", u"Arial", 1, 0},
      // Without a separator the face keeps its last letter.
      {u"ArialBold", u"Arial", 1, 0},
      {u"ArialItalic", u"Arial", 0, 1},
      {u"Arial Bold Italic", u"Arial", 1, 1},
      {u"Arial-BoldOblique", u"Arial", 1, 1},
      {u"Courier,Italic", u"Courier", 0, 1},
      // The style word that comes first ends the face.
      {u"Foo-ItalicBold", u"Foo", 1, 1},
      // "Italic" wins over "Oblique" wherever each stands.
      {u"Oblique-Sans-Italic", u"Oblique-Sans", 0, 1},
      // A style word at the start is no style; one later still counts.
      {u"Bold", u"Bold", 0, 0},
      {u"Italic", u"Italic", 0, 0},
      {u"BoldFace-Italic", u"BoldFace", 0, 1},
      {u"Italic-Bold", u"Italic", 1, 0},
      // Case counts.
      {u"Arial-bold", u"Arial-bold", 0, 0},
      // A hyphen left at the end goes too.
      {u"Times--Bold", u"Times", 1, 0},
      {u"-Bold", u"", 1, 0},
      {u"X-Bold", u"X", 1, 0},
      {u"", u"", 0, 0},
      {u"(Embedded Font) Arial,Bold", u"(Embedded Font) Arial,Bold", 0, 0},
  };
  for (const auto& c : kCases) {
    std::u16string base = u"stale";
    int32_t bold = 7, italic = 7;
    SplitFontStyle(c.name, &base, &bold, &italic);
    EXPECT_EQ(base, c.base) << Utf8(c.name);
    EXPECT_EQ(bold, c.bold) << Utf8(c.name);
    EXPECT_EQ(italic, c.italic) << Utf8(c.name);
  }
}

TEST(FontNamesTest, MadeNamesSplitBackIntoTheirFace) {
  for (const char16_t* face : {u"Arial", u"Helvetica", u"Liberation Sans", u"Courier"}) {
    for (int32_t bold = 0; bold <= 1; ++bold) {
      for (int32_t italic = 0; italic <= 1; ++italic) {
        std::u16string base;
        int32_t b = -1, i = -1;
        SplitFontStyle(MakeStandardFontName(face, bold, italic), &base, &b, &i);
        EXPECT_EQ(base, face);
        EXPECT_EQ(b, bold);
        EXPECT_EQ(i, italic);
      }
    }
  }
}

}  // namespace
}  // namespace pagewright
