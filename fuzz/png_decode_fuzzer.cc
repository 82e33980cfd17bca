// The PNG module on arbitrary data: the decoder with transformations chosen
// by a hash of the input (so that plain files are inputs too), whole image and row by row (rows of every pass, then an
// earlier row again), and the progressive reader fed in pieces, which must
// give the same rows for the same data each time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "codec/image_attributes.h"
#include "codec/png_module.h"

namespace {

// Images above this many bytes are read a few rows at a time only.
constexpr uint64_t kMaxImageBytes = 1u << 24;

// Any failed check aborts, so the fuzzer reports the input as a crash.
void Require(bool ok) {
  if (!ok) std::abort();
}

// Hashes the input with 32-bit FNV-1a and XORs the four hash bytes into one. Bits 0 to 7 choose
// the decoder transformations, and bits 6 and 7 also choose the progressive colour type. Because
// the choice comes from the whole input, any plain PNG file gets some fixed set of options.
uint8_t Options(const uint8_t* input, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ input[i]) * 16777619u;
  return static_cast<uint8_t>(hash ^ hash >> 8 ^ hash >> 16 ^ hash >> 24);
}

// Receives the progressive reader's callbacks through the context pointer, so it can size one
// image buffer and check each row index it is given.
struct Progressive {
  std::vector<uint8_t> image;
  size_t row_bytes = 0;
  int32_t height = 0;
  int32_t wanted_type = 0;
  int rows_done = 0;

  static int Header(void* context, int32_t width, int32_t height, int32_t bits, int32_t passes, int32_t* colour_type,
                    double* gamma) {
    auto* self = static_cast<Progressive*>(context);
    Require(bits == 8 && (passes == 1 || passes == 7));
    // Indexed by PNG colour type: grey 1, RGB 3, palette 3, grey with alpha 2, RGBA 4. Types 1 and
    // 5 map to 0 and are declined.
    static const int kChannels[7] = {1, 0, 3, 3, 2, 0, 4};
    const int channels = self->wanted_type >= 0 && self->wanted_type < 7 ? kChannels[self->wanted_type] : 0;
    // Returning 0 declines the image. The size limit assumes 4 bytes a pixel whatever the channel
    // count. For example, 2048 by 2048 gives 16777216 bytes, which is still accepted.
    if (channels == 0 || static_cast<uint64_t>(width) * height * 4 > kMaxImageBytes) return 0;
    *colour_type = self->wanted_type;
    *gamma = 2.2;
    // With wanted type 6 and width 100, each row is 400 bytes.
    self->row_bytes = static_cast<size_t>(width) * channels;
    self->height = height;
    self->image.assign(self->row_bytes * static_cast<size_t>(height), 0);
    return 1;
  }
  // Hands out a pointer into the image vector only for rows in range, so the reader writes each
  // row at its own place.
  static int AskBuffer(void* context, int32_t row, uint8_t** buffer) {
    auto* self = static_cast<Progressive*>(context);
    Require(row >= 0 && row < self->height);
    *buffer = self->image.data() + self->row_bytes * static_cast<size_t>(row);
    return 1;
  }
  static void RowDone(void* context, int32_t pass, int32_t row) {
    auto* self = static_cast<Progressive*>(context);
    Require(pass >= 0 && pass < 7 && row >= 0 && row < self->height);
    ++self->rows_done;
  }
};

std::vector<uint8_t> ReadProgressively(CCodec_PngModule& module, const uint8_t* data, size_t size, uint8_t options,
                                       uint32_t seed) {
  static const int kTypes[4] = {0, 2, 4, 6};
  Progressive progressive;
  // The top two option bits pick grey, RGB, grey with alpha or RGBA.
  progressive.wanted_type = kTypes[options >> 6];
  module.header_callback = Progressive::Header;
  module.ask_buffer_callback = Progressive::AskBuffer;
  module.row_done_callback = Progressive::RowDone;
  CCodec_PngProgressive* context = module.StartProgressive(&progressive);
  if (!context) return {};
  std::mt19937 random(seed);
  CCodec_ImageAttributes attributes;
  // Feeds pieces of 1 to 2000 bytes, cut by the seeded generator, and stops early when the reader
  // refuses a piece.
  for (size_t offset = 0; offset < size;) {
    const size_t piece = std::min<size_t>(1 + random() % 2000, size - offset);
    if (!module.FeedInput(context, data + offset, static_cast<uint32_t>(piece), &attributes)) break;
    offset += piece;
  }
  module.FinishProgressive(context);
  // The same check on the attributes as after the whole-buffer decode.
  Require(attributes.time[19] == 0);
  // Empty when the reader could not start or the header was declined.
  return progressive.image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
  if (input_size < 1 || input_size > (1u << 20)) return 0;
  const uint8_t options = Options(input, input_size);
  const uint8_t* data = input;
  const size_t size = input_size;
  CCodec_PngModule module;
  CCodec_ImageAttributes attributes;
  ICodec_PngDecoder* decoder = module.CreateDecoderFromBuffer(data, static_cast<uint32_t>(size), &attributes);
  if (decoder) {
    Require(attributes.time[19] == 0);
    if (options & 1) decoder->RequestStrip16();
    if (options & 2) decoder->RequestPaletteToRgb();
    if (options & 4) decoder->RequestGreyToRgb();
    if (options & 8) decoder->RequestTrnsToAlpha();
    if (options & 16) decoder->RequestBgr();
    if (options & 32) decoder->SetBackgroundArgb(0x80FF4020);
    if (options & 64) decoder->RequestFiller(0xFF, 1);
    if (options & 128) decoder->RequestGreyExpand();
    if (decoder->ApplyTransforms()) {
      const int32_t height = decoder->GetHeight();
      const int32_t passes = decoder->GetPassCount();
      const auto row_bytes = static_cast<size_t>(decoder->GetRowBytes());
      // Computed in 64 bits, so a large row size times the height cannot wrap below the limit.
      if (row_bytes * static_cast<uint64_t>(height) <= kMaxImageBytes) {
        const uint8_t* image = decoder->ReadImage();
        std::vector<uint8_t> row(row_bytes);
        // Every pass is read only when the whole image decoded. A failed row ends that pass early.
        for (int32_t pass = 0; pass < passes && image; ++pass) {
          for (int32_t y = 0; y < height; ++y) {
            if (!decoder->ReadLines(pass, y, row.data())) break;
          }
        }
        // The last pass leaves each row whole: an earlier row read again
        // through every pass is the image's.
        if (image && passes == 1 && height > 1) {
          // For example, height 5 reads row 2 and compares it with the bytes at offset 2 times
          // row_bytes in the decoded image.
          if (decoder->ReadLines(0, height / 2, row.data())) {
            Require(std::memcmp(row.data(), image + row_bytes * static_cast<size_t>(height / 2), row_bytes) == 0);
          }
        }
      } else {
        std::vector<uint8_t> row(row_bytes);
        // Large images get only the first four rows of pass 0, which still exercises row decoding.
        for (int32_t y = 0; y < std::min(height, 4); ++y) decoder->ReadLines(0, y, row.data());
      }
    }
    delete decoder;
  }
  const std::vector<uint8_t> first = ReadProgressively(module, data, size, options, 1);
  const std::vector<uint8_t> second = ReadProgressively(module, data, size, options, 2);
  // Two different seeds cut the input differently, so equal images show the result does not depend
  // on how the data arrives.
  Require(first == second);
  return 0;
}
