// The word place under a point, and on the line above or below.
#include <gtest/gtest.h>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

using SearchTest = EngineTest;

// Edit coordinates with y upward; each line is 10 high (ascent 8, descent
// -2), its baseline 8 below its top.
TEST_F(SearchTest, HorizontalPoints) {
  vt.auto_wrap = 1;
  vt.SetPlateRect(CVTFloatRect{10, 30, 50, 0});  // four characters a line
  Load(u"abcdef\r\n\r\nxy");
  struct Case {
    const char* name;
    CVTPoint point;
    CVTWordPlace place;
  };
  const Case cases[] = {
      {"above the text", {20, 55}, {0, 0, -1}},
      {"below the text", {20, -500}, {2, 0, 1}},
      {"left of the first centre", {12.4f, 45}, {0, 0, -1}},
      {"just past the first centre", {12.51f, 45}, {0, 0, 0}},
      {"just before the second centre", {17.49f, 45}, {0, 0, 0}},
      {"right of the line", {90, 45}, {0, 0, 3}},
      {"left of the page", {-90, 45}, {0, 0, -1}},
      {"second line start", {11, 35}, {0, 1, -1}},
      {"second line", {19, 35}, {0, 1, 5}},
      {"empty section", {20, 25}, {1, 0, -1}},
      {"last section", {16, 15}, {2, 0, 0}},
      {"on the top edge", {16, 50}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vt.SearchWordPlace(c.point), c.place) << c.name;
  }
}

TEST_F(SearchTest, LeadingBelongsToTheLineBelowIt) {
  vt.auto_wrap = 1;
  SetWidth(20);
  vt.Initialize(nullptr, nullptr);
  vt.GetSection(0)->info.sec_props->line_leading = 4;
  AppendText(vt, u"abcdefgh");
  vt.RearrangeAll();
  // Line 0 spans 0..14 down from the top (leading, then 10), line 1 14..28.
  EXPECT_EQ(vt.SearchWordPlace(CVTPoint{1, -13.9f}).line, 0);
  EXPECT_EQ(vt.SearchWordPlace(CVTPoint{1, -14.1f}).line, 1);
  EXPECT_EQ(vt.SearchWordPlace(CVTPoint{1, -15}), CVTWordPlace(0, 1, -1));
}

TEST_F(SearchTest, VerticalColumnsRightToLeft) {
  provider.vertical_fonts.insert(0);
  vt.vertical = 1;
  vt.auto_wrap = 1;
  SetHeight(25);  // two upright characters to a column
  Load(u"\u4E00\u4E01\u4E02\u4E03\r\n\u4E04");
  // Section 0: columns at baselines -5 and -12.5 (5 and 2.5 either side);
  // section 1 starts at -15.
  struct Case {
    const char* name;
    CVTPoint point;
    CVTWordPlace place;
  };
  const Case cases[] = {
      {"right of the text", {3, -1}, {0, 0, -1}},
      {"first column, top", {-5, -1}, {0, 0, -1}},
      {"first column, past the first centre", {-5, -6}, {0, 0, 0}},
      {"first column, bottom", {-5, -19}, {0, 0, 1}},
      {"second column", {-12, -16}, {0, 1, 3}},
      {"second column, top", {-12, -2}, {0, 1, -1}},
      {"second section", {-20, -7}, {1, 0, 0}},
      {"left of the text", {-90, -7}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vt.SearchWordPlace(c.point), c.place) << c.name;
  }
}

TEST_F(SearchTest, PlacesAboveAndBelowKeepThePositionAlongTheLine) {
  vt.auto_wrap = 1;
  SetWidth(20);
  Load(u"abcdefghij\r\nxyz");
  // Line 1 of section 0 holds e f g h; after f the caret is 10 along.
  const CVTPoint caret{10, -15};
  const CVTWordPlace up = vt.GetPlaceAbove(CVTWordPlace(0, 1, 5), caret);
  EXPECT_EQ(up, CVTWordPlace(0, 0, 1));
  EXPECT_EQ(vt.GetPlaceBelow(up, caret), CVTWordPlace(0, 1, 5));
  EXPECT_EQ(vt.GetPlaceBelow(CVTWordPlace(0, 1, 5), caret), CVTWordPlace(0, 2, 9));
  // Across the section break, both ways.
  EXPECT_EQ(vt.GetPlaceBelow(CVTWordPlace(0, 2, 9), caret), CVTWordPlace(1, 0, 1));
  EXPECT_EQ(vt.GetPlaceAbove(CVTWordPlace(1, 0, 1), CVTPoint{2, 0}), CVTWordPlace(0, 2, -1));
  // Nowhere to go: unchanged.
  EXPECT_EQ(vt.GetPlaceAbove(CVTWordPlace(0, 0, 2), caret), CVTWordPlace(0, 0, 2));
  EXPECT_EQ(vt.GetPlaceBelow(CVTWordPlace(1, 0, 0), caret), CVTWordPlace(1, 0, 0));
  EXPECT_EQ(vt.GetPlaceBelow(CVTWordPlace(7, 0, 0), caret), CVTWordPlace(7, 0, 0));
  EXPECT_EQ(vt.GetPlaceAbove(CVTWordPlace(INT32_MIN, INT32_MIN, 0), caret), CVTWordPlace(INT32_MIN, INT32_MIN, 0));
  EXPECT_EQ(vt.GetPlaceBelow(CVTWordPlace(INT32_MAX, INT32_MAX, 0), caret), CVTWordPlace(INT32_MAX, INT32_MAX, 0));
}

TEST_F(SearchTest, EmptyEngine) {
  EXPECT_EQ(vt.SearchWordPlace(CVTPoint{0, 0}), CVTWordPlace());
  vt.Initialize(nullptr, nullptr);
  EXPECT_EQ(vt.SearchWordPlace(CVTPoint{0, 0}), CVTWordPlace(0, 0, -1));
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
