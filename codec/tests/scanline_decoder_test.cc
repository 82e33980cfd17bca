#include "codec/scanline_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/tests/heap_fault.h"

namespace {

// Rows of `pitch` bytes whose first byte is the row number; counts what the
// base asks of it. After `rows_available` rows it returns null.
class CountingDecoder : public CCodec_ScanlineDecoder {
 public:
  CountingDecoder(int32_t height, int32_t pitch, int32_t rows_available) : rows_available_(rows_available) {
    source_width_ = output_width_ = pitch;
    source_height_ = output_height_ = height;
    components_ = 1;
    bits_per_component_ = 8;
    pitch_ = pitch;
    row_.resize(pitch);
  }

  int rewinds = 0;
  int reads = 0;
  bool rewind_fails = false;

 protected:
  bool Rewind() override {
    ++rewinds;
    position_ = 0;
    return !rewind_fails;
  }
  const uint8_t* ReadNextLine() override {
    ++reads;
    if (position_ >= rows_available_) return nullptr;
    std::memset(row_.data(), 0, row_.size());
    row_[0] = static_cast<uint8_t>(position_++);
    return row_.data();
  }
  void OnOutputSizeChanged(int32_t, int32_t) override {}

 private:
  int32_t rows_available_;
  int32_t position_ = 0;
  std::vector<uint8_t> row_;
};

class PauseAfter : public IZV_PauseCheck {
 public:
  explicit PauseAfter(int polls) : polls_(polls) {}
  bool ShouldPause() override { return --polls_ <= 0; }

 private:
  int polls_;
};

TEST(ScanlineDecoderTest, RowsWithoutCacheRestartOnlyWhenGoingBack) {
  CountingDecoder decoder(10, 4, 10);
  struct Step {
    int32_t row;
    int rewinds;  // totals after the call
    int reads;
  };
  // Row 5 decodes 0..5; row 5 again is the last row; row 3 restarts.
  const Step steps[] = {{5, 1, 6}, {5, 1, 6}, {3, 2, 10}, {4, 2, 11}, {9, 2, 16}};
  for (const Step& step : steps) {
    const uint8_t* row = decoder.GetScanline(step.row);
    ASSERT_NE(row, nullptr) << step.row;
    EXPECT_EQ(row[0], step.row);
    EXPECT_EQ(decoder.rewinds, step.rewinds) << "row " << step.row;
    EXPECT_EQ(decoder.reads, step.reads) << "row " << step.row;
  }
}

TEST(ScanlineDecoderTest, CachedRowsAreServedInAnyOrderWithoutRewinding) {
  CountingDecoder decoder(10, 4, 10);
  ASSERT_TRUE(decoder.SetOutputSize(4, -10));  // magnitudes count
  ASSERT_NE(decoder.GetScanline(9), nullptr);
  EXPECT_EQ(decoder.GetCachedRowCount(), 10);
  const int reads = decoder.reads;
  for (int32_t row : {3, 0, 7, 9, 1}) {
    const uint8_t* line = decoder.GetScanline(row);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0], row);
  }
  EXPECT_EQ(decoder.rewinds, 1);
  EXPECT_EQ(decoder.reads, reads);
  // The same size keeps the cache; dropping it makes going back rewind.
  EXPECT_TRUE(decoder.SetOutputSize(4, 10));
  EXPECT_EQ(decoder.GetCachedRowCount(), 10);
  decoder.DropRowCache();
  EXPECT_EQ(decoder.GetScanline(2)[0], 2);
  EXPECT_EQ(decoder.rewinds, 2);
}

TEST(ScanlineDecoderTest, RowsOutsideTheImageAreNull) {
  CountingDecoder decoder(10, 4, 10);
  decoder.SetOutputSize(4, 10);
  ASSERT_NE(decoder.GetScanline(0), nullptr);
  for (int32_t row : {-1, -2, INT32_MIN, 10, INT32_MAX}) {
    EXPECT_EQ(decoder.GetScanline(row), nullptr) << row;
    EXPECT_FALSE(decoder.SeekScanline(row, nullptr)) << row;
  }
  EXPECT_EQ(decoder.reads, 1);
}

TEST(ScanlineDecoderTest, ShortDataEndsSeeksAndRows) {
  // Only 3 of a huge image's rows decode: a seek near the end stops at the
  // first null row instead of trying every row.
  CountingDecoder decoder(INT32_MAX, 4, 3);
  EXPECT_FALSE(decoder.SeekScanline(INT32_MAX - 1, nullptr));
  EXPECT_EQ(decoder.reads, 4);
  EXPECT_EQ(decoder.GetScanline(INT32_MAX - 2), nullptr);
  EXPECT_EQ(decoder.GetScanline(2)[0], 2);
  EXPECT_EQ(decoder.GetScanline(3), nullptr);
  // The row before a failed one is still read properly.
  EXPECT_EQ(decoder.GetScanline(2)[0], 2);
}

TEST(ScanlineDecoderTest, SeekPausesAndResumes) {
  CountingDecoder decoder(10, 4, 10);
  PauseAfter pause(3);
  EXPECT_TRUE(decoder.SeekScanline(8, &pause));
  EXPECT_EQ(decoder.reads, 3);
  EXPECT_FALSE(decoder.SeekScanline(8, nullptr));
  EXPECT_EQ(decoder.reads, 8);
  EXPECT_EQ(decoder.GetScanline(8)[0], 8);
  EXPECT_EQ(decoder.rewinds, 1);
}

TEST(ScanlineDecoderTest, FailedRewindGivesNull) {
  CountingDecoder decoder(10, 4, 10);
  decoder.rewind_fails = true;
  EXPECT_EQ(decoder.GetScanline(0), nullptr);
}

TEST(ScanlineDecoderTest, OversizeCacheIsRefusedNotTruncated) {
  // 0x10000 * 0x10001 passes 32 bits: no cache, rows still decode.
  ScopedHeapFault heap;
  CountingDecoder decoder(0x10001, 0x10000, 3);
  EXPECT_EQ(CCodec_ScanlineDecoder::RowCacheBytes(0x10000, 0x10001), 0u);
  EXPECT_FALSE(decoder.SetOutputSize(0x10000, 0x10001));
  EXPECT_TRUE(heap.sizes.empty());
  EXPECT_EQ(decoder.GetScanline(1)[0], 1);
  EXPECT_FALSE(decoder.SetOutputSize(INT32_MIN, 5));
  // An allocation failure of the cache is no error either.
  CountingDecoder small(10, 4, 10);
  heap.FailAfter(0);
  EXPECT_FALSE(small.SetOutputSize(4, 10));
  EXPECT_EQ(heap.reports, 0);
  EXPECT_EQ(small.GetScanline(9)[0], 9);
}

}  // namespace
