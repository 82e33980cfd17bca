// Netpbm images (P4, P5, P6 with maxval 255, or 65535 taken to its high
// byte) as RGB, for the tests that take
// netpbm's decoders and ImageMagick's writers as references.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace pnm_oracle {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // height rows of width x 3
};

inline bool Parse(const std::vector<uint8_t>& data, Image* image) {
  size_t at = 0;
  auto number = [&](int* value) {
    while (at < data.size() && (std::isspace(data[at]) || data[at] == '#')) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    if (at >= data.size() || !std::isdigit(data[at])) return false;
    *value = 0;
    while (at < data.size() && std::isdigit(data[at])) *value = *value * 10 + (data[at++] - '0');
    return true;
  };
  if (data.size() < 2 || data[0] != 'P') return false;
  const char kind = static_cast<char>(data[1]);
  at = 2;
  int maxval = 1;
  if (!number(&image->width) || !number(&image->height)) return false;
  if (kind != '4' && (!number(&maxval) || (maxval != 255 && maxval != 65535))) return false;
  const size_t bytes = maxval == 65535 ? 2 : 1;
  ++at;  // the single white space before the samples
  const size_t pixels = static_cast<size_t>(image->width) * image->height;
  image->rgb.assign(pixels * 3, 0);
  if (kind == '4') {
    const size_t row_bytes = (image->width + 7) / 8;
    if (data.size() < at + row_bytes * image->height) return false;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        const bool black = data[at + y * row_bytes + x / 8] >> (7 - x % 8) & 1;
        for (int c = 0; c < 3; ++c) image->rgb[(static_cast<size_t>(y) * image->width + x) * 3 + c] = black ? 0 : 255;
      }
    }
    return true;
  }
  const size_t channels = kind == '5' ? 1 : kind == '6' ? 3 : 0;
  if (!channels || data.size() < at + pixels * channels * bytes) return false;
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t c = 0; c < 3; ++c) image->rgb[i * 3 + c] = data[at + (i * channels + (channels == 3 ? c : 0)) * bytes];
  }
  return true;
}

}  // namespace pnm_oracle
