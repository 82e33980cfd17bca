// The image object over the simulated host's bitmaps: normalisation of every
// format, copies, fills, blank images and drawing.
#include "pagewright/image/image_object.h"

#include "pagewright/image/tests/image_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ImageObjectTest = testing::ImageTest;

TEST(BytesPerPixelTest, StepsOneThreeOrFourBytes) {
  struct Case {
    int32_t format, bytes;
  } cases[] = {{1, 3}, {8, 1}, {24, 3}, {32, 3}, {257, 3}, {264, 1}, {544, 4}, {0, 3}};
  for (const Case& c : cases) EXPECT_EQ(BytesPerPixel(c.format), c.bytes) << c.format;
}

TEST_F(ImageObjectTest, EveryFormatNormalisesToRgbWithAlphaAsTheMask) {
  const uint32_t black_white[2] = {0xFF000000, 0xFFFFFFFF};
  // In the 1-bit mask case a set bit takes this palette byte (0x101010) and a clear bit its
  // complement, 0xFF - 0x10 = 0xEF (0xEFEFEF).
  const uint32_t tinted[1] = {0xFF000010};  // first byte 0x10
  struct Case {
    const char* what;
    int32_t format;
    const uint32_t* palette;
    std::vector<uint8_t> row;  // three pixels
    std::vector<uint32_t> rgb;
    std::vector<uint32_t> mask;  // empty: none
  } cases[] = {
      {"1-bit with a palette", 1, black_white, {0xA0}, {0xFFFFFF, 0, 0xFFFFFF}, {}},
      {"8-bit grey", 8, nullptr, {0, 7, 255}, {0, 0x070707, 0xFFFFFF}, {}},
      {"32-bit", 32, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0x030201, 0x070605, 0x0B0A09}, {}},
      // Without a palette byte 0 is white and 255 black.
      {"1-bit mask", 257, nullptr, {0x40}, {0xFFFFFF, 0, 0xFFFFFF}, {}},
      {"1-bit mask with a palette", 257, tinted, {0x40}, {0xEFEFEF, 0x101010, 0xEFEFEF}, {}},
      {"8-bit mask", 264, nullptr, {0, 9, 255}, {0xFFFFFF, 0xF6F6F6, 0}, {}},
      {"ARGB", 544, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0x030201, 0x070605, 0x0B0A09}, {4, 8, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPD_Bitmap source = Make(3, 1, c.format, {c.row});
    // The count handed over must match the array: two entries for black_white, one for tinted.
    if (c.palette != nullptr) HostBitmapSetPalette(source, c.palette, c.palette == black_white ? 2 : 1);
    CIE_ImageObject image;
    ASSERT_EQ(image.SetBitmap(source, nullptr, 1), 1);
    EXPECT_EQ(image.GetFormat(), 24);
    // Multi-byte pixels are read blue, green, red: bytes 1, 2, 3 give 0x030201. The fourth byte is
    // dropped for 32, while for ARGB it becomes the mask (4, 8, 12). The 8-bit mask inverts, so 9
    // gives 0xF6F6F6.
    EXPECT_EQ(Pixels(image.bitmap()), c.rgb);
    if (c.mask.empty()) {
      EXPECT_EQ(image.mask(), nullptr);
    } else {
      ASSERT_NE(image.mask(), nullptr);
      // Whatever the source format, a mask comes back as a 264 bitmap.
      EXPECT_EQ(HostBitmapGetFormat(image.mask()), 264);
      EXPECT_EQ(Pixels(image.mask()), c.mask);
    }
    HostBitmapDestroy(source);
  }
  CIE_ImageObject image;
  EXPECT_EQ(image.SetBitmap(nullptr, nullptr, 1), 0);
}

TEST_F(ImageObjectTest, AGivenMaskIsKeptAsAnEightBitMaskAndCopiesTakeARectangle) {
  ZPD_Bitmap rgb = Make(4, 3, 24,
                        {{1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0},
                         {5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0},
                         {9, 0, 0, 10, 0, 0, 11, 0, 0, 12, 0, 0}});
  // The mask gets one row, so its other rows read as 0. White (255, 255, 255) at pixel 1 becomes
  // 255 in the 8-bit mask.
  ZPD_Bitmap grey = Make(4, 3, 24, {{0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0}});
  CIE_ImageObject image;
  ASSERT_EQ(image.SetBitmap(rgb, grey, 0), 1);
  EXPECT_THAT(Pixels(image.mask()), ElementsAre(0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

  // Right and bottom are exclusive, so columns 1 to 2 of rows 0 to 1 give pixels 2, 3, 6, 7 and
  // mask 255, 0, 0, 0.
  const HostDeviceRect rect{1, 0, 3, 2};
  std::unique_ptr<CIE_ImageObject> part = image.Clone(&rect);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetWidth(), 2);
  EXPECT_THAT(Pixels(part->bitmap()), ElementsAre(2, 3, 6, 7));
  EXPECT_THAT(Pixels(part->mask()), ElementsAre(255, 0, 0, 0));
  std::unique_ptr<CIE_ImageObject> whole = image.Clone(nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(Pixels(whole->bitmap()), Pixels(image.bitmap()));
  const HostDeviceRect outside{10, 10, 12, 12};
  // A rectangle wholly outside the image, or an image with no bitmap, clones to null.
  EXPECT_EQ(image.Clone(&outside), nullptr);
  EXPECT_EQ(CIE_ImageObject().Clone(nullptr), nullptr);
  HostBitmapDestroy(rgb);
  HostBitmapDestroy(grey);
}

TEST_F(ImageObjectTest, FillsWriteBlueGreenRedWholeOrInsideTheRectangle) {
  CIE_ImageObject image;
  ASSERT_EQ(image.CreateBlank(4, 3, 24, nullptr, 0), 1);
  EXPECT_EQ(Pixels(image.bitmap()), std::vector<uint32_t>(12, 0));
  image.Fill(0x00332211, nullptr);  // red 0x11, green 0x22, blue 0x33
  EXPECT_EQ(Pixels(image.bitmap()), std::vector<uint32_t>(12, 0x112233));

  image.Fill(0x00CCBBAA, nullptr);
  // The rectangle is clipped to the image, so columns 0 to 1 of rows 1 to 2 are filled; the
  // negative left and the bottom of 5 write nothing.
  const HostDeviceRect rect{-1, 1, 2, 5};
  image.Fill(0x00332211, &rect);
  EXPECT_THAT(Pixels(image.bitmap()), ElementsAre(0xAABBCC, 0xAABBCC, 0xAABBCC, 0xAABBCC,  //
                                                  0x112233, 0x112233, 0xAABBCC, 0xAABBCC,  //
                                                  0x112233, 0x112233, 0xAABBCC, 0xAABBCC));
  const HostDeviceRect outside{4, 0, 9, 3};
  // The left edge 4 equals the width, so nothing is written and pixel 3 keeps 0xAABBCC.
  image.Fill(0, &outside);
  EXPECT_EQ(Pixels(image.bitmap())[3], 0xAABBCCu);

  struct Case {
    int32_t format;
    uint32_t filled;
  } cases[] = {{544, 0xFF112233}, {264, 0x11}, {8, 0x11}};
  for (const Case& c : cases) {
    CIE_ImageObject other;
    ASSERT_EQ(other.CreateBlank(2, 1, c.format, nullptr, 0), 1);
    const HostDeviceRect first{0, 0, 1, 1};
    other.Fill(0x00332211, &first);
    EXPECT_EQ(Pixels(other.bitmap())[0], c.filled) << c.format;
  }
}

TEST_F(ImageObjectTest, ABlankImageThatCannotBeMadeAnswersZero) {
  CIE_ImageObject image;
  ASSERT_EQ(image.CreateBlank(2, 2, 24, nullptr, 0), 1);
  // A failed creation also drops the bitmap the image already had.
  EXPECT_EQ(image.CreateBlank(0, 2, 24, nullptr, 0), 0);
  EXPECT_EQ(image.bitmap(), nullptr);
  EXPECT_EQ(image.CreateBlank(2, 2, 7, nullptr, 0), 0);
  // This size would need about 1.1e12 bytes at four bytes a pixel; the call answers 0 instead of
  // making a bitmap.
  EXPECT_EQ(image.CreateBlank(0x7FFFFFF, 0x7FF, 544, nullptr, 0), 0);
}

TEST_F(ImageObjectTest, DrawingThroughABitmapDeviceGivesTheImagesPixelsAndHonoursTheMask) {
  ZPD_Bitmap rgb = Make(2, 2, 24, {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}});
  ZPD_Bitmap mask = Make(2, 2, 264, {{255, 0}, {255, 255}});
  CIE_ImageObject image;
  ASSERT_EQ(image.SetBitmap(rgb, nullptr, 1), 1);
  HostOwned<HostBitmapDeviceDestroy> device(HostBitmapDeviceNew());
  ASSERT_EQ(HostBitmapDeviceCreate(device.get(), 4, 4, 24, 0), 1);
  ZPD_Bitmap drawn = HostRenderGetDeviceBitmap(device.get());
  // Each source pixel is scaled up to a 2 x 2 block. Bytes 10, 20, 30 read as 0x1E140A.
  image.Draw(device.get(), 0, 0, 4, 4);  // twice the size: each pixel four times
  EXPECT_THAT(Pixels(drawn), ElementsAre(0x1E140A, 0x1E140A, 0x3C3228, 0x3C3228,  //
                                         0x1E140A, 0x1E140A, 0x3C3228, 0x3C3228,  //
                                         0x5A5046, 0x5A5046, 0x786E64, 0x786E64,  //
                                         0x5A5046, 0x5A5046, 0x786E64, 0x786E64));
  // Pixels masks off alpha, so the cleared device reads as 0 everywhere.
  HostBitmapClear(drawn, 0xFF000000);
  ASSERT_EQ(image.SetBitmap(rgb, mask, 1), 1);
  image.Draw(device.get(), 0, 0, 2, 2);
  // Mask 0 at (1, 0) leaves the device pixel untouched and 255 draws. Only the top-left 2 x 2
  // corner is covered.
  EXPECT_THAT(Pixels(drawn), ElementsAre(0x1E140A, 0, 0, 0, 0x5A5046, 0x786E64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  HostBitmapDestroy(rgb);
  HostBitmapDestroy(mask);
}

}  // namespace
}  // namespace pagewright
