// The built-in CMYK-to-RGB conversion used wherever no ICC transform is
// given: a constant 9 x 9 x 9 x 9 grid of sRGB colours sampled from a press
// profile, read with one linear step along each ink from the nearest node.
#pragma once

#include <cstdint>

// Nodes per ink; node i stands for the ink byte min(i * 32, 255).
constexpr int kCodec_CmykGridNodes = 9;

// R, G, B of node (c, m, y, k) at byte offset c * 2187 + m * 243 + y * 27 +
// k * 3. Compiled in from data/cmyk_grid.txt.
extern const uint8_t kCodec_CmykGrid[6561 * 3];

// C, M, Y, K bytes (0 none, 255 full ink) to R, G, B bytes. The last input and
// its result are kept in a one-entry cache (starting as 0, 0, 0, 0 giving
// white), which is not guarded: one thread at a time.
void Codec_CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
