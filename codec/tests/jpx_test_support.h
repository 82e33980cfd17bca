// Helpers of the JPEG 2000 tests: decoding through the module, JP2 files
// put together around a code-stream, and OpenJPEG's own command-line tools
// (opj_compress, opj_decompress) as the independent side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/image_attributes.h"
#include "codec/jpx_module.h"
#include "core/tests/oracle_tools.h"

namespace jpx_test {

using Bytes = std::vector<uint8_t>;

struct Decoded {
  bool opened = false;
  int32_t result = -1;  // of Decode; -1 when it was not called
  uint32_t width = 0, height = 0, components = 0, colour_space = 0, channels = 0;
  float aspect_ratio = 0;
  Bytes pixels;  // rows of width * channels bytes, channels in order
};

// Opens, reads the information and decodes with the channels in order.
inline Decoded Decode(const Bytes& data, bool whole_codestream = false) {
  CCodec_JpxModule module;
  Decoded out;
  JpxDecodeContext* context = module.CreateDecoder(data.data(), static_cast<uint32_t>(data.size()), whole_codestream);
  if (!context) return out;
  out.opened = true;
  CCodec_ImageAttributes attributes;
  module.GetImageInfo(context, &out.width, &out.height, &out.components, &out.colour_space, &attributes,
                      &out.channels);
  out.aspect_ratio = attributes.aspect_ratio;
  std::vector<uint8_t> offsets(out.channels);
  for (uint32_t i = 0; i < out.channels; ++i) offsets[i] = static_cast<uint8_t>(i);
  const uint32_t pitch = out.width * out.channels;
  out.pixels.assign(static_cast<size_t>(pitch) * out.height, 0);
  out.result = module.Decode(context, out.pixels.data(), static_cast<uint32_t>(out.pixels.size()),
                             static_cast<int32_t>(pitch), false, offsets.data(), static_cast<int32_t>(out.channels));
  module.DestroyDecoder(context);
  return out;
}

inline void Put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline Bytes Box(const char* type, const Bytes& contents) {
  Bytes box;
  Put32(box, static_cast<uint32_t>(contents.size() + 8));
  box.insert(box.end(), type, type + 4);
  box.insert(box.end(), contents.begin(), contents.end());
  return box;
}

// A 'resc' or 'resd' box: vertical and horizontal grid points per metre as
// numerator / denominator x 10^exponent.
inline Bytes ResolutionBox(const char* type, uint16_t vn, uint16_t vd, uint16_t hn, uint16_t hd, int8_t ve,
                           int8_t he) {
  return Box(type, {static_cast<uint8_t>(vn >> 8), static_cast<uint8_t>(vn), static_cast<uint8_t>(vd >> 8),
                    static_cast<uint8_t>(vd), static_cast<uint8_t>(hn >> 8), static_cast<uint8_t>(hn),
                    static_cast<uint8_t>(hd >> 8), static_cast<uint8_t>(hd), static_cast<uint8_t>(ve),
                    static_cast<uint8_t>(he)});
}

// A JP2 file around a code-stream: signature, file type, a header with the
// image header, an enumerated colour box and `extra` header boxes.
inline Bytes WrapJp2(const Bytes& codestream, uint32_t width, uint32_t height, uint16_t components,
                     uint32_t colour_space, const Bytes& extra = {}) {
  Bytes file = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  const Bytes type = Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  file.insert(file.end(), type.begin(), type.end());
  Bytes ihdr;
  Put32(ihdr, height);
  Put32(ihdr, width);
  ihdr.push_back(static_cast<uint8_t>(components >> 8));
  ihdr.push_back(static_cast<uint8_t>(components));
  ihdr.insert(ihdr.end(), {7, 7, 0, 0});  // 8 bits, JPEG 2000, colour known, no rights
  Bytes colour = {1, 0, 0};
  Put32(colour, colour_space);
  Bytes header = Box("ihdr", ihdr);
  const Bytes colr = Box("colr", colour);
  header.insert(header.end(), colr.begin(), colr.end());
  header.insert(header.end(), extra.begin(), extra.end());
  const Bytes jp2h = Box("jp2h", header);
  file.insert(file.end(), jp2h.begin(), jp2h.end());
  const Bytes jp2c = Box("jp2c", codestream);
  file.insert(file.end(), jp2c.begin(), jp2c.end());
  return file;
}

// The contents of the first contiguous code-stream box of a JP2 file.
inline Bytes CodestreamOf(const Bytes& jp2) {
  size_t at = 12;
  while (at + 8 <= jp2.size()) {
    const uint32_t length = static_cast<uint32_t>(jp2[at]) << 24 | jp2[at + 1] << 16 | jp2[at + 2] << 8 | jp2[at + 3];
    const size_t end = length == 0 ? jp2.size() : at + length;
    if (std::string(jp2.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    jp2.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "jp2c") {
      return Bytes(jp2.begin() + static_cast<std::ptrdiff_t>(at + 8), jp2.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (length < 8 && length != 0) break;
    at = end;
  }
  return {};
}

// Samples in opj_compress's raw input: big-endian for more than 8 bits.
inline Bytes RawSamples(const std::vector<int32_t>& samples, int32_t precision) {
  Bytes raw;
  for (int32_t value : samples) {
    if (precision > 8) raw.push_back(static_cast<uint8_t>(value >> 8));
    raw.push_back(static_cast<uint8_t>(value));
  }
  return raw;
}

// What opj_decompress writes as raw: every component upsampled to the image
// size, plane after plane, little-endian for more than 8 bits, signed samples
// in two's complement of their precision.
inline std::vector<int32_t> ReadOpjRaw(const Bytes& raw, size_t count, int32_t precision, bool is_signed) {
  std::vector<int32_t> samples;
  const size_t bytes = precision > 8 ? 2 : 1;
  if (raw.size() != count * bytes) return samples;
  for (size_t i = 0; i < count; ++i) {
    int32_t value = (bytes == 2 ? raw[2 * i] | raw[2 * i + 1] << 8 : raw[i]) & ((1 << precision) - 1);
    if (is_signed && value >= 1 << (precision - 1)) value -= 1 << precision;
    samples.push_back(value);
  }
  return samples;
}

}  // namespace jpx_test
