// Bitmaps of every format: row layout, palettes, conversions, pixels, alpha
// from a mask, and masks filled through a bitmap device attached to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every test runs with the test plug-in loaded. When it ends, the host's recorded errors must
// equal expected_faults_ exactly, so an unexpected fault fails the test, and a test that provokes
// one lists it there.
class BitmapFormatsTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body when the plug-in does not load.
  void SetUp() override { ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main)); }
  void TearDown() override {
    host_.UnloadPlugIn();
    // Compared after unloading, so faults raised while unloading are counted too.
    EXPECT_THAT(host_.errors(), ElementsAreArray(expected_faults_));
  }
  // A new bitmap of the format with the rows' bytes.
  ZPD_Bitmap Make(int32_t width, int32_t height, int32_t format, const std::vector<std::vector<uint8_t>>& rows) {
    // Only the rows given are written: Make(..., {}) leaves every row as HostBitmapCreate made it,
    // which is why the mask tests clear it first.
    ZPD_Bitmap bitmap = HostBitmapNew();
    EXPECT_EQ(HostBitmapCreate(bitmap, width, height, format), 1);
    for (size_t y = 0; y < rows.size(); ++y) HostBitmapSetScanline(bitmap, static_cast<int32_t>(y), rows[y].data());
    return bitmap;
  }
  // Reads row by row, left to right, so pixel (x, y) sits at index y * width + x in the expected
  // vectors.
  std::vector<uint32_t> Pixels(ZPD_Bitmap bitmap) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < HostBitmapGetHeight(bitmap); ++y) {
      for (int32_t x = 0; x < HostBitmapGetWidth(bitmap); ++x) out.push_back(HostBitmapGetPixel(bitmap, x, y));
    }
    return out;
  }

  TestPlugIn plugin_;
  Host host_;
  std::vector<std::string> expected_faults_;
};

// Each case gives format, width, expected pitch and bits per pixel. For format 1 at width 33, 33
// bits need five bytes, padded to eight. Format 8 pads five bytes to eight at width 5, while width
// 4 stays four. Formats 24, 264 and 544 keep width times bytes per pixel unpadded: 15, 5 and 12.
TEST_F(BitmapFormatsTest, RowsOfOneAndEightBitFormatsArePaddedToFourBytes) {
  struct Case {
    int32_t format, width, pitch, bpp;
  } cases[] = {{1, 1, 4, 1},    {1, 33, 8, 1},   {257, 32, 4, 1}, {8, 5, 8, 8},
               {8, 4, 4, 8},    {24, 5, 15, 24}, {264, 5, 5, 8},  {544, 3, 12, 32}};
  for (const Case& c : cases) {
    ZPD_Bitmap bitmap = HostBitmapNew();
    ASSERT_EQ(HostBitmapCreate(bitmap, c.width, 2, c.format), 1) << c.format;
    EXPECT_EQ(HostBitmapGetPitch(bitmap), c.pitch) << c.format << " " << c.width;
    EXPECT_EQ(HostBitmapGetBpp(bitmap), c.bpp) << c.format;
    EXPECT_EQ(HostBitmapGetFormat(bitmap), c.format);
    HostBitmapDestroy(bitmap);
  }
  ZPD_Bitmap bitmap = HostBitmapNew();
  // A size whose byte count is beyond what 32 bits hold, and format 7, which is not among the
  // formats above, are both refused with 0.
  EXPECT_EQ(HostBitmapCreate(bitmap, 0x7FFFFFF, 0x7FF, 8), 0);
  EXPECT_EQ(HostBitmapCreate(bitmap, 4, 4, 7), 0);
  HostBitmapDestroy(bitmap);
}

// Worked cases: the one-bit row 0xA0 has bits 1, 0, 1, giving white, black, white without a
// palette, or entries 1, 0, 1 with one. An eight-bit index past the two palette entries, 9, reads
// as grey 0x090909. Format 24 stores blue, green, red, so 0, 0, 255 is pure red, and (255 * 30) /
// 100 gives 76. From format 544 to 264, the grey is each pixel's fourth byte (4, 8, 12), not the
// grey rule.
TEST_F(BitmapFormatsTest, ConversionsFollowThePaletteTheGreyRuleAndTheAlpha) {
  const uint32_t palette[2] = {0xFF112233, 0xFFA0B0C0};
  struct Case {
    int32_t from;
    bool with_palette;
    std::vector<uint8_t> row;  // three pixels
    int32_t to;
    std::vector<uint32_t> expected;
  } cases[] = {
      {1, false, {0xA0}, 24, {0xFFFFFF, 0, 0xFFFFFF}},
      {1, true, {0xA0}, 24, {0xA0B0C0, 0x112233, 0xA0B0C0}},
      {8, false, {0, 7, 255}, 24, {0, 0x070707, 0xFFFFFF}},
      {8, true, {1, 0, 9}, 24, {0xA0B0C0, 0x112233, 0x090909}},
      {257, false, {0x40}, 24, {0, 0xFFFFFF, 0}},
      {264, false, {0, 9, 255}, 24, {0, 0x090909, 0xFFFFFF}},
      {544, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 24, {0x030201, 0x070605, 0x0B0A09}},
      {32, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 24, {0x030201, 0x070605, 0x0B0A09}},
      {257, false, {0x40}, 264, {0, 255, 0}},
      {8, true, {1, 0, 2}, 264, {(0xA0 * 30 + 0xB0 * 59 + 0xC0 * 11) / 100, (0x11 * 30 + 0x22 * 59 + 0x33 * 11) / 100, 2}},
      {24, false, {10, 20, 30, 0, 0, 255, 255, 255, 255}, 264, {(30 * 30 + 20 * 59 + 10 * 11) / 100, 76, 255}},
      {544, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 264, {4, 8, 12}},
      {24, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 544, {0xFF030201, 0xFF060504, 0xFF090807}},
      {264, false, {0, 9, 255}, 544, {0xFF000000, 0xFF090909, 0xFFFFFFFF}},
  };
  // Each case is converted twice, once by cloning and once in place, and both must give the same
  // pixels.
  for (const Case& c : cases) {
    ZPD_Bitmap source = Make(3, 1, c.from, {c.row});
    if (c.with_palette) HostBitmapSetPalette(source, palette, 2);
    ZPD_Bitmap copy = HostBitmapCloneConvert(source, c.to, 0);
    ASSERT_NE(copy, nullptr) << c.from << " to " << c.to;
    EXPECT_EQ(HostBitmapGetFormat(copy), c.to);
    EXPECT_EQ(Pixels(copy), c.expected) << c.from << " to " << c.to;
    ASSERT_EQ(HostBitmapConvertFormat(source, c.to), 1);
    EXPECT_EQ(Pixels(source), c.expected) << "in place: " << c.from << " to " << c.to;
    int32_t count = -1;
    // After an in-place conversion, no palette is left, even where the source had one; the count
    // is set to 0, not left at -1.
    EXPECT_EQ(HostBitmapGetPalette(source, &count), nullptr);
    EXPECT_EQ(count, 0);
    HostBitmapDestroy(copy);
    HostBitmapDestroy(source);
  }
}

TEST_F(BitmapFormatsTest, ClonesOfOneBitBitmapsShiftTheBitsAndKeepThePalette) {
  const uint32_t palette[2] = {0xFF000000, 0xFFFFFFFF};
  // The rectangle is left, top, right, bottom with right and bottom excluded. Columns 3 to 10 of
  // the first row hold bits 1, 0, 0, 1, 1, 0, 1, 1; these become the clone's only row, shifted to
  // start at its first bit.
  ZPD_Bitmap bitmap = Make(12, 2, 1, {{0b10110011, 0b01110000}, {0xFF, 0xF0}});
  ASSERT_EQ(HostBitmapSetPalette(bitmap, palette, 2), 1);
  const HostDeviceRect rect{3, 0, 11, 1};
  ZPD_Bitmap part = HostBitmapClone(bitmap, &rect);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(HostBitmapGetWidth(part), 8);
  EXPECT_EQ(HostBitmapGetHeight(part), 1);
  EXPECT_THAT(Pixels(part), ElementsAre(1, 0, 0, 1, 1, 0, 1, 1));
  int32_t count = 0;
  const uint32_t* entries = HostBitmapGetPalette(part, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(entries[1], 0xFFFFFFFFu);
  // Clearing to the colour of palette entry 0 sets every pixel to index 0.
  HostBitmapClear(part, 0xFF000000);
  EXPECT_THAT(Pixels(part), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
  HostBitmapDestroy(part);
  HostBitmapDestroy(bitmap);
}

TEST_F(BitmapFormatsTest, AlphaComesFromAMaskOfTheSameSize) {
  ZPD_Bitmap argb = Make(2, 1, 544, {{1, 2, 3, 0, 4, 5, 6, 0}});
  ZPD_Bitmap mask = Make(2, 1, 264, {{7, 200}});
  ZPD_Bitmap small = Make(1, 1, 264, {{7}});
  // Each mask grey becomes the alpha byte of the pixel at the same place (7 becomes 0x07, 200
  // becomes 0xC8) while the colour bytes stay.
  ASSERT_EQ(HostBitmapSetAlphaFromMask(argb, mask), 1);
  EXPECT_THAT(Pixels(argb), ElementsAre(0x07030201u, 0xC8060504u));
  // A mask of another size is refused, and so is a target that is not format 544.
  EXPECT_EQ(HostBitmapSetAlphaFromMask(argb, small), 0);
  EXPECT_EQ(HostBitmapSetAlphaFromMask(mask, mask), 0);
  for (ZPD_Bitmap b : {argb, mask, small}) HostBitmapDestroy(b);
}

TEST_F(BitmapFormatsTest, AnAttachedDeviceFillsPixelCentresIntoTheMaskByTheFillMode) {
  ZPD_Bitmap mask = Make(10, 10, 264, {});
  HostBitmapClear(mask, 0);
  ZPD_RenderDevice device = HostBitmapDeviceNew();
  ASSERT_EQ(HostBitmapDeviceAttach(device, mask), 1);
  // Two nested squares, the same way round: even-odd leaves the inner hole.
  ZPD_Path path = HostPathNew();
  HostPathAppendRect(path, 1, 1, 9, 9);
  HostPathAppendRect(path, 3, 3, 7, 7);
  ZPD_GraphState state = HostGraphStateNew();
  ASSERT_EQ(HostRenderDrawPath(device, path, HostMatrixRecord{1, 0, 0, 1, 0, 0}, state, 0xFFFF0000, 0, 1, 0, 0, 0), 1);
  HostBitmapDestroy(mask);  // while attached: refused
  HostBitmapDeviceDestroy(device);
  std::vector<uint32_t> expected(100, 0);
  // Pixel x is filled when its centre x + 0.5 lies inside. The outer square 1..9 takes columns and
  // rows 1 to 8, and the inner square 3..7 leaves 3 to 6 empty. The mask takes 255 whatever the
  // red fill colour.
  for (int y = 1; y < 9; ++y) {
    for (int x = 1; x < 9; ++x) expected[y * 10 + x] = (x >= 3 && x < 7 && y >= 3 && y < 7) ? 0 : 255;
  }
  EXPECT_EQ(Pixels(mask), expected);
  EXPECT_EQ(HostPathGetPointX(path, 5), 3);
  EXPECT_EQ(HostPathGetPointY(path, 5), 3);
  EXPECT_EQ(HostPathGetPointFlag(path, 0), 6);
  EXPECT_EQ(HostPathGetPointX(path, 100), 0);
  HostPathDestroy(path);
  HostGraphStateDestroy(state);
  HostBitmapDestroy(mask);
  expected_faults_ = {"HostBitmapDestroy: the bitmap of a bitmap device goes with its device"};
}

TEST_F(BitmapFormatsTest, FarAwayPointsStrokeOnlyWhatLiesOnTheMask) {
  ZPD_RenderDevice device = HostBitmapDeviceNew();
  ASSERT_EQ(HostBitmapDeviceCreate(device, 6, 4, 264, 0), 1);
  ZPD_Bitmap mask = HostRenderGetDeviceBitmap(device);
  HostBitmapClear(mask, 0);
  ZPD_Path path = HostPathNew();
  HostPathSetPointCount(path, 2);
  // The matrix scales x by 1000 and y by 0.001. Both points land at y = 2.5, with x at about
  // ±3e10, far outside the 6-pixel-wide mask.
  HostPathSetPoint(path, 0, -3e7f, 2500, 6);
  HostPathSetPoint(path, 1, 3e7f, 2500, 2);
  ZPD_GraphState state = HostGraphStateNew();
  HostGraphStateSetLineWidth(state, 1);
  ASSERT_EQ(HostRenderDrawPath(device, path, HostMatrixRecord{1000, 0, 0, 0.001f, 0, 0}, state, 0, 0xFFFF0000, 0, 0, 0, 0),
            1);
  std::vector<uint32_t> rows;
  for (int32_t y = 0; y < 4; ++y) rows.push_back(HostBitmapGetPixel(mask, 5, y));
  // Only row 2, whose centre 2.5 lies on the line, is stroked in column 5; the rows above and
  // below stay 0.
  EXPECT_THAT(rows, ElementsAre(0, 0, 255, 0));
  HostPathDestroy(path);
  HostGraphStateDestroy(state);
  HostBitmapDeviceDestroy(device);
}

}  // namespace
}  // namespace hostsim
