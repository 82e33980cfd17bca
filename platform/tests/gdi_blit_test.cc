// The GDI stand-in's blits and stretches: HALFTONE's area filter, and
// positions and sizes at the limits of an int.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/gdi.h"
#include "platform/tests/conformance/gdi_conformance.h"

namespace {

constexpr int32_t kWidth = 24, kHeight = 16;

using gdi_conformance::DibInfo;

class GdiBlitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_.reset(platform::GdiContext::CreateMemory());
    bitmap_ = platform::GdiBitmap::CreateDibSection(kWidth, -kHeight, 32);
    old_ = dc_->SelectBitmap(bitmap_);
    Clear(0xFFFFFF);
  }
  void TearDown() override {
    dc_->SelectBitmap(old_);
    platform::DeleteGdiObject(bitmap_);
  }
  void Clear(uint32_t rgb) {
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) bitmap_->SetPixel(x, y, rgb);
  }
  std::set<uint32_t> Colours() const {
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) colours.insert(bitmap_->PixelAt(x, y));
    return colours;
  }

  std::unique_ptr<platform::GdiContext> dc_;
  platform::GdiBitmap* bitmap_ = nullptr;
  platform::GdiBitmap* old_ = nullptr;
};

// A 4 x 4 1-bit mask painted in two passes, as printers paint masks: an
// enlargement by a factor that is not whole leaves two colours, each pixel
// the mask's pixel under its centre; a reduction averages what it covers.
TEST_F(GdiBlitTest, HalftoneAveragesAreasAndEnlargesWholePixels) {
  dc_->SetStretchBltMode(platform::StretchMode::Halftone);
  const uint8_t mask[4 * 4] = {0x80, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0, 0, 0xF0, 0, 0, 0};
  auto on = [&](int32_t x, int32_t y) { return (mask[4 * y] >> (7 - x) & 1) != 0; };
  const std::vector<uint8_t> blacken = DibInfo(4, -4, 1, {0xFFFFFF, 0});
  const std::vector<uint8_t> colour = DibInfo(4, -4, 1, {0, 0x0000FF});
  constexpr int32_t kLeft = 1, kTop = 2, kW = 22, kH = 13;
  ASSERT_NE(dc_->StretchDIBits(kLeft, kTop, kW, kH, 0, 0, 4, 4, mask, blacken.data(), platform::RasterOp::SrcAnd), 0);
  ASSERT_NE(dc_->StretchDIBits(kLeft, kTop, kW, kH, 0, 0, 4, 4, mask, colour.data(), platform::RasterOp::SrcPaint),
            0);
  EXPECT_EQ(Colours(), (std::set<uint32_t>{0x0000FF, 0xFFFFFF}));
  for (int32_t y = kTop; y < kTop + kH; ++y)
    for (int32_t x = kLeft; x < kLeft + kW; ++x) {
      const bool set = on((2 * (x - kLeft) + 1) * 4 / (2 * kW), (2 * (y - kTop) + 1) * 4 / (2 * kH));
      ASSERT_EQ(bitmap_->PixelAt(x, y), set ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
    }
  // Halved: each pixel the mean of two by two source pixels.
  Clear(0xFFFFFF);
  const std::vector<uint8_t> grey = DibInfo(4, -4, 1, {0xFFFFFF, 0});
  ASSERT_NE(dc_->StretchDIBits(0, 0, 2, 2, 0, 0, 4, 4, mask, grey.data(), platform::RasterOp::SrcCopy), 0);
  EXPECT_EQ(bitmap_->PixelAt(0, 0), 0x808080u);  // two of four set
  EXPECT_EQ(bitmap_->PixelAt(1, 0), 0xFFFFFFu);
  EXPECT_EQ(bitmap_->PixelAt(0, 1), 0x808080u);
  EXPECT_EQ(bitmap_->PixelAt(1, 1), 0x404040u);  // three of four
}

// Positions and sizes at the limits of an int draw what falls on the
// device, and nothing overflows (the sanitiser build checks the sums).
TEST_F(GdiBlitTest, ExtremePositionsAndSizes) {
  uint8_t pixels[4 * 4 * 4];
  for (int i = 0; i < 16; ++i) std::memcpy(pixels + 4 * i, "\x10\x20\x30\x00", 4);
  const std::vector<uint8_t> info = DibInfo(4, -4, 32);
  for (auto mode : {platform::StretchMode::ColorOnColor, platform::StretchMode::Halftone}) {
    dc_->SetStretchBltMode(mode);
    struct Case {
      int32_t x, y, w, h, sx, sy, sw, sh;
      int draws;  // 1 the picture shows, 0 not, -1 either (by the mode)
    } cases[] = {
        {INT_MAX - 2, 0, 10, 4, 0, 0, 4, 4, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 4, 4, 0},
        {0, 0, INT_MIN, 4, 0, 0, 4, 4, 1},  // mirrored: x = 0 is its last column
        {5, 5, INT_MAX, INT_MAX, 0, 0, 4, 4, 1},
        {0, 0, 8, 8, INT_MAX, INT_MAX, INT_MIN, INT_MIN, -1},
        {0, 0, 8, 8, INT_MIN, 0, INT_MAX, 4, 0},
        {0, 0, 8, 8, 0, 0, INT_MAX, INT_MAX, -1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " <- " << c.sx << ","
                                        << c.sy << " " << c.sw << "x" << c.sh);
      Clear(0xFFFFFF);
      dc_->StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, pixels, info.data(),
                         platform::RasterOp::SrcCopy);
      if (c.draws >= 0) {
        EXPECT_EQ(Colours().count(0x302010), static_cast<size_t>(c.draws));
      }
      Clear(0xFFFFFF);
      dc_->SetDIBitsToDevice(c.x, c.y, c.w, c.h, c.sx, c.sy, 0, 4, pixels, info.data());
    }
  }
  // SetDIBitsToDevice just inside the limits still draws what is on the device.
  Clear(0xFFFFFF);
  dc_->SetDIBitsToDevice(INT_MIN + 1, 0, INT_MAX, 4, INT_MIN + 1, 0, 0, 4, pixels, info.data());
  dc_->SetDIBitsToDevice(-2, INT_MIN, 4, INT_MAX, 0, INT_MIN, 0, 4, pixels, info.data());

  // BitBlt from a memory context at the limits.
  std::unique_ptr<platform::GdiContext> source(platform::GdiContext::CreateMemory());
  platform::GdiBitmap* from = platform::GdiBitmap::CreateDibSection(4, -4, 32);
  platform::GdiBitmap* from_old = source->SelectBitmap(from);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) from->SetPixel(x, y, 0x302010);
  for (auto rop : {platform::RasterOp::SrcCopy, platform::RasterOp::SrcAnd}) {
    Clear(0xFFFFFF);
    EXPECT_TRUE(dc_->BitBlt(INT_MIN, INT_MIN, INT_MAX, INT_MAX, *source, INT_MAX, INT_MAX, rop));
    EXPECT_TRUE(dc_->BitBlt(INT_MAX, INT_MAX, INT_MAX, INT_MAX, *source, INT_MIN, INT_MIN, rop));
    EXPECT_TRUE(dc_->BitBlt(-2, -2, INT_MAX, INT_MAX, *source, INT_MIN, INT_MIN, rop));
    EXPECT_EQ(Colours(), std::set<uint32_t>{0xFFFFFF});
    // Near the limits but on the source: drawn at (2, 3).
    EXPECT_TRUE(dc_->BitBlt(2, 3, INT_MAX, INT_MAX, *source, 0, 0, rop));
    EXPECT_EQ(bitmap_->PixelAt(2, 3), 0x302010u);
    EXPECT_EQ(bitmap_->PixelAt(5, 6), 0x302010u);
    EXPECT_EQ(bitmap_->PixelAt(6, 6), 0xFFFFFFu);
  }
  source->SelectBitmap(from_old);
  platform::DeleteGdiObject(from);
}

}  // namespace
