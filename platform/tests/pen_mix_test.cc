// The inverting pen mix: each pixel becomes NOT (colour XOR pixel), every
// pixel of a shape is met once, and drawing twice gives the pixels back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/device_context.h"

namespace platform {
namespace {

class PenMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = Surface::Create(kWidth, kHeight);
    ASSERT_NE(surface_, nullptr);
    dc_ = std::make_unique<DeviceContext>(surface_.get());
    // Busy pixels, so that a pixel met twice or missed shows.
    std::mt19937 random(7);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) dc_->FillSolidRect(Rect{x, y, x + 1, y + 1}, random() & 0xFFFFFF);
    }
    before_ = Snapshot();
  }
  std::vector<uint32_t> Snapshot() const {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) out.push_back(surface_->PixelAt(x, y));
    }
    return out;
  }
  uint32_t Before(int32_t x, int32_t y) const { return before_[static_cast<size_t>(y * kWidth + x)]; }

  static constexpr int32_t kWidth = 40;
  static constexpr int32_t kHeight = 24;
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<DeviceContext> dc_;
  std::vector<uint32_t> before_;
};

TEST_F(PenMixTest, ADottedRectangleInvertsItsDotsAndTwiceRestoresEveryPixel) {
  dc_->SelectPen(PenStyle::Dot, 1, 0);
  dc_->SetPenMix(PenMix::NotXor);
  const Rect band{3, 2, 13, 9};  // 10 x 7: a ring of 30 pixels
  dc_->DrawRectangle(band);
  // Clockwise from the top-left, three on and three off round the corners.
  std::vector<std::pair<int32_t, int32_t>> ring;
  for (int32_t x = 3; x <= 12; ++x) ring.emplace_back(x, 2);
  for (int32_t y = 3; y <= 8; ++y) ring.emplace_back(12, y);
  for (int32_t x = 11; x >= 3; --x) ring.emplace_back(x, 8);
  for (int32_t y = 7; y >= 3; --y) ring.emplace_back(3, y);
  ASSERT_EQ(ring.size(), 30u);
  std::vector<uint32_t> expected = before_;
  for (size_t i = 0; i < ring.size(); ++i) {
    if (i % 6 >= 3) continue;
    uint32_t& p = expected[static_cast<size_t>(ring[i].second * kWidth + ring[i].first)];
    p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
  }
  // The default white brush leaves the inside as it was.
  EXPECT_EQ(Snapshot(), expected);
  dc_->DrawRectangle(band);
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(PenMixTest, SolidWideAndClippedShapesMeetEachPixelOnce) {
  dc_->SetPenMix(PenMix::NotXor);
  dc_->SelectPen(PenStyle::Solid, 3, 0x123456);
  dc_->SelectSolidBrush(0x00FF00);
  dc_->SaveState();
  dc_->IntersectClip(Rect{5, 0, 30, 20});
  const auto draw = [this] {
    dc_->DrawRectangle(Rect{1, 1, 20, 15});
    dc_->DrawRectangle(Rect{25, 3, 27, 4});  // thinner than the pen
    dc_->MoveTo(Point{0, 18});
    dc_->LineTo(Point{39, 18});
    dc_->SelectPen(PenStyle::Dot, 1, 0xFFFFFF);
    dc_->MoveTo(Point{35, -100});
    dc_->LineTo(Point{35, 100});
    dc_->SelectPen(PenStyle::Solid, 3, 0x123456);
  };
  draw();
  // Inside the clip a brush pixel is NOT (green XOR pixel); outside nothing.
  const uint32_t inside = Before(10, 8);
  EXPECT_EQ(surface_->PixelAt(10, 8), (inside & 0xFF000000u) | ((inside ^ ~0x00FF00u) & 0xFFFFFFu));
  EXPECT_EQ(surface_->PixelAt(2, 8), Before(2, 8));
  // A white dotted pen under the mix changes nothing.
  EXPECT_EQ(surface_->PixelAt(35, 5), Before(35, 5));
  draw();
  EXPECT_EQ(Snapshot(), before_);
  dc_->RestoreState();
  EXPECT_EQ(dc_->pen_mix(), PenMix::NotXor);
  dc_->SetPenMix(PenMix::Copy);
  EXPECT_THAT(dc_->calls(), ::testing::Contains("SetPenMix notxor"));
}

}  // namespace
}  // namespace platform
