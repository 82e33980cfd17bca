// What one decode may spend: the memory it holds at once (bounded in the
// module's allocation callbacks) and its work (bitmap operations, charged
// against an allowance that grows with the page). Small inputs that once
// took seconds and hundreds of megabytes end at once, decoded or refused;
// checked by the refusal, the work counter and the callbacks' peak, never by
// a clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_hostile.h"
#include "codec/tests/jbig2_test_support.h"
#include "testdata/testdata.h"

namespace {

using jbig2_test::Bytes;
using jbig2_test::Concat;
using jbig2_test::Decoded;
using jbig2_test::DecodeFirstPage;
using jbig2_test::PageInfo;
using jbig2_test::RecordingModule;
using jbig2_test::Segment;
using jbig2_test::SequentialFile;

constexpr size_t kMiB = size_t{1} << 20;

// Each input decoded straight through and paused at every chance: it ends
// holding under a megabyte, having done at most some 16 million units of
// work (the allowance of a small page is 67 million), refused (with the text
// given) or decoded.
TEST(Jbig2BoundsTest, HostileInputsEndAtOnce) {
  struct Case {
    const char* name;
    Bytes data;
    int32_t organisation;
    int32_t status;
    const char* error;  // reported when the decode is refused; null: none expected
  };
  std::vector<Case> cases = {
      // 12,000 x 12,000 grid cells on a 64 x 64 page.
      {"109-byte halftone", jbig2_hostile::HugeHalftoneGrid(), 3, -1,
       "halftone region segment : grid larger than the region it draws."},
      // 20,000 x 20,000 pixels, of which 64 rows reach the page.
      {"37-byte generic region", jbig2_hostile::HugeGenericRegion(), 3, 4, nullptr},
      {"refinement and text regions", jbig2_hostile::HugeRefinementAndTextRegions(), 3, 4, nullptr},
      // Twenty collective bitmaps of nearly 100 MB each over a 100 x 100 page.
      {"twenty MMR pattern dictionaries", jbig2_hostile::PatternDictionaries(20), 0, -1, nullptr},
  };
  if (testdata::Present()) {
    // A real halftone file with its grid made 6,029,355 cells wide.
    cases.push_back({"wide grid in a real file",
                     jbig2_hostile::WithHalftoneGridWidth(testdata::Read("jbig2/bitmap-halftone-skip-grid.jbig2"),
                                                          6029355),
                     0, -1, "halftone region segment : grid larger than the region it draws."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.data.empty());
    jbig2_test::AlwaysPause always;
    for (IZV_PauseCheck* pause : {static_cast<IZV_PauseCheck*>(nullptr), static_cast<IZV_PauseCheck*>(&always)}) {
      RecordingModule module;
      const Decoded decoded = DecodeFirstPage(&module, c.data, c.organisation, pause);
      EXPECT_EQ(decoded.status, c.status);
      if (c.error) {
        EXPECT_TRUE(module.Reported(c.error));
      }
      EXPECT_LT(module.GetPeakBytes(), kMiB);
      EXPECT_LT(module.GetWork(), 16 * kMiB);
      EXPECT_EQ(module.GetLiveBytes(), 0u);  // everything went back
    }
  }
}

// An intermediate region is not cut to the page (a refinement may read all
// of it): one larger than the allowance for a small page is refused at
// once, the work stopping at the limit.
TEST(Jbig2BoundsTest, WorkOutOfProportionToThePageIsRefused) {
  Bytes region = jbig2_test::RegionInfo(9000, 9000, 0, 0);
  region.push_back(0x00);
  for (int8_t at : {3, -1, -3, -1, 2, -2, -2, -2}) region.push_back(static_cast<uint8_t>(at));
  const Bytes file = SequentialFile({Segment(0, 48, PageInfo(64, 64)), Segment(1, 36, region), Segment(2, 49, {})});
  RecordingModule module;
  const Decoded decoded = DecodeFirstPage(&module, file, 0);
  EXPECT_EQ(decoded.status, -1);
  EXPECT_TRUE(module.IsWorkExhausted());
  EXPECT_LT(module.GetPeakBytes(), kMiB);
  EXPECT_LT(module.GetWork(), CJBig2_DocDecoder::kWorkAllowance + 9000u * 9000u);
}

// Arithmetic pattern dictionaries of 64 patterns (16 x 16, about 12 KB held
// each) one after another: with the bound at 100 KB the decode fails once
// they pass it, never holding more; with the module's own bound they decode.
// The allocations the decode makes all come back either way.
TEST(Jbig2BoundsTest, MemoryBoundHoldsForTheWholeDecode) {
  const Bytes dictionary = {0x04, 16, 16, 0, 0, 0, 63};  // template 2, 16 x 16, GRAYMAX 63; no data: fill
  std::vector<Bytes> segments = {Segment(0, 48, PageInfo(16, 16))};
  for (uint32_t i = 1; i <= 20; ++i) segments.push_back(Segment(i, 16, dictionary));
  segments.push_back(Segment(21, 49, {}));
  const Bytes file = SequentialFile(segments);
  for (const size_t limit : {100 * size_t{1024}, CPDF_Jbig2Interface::kMaxDecodeBytes}) {
    SCOPED_TRACE(limit);
    RecordingModule module;
    module.SetMemoryLimit(limit);
    const Decoded decoded = DecodeFirstPage(&module, file, 0);
    const bool small = limit < kMiB;
    EXPECT_EQ(decoded.status, small ? -1 : 4);
    EXPECT_LE(module.GetPeakBytes(), limit);
    EXPECT_GT(module.GetPeakBytes(), small ? limit - 16 * 1024 : 20 * 10 * 1024);
    EXPECT_EQ(module.GetLiveBytes(), 0u);
  }
}

// The callbacks' own count: blocks and their overhead, growth and shrinking
// in place or moved, refusal past the bound (the old block stays), and
// blocks that are not the decode's.
TEST(Jbig2BoundsTest, CallbacksCountEveryBlock) {
  constexpr size_t kOverhead = CPDF_Jbig2Interface::kBlockOverhead;
  CPDF_Jbig2Interface callbacks;
  callbacks.SetMemoryLimit(10000);
  void* a = callbacks.Allocate(1000);
  void* b = callbacks.AllocateArray(100, 20);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(callbacks.GetLiveBytes(), 3000 + 2 * kOverhead);
  EXPECT_EQ(callbacks.Allocate(7000), nullptr);  // past the bound
  a = callbacks.Reallocate(a, 4000);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(callbacks.GetLiveBytes(), 6000 + 2 * kOverhead);
  EXPECT_EQ(callbacks.Reallocate(a, 9000), nullptr);  // refused; the block stays as it was
  EXPECT_EQ(callbacks.GetLiveBytes(), 6000 + 2 * kOverhead);
  a = callbacks.Reallocate(a, 10);
  EXPECT_EQ(callbacks.GetLiveBytes(), 2010 + 2 * kOverhead);
  EXPECT_EQ(callbacks.GetPeakBytes(), 6000 + 2 * kOverhead);
  // Many small blocks: the table that remembers their sizes grows and
  // shrinks with them.
  std::vector<void*> small;
  for (int i = 0; i < 150; ++i) small.push_back(callbacks.Allocate(8));
  for (void* block : small) ASSERT_NE(block, nullptr);
  EXPECT_EQ(callbacks.GetLiveBytes(), 2010 + 150 * 8 + 152 * kOverhead);
  for (size_t i = 0; i < small.size(); i += 2) callbacks.Free(small[i]);
  for (size_t i = 1; i < small.size(); i += 2) callbacks.Free(small[i]);
  // A block from elsewhere is freed without touching the count; one the
  // count does not know is not grown.
  void* foreign = ZV_Allocate(64, 1, 0);
  EXPECT_EQ(callbacks.Reallocate(foreign, 128), nullptr);
  callbacks.Free(foreign);
  callbacks.Free(a);
  callbacks.Free(b);
  EXPECT_EQ(callbacks.GetLiveBytes(), 0u);
}

}  // namespace
