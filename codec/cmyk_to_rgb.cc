#include "codec/cmyk_to_rgb.h"

namespace {

struct LastConversion {
  uint32_t key = 0;
  uint8_t r = 255, g = 255, b = 255;
};

LastConversion last;

// One ink's place in the grid: the nearest node n = (v * 256 + 4096) >> 13,
// the byte offset of its neighbour in the cell holding v relative to it, and
// the distance |v * 256 - n * 8192| / 256. The distance times the neighbour's
// difference, over 32, is exact in units of 1/256, so each channel is
// (32 * base + sum of distance * difference) >> 5.
struct InkStep {
  int offset;    // of the nearest node
  int neighbour;  // of the neighbour, relative to the nearest node
  int distance;  // 0 to 16
};

inline InkStep Step(int v, int stride) {
  const int nearest = (v + 16) >> 5;
  const int lower = v >> 5;
  InkStep step;
  step.offset = nearest * stride;
  step.neighbour = lower == nearest ? stride : -stride;
  step.distance = v >= nearest * 32 ? v - nearest * 32 : nearest * 32 - v;
  return step;
}

inline uint8_t Channel(const uint8_t* base, const InkStep (&steps)[4]) {
  int value = 32 * base[0];
  for (const InkStep& step : steps) value += step.distance * (base[step.neighbour] - base[0]);
  if (value < 0) return 0;
  value >>= 5;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

void Codec_CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  const uint32_t key = static_cast<uint32_t>(c) << 24 | static_cast<uint32_t>(m) << 16 |
                       static_cast<uint32_t>(y) << 8 | k;
  LastConversion result = last;
  if (key != result.key) {
    const InkStep steps[4] = {Step(c, 2187), Step(m, 243), Step(y, 27), Step(k, 3)};
    const uint8_t* base = kCodec_CmykGrid + steps[0].offset + steps[1].offset + steps[2].offset + steps[3].offset;
    result.key = key;
    result.r = Channel(base, steps);
    result.g = Channel(base + 1, steps);
    result.b = Channel(base + 2, steps);
    last = result;
  }
  r = result.r;
  g = result.g;
  b = result.b;
}
