// The JBIG2 document decoder on arbitrary data: files (any organisation),
// embedded streams with and without a block of global segments, and decoding
// into a caller's buffer. Each input is decoded once straight through and
// once pausing at every chance; both must end finished or failed, and when
// both finish they must give the same page.
// With bit 2 of byte 0 set, the same forms go through the JBIG2 module's
// entries instead: the progressive start/continue pair with and without a
// pause object (DecodeEmbedded is the start without one), paused at every
// chance, into a caller's buffer whose pitch (bits 3-5) may be under the
// word-padded row; some paused decodes are abandoned half way (bit 6), which
// must release everything.
// The decoder runs with its own bound on what a decode may hold, as it
// would for a caller. Its work is held to a quarter of what a small page
// allows (kWorkCeiling): a page of 100 MB takes seconds to decode by design,
// which is no finding, and the instrumented build decodes several times as
// slowly as a release build; any work the decoder does not count still
// shows as a timeout.
// Input: byte 0 selects the form (bits 0-1: file, embedded, embedded with
// globals, into a buffer), bytes 1-2 the size of the global block (little
// endian), then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/jbig2/jbig2_module_interface.h"
#include "core/memory.h"
#include "core/memory_stream.h"

namespace {

constexpr uint64_t kWorkCeiling = CJBig2_DocDecoder::kWorkAllowance / 4;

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
  CPDF_Jbig2Interface module;
  module.SetWorkCeiling(kWorkCeiling);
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
  // Every block went back, and the decode never held more than its bound.
  if (module.GetLiveBytes() != 0 || module.GetPeakBytes() > CPDF_Jbig2Interface::kMaxDecodeBytes) std::abort();
  return result;
}

// Through the module: the page with 1 = black (embedded results inverted
// back), width, height and rows as Snapshot gives them.
Result ModuleDecode(int form, const uint8_t* globals, uint32_t global_size, const uint8_t* data, uint32_t size,
                    bool pausing, int32_t pitch_choice, bool abandon) {
  static CCodec_Jbig2Module module;
  Pause pause(pausing);
  Result result;
  // Goes on after every pause until the decode ends, or abandons it after two
  // rounds (it then counts as failed), and destroys the state.
  auto drive = [&](CCodec_Jbig2DecodeState* state, int32_t status) {
    int32_t rounds = 0;
    while (status == 3 && !(abandon && rounds == 2)) {
      if (++rounds > 1000000) std::abort();
      status = module.ContinueDecode(state, &pause);
    }
    module.DestroyDecodeState(state);
    return status == 3 ? -1 : status;
  };
  if (form == 0) {
    // The page's size comes from the data: the decode runs in a state whose
    // callbacks can be given the work ceiling (DecodeFile is this call with
    // no pause object).
    IZV_MemoryStream* file = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data), size, false);
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    uint8_t* out = nullptr;
    CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
    state->callbacks.SetWorkCeiling(kWorkCeiling);
    result.status = drive(state, module.StartDecodeFile(state, file, &width, &height, &pitch, &out,
                                                        pausing ? &pause : nullptr, nullptr));
    file->Release();
    if (result.status == 4 && (!out || width <= 0 || height <= 0 || pitch < (width + 7) / 8)) std::abort();
    if (result.status != 4 && result.status != -1) std::abort();
    if (result.status == 4) result.page = Snapshot(out, width, height, pitch);
    ZV_Release(out, 0);
    return result;
  }
  constexpr int32_t kWidth = 61;
  constexpr int32_t kHeight = 45;
  const int32_t pitch = 8 + pitch_choice;  // 8 holds a row of 61 pixels; the padded row is 12
  std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * kHeight, 0x5A);
  // Without a pause object this is DecodeEmbedded, in a state that can be
  // given the work ceiling.
  CCodec_Jbig2DecodeState* state = module.CreateDecodeState();
  state->callbacks.SetWorkCeiling(kWorkCeiling);
  result.status = drive(state, module.StartDecodeEmbedded(state, kWidth, kHeight, data, size, globals, global_size,
                                                          buffer.data(), pitch, pausing ? &pause : nullptr, nullptr));
  if (result.status != 4 && result.status != -1) std::abort();
  if (result.status == 4) {
    for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(~byte);
    result.page = Snapshot(buffer.data(), kWidth, kHeight, pitch);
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
  if (data[0] & 4) {
    const int32_t pitch_choice = (data[0] >> 3) & 7;
    const bool abandon = (data[0] >> 6) & 1;
    // The module decodes embedded streams straight into the caller's buffer,
    // so for these the file form decodes into a buffer too.
    const int module_form = form == 3 ? 1 : form;
    const Result straight = ModuleDecode(module_form, globals, global_size, stream, stream_size, false, pitch_choice,
                                         false);
    const Result paused =
        ModuleDecode(module_form, globals, global_size, stream, stream_size, true, pitch_choice, abandon);
    if (straight.status == 4 && paused.status == 4 && straight.page != paused.page) std::abort();
    return 0;
  }
  const Result straight = Decode(form, globals, global_size, stream, stream_size, false);
  const Result paused = Decode(form, globals, global_size, stream, stream_size, true);
  if (straight.status == 4 && paused.status == 4 && straight.page != paused.page) std::abort();
  return 0;
}
