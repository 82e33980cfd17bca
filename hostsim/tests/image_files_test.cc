// Image files the host opens for the plug-in, by the codec module set.
#include "hostsim/image_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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

}  // namespace
}  // namespace hostsim
