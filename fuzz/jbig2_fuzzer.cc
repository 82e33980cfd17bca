// The JBIG2 document decoder on arbitrary data: files (any organisation),
// embedded streams with and without a block of global segments, and decoding
// into a caller's buffer. Each input is decoded once straight through and
// once pausing at every chance; both must end finished or failed, and when
// both finish they must give the same page.
// Input: byte 0 selects the form (bits 0-1: file, embedded, embedded with
// globals, into a buffer), bytes 1-2 the size of the global block (little
// endian), then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_module_interface.h"

namespace {

// The core-heap callbacks with a budget for the whole decode, so that huge
// regions (which decode correctly, only slowly) stay within the time limit:
// past the budget allocations fail, as they would with memory exhausted.
class BudgetModule : public CPDF_Jbig2Interface {
 public:
  static constexpr size_t kBudget = 1 << 20;

  void* Allocate(size_t size) override { return Take(size) ? CPDF_Jbig2Interface::Allocate(size) : nullptr; }
  void* AllocateArray(uint32_t count, uint32_t unit) override {
    return Take(static_cast<size_t>(count) * unit) ? CPDF_Jbig2Interface::AllocateArray(count, unit) : nullptr;
  }
  void* AllocateArray3(uint32_t unit, uint32_t width, uint32_t height) override {
    return Take(static_cast<size_t>(unit) * width * height) ? CPDF_Jbig2Interface::AllocateArray3(unit, width, height)
                                                            : nullptr;
  }
  void* Reallocate(void* block, size_t size) override {
    return Take(size) ? CPDF_Jbig2Interface::Reallocate(block, size) : nullptr;
  }

 private:
  bool Take(size_t size) {
    if (size > kBudget - used_) return false;
    used_ += size;
    return true;
  }
  size_t used_ = 0;
};

class Pause : public IZV_PauseCheck {
 public:
  explicit Pause(bool always) : always_(always) {}
  bool ShouldPause() override { return always_; }

 private:
  bool always_;
};

struct Result {
  int32_t status = 0;
  std::vector<uint8_t> page;  // width, height and rows, padding bits cleared
};

std::vector<uint8_t> Snapshot(const uint8_t* data, int32_t width, int32_t height, int32_t stride) {
  std::vector<uint8_t> out(8);
  std::memcpy(out.data(), &width, 4);
  std::memcpy(out.data() + 4, &height, 4);
  if (!data) return out;
  const int32_t bytes = (width + 7) / 8;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + static_cast<size_t>(y) * stride;
    out.insert(out.end(), row, row + bytes);
    if (width % 8) out.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  return out;
}

Result Decode(int form, const uint8_t* globals, uint32_t global_size, const uint8_t* data, uint32_t size,
              bool pausing) {
  BudgetModule module;
  Pause pause(pausing);
  Result result;
  const int32_t organisation = form == 0 ? CJBig2_DocDecoder::kFile : CJBig2_DocDecoder::kEmbedded;
  CJBig2_DocDecoder* decoder =
      CJBig2_DocDecoder::Create(&module, globals, global_size, data, size, organisation, &pause);
  if (!decoder) return result;
  constexpr int32_t kWidth = 61;
  constexpr int32_t kHeight = 45;
  constexpr int32_t kPitch = 9;
  std::vector<uint8_t> buffer(kPitch * kHeight, 0);
  CJBig2_Bitmap* page = nullptr;
  if (form == 3) {
    decoder->StartIntoBuffer(buffer.data(), kWidth, kHeight, kPitch, &pause);
  } else {
    decoder->StartFirstPage(&page, &pause);
  }
  int32_t rounds = 0;
  while (decoder->GetStatus() == 3) {
    if (++rounds > 1000000) std::abort();  // a pause loop that never ends
    decoder->Continue(&pause);
  }
  result.status = decoder->GetStatus();
  if (result.status != 4 && result.status != -1) std::abort();
  if (form != 3 && !page) page = decoder->TakePage();
  CJBig2_DocDecoder::Destroy(decoder);
  if (form == 3) {
    result.page = Snapshot(buffer.data(), kWidth, kHeight, kPitch);
  } else if (page) {
    if (page->HasPixels() && (page->width <= 0 || page->height <= 0 || page->stride < (page->width + 7) / 8)) {
      std::abort();
    }
    result.page = Snapshot(page->data, page->width, page->height, page->stride);
    CJBig2_Bitmap::Destroy(page);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 65536) return 0;
  const int form = data[0] & 3;
  uint32_t global_size = 0;
  const uint8_t* globals = nullptr;
  const uint8_t* stream = data + 3;
  uint32_t stream_size = static_cast<uint32_t>(size - 3);
  if (form == 2) {
    global_size = data[1] | (data[2] << 8);
    if (global_size > stream_size) global_size = stream_size;
    globals = stream;
    stream += global_size;
    stream_size -= global_size;
  }
  const Result straight = Decode(form, globals, global_size, stream, stream_size, false);
  const Result paused = Decode(form, globals, global_size, stream, stream_size, true);
  if (straight.status == 4 && paused.status == 4 && straight.page != paused.page) std::abort();
  return 0;
}
