// The image object over the simulated host's bitmaps.
#include <gtest/gtest.h>

#include "pagewright/image/image_object.h"

namespace pagewright {
namespace {

TEST(BytesPerPixelTest, StepsOneThreeOrFourBytes) {
  struct Case {
    int32_t format, bytes;
  } cases[] = {{1, 3}, {8, 1}, {24, 3}, {32, 3}, {257, 3}, {264, 1}, {544, 4}, {0, 3}};
  for (const Case& c : cases) EXPECT_EQ(BytesPerPixel(c.format), c.bytes) << c.format;
}

}  // namespace
}  // namespace pagewright
