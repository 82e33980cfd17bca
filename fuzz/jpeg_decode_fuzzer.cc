// The JPEG row decoder and the progressive reader on arbitrary data. A hash
// of the input chooses the colour transform, a scaled output and the chunking
// of the progressive feed, so that plain files are inputs too. Rows are read forward,
// then one earlier row again (a restart); the progressive reader reads the
// input in pieces and whole, and fed whole must give the decoder's rows
// where both read the whole image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

#include "codec/jpeg_decoder.h"
#include "codec/jpeg_module.h"

namespace {

// Images above this many samples are only set up, by both readers, under the
// module's own limits (which refuse the largest before anything is decoded):
// decoding one within them costs what the image's size costs, up to seconds
// for the largest, whatever the data.
constexpr uint64_t kMaxSamples = 1u << 20;

void Require(bool ok) {
  if (!ok) std::abort();
}

uint8_t Options(const uint8_t* input, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ input[i]) * 16777619u;
  return static_cast<uint8_t>(hash ^ hash >> 8 ^ hash >> 16 ^ hash >> 24);
}

// Reads the image with the progressive reader, fed in random pieces or the
// whole input in one piece: the rows read into *image, how many into *rows,
// the height the header gave into *height. False when no context started.
bool ReadProgressive(CCodec_JpegModule& module, const uint8_t* data, uint32_t size, uint8_t options, bool in_pieces,
                     std::vector<uint8_t>* image, int32_t* rows, int32_t* height) {
  CCodec_JpegProgressive* context = module.StartProgressive();
  if (!context) return false;
  std::mt19937 random(options);
  std::vector<uint8_t> pending;
  size_t offset = 0;
  auto feed_more = [&]() {
    if (offset >= size) return false;
    const uint8_t* left = nullptr;
    const uint32_t count = module.GetAvailableInput(context, &left);
    // At least as much as is still waiting, as a growing receive buffer
    // would: libjpeg reads a suspended row again from its start, so pieces
    // much smaller than a row cost time in the square of the row's bytes.
    const size_t piece =
        in_pieces ? std::min<size_t>(std::max<size_t>(1 + random() % (options & 0x80 ? 64 : 4096), count),
                                     size - offset)
                  : size - offset;
    std::vector<uint8_t> next(left, left + count);
    next.insert(next.end(), data + offset, data + offset + piece);
    offset += piece;
    pending.swap(next);
    module.FeedInput(context, pending.data(), static_cast<uint32_t>(pending.size()));
    return true;
  };
  int32_t p_width = 0, p_components = 0;
  int32_t result = kCodecJpegNeedMoreInput;
  while ((result = module.ReadHeader(context, &p_width, height, &p_components, nullptr)) == kCodecJpegNeedMoreInput &&
         feed_more()) {
  }
  if (result == kCodecJpegHeaderDone) {
    int started = 0;
    while (!(started = module.StartScanline(context, 1)) && feed_more()) {
    }
    if (started) {
      std::vector<uint8_t> row(static_cast<size_t>(p_width) * p_components + 16);
      const size_t row_bytes = static_cast<size_t>(p_width) * p_components;
      while (*rows < *height) {
        if (module.ReadScanline(context, row.data())) {
          image->insert(image->end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(row_bytes));
          ++*rows;
        } else if (!feed_more()) {
          break;
        }
      }
    }
  }
  module.FinishProgressive(context);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
  if (input_size < 1 || input_size > (1u << 20)) return 0;
  const uint8_t options = Options(input, input_size);
  const uint8_t* data = input;
  const auto size = static_cast<uint32_t>(input_size);
  CCodec_JpegModule module;
  int32_t width = 0, height = 0, components = 0, bits = 0;
  bool transformed = false;
  if (!module.LoadInfo(data, size, &width, &height, &components, &bits, &transformed, nullptr, nullptr, nullptr)) {
    return 0;
  }
  if (static_cast<uint64_t>(width) * height * components > kMaxSamples) {
    ICodec_ScanlineDecoder* decoder = module.CreateDecoder(data, size, 0, 0, 0, (options & 1) != 0);
    if (decoder) static_cast<CCodec_JpegDecoder*>(decoder)->Release();
    CCodec_JpegProgressive* context = module.StartProgressive();
    if (!context) return 0;
    module.FeedInput(context, data, size);
    module.ReadHeader(context, &width, &height, &components, nullptr);
    module.FinishProgressive(context);
    return 0;
  }

  std::vector<uint8_t> whole;
  bool complete = false;
  ICodec_ScanlineDecoder* decoder = module.CreateDecoder(data, size, 0, 0, 0, (options & 1) != 0);
  if (decoder) {
    if (options & 2) decoder->SetOutputSize(width >> (options >> 2 & 3), height >> (options >> 4 & 3));
    const int32_t out_height = decoder->GetOutputHeight();
    const size_t row_bytes = static_cast<size_t>(decoder->GetOutputWidth()) * decoder->GetComponentCount();
    int32_t y = 0;
    for (; y < out_height; ++y) {
      const uint8_t* row = decoder->GetScanline(y);
      if (!row) break;
      whole.insert(whole.end(), row, row + row_bytes);
    }
    complete = y == out_height && !(options & 2) && (options & 1);
    if (y > 1) {
      const uint8_t* again = decoder->GetScanline(y / 2);
      Require(!again || std::memcmp(again, whole.data() + static_cast<size_t>(y / 2) * row_bytes, row_bytes) == 0);
    }
    static_cast<CCodec_JpegDecoder*>(decoder)->Release();
  }

  // The progressive reader twice: fed in random pieces, then fed the whole
  // input at once. On damaged data libjpeg itself gives rows that depend on
  // how many bytes each fill hands it, so only the whole feed, which fills
  // as the decoder does, is held to the decoder's rows; the pieces must
  // read without fault.
  std::vector<uint8_t> pieces_image, whole_image;
  int32_t pieces_rows = 0, whole_rows = 0, p_height = 0;
  if (!ReadProgressive(module, data, size, options, true, &pieces_image, &pieces_rows, &p_height)) return 0;
  ReadProgressive(module, data, size, options, false, &whole_image, &whole_rows, &p_height);
  // The decoder reads data without FF D9 as if it ended with it; the
  // progressive reader reads what there is.
  const bool same_data =
      size >= 2 && data[0] == 0xFF && data[1] == 0xD8 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  if (complete && whole_rows == p_height && same_data) Require(whole_image == whole);
  return 0;
}
