// The ICC module on profile bytes from anywhere: the colour-space query, and
// transforms with the profile as input, output and proof, cached and direct,
// each run over a row and a single colour.
// Input: the profile itself; a few of its bytes (and its size) choose the
// channel counts, intent, swap flags and a grey gamma, so real profiles seed
// it unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <lcms2.h>

#include "codec/icc_module.h"

namespace {

constexpr int kPixels = 7;

struct Choices {
  uint8_t bits[4];
  double gamma;
};

Choices Choose(const uint8_t* data, size_t size) {
  Choices choices;
  for (int i = 0; i < 4; ++i) choices.bits[i] = size ? data[(size * (i + 1) / 5) % size] ^ static_cast<uint8_t>(size >> (i * 4)) : 0;
  choices.gamma = 0;
  if (size >= 8) std::memcpy(&choices.gamma, data + size - 8, 8);
  return choices;
}

// A row through the transform and one colour, with buffers big enough for
// any pixel the transform can hold (15 channels of doubles).
void Run(CCodec_IccModule& module, IccTransform* transform, uint8_t seed) {
  if (!transform) return;
  std::vector<uint8_t> source(kPixels * 16 * 8), destination(kPixels * 16 * 8);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + seed);
  module.TranslateScanline(transform, destination.data(), source.data(), kPixels);
  float colour[16];
  for (int i = 0; i < 16; ++i) colour[i] = static_cast<float>((seed + i * 29) % 300) / 255.0f - 0.1f;
  float out[16];
  module.TranslateColour(transform, colour, out, transform->output_channels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const Choices choices = Choose(data, size);
  const auto length = static_cast<uint32_t>(size);
  CCodec_IccModule module;
  const int32_t code = module.GetProfileColourSpace(data, length);

  // Direct: as input to sRGB, with the space's usual channel count or a
  // chosen one; as the CMYK output of itself.
  const int32_t usual = code == kIccColourSpaceCmyk ? 4 : code == kIccColourSpaceGray ? 1 : 3;
  const int32_t channels = (choices.bits[0] & 0x80) ? (choices.bits[0] & 15) : usual;
  const int32_t intent = choices.bits[1] & 3;
  const uint32_t swap = (choices.bits[1] & 4) ? kIccFormatSwap : 0;
  IccTransform* direct = module.CreateTransformToSrgb(data, length, channels, intent, swap);
  Run(module, direct, choices.bits[2]);
  module.DestroyTransform(direct);
  direct = module.CreateTransformToCmyk(data, length, channels, data, length, intent, swap, (choices.bits[1] & 8) ? kIccFormatSwap : 0);
  Run(module, direct, choices.bits[3]);
  module.DestroyTransform(direct);

  // Cached: the profile as input, output and proof beside the built-in sRGB
  // and a grey of a chosen gamma; the same request twice.
  const IccProfileDescription profile = {0, kIccSourceBytes, swap | (static_cast<uint32_t>(choices.bits[2] & 31) << 16), data, length, 0};
  const IccProfileDescription srgb = {kIccFamilySrgb, kIccSourceBuiltIn, 0, nullptr, 0, 0};
  const IccProfileDescription gray = {kIccFamilyGray, kIccSourceBuiltIn, 0, nullptr, 0, choices.gamma};
  const uint32_t flags = (choices.bits[3] & 1) ? cmsFLAGS_NOOPTIMIZE : 0;
  Run(module, module.CreateTransform(&profile, &srgb, nullptr, intent, flags, 0, 0), choices.bits[0]);
  Run(module, module.CreateTransform(&srgb, &profile, nullptr, intent, flags, 0, 0), choices.bits[1]);
  Run(module, module.CreateTransform(&srgb, &srgb, &profile, intent, flags, intent ^ 1, cmsFLAGS_SOFTPROOFING),
      choices.bits[2]);
  Run(module, module.CreateTransform(&gray, &profile, nullptr, intent, flags, 0, 0), choices.bits[3]);
  Run(module, module.CreateTransform(&profile, &srgb, nullptr, intent, flags, 0, 0), choices.bits[0]);
  return 0;
}
