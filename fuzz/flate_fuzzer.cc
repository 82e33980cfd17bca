// The flate module's decoders on arbitrary data with fuzzed parameters: the
// whole-buffer decoder (flate or LZW, any predictor) and the row decoder.
// Input: 12 bytes of parameters, then the encoded data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/flate_module.h"
#include "codec/flate_scanline_decoder.h"

namespace {

// Indexed by the low four bits of the second parameter byte, so each of the 16 entries is equally
// likely; 2, 12 and 15 appear twice and so are drawn twice as often, beside values such as 3, 9,
// 255 and -1.
const int32_t kPredictors[] = {0, 1, 2, 10, 11, 12, 13, 14, 15, 2, 12, 15, 3, 9, 255, -1};
// Shared by the flate bit depth and the image bit depth, each picked by three bits; the 0 entry
// for the image depth skips the row decoder below.
const int32_t kBits[] = {1, 2, 4, 8, 16, 8, 0, 3};

struct Parameters {
  bool lzw, early_change;
  int32_t predictor, colours, bits, columns;
  int32_t width, height, components, image_bits;
  uint32_t estimate;
};

Parameters Read(const uint8_t* p) {
  Parameters r;
  r.lzw = p[0] & 1;
  r.early_change = p[0] & 2;
  r.predictor = kPredictors[p[1] & 15];
  // With the high bit set, the low seven bits are negated, giving 0 down to -127 (0x85 gives -5);
  // otherwise only the low five bits count, giving 0 to 31 (0x25 gives 5).
  r.colours = (p[2] & 0x80) ? -(p[2] & 0x7F) : p[2] & 0x1F;
  r.bits = kBits[p[3] & 7];
  // Ten bits less 16, so the columns run from -16 (both bytes zero) up to 1007.
  r.columns = (p[4] | ((p[5] & 3) << 8)) - 16;
  r.width = 1 + (p[6] | ((p[7] & 1) << 8));
  r.height = 1 + (p[8] & 63);
  r.components = 1 + (p[9] & 3);
  r.image_bits = kBits[(p[9] >> 2) & 7];
  // Bit 0 of this value also decides whether the row decoder gets SetOutputSize.
  r.estimate = p[10] | (p[11] << 8);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > 65536) return 0;
  const Parameters p = Read(data);
  const uint8_t* source = data + 12;
  const auto source_size = static_cast<uint32_t>(size - 12);
  CCodec_FlateModule module;

  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  const int32_t consumed = module.DecodeToBuffer(p.lzw, source, source_size, p.early_change, p.predictor, p.colours,
                                                 p.bits, p.columns, p.estimate, &out, &out_size);
  // The decoder may report less input than it was given but never more.
  if (consumed > static_cast<int32_t>(source_size)) std::abort();
  if ((out == nullptr) != (out_size == 0)) std::abort();
  if (consumed < 0 && out) std::abort();
  ZV_Release(out, 0);

  // Only the flate row decoder is exercised, and only with a nonzero image bit depth.
  if (p.lzw || p.image_bits == 0) return 0;
  ICodec_ScanlineDecoder* decoder = module.CreateDecoder(source, source_size, p.width, p.height, p.components,
                                                         p.image_bits, p.predictor, p.colours, p.bits, p.columns);
  if (!decoder) return 0;
  if (p.estimate & 1) decoder->SetOutputSize(p.width, p.height);
  const int32_t pitch = static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch();
  uint32_t sum = 0;
  for (int32_t row = 0; row < p.height; ++row) {
    const uint8_t* line = decoder->GetScanline(row);
    if (!line) std::abort();  // flate rows past the data are zero, never missing
    // Reads the first and last byte of each row, so a row shorter than the reported pitch is
    // caught by the sanitizers.
    sum += line[0] + line[pitch - 1];
  }
  // Back and forth through the cache or by restarting.
  decoder->SeekScanline(p.height / 2, nullptr);
  // A row before the one sought, so the decoder has to go backwards.
  if (!decoder->GetScanline(p.height / 3)) std::abort();
  if (decoder->GetSourceOffset() > static_cast<int32_t>(source_size)) std::abort();
  static_cast<CCodec_FlateScanlineDecoder*>(decoder)->Release();
  // The result depends on every byte summed.
  return sum == 0xFFFFFFFF;
}
