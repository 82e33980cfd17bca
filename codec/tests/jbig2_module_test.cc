// The JBIG2 module's entries on streams coded here: states and wrong-state
// calls, the polarity and extent of embedded results in caller buffers of
// any pitch, pauses, pages that grow while paused, pages without pixels,
// and decodes abandoned half way (the ASan build reports what they leak).
// Real files through the module are in jbig2_real_data_test.cc.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"
#include "core/memory_stream.h"

namespace {

using jbig2_test::AlwaysPause;
using jbig2_test::Bytes;
using jbig2_test::Concat;
using jbig2_test::GenericRegionData;
using jbig2_test::ModuleDecodeFile;
using jbig2_test::ModuleDecoded;
using jbig2_test::NominalAt;
using jbig2_test::PageInfo;
using jbig2_test::RandomImage;
using jbig2_test::Segment;
using jbig2_test::SequentialFile;
using jbig2_test::TestImage;

// An embedded page of `width` x `height` with `image` at (x, y).
Bytes EmbeddedPage(int32_t width, int32_t height, const TestImage& image, int32_t x, int32_t y) {
  return Concat({Segment(0, 48, PageInfo(static_cast<uint32_t>(width), static_cast<uint32_t>(height))),
                 Segment(1, 38, GenericRegionData(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0,
                                                  NominalAt(0), false))});
}

// What a caller's buffer must hold after an embedded decode: 1 = white in
// every byte of it, padding bits and bytes past the row included.
Bytes ExpectedBuffer(int32_t height, int32_t pitch, const TestImage& image, int32_t x, int32_t y) {
  Bytes out(static_cast<size_t>(pitch) * height, 0xFF);
  for (int32_t j = 0; j < image.height; ++j) {
    for (int32_t i = 0; i < image.width; ++i) {
      const int32_t px = x + i;
      const int32_t py = y + j;
      if (image.Get(i, j) && py < height && px < pitch * 8) {
        out[static_cast<size_t>(py) * pitch + px / 8] &= static_cast<uint8_t>(~(0x80 >> (px % 8)));
      }
    }
  }
  return out;
}

// What a file decode hands out; the block is released with it.
struct FileOut {
  ~FileOut() { ZV_Release(data, 0); }
  int32_t Start(ICodec_Jbig2Module& module, CCodec_Jbig2DecodeState* state, IZV_FileRead* file,
                IZV_PauseCheck* pause) {
    return module.StartDecodeFile(state, file, &width, &height, &pitch, &data, pause, nullptr);
  }
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t* data = nullptr;
};

class FileOver {
 public:
  explicit FileOver(const Bytes& data)
      : stream_(ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data.data()), data.size(), false)) {}
  ~FileOver() { stream_->Release(); }
  IZV_FileRead* get() { return stream_; }

 private:
  IZV_MemoryStream* stream_;
};

// The caller's buffer holds exactly height x pitch bytes, so ASan sees any
// write past it. Pitches under the word-padded row (4 bytes here), odd ones
// whose last word is short, and wider ones; straight and paused at every
// row; with globals of size 0, which count as none.
TEST(Jbig2ModuleTest, EmbeddedResultsFillTheCallersBufferInverted) {
  const TestImage image = RandomImage(20, 5, 41);
  const struct {
    int32_t width, height, pitch;
  } cases[] = {{21, 7, 3}, {21, 7, 5}, {24, 3, 3}, {13, 6, 2}, {32, 5, 4}, {21, 2, 11}};
  CCodec_Jbig2Module module;
  const uint8_t no_globals = 0;
  for (const auto& c : cases) {
    const Bytes stream = EmbeddedPage(c.width, c.height, image, 1, 1);
    const Bytes expected = ExpectedBuffer(c.height, c.pitch, image, 1, 1);
    // Pixels of the image beyond the page width are clipped, not written.
    Bytes clipped = expected;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = c.width; x < c.pitch * 8; ++x) {
        clipped[static_cast<size_t>(y) * c.pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    for (int mode = 0; mode < 3; ++mode) {
      Bytes buffer(static_cast<size_t>(c.pitch) * c.height, 0x5A);
      int32_t status = 0;
      int pauses = 0;
      if (mode == 0) {
        status = module.DecodeEmbedded(c.width, c.height, stream.data(), static_cast<uint32_t>(stream.size()),
                                       &no_globals, 0, buffer.data(), c.pitch, nullptr)
                     ? 4
                     : -1;
      } else {
        AlwaysPause always;
        CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
        status = module.StartDecodeEmbedded(state, c.width, c.height, stream.data(),
                                            static_cast<uint32_t>(stream.size()), nullptr, 0, buffer.data(), c.pitch,
                                            mode == 2 ? &always : nullptr, nullptr);
        while (status == 3) {
          ++pauses;
          status = module.ContinueDecode(state, &always);
        }
        module.DestroyDecodeState(state);
      }
      EXPECT_EQ(status, 4) << c.width << "/" << c.pitch << " mode " << mode;
      EXPECT_EQ(buffer, clipped) << c.width << "/" << c.pitch << " mode " << mode;
      if (mode == 2) {
        EXPECT_GT(pauses, 0) << c.width << "/" << c.pitch;
      }
    }
  }
  // A page without any region arrives all white: every byte 0xFF.
  const Bytes blank = Segment(0, 48, PageInfo(13, 3));
  Bytes buffer(3 * 3, 0x5A);
  EXPECT_TRUE(module.DecodeEmbedded(13, 3, blank.data(), static_cast<uint32_t>(blank.size()), nullptr, 0,
                                    buffer.data(), 3, nullptr));
  EXPECT_EQ(buffer, Bytes(9, 0xFF));
  // A buffer that cannot hold a row, or no buffer, is refused untouched.
  Bytes narrow(7 * 2, 0x5A);
  EXPECT_FALSE(module.DecodeEmbedded(21, 7, blank.data(), static_cast<uint32_t>(blank.size()), nullptr, 0,
                                     narrow.data(), 2, nullptr));
  EXPECT_EQ(narrow, Bytes(14, 0x5A));
  EXPECT_FALSE(module.DecodeEmbedded(21, 7, blank.data(), static_cast<uint32_t>(blank.size()), nullptr, 0, nullptr,
                                     3, nullptr));
}

// Null states, a continue with nothing paused or after the end, and a start
// while a decode is paused in the state (refused; the paused decode goes on).
TEST(Jbig2ModuleTest, CallsWithoutStateOrInTheWrongState) {
  CCodec_Jbig2Module module;
  const TestImage image = RandomImage(16, 6, 42);
  const Bytes stream = EmbeddedPage(16, 6, image, 0, 0);
  const Bytes file = SequentialFile({Segment(0, 48, PageInfo(16, 6)),
                                     Segment(1, 38, GenericRegionData(image, 0, 0, 0, 0, NominalAt(0), false)),
                                     Segment(2, 49, Bytes{})});
  FileOver over(file);
  FileOut out;
  Bytes buffer(6 * 2);
  EXPECT_EQ(out.Start(module, nullptr, over.get(), nullptr), 10);
  EXPECT_EQ(module.StartDecodeEmbedded(nullptr, 16, 6, stream.data(), static_cast<uint32_t>(stream.size()), nullptr,
                                       0, buffer.data(), 2, nullptr, nullptr),
            10);
  EXPECT_EQ(module.ContinueDecode(nullptr, nullptr), 10);
  module.DestroyDecodeState(nullptr);
  EXPECT_EQ(buffer, Bytes(12, 0));

  CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
  EXPECT_EQ(module.ContinueDecode(state, nullptr), -1);  // nothing started
  AlwaysPause always;
  ASSERT_EQ(module.StartDecodeEmbedded(state, 16, 6, stream.data(), static_cast<uint32_t>(stream.size()), nullptr, 0,
                                       buffer.data(), 2, &always, nullptr),
            3);
  Bytes other(6 * 2, 0x5A);
  EXPECT_EQ(module.StartDecodeEmbedded(state, 16, 6, stream.data(), static_cast<uint32_t>(stream.size()), nullptr, 0,
                                       other.data(), 2, nullptr, nullptr),
            -1);
  EXPECT_EQ(out.Start(module, state, over.get(), nullptr), -1);
  EXPECT_EQ(other, Bytes(12, 0x5A));
  EXPECT_EQ(out.data, nullptr);
  int32_t status = 3;
  while (status == 3) status = module.ContinueDecode(state, nullptr);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(buffer, ExpectedBuffer(6, 2, image, 0, 0));
  EXPECT_EQ(module.ContinueDecode(state, nullptr), -1);  // finished: nothing to go on with
  // The state serves a new decode once the last has ended.
  EXPECT_EQ(out.Start(module, state, over.get(), nullptr), 4);
  ASSERT_NE(out.data, nullptr);
  EXPECT_EQ(out.width, 16);
  EXPECT_EQ(out.pitch % 4, 0);
  module.DestroyDecodeState(state);
}

// An embedded page so wide that its word-padded row would not fit 32 bits
// is refused before anything is worked out from the width or written to the
// buffer (the buffer here is address space that may not be touched).
TEST(Jbig2ModuleTest, WidthsWhosePaddedRowCannotFitAreRefused) {
  const Bytes stream = Concat({Segment(0, 48, PageInfo(1, 1)), Segment(1, 49, Bytes{})});
  const int32_t width = CJBig2_Bitmap::kMaxWidth + 16;
  const int32_t pitch = width / 8 + 1;
  void* buffer = mmap(nullptr, static_cast<size_t>(pitch), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                      0);
  ASSERT_NE(buffer, MAP_FAILED);
  CCodec_Jbig2Module module;
  EXPECT_FALSE(module.DecodeEmbedded(width, 1, stream.data(), static_cast<uint32_t>(stream.size()), nullptr, 0,
                                     static_cast<uint8_t*>(buffer), pitch, nullptr));
  CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
  EXPECT_EQ(module.StartDecodeEmbedded(state, width, 1, stream.data(), static_cast<uint32_t>(stream.size()), nullptr,
                                       0, static_cast<uint8_t*>(buffer), pitch, nullptr, nullptr),
            -1);
  module.DestroyDecodeState(state);
  munmap(buffer, static_cast<size_t>(pitch));
}

// A file whose page has no pixels (width 0, no page information at all, or
// an empty file) fails, handing out no block.
TEST(Jbig2ModuleTest, FilesWithoutAPageFail) {
  const Bytes no_pixels = SequentialFile({Segment(0, 48, PageInfo(0, 0)), Segment(1, 49, Bytes{})});
  const Bytes no_page = SequentialFile({Segment(0, 51, Bytes{})});
  CCodec_Jbig2Module module;
  for (const Bytes* file : {&no_pixels, &no_page}) {
    AlwaysPause always;
    for (IZV_PauseCheck* pause : {static_cast<IZV_PauseCheck*>(nullptr), static_cast<IZV_PauseCheck*>(&always)}) {
      const ModuleDecoded decoded = ModuleDecodeFile(&module, *file, pause);
      EXPECT_EQ(decoded.status, -1);
      EXPECT_TRUE(decoded.page.rows.empty());
    }
    EXPECT_EQ(ModuleDecodeFile(&module, *file, nullptr, true).status, -1);
  }
  EXPECT_EQ(ModuleDecodeFile(&module, Bytes{}, nullptr, true).status, -1);
}

// A striped page of unknown height grows as its regions arrive: a file
// decode asked to pause hands its block out only once the height is fixed
// (here: at the end of the page), so the block the caller holds is never
// reallocated under it (ASan sees a use after free otherwise), and the size
// it was told is the final one.
TEST(Jbig2ModuleTest, PausedFileHandsOutOnlyAPageThatNoLongerGrows) {
  const TestImage top = RandomImage(30, 8, 43);
  const TestImage bottom = RandomImage(30, 8, 44);
  const Bytes file = SequentialFile({
      Segment(0, 48, PageInfo(30, 0xFFFFFFFF, 0, 0x8000 | 8)),
      Segment(1, 38, GenericRegionData(top, 0, 0, 0, 0, NominalAt(0), false)),
      Segment(2, 50, Bytes{0, 0, 0, 7}),  // end of stripe at row 7
      Segment(3, 38, GenericRegionData(bottom, 0, 20, 0, 0, NominalAt(0), false)),
      Segment(4, 50, Bytes{0, 0, 0, 27}),
      Segment(5, 49, Bytes{}),
  });
  CCodec_Jbig2Module module;
  const ModuleDecoded straight = ModuleDecodeFile(&module, file, nullptr, true);
  ASSERT_EQ(straight.status, 4);
  EXPECT_EQ(straight.page.height, 28);

  FileOver over(file);
  AlwaysPause always;
  FileOut out;
  CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
  int32_t status = out.Start(module, state, over.get(), &always);
  ASSERT_NE(out.data, nullptr);
  EXPECT_EQ(out.height, 28);
  EXPECT_GT(always.asked, 0);
  while (status == 3) status = module.ContinueDecode(state, &always);
  EXPECT_EQ(status, 4);
  EXPECT_TRUE(jbig2_test::FromBitmap(out.data, out.width, out.height, out.pitch) == straight.page);
  module.DestroyDecodeState(state);
}

// Decodes stopped at a pause and destroyed, file and embedded. A file
// decode's block handed out at the pause stays the caller's.
TEST(Jbig2ModuleTest, DestroyingAPausedDecodeReleasesEverything) {
  const TestImage image = RandomImage(40, 12, 45);
  const Bytes file = SequentialFile({Segment(0, 48, PageInfo(40, 12)),
                                     Segment(1, 38, GenericRegionData(image, 0, 0, 0, 0, NominalAt(0), false)),
                                     Segment(2, 49, Bytes{})});
  CCodec_Jbig2Module module;
  for (int rounds = 0; rounds < 2; ++rounds) {  // the file pauses after its first two segments
    FileOver over(file);
    AlwaysPause always;
    FileOut out;
    CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
    int32_t status = out.Start(module, state, over.get(), &always);
    for (int i = 0; i < rounds && status == 3; ++i) status = module.ContinueDecode(state, &always);
    EXPECT_EQ(status, 3);
    module.DestroyDecodeState(state);
  }
  const Bytes stream = EmbeddedPage(40, 12, image, 0, 0);
  Bytes buffer(12 * 5);
  AlwaysPause always;
  CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
  EXPECT_EQ(module.StartDecodeEmbedded(state, 40, 12, stream.data(), static_cast<uint32_t>(stream.size()), nullptr, 0,
                                       buffer.data(), 5, &always, nullptr),
            3);
  EXPECT_EQ(module.ContinueDecode(state, &always), 3);
  module.DestroyDecodeState(state);
}

}  // namespace
