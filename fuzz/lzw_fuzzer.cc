// LZW decoding on arbitrary codes with fuzzed parameters. Counting, decoding
// into a caller's buffer of exactly the counted size and DecodeToNewBuffer
// (which counts and allocates itself, or decodes once into an estimate's
// room) must agree; DecodeToBuffer then runs the predictors over the result.
// Input: 6 bytes of parameters, then the code stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/flate_module.h"
#include "codec/lzw_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 65536) return 0;
  const bool early_change = data[0] & 1;
  static const int32_t kPredictors[] = {0, 2, 10, 11, 12, 13, 14, 15};
  const int32_t predictor = kPredictors[(data[0] >> 1) & 7];
  const int32_t colours = data[1] & 0x3F;
  static const int32_t kBits[] = {1, 2, 4, 8, 16, 8, 8, 5};
  const int32_t bits = kBits[data[2] & 7];
  const int32_t columns = data[3] | (data[4] << 8);
  const uint8_t* source = data + 6;
  const auto source_size = static_cast<uint32_t>(size - 6);

  CCodec_LzwDecoder* decoder = new CCodec_LzwDecoder(early_change);
  uint64_t counted = 0;
  uint32_t consumed = 0;
  const CCodec_LzwDecoder::Result counting =
      decoder->Decode(source, source_size, nullptr, UINT64_MAX, &counted, &consumed);
  if (consumed > source_size) std::abort();
  uint8_t* whole = nullptr;
  uint64_t whole_length = 0;
  uint32_t whole_consumed = 0;
  const CCodec_LzwDecoder::Result whole_result =
      decoder->DecodeToNewBuffer(source, source_size, kCodecMaxDecodedSize, &whole, &whole_length, &whole_consumed);
  if (whole_result != counting || whole_length != counted || whole_consumed != consumed) std::abort();
  if (counted > 0) {
    std::vector<uint8_t> exact(counted);
    uint64_t length = 0;
    const CCodec_LzwDecoder::Result filled =
        decoder->Decode(source, source_size, exact.data(), counted, &length, &consumed);
    if (filled != counting || length != counted || std::memcmp(exact.data(), whole, counted) != 0) std::abort();
    if (whole[counted] != 0) std::abort();
  }
  // With a size estimate (none, right, far too small, too large) the one
  // pass gives what counting first gives.
  const uint64_t estimates[] = {0, counted, uint64_t{data[5]} + 1, counted * 3 + 1};
  const uint64_t estimate = estimates[data[5] & 3];
  if (estimate != 0) {
    uint8_t* once = nullptr;
    uint64_t once_length = 0;
    uint32_t once_consumed = 0;
    const CCodec_LzwDecoder::Result once_result = decoder->DecodeToNewBuffer(
        source, source_size, kCodecMaxDecodedSize, &once, &once_length, &once_consumed, estimate);
    if (once_result != whole_result || once_length != whole_length || once_consumed != whole_consumed) std::abort();
    if (once_length > 0 && (std::memcmp(once, whole, once_length) != 0 || once[once_length] != 0)) std::abort();
    ZV_Release(once, 0);
  }
  ZV_Release(whole, 0);
  delete decoder;

  CCodec_FlateModule module;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  const int32_t used = module.DecodeToBuffer(true, source, source_size, early_change, predictor, colours, bits,
                                             columns, 0, &out, &out_size);
  // Without a predictor a success hands over exactly the counted bytes (PNG
  // rows of filter bytes alone decode to nothing).
  if (used >= 0 && predictor == 0 && (!out || out_size != counted)) std::abort();
  if ((out == nullptr) != (out_size == 0)) std::abort();
  ZV_Release(out, 0);
  return 0;
}
