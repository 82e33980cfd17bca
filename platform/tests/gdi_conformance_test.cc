// The GDI stand-in gives the transcript recorded from the system's GDI
// under Wine.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/gdi.h"
#include "platform/tests/conformance/gdi_conformance.h"

namespace {

using gdi_conformance::Box;

// Adapts gdi_conformance::Ops to GdiContext, so that Transcript drives the same calls it drove
// against the system's GDI. The calls draw on a 32-bit DIB section of the conformance size, and
// the negative height makes it top-down.
class StandIn : public gdi_conformance::Ops {
 public:
  StandIn() {
    dc_.reset(platform::GdiContext::CreateMemory());
    bitmap_ = platform::GdiBitmap::CreateDibSection(gdi_conformance::kWidth, -gdi_conformance::kHeight, 32);
    old_ = dc_->SelectBitmap(bitmap_);
    // Every StretchDIBits in the transcript runs in ColorOnColor mode.
    dc_->SetStretchBltMode(platform::StretchMode::ColorOnColor);
  }
  // Puts the old bitmap back before deleting this one, because an object a context still holds
  // selected is not deleted.
  ~StandIn() override {
    dc_->SelectBitmap(old_);
    platform::DeleteGdiObject(bitmap_);
  }
  void Clear(uint32_t rgb) override {
    for (int32_t y = 0; y < gdi_conformance::kHeight; ++y)
      for (int32_t x = 0; x < gdi_conformance::kWidth; ++x) bitmap_->SetPixel(x, y, rgb);
  }
  uint32_t Pixel(int32_t x, int32_t y) override { return bitmap_->PixelAt(x, y); }
  int32_t SetDIBitsToDevice(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t start,
                            int32_t lines, const void* bits, const void* info) override {
    return dc_->SetDIBitsToDevice(x, y, w, h, sx, sy, start, lines, bits, info);
  }
  int32_t StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                        const void* bits, const void* info, uint32_t rop) override {
    // The conformance interface passes the raster operation as a raw number, which is cast to
    // RasterOp here.
    return dc_->StretchDIBits(x, y, w, h, sx, sy, sw, sh, bits, info, static_cast<platform::RasterOp>(rop));
  }
  int32_t IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return static_cast<int32_t>(dc_->IntersectClipRect(l, t, r, b));
  }
  int32_t SelectClipRect(const Box* box) override {
    // A null box clears the clip. Otherwise a region is built from the box, selected, and its
    // handle deleted, and the call answers with the region kind.
    if (!box) return static_cast<int32_t>(dc_->SelectClipRgn(nullptr));
    platform::GdiRegion* region = platform::GdiRegion::Create(platform::Rect{box->left, box->top, box->right, box->bottom});
    const auto kind = dc_->SelectClipRgn(region);
    platform::DeleteGdiObject(region);
    return static_cast<int32_t>(kind);
  }
  int32_t SaveDC() override { return dc_->SaveDC(); }
  // RestoreDC's bool becomes 1 or 0, matching the numeric answers the transcript records.
  int32_t RestoreDC(int32_t level) override { return dc_->RestoreDC(level) ? 1 : 0; }
  int32_t GetClipBox(Box* box) override {
    const platform::ClipBox clip = dc_->GetClipBox();
    *box = Box{clip.box.left, clip.box.top, clip.box.right, clip.box.bottom};
    return static_cast<int32_t>(clip.kind);
  }
  std::vector<Box> GetRegionData() override {
    std::vector<Box> boxes;
    // The 1 x 1 region only receives the clip. When GetClipRgn answers anything other than 1, the
    // list stays empty.
    platform::GdiRegion* region = platform::GdiRegion::Create(platform::Rect{0, 0, 1, 1});
    if (dc_->GetClipRgn(region) == 1)
      for (const platform::Rect& r : region->rects) boxes.push_back(Box{r.left, r.top, r.right, r.bottom});
    platform::DeleteGdiObject(region);
    return boxes;
  }
  void FillRect(const Box& box, uint32_t colorref) override {
    // A solid brush is made for each fill and deleted right after it.
    platform::GdiBrush* brush = platform::GdiBrush::CreateSolid(colorref);
    dc_->FillRect(platform::Rect{box.left, box.top, box.right, box.bottom}, brush);
    platform::DeleteGdiObject(brush);
  }

 private:
  std::unique_ptr<platform::GdiContext> dc_;
  platform::GdiBitmap* bitmap_;
  platform::GdiBitmap* old_;
};

TEST(GdiConformanceTest, StandInGivesTheRecordedTranscript) {
  // Reads the transcript recorded from the source tree in binary, so the comparison is byte for
  // byte.
  std::ifstream file(std::string(ZV_SOURCE_DIR) + "/platform/tests/conformance/gdi_transcript.txt", std::ios::binary);
  ASSERT_TRUE(file) << "the recorded transcript is missing";
  std::stringstream expected;
  expected << file.rdbuf();
  StandIn standin;
  const std::string actual = gdi_conformance::Transcript(standin);
  if (actual != expected.str()) {
    // Kept for a diff against the recorded one.
    const std::string kept = std::string(ZV_BINARY_DIR) + "/gdi_transcript_standin.txt";
    std::ofstream(kept, std::ios::binary) << actual;
    ADD_FAILURE() << "the stand-in's transcript differs: diff it, " << kept;
  }
}

}  // namespace
