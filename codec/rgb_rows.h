// Spreading rows of 8-bit R, G, B into the 32-bit bitmaps' B, G, R, A.
#pragma once

#include <cstdint>

// `pixels` pixels of R, G, B to B, G, R, 255; the fastest kernel this
// processor runs.
void Codec_RgbToBgra(const uint8_t* rgb, uint8_t* bgra, int32_t pixels);
// The same in plain C++ on every processor; for tests and benchmarks.
void Codec_RgbToBgraPortable(const uint8_t* rgb, uint8_t* bgra, int32_t pixels);
