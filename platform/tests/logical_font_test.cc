// Logical fonts: a description read back as it was made, and no font for an
// empty face.
#include <gtest/gtest.h>

#include "platform/logical_font.h"

// The ANSI form in the same unit: the two headers must not clash.
#include "platform/gdi_font.h"

namespace platform {
namespace {

TEST(LogicalFontTest, TheDescriptionReadsBackUnchanged) {
  const int32_t live = LiveLogicalFonts();
  // What a document font is made from: bold italic, charset 134, defaults.
  LogicalFontDescription request;
  request.weight = kFontWeightBold;
  request.italic = 1;
  request.charset = 134;
  request.face_name = u"SimSun";
  // Every field its own value, so a field read from another shows.
  LogicalFontDescription odd;
  odd.height = -13;
  odd.width = 7;
  odd.escapement = 900;
  odd.orientation = 450;
  odd.weight = 1000;
  odd.italic = 255;
  odd.underline = 1;
  odd.strike_out = 2;
  odd.charset = 2;
  odd.out_precision = kOutTrueTypeOnlyPrecision;
  odd.clip_precision = 4;
  odd.quality = 5;
  odd.pitch_and_family = kFamilySwiss | kVariablePitch;
  odd.face_name = u"@MS Gothic";
  for (const LogicalFontDescription& description : {request, odd}) {
    std::unique_ptr<LogicalFont> font = LogicalFont::Create(description);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->description(), description);
    EXPECT_EQ(LiveLogicalFonts(), live + 1);
  }
  EXPECT_EQ(LiveLogicalFonts(), live);
}

TEST(LogicalFontTest, TheFaceIsACStringOfAtMost31Characters) {
  LogicalFontDescription description;
  description.face_name = u"Liberation Sans";
  description.face_name += u'\0';
  description.face_name += u"Bold";
  std::unique_ptr<LogicalFont> font = LogicalFont::Create(description);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->description().face_name, u"Liberation Sans");

  description.face_name = std::u16string(40, u'x');
  font = LogicalFont::Create(description);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->description().face_name, std::u16string(31, u'x'));
}

TEST(LogicalFontTest, AFontWithoutAFaceIsRefused) {
  const int32_t live = LiveLogicalFonts();
  LogicalFontDescription description;
  description.weight = kFontWeightNormal;
  EXPECT_EQ(LogicalFont::Create(description), nullptr);
  description.face_name = std::u16string(1, u'\0') + u"Arial";
  EXPECT_EQ(LogicalFont::Create(description), nullptr);
  EXPECT_EQ(LiveLogicalFonts(), live);
}

}  // namespace
}  // namespace platform
