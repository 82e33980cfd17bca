// The JPEG 2000 module on arbitrary data: CreateDecoder (a hash of the input
// chooses the whole-code-stream flag), GetImageInfo, then Decode into a
// buffer of the announced size, which must answer 1 or 0. A destination one
// byte short must be refused before anything is decoded.
// The kit's own limits (samples, tiles, code-blocks and packets, checked
// from the headers) run as a caller would have them: every input is opened
// under them. Images whose destination passes kMaxOutput bytes are opened
// and not decoded: decoding one within the limits costs what its size costs
// whatever the data (the largest, 2^27 samples from 572 bytes of empty
// code-blocks, takes OpenJPEG some 8 seconds in a release build), and the
// caller, who sizes the destination, chooses to pay it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/image_attributes.h"
#include "codec/jpx_module.h"

namespace {

constexpr uint64_t kMaxOutput = uint64_t{1} << 25;

void Require(bool ok) {
  if (!ok) std::abort();
}

uint32_t Hash(const uint8_t* input, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ input[i]) * 16777619u;
  return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CCodec_JpxModule module;
  const bool whole = (Hash(data, size) & 1) != 0;
  JpxDecodeContext* context = module.CreateDecoder(data, static_cast<uint32_t>(size), whole);
  if (!context) return 0;
  uint32_t width = 0, height = 0, components = 0, colour_space = 0, channels = 0;
  CCodec_ImageAttributes attributes;
  module.GetImageInfo(context, &width, &height, &components, &colour_space, &attributes, &channels);
  Require(width > 0 && height > 0 && components > 0 && channels > 0);
  Require(static_cast<uint64_t>(width) * height * channels <= 0x7FFFFFFF);
  const uint64_t bytes = static_cast<uint64_t>(width) * height * channels;
  if (bytes <= kMaxOutput && channels <= 256) {
    std::vector<uint8_t> offsets(channels);
    for (uint32_t i = 0; i < channels; ++i) offsets[i] = static_cast<uint8_t>(channels - 1 - i);
    std::vector<uint8_t> out(static_cast<size_t>(bytes));
    const auto pitch = static_cast<int32_t>(width * channels);
    Require(module.Decode(context, out.data(), static_cast<uint32_t>(bytes) - 1, pitch, false, offsets.data(),
                          static_cast<int32_t>(channels)) == 0);
    const int32_t result = module.Decode(context, out.data(), static_cast<uint32_t>(bytes), pitch, false,
                                         offsets.data(), static_cast<int32_t>(channels));
    Require(result == 0 || result == 1);
  }
  module.DestroyDecoder(context);
  return 0;
}
