/*
 * Checks the platform's text and drawing layer against GDI's results: fonts requested by a Windows
 * family name are measured with that family's metrics, and DeviceContext draws rectangles, lines,
 * paths and opaque text onto a Surface with GDI's pixel coverage while logging each call as a
 * string in calls(). DeviceContextTest gives each test a 20 by 10 surface with a context bound to
 * it. Surface::Create answers sizes out of bounds with null.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device_context.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// "Arial" is served by a metric-compatible font, so text measures as in
// Arial: at an em of 2048 pixels one font unit is one pixel, and the widths
// are Arial's published advance widths.
TEST(FontTest, ArialIsServedWithArialMetrics) {
  // A negative height asks for the em size, here 2048 pixels, unlike the positive cell height
  // tested below.
  std::unique_ptr<Font> font = Font::Create(FontRequest{"Arial", -2048});
  ASSERT_NE(font, nullptr);
  // Liberation Sans is the face actually chosen for the Arial request.
  EXPECT_EQ(font->family_name(), "Liberation Sans");
  const struct {
    std::u16string text;
    int32_t width;
  } kWidths[] = {{u" ", 569}, {u"A", 1366}, {u"W", 1933}, {u"i", 455}, {u"0", 1139}, {u"m", 1706}, {u"Wi0", 3527}};
  // file() is printed on failure to show which font file answered.
  for (const auto& c : kWidths) EXPECT_EQ(font->Measure(c.text).width, c.width) << font->file();
  // Arial's Windows ascent and descent.
  EXPECT_EQ(font->ascent(), 1854);
  EXPECT_EQ(font->descent(), 434);
}

// The rotation tip's "45" + U+309C: the mark is drawn, as the degree sign.
TEST(FontTest, TheSemiVoicedMarkIsDrawnAsTheDegreeSign) {
  std::unique_ptr<Font> font = Font::Create(FontRequest{"Arial", 15});
  ASSERT_NE(font, nullptr);
  const std::vector<Font::Glyph> mark = font->Layout(u"\u309C");
  const std::vector<Font::Glyph> degree = font->Layout(u"\u00B0");
  ASSERT_EQ(mark.size(), 1u);
  ASSERT_EQ(degree.size(), 1u);
  // Glyph 0 is a TrueType font's missing-glyph slot, so a nonzero index shows the degree sign
  // exists in the font.
  EXPECT_NE(degree[0].index, 0u);
  EXPECT_EQ(mark[0].index, degree[0].index);
  // Both map to one glyph, so "45" followed by either character measures the same.
  EXPECT_EQ(font->Measure(u"45\u309C").width, font->Measure(u"45\u00B0").width);
}

TEST(FontTest, APositiveHeightIsTheCellHeight) {
  std::unique_ptr<Font> font = Font::Create(FontRequest{"Arial", 15});
  ASSERT_NE(font, nullptr);
  // A positive request of 15 makes the whole cell 15 pixels, and measured text is that high.
  EXPECT_EQ(font->height(), 15);
  EXPECT_EQ(font->Measure(u"Size").height, 15);
  EXPECT_GT(font->Measure(u"Size 10 x 20").width, font->Measure(u"Size").width);
  // Empty text measures zero wide.
  EXPECT_EQ(font->Measure(u"").width, 0);
}

class DeviceContextTest : public ::testing::Test {
 protected:
  std::unique_ptr<Surface> surface_ = Surface::Create(20, 10);
  // dc_ is declared after surface_, so surface_ already exists when dc_ is built from it.
  DeviceContext dc_{surface_.get()};
};

TEST_F(DeviceContextTest, RectanglesFramesAndLinesCoverTheGdiPixels) {
  dc_.FillSolidRect(Rect{0, 0, 20, 10}, 0xFFFFFF);
  // FrameRect covers rows and columns 2 to 5; the right and bottom edges at 6 stay outside.
  dc_.FrameRect(Rect{2, 2, 6, 6}, 0x0000FF);
  EXPECT_EQ(surface_->ColorAt(2, 2), 0x0000FFu);
  EXPECT_EQ(surface_->ColorAt(5, 5), 0x0000FFu);
  EXPECT_EQ(surface_->ColorAt(6, 6), 0xFFFFFFu);  // right and bottom are outside
  EXPECT_EQ(surface_->ColorAt(3, 3), 0xFFFFFFu);

  dc_.SelectPen(PenStyle::Solid, 1, 0x000000);
  dc_.MoveTo(Point{10, 1});
  dc_.LineTo(Point{15, 1});  // 10 to 14: the last pixel is left out
  EXPECT_EQ(surface_->ColorAt(10, 1), 0x000000u);
  EXPECT_EQ(surface_->ColorAt(14, 1), 0x000000u);
  EXPECT_EQ(surface_->ColorAt(15, 1), 0xFFFFFFu);
  // The line continues from 15,1, now drawing that point, and again leaves its end, 15,4, out.
  dc_.LineTo(Point{15, 4});
  EXPECT_EQ(surface_->ColorAt(15, 1), 0x000000u);
  EXPECT_EQ(surface_->ColorAt(15, 3), 0x000000u);
  EXPECT_EQ(surface_->ColorAt(15, 4), 0xFFFFFFu);

  dc_.SelectNullBrush();
  // With no brush the rectangle is only outlined in the current pen, so its inside keeps the white
  // fill.
  dc_.DrawRectangle(Rect{10, 5, 14, 9});
  EXPECT_EQ(surface_->ColorAt(10, 5), 0x000000u);
  EXPECT_EQ(surface_->ColorAt(11, 6), 0xFFFFFFu);

  // calls() records each call in order as text, brush selection included.
  EXPECT_THAT(dc_.calls(), ElementsAre("FillSolidRect 0,0,20,10 0xFFFFFF", "FrameRect 2,2,6,6 0x0000FF",
                                       "SelectPen solid 1 0x000000", "MoveTo 10,1", "LineTo 15,1", "LineTo 15,4",
                                       "SelectBrush none", "Rectangle 10,5,14,9"));
}

TEST_F(DeviceContextTest, PathsAreFilledAndStrokedInArgbColours) {
  dc_.FillSolidRect(Rect{0, 0, 20, 10}, 0xFFFFFF);
  // The last point's true flag closes the figure back to 2,2.
  const std::vector<PathPoint> square = {{2, 2, PathVerb::MoveTo, false},
                                         {12, 2, PathVerb::LineTo, false},
                                         {12, 8, PathVerb::LineTo, false},
                                         {2, 8, PathVerb::LineTo, true}};
  PathPaint paint;
  paint.fill_argb = 0xFFFF0000;  // opaque red
  // A zero stroke colour has alpha 0, so no outline is drawn.
  paint.stroke_argb = 0;
  dc_.DrawPath(square, paint);
  EXPECT_EQ(surface_->ColorAt(7, 5), MakeColorRef(0xFF, 0, 0));
  EXPECT_EQ(surface_->ColorAt(15, 5), 0xFFFFFFu);

  // Half-transparent blue over red, and alpha 0 draws nothing.
  paint.fill_argb = 0x800000FF;
  dc_.DrawPath(square, paint);
  const ColorRef mixed = surface_->ColorAt(7, 5);
  // Alpha 0x80 is 128/255: red keeps about 255 * 127/255 = 127 (0x7F) and blue gains about 128
  // (0x80); the tolerance of 1 absorbs rounding.
  EXPECT_NEAR(RedOf(mixed), 0x7F, 1);
  EXPECT_NEAR(BlueOf(mixed), 0x80, 1);
  paint.fill_argb = 0x00000000;
  dc_.DrawPath(square, paint);
  EXPECT_EQ(surface_->ColorAt(7, 5), mixed);
  // The log shows the defaults used here: winding fill, width 1, butt caps and miter joins.
  EXPECT_EQ(dc_.calls().back(),
            "DrawPath 4 points fill 0x00000000 winding stroke 0x00000000 width 1 cap butt join miter");
}

TEST_F(DeviceContextTest, OpaqueTextFillsItsCellWithTheBackground) {
  std::unique_ptr<Font> font = Font::Create(FontRequest{"Arial", 8});
  ASSERT_NE(font, nullptr);
  dc_.FillSolidRect(Rect{0, 0, 20, 10}, 0xFFFFFF);
  dc_.SelectFont(font.get());
  dc_.SetBackgroundColor(0x00FFFF);
  dc_.SetBackgroundMode(BackgroundMode::Opaque);
  // Opaque mode paints the text's whole cell with the background colour, not only the glyph.
  dc_.DrawTextAt(Point{1, 1}, u".");
  const Size size = dc_.MeasureText(u".");
  EXPECT_EQ(size.height, 8);
  // The cell's top-left corner carries the background; beyond it is untouched.
  EXPECT_EQ(surface_->ColorAt(1, 1), 0x00FFFFu);
  // One pixel past the cell's width stays white, so the background covers only the cell.
  EXPECT_EQ(surface_->ColorAt(1 + size.width, 1), 0xFFFFFFu);
}

TEST(SurfaceTest, SizesOutsideTheLimitsAreRefused) {
  // A zero width, a negative height, a width of 65536 and a 20000 by 20000 size are each refused
  // with null instead of a surface.
  EXPECT_EQ(Surface::Create(0, 10), nullptr);
  EXPECT_EQ(Surface::Create(10, -1), nullptr);
  EXPECT_EQ(Surface::Create(1 << 16, 1), nullptr);
  EXPECT_EQ(Surface::Create(20000, 20000), nullptr);
}

}  // namespace
}  // namespace platform
