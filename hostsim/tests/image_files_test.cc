// Image files the host opens for the plug-in, by the codec module set.
#include "hostsim/image_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "codec/tests/image_oracle.h"
#include "testdata/testdata.h"

namespace hostsim {
namespace {

// A GIF shows its first frame only: of twelve one-pixel frames on a
// 4096 x 4096 screen, the first frame's red pixel at the bottom left is the
// one pixel not transparent.
TEST(ImageFilesTest, GifShowsItsFirstFrameOnTheScreen) {
  std::ifstream in(testdata::FixturePath("gif/large-screen-twelve-pixels.gif"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HostBitmap bitmap;
  std::string error;
  ASSERT_TRUE(DecodeImageFile(bytes, &bitmap, nullptr, &error)) << error;
  ASSERT_EQ(bitmap.width, 4096);
  ASSERT_EQ(bitmap.height, 4096);
  size_t opaque = 0;
  for (size_t at = 3; at < bitmap.pixels.size(); at += 4) opaque += bitmap.pixels[at] != 0;
  EXPECT_EQ(opaque, 1u);
  const uint8_t* pixel = &bitmap.pixels[static_cast<size_t>(4095) * 4096 * 4];
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 0, 255, 255}));  // B, G, R, A
}

// JPEG pages decode straight into the page image's blue, green, red, alpha:
// the pixels djpeg gives, grey spread to the three channels, opaque.
TEST(ImageFilesTest, JpegPagesAreDjpegsPixels) {
  ZV_REQUIRE_TESTDATA();
  for (const char* name : {"rgb24", "grayscale_mcu", "rgb_components", "odd-restart"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string("jpg/") + name;
    HostBitmap bitmap;
    std::string error;
    ASSERT_TRUE(DecodeImageFile(testdata::Read(base + ".jpg"), &bitmap, nullptr, &error)) << error;
    const image_oracle::Image reference = image_oracle::Read(testdata::Read(base + ".djpeg.png"));
    ASSERT_TRUE(reference.ok);
    ASSERT_EQ(static_cast<uint32_t>(bitmap.width), reference.width);
    ASSERT_EQ(static_cast<uint32_t>(bitmap.height), reference.height);
    size_t wrong = 0;
    for (uint32_t y = 0; y < reference.height; ++y) {
      for (uint32_t x = 0; x < reference.width; ++x) {
        const uint8_t* r = reference.Row(y) + x * static_cast<uint32_t>(reference.channels);
        const uint8_t* o = &bitmap.pixels[(static_cast<size_t>(y) * reference.width + x) * 4];
        const uint8_t red = r[0], green = reference.channels >= 3 ? r[1] : r[0];
        const uint8_t blue = reference.channels >= 3 ? r[2] : r[0];
        wrong += o[0] != blue || o[1] != green || o[2] != red || o[3] != 255;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
}  // namespace hostsim
