// The pixel operations run on the simulated host's bitmaps: what each method
// reads through the host (sizes, the selection's box, masks, meter fields)
// and what it hands back (changed rectangle, meter state, floating selection,
// the mirrored selection). The loops themselves are tested in pixel_*_test.
#include "pagewright/image/image_object_modify.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "pagewright/image/tests/image_fixture.h"
#include "platform/device_context.h"

namespace pagewright {
namespace {

using ModifyTest = testing::ImageTest;
using Rgb = std::array<uint8_t, 3>;  // blue, green, red

constexpr Rgb kGrey{100, 100, 100};
constexpr Rgb kRed{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

using Box = std::array<int32_t, 4>;  // left, top, right, bottom
Box BoxOf(const HostDeviceRect& r) { return Box{r.left, r.top, r.right, r.bottom}; }

// A 24-bit image of width x height painted by colour(x, y).
std::unique_ptr<CIE_ImageObjectModify> MakeImage(int32_t width, int32_t height,
                                                 const std::function<Rgb(int32_t, int32_t)>& colour) {
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      rows[static_cast<size_t>(y)].insert(rows[static_cast<size_t>(y)].end(), c.begin(), c.end());
    }
  }
  OwnedBitmap bitmap(HostBitmapNew());
  EXPECT_EQ(HostBitmapCreate(bitmap.get(), width, height, kFormatRgb), 1);
  for (int32_t y = 0; y < height; ++y) HostBitmapSetScanline(bitmap.get(), y, rows[static_cast<size_t>(y)].data());
  auto object = std::make_unique<CIE_ImageObjectModify>();
  object->image = std::make_unique<CIE_ImageObject>();
  EXPECT_EQ(object->image->SetBitmap(bitmap.get(), nullptr, 0), 1);
  return object;
}

Rgb PixelAt(const CIE_ImageObjectModify& object, int32_t x, int32_t y) {
  const uint8_t* p = HostBitmapGetScanline(object.image->bitmap(), y) + 3 * x;
  return Rgb{p[0], p[1], p[2]};
}

// A grey 8 x 6 image with a red L: (2, 1), (2, 2) and (3, 2).
std::unique_ptr<CIE_ImageObjectModify> RedL() {
  return MakeImage(8, 6, [](int32_t x, int32_t y) {
    return (x == 2 && (y == 1 || y == 2)) || (x == 3 && y == 2) ? kRed : kGrey;
  });
}

// The Magic Wand selection of the red L, made as the view makes it.
void SelectRedL(CIE_ImageObjectModify& working, CIE_ImageSelection* selection) {
  selection->CreateParts();
  ASSERT_EQ(selection->CreateMask(8, 6), 1);
  working.MagicWandSelect(selection, 2, 1, 0, 1);
  ASSERT_TRUE(selection->region);
  selection->SetRegion(std::move(selection->region), 0, 0);
  selection->RebuildMask(0);
  ASSERT_EQ(selection->kind, kSelectionRegion);
  ASSERT_TRUE(selection->floating_mask);
}

TEST_F(ModifyTest, AWandRegionsLastColumnAndRowAreLiftedAndFilled) {
  auto working = RedL();
  CIE_ImageSelection selection;
  SelectRedL(*working, &selection);
  // The region's box is the bounding box of its points: 2..3 x 1..2.
  EXPECT_EQ(selection.box.right, 3);
  EXPECT_EQ(selection.box.bottom, 2);

  std::unique_ptr<CIE_ImageObjectModify> floating = std::make_unique<CIE_ImageObjectModify>();
  ASSERT_EQ(working->LiftSelection(&floating, &selection, 0xFFFFFF, 1), 1);
  ASSERT_TRUE(floating && floating->image);
  ASSERT_EQ(floating->image->GetFormat(), kFormatArgb);
  ASSERT_EQ(floating->image->GetWidth(), 2);
  ASSERT_EQ(floating->image->GetHeight(), 2);
  // blue, green, red, alpha: the L opaque red, the corner transparent white.
  EXPECT_THAT(Pixels(floating->image->bitmap()), ::testing::ElementsAre(0xFFFF0000u, 0x00FFFFFFu, 0xFFFF0000u,
                                                                        0xFFFF0000u))
      << "as the host packs ARGB pixels";
  // The cut leaves the background colour where the L was.
  EXPECT_EQ(PixelAt(*working, 3, 2), kWhite);
  EXPECT_EQ(PixelAt(*working, 3, 1), kGrey);

  auto filled = RedL();
  EXPECT_EQ(filled->FillSelection(&selection, 0x00FF00), 1);
  EXPECT_EQ(BoxOf(filled->changed_rect), (Box{2, 1, 4, 3}));
  EXPECT_EQ(PixelAt(*filled, 3, 2), (Rgb{0, 255, 0}));
  EXPECT_EQ(PixelAt(*filled, 3, 1), kGrey);

  // Without an active selection nothing is lifted and the slot is kept.
  selection.active = 0;
  EXPECT_EQ(working->LiftSelection(&floating, &selection, 0, 1), 0);
  EXPECT_TRUE(floating);
}

TEST_F(ModifyTest, AFlipMovesTheSelectedPixelsAndMirrorsTheSelection) {
  auto working = RedL();
  CIE_ImageSelection selection;
  SelectRedL(*working, &selection);
  working->FlipVertical(&selection);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{2, 1, 4, 3}));
  // (3, 2) moves up to (3, 1) and leaves white; column 2 swaps red for red.
  EXPECT_EQ(PixelAt(*working, 3, 1), kRed);
  EXPECT_EQ(PixelAt(*working, 3, 2), kWhite);
  EXPECT_EQ(PixelAt(*working, 2, 2), kRed);
  EXPECT_NE(selection.MaskValue(3, 1), 0);
  EXPECT_EQ(selection.MaskValue(3, 2), 0);
  EXPECT_NE(selection.MaskValue(2, 2), 0);

  // Without a selection the whole image turns over.
  auto whole = RedL();
  whole->FlipHorizontal(nullptr);
  EXPECT_EQ(BoxOf(whole->changed_rect), (Box{0, 0, 8, 6}));
  EXPECT_EQ(PixelAt(*whole, 5, 1), kRed);
  EXPECT_EQ(PixelAt(*whole, 4, 2), kRed);
}

TEST_F(ModifyTest, TheFloatingSelectionIsCompositedThroughItsMask) {
  auto working = RedL();
  CIE_ImageSelection selection;
  SelectRedL(*working, &selection);
  std::unique_ptr<CIE_ImageObjectModify> floating;
  ASSERT_EQ(working->LiftSelection(&floating, &selection, 0xFFFFFF, 0), 1);
  const std::unique_ptr<CIE_ImageObjectModify> base = working->Duplicate();
  working->changed_rect = HostDeviceRect{};
  // Dropped at (5, 3): the mask's hole at (1, 0) of the floating bitmap keeps
  // the base; at full opacity the red lands as it is.
  working->CompositeFloating(0, 0, 8, 6, base.get(), floating.get(), 5, 3, 255, 255, 0, &selection);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{5, 3, 7, 5}));
  EXPECT_EQ(PixelAt(*working, 5, 3), (Rgb{0, 0, 255}));
  EXPECT_EQ(PixelAt(*working, 6, 3), kGrey);
  EXPECT_EQ(PixelAt(*working, 6, 4), (Rgb{0, 0, 255}));
  // Past the right edge only the part inside is laid.
  working->CompositeFloating(0, 0, 8, 6, base.get(), floating.get(), 7, 0, 255, 255, 0, &selection);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{7, 0, 8, 2}));
  // Nothing without a base.
  working->CompositeFloating(0, 0, 8, 6, nullptr, floating.get(), 0, 0, 255, 255, 0, &selection);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{7, 0, 8, 2}));
}

TEST_F(ModifyTest, WalksKeepTheirWeightScaleAndMarkerInTheMeter) {
  const auto grey = [](int32_t, int32_t) { return kGrey; };
  auto working = MakeImage(16, 16, grey);
  const auto base = working->Duplicate();
  const auto buffer = working->Duplicate();
  CIE_DIBufPaintMeter brush;
  brush.BuildBrushMask(255, 255, 1, 1, 0, 255, 0.25);
  // A gentle slope of 1/2 stores 1 - 0.5 / 4; a vertical move then marks 5.
  working->BrushStrokeTo(*base, *buffer, brush, nullptr, 0xFF, 0, 0, 4, 2);
  EXPECT_DOUBLE_EQ(brush.weight_scale, 0.875);
  EXPECT_EQ(brush.last_vertical, 0u);
  EXPECT_FALSE(working->changed_rect.right <= working->changed_rect.left);
  EXPECT_NE(PixelAt(*working, 0, 0), kGrey);
  working->BrushStrokeTo(*base, *buffer, brush, nullptr, 0xFF, 4, 2, 4, 6);
  EXPECT_EQ(brush.last_vertical, 5u);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{4, 2, 5, 6}));

  // Dodge and Burn keep theirs behind the user value and pointer.
  CIE_DIBufDodgeMeter dodge;
  dodge.BuildBrushMask(1, 1, 128, 2, 255, 0.25);
  working->DodgeBurnStrokeTo(*base, *buffer, dodge, nullptr, 0xFFFFFF, 0, 0, 2, 6);
  EXPECT_DOUBLE_EQ(dodge.GetUserValue(), 1.0 - 1.0 / 12.0);
  working->DodgeBurnStrokeTo(*base, *buffer, dodge, nullptr, 0xFFFFFF, 3, 9, 3, 12);
  EXPECT_EQ(dodge.GetUserPointer(), 5u);
}

TEST_F(ModifyTest, ASpacedStrokeStampsAlongTheMeterAndHandsBackTheLastCentre) {
  auto working = MakeImage(64, 32, [](int32_t, int32_t) { return kGrey; });
  const auto base = working->Duplicate();
  const auto buffer = working->Duplicate();
  CIE_DIBufPaintMeter brush;
  brush.BuildBrushMask(255, 255, 12, 12, 0, 255, 5.0);
  CIE_Point last;
  EXPECT_EQ(working->BrushStrokeSpaced(*base, *buffer, brush, nullptr, 0, &last, CIE_Point(30, 10)), 0)
      << "no stroke point yet";
  working->BrushStrokeStart(*base, *buffer, brush, nullptr, 0, 10, 10);
  ASSERT_EQ(brush.stroke_points.size(), 1u);
  // The 15-wide disc's first column and row (at 10 - 7) hold no cell.
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{4, 4, 18, 18}));

  // Short of the spacing: the distance is kept and the point appended.
  EXPECT_EQ(working->BrushStrokeSpaced(*base, *buffer, brush, nullptr, 0, &last, CIE_Point(13, 10)), 1);
  EXPECT_DOUBLE_EQ(brush.GetStrokeOffset(), 3.0);
  EXPECT_EQ(brush.stroke_points.size(), 2u);
  EXPECT_TRUE(working->changed_rect.right <= working->changed_rect.left);

  // On to (31, 10): centres at 15, 20, 25 and 30 along the meter's walk.
  EXPECT_EQ(working->BrushStrokeSpaced(*base, *buffer, brush, nullptr, 0, &last, CIE_Point(31, 10)), 1);
  EXPECT_EQ(last.x, 30);
  EXPECT_EQ(last.y, 10);
  ASSERT_EQ(brush.stroke_points.size(), 2u);
  EXPECT_EQ(brush.stroke_points[0]->x, 30);
  EXPECT_EQ(brush.stroke_points[1]->x, 31);
  EXPECT_DOUBLE_EQ(brush.GetStrokeOffset(), 1.0);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{9, 4, 38, 18}));
}

TEST_F(ModifyTest, TheBucketUsesTheSelectionMaskAsItsVisitedMapWithoutASelection) {
  auto working = RedL();
  CIE_ImageSelection selection;
  selection.CreateParts();
  ASSERT_EQ(selection.CreateMask(8, 6), 1);
  working->BucketFill(&selection, 0x00FF00, 0, 255, 0, 1, 0, 0);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{0, 0, 8, 6}));
  EXPECT_EQ(PixelAt(*working, 0, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(PixelAt(*working, 2, 1), kRed);
  EXPECT_EQ(selection.MaskValue(7, 5), 1);
  EXPECT_EQ(selection.MaskValue(2, 1), 0);

  // A click outside the image leaves the changed rectangle as it was.
  working->changed_rect = HostDeviceRect{1, 2, 3, 4};
  working->BucketFill(&selection, 0, 0, 255, 0, 1, 8, 0);
  EXPECT_EQ(BoxOf(working->changed_rect), (Box{1, 2, 3, 4}));

  EXPECT_EQ(working->PickColor(2, 1, 0), 0x0000FFu);
  EXPECT_EQ(working->PickColor(-1, 0, 1), 0xC0C0C0u);
}

TEST_F(ModifyTest, FiltersOnTheFloatingBitmapKeepItsAlpha) {
  auto working = RedL();
  CIE_ImageSelection selection;
  SelectRedL(*working, &selection);
  std::unique_ptr<CIE_ImageObjectModify> floating;
  ASSERT_EQ(working->LiftSelection(&floating, &selection, 0xFFFFFF, 0), 1);
  floating->FilterOpposite(nullptr);
  EXPECT_EQ(BoxOf(floating->changed_rect), (Box{0, 0, 2, 2}));
  EXPECT_THAT(Pixels(floating->image->bitmap()),
              ::testing::ElementsAre(0xFF00FFFFu, 0x00000000u, 0xFF00FFFFu, 0xFF00FFFFu));

  // With the selection the working image changes only under the mask.
  working->ScaleChannel(2, 50, &selection);
  EXPECT_EQ(PixelAt(*working, 2, 1), (Rgb{0, 0, 127}));
  EXPECT_EQ(PixelAt(*working, 3, 1), kGrey);
}

TEST_F(ModifyTest, ADuplicateOwnsItsOwnCopy) {
  auto working = RedL();
  const auto copy = working->Duplicate();
  ASSERT_TRUE(copy->image);
  copy->FilterOpposite(nullptr);
  EXPECT_EQ(PixelAt(*working, 0, 0), kGrey);
  EXPECT_EQ(PixelAt(*copy, 0, 0), (Rgb{155, 155, 155}));
  CIE_ImageObjectModify empty;
  EXPECT_EQ(empty.SetImageCopy(nullptr), 0);
  EXPECT_FALSE(empty.Duplicate()->image);
  // Operations on an object without an image do nothing.
  empty.FilterGreyen(nullptr);
  EXPECT_EQ(empty.PickColor(0, 0, 0), 0xC0C0C0u);
}

TEST(RubberBandTest, DrawingTheSameBandTwiceLeavesTheScreenAsItWas) {
  const std::unique_ptr<platform::Surface> surface = platform::Surface::Create(32, 24);
  ASSERT_NE(surface, nullptr);
  platform::DeviceContext dc(surface.get());
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 32; ++x) dc.FillSolidRect(platform::Rect{x, y, x + 1, y + 1}, 0x010203u * (x + 7 * y));
  }
  const auto snapshot = [&surface] {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 32; ++x) out.push_back(surface->PixelAt(x, y));
    }
    return out;
  };
  const std::vector<uint32_t> before = snapshot();
  dc.SelectPen(platform::PenStyle::Solid, 2, 0x0000FF);
  CIE_SelectionRect band;
  // Dragged up and left: the band is kept ordered.
  band.DrawRubberBand(&dc, 20, 15, 4, 3);
  EXPECT_EQ(band.rubber_band.left, 4);
  EXPECT_EQ(band.rubber_band.bottom, 15);
  const std::vector<uint32_t> drawn = snapshot();
  EXPECT_NE(drawn, before);
  // The top-left dot is inverted, the inside untouched.
  EXPECT_EQ(surface->PixelAt(4, 3) & 0xFFFFFFu, ~before[3 * 32 + 4] & 0xFFFFFFu);
  EXPECT_EQ(surface->PixelAt(10, 9), before[9 * 32 + 10]);
  // The context's pen and mix are put back.
  EXPECT_EQ(dc.pen_style(), platform::PenStyle::Solid);
  EXPECT_EQ(dc.pen_width(), 2);
  EXPECT_EQ(dc.pen_mix(), platform::PenMix::Copy);

  // Moving the band erases the old one: the screen shows only the new band.
  band.DrawRubberBand(&dc, 6, 5, 25, 20);
  CIE_SelectionRect fresh;
  const std::vector<uint32_t> moved = snapshot();
  band.DrawRubberBand(&dc, 6, 5, 25, 20);
  EXPECT_EQ(snapshot(), moved) << "the same band again erases and redraws it";
  fresh.rubber_band = band.rubber_band;
  fresh.DrawRubberBand(&dc, 0, 0, 0, 0);  // erases the band, draws nothing
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace pagewright
