// Reduction of a true-colour RGB image to a 256-colour palette over a 12-bit
// histogram (4 bits per channel).
#pragma once

#include <cstdint>

class CZV_DIBSource;

class CZV_PaletteBuilder {
 public:
  CZV_PaletteBuilder() = default;
  ~CZV_PaletteBuilder();
  CZV_PaletteBuilder(const CZV_PaletteBuilder&) = delete;
  CZV_PaletteBuilder& operator=(const CZV_PaletteBuilder&) = delete;

  // The 12-bit bucket of a pixel B, G, R.
  static int32_t Key(uint8_t b, uint8_t g, uint8_t r) { return (r & 0xF0) << 4 | (g & 0xF0) | b >> 4; }

  // Builds the palette from the histogram of the whole 24- or 32-bit RGB
  // source, then writes the palette index of each pixel of the window to the
  // destination rows. False when memory runs out or the source is not 24 or
  // 32 bpp.
  bool Reduce(const CZV_DIBSource* source, int32_t src_left, int32_t src_top, int32_t width, int32_t height,
              uint8_t* dest, int32_t dest_pitch);
  // The 256 opaque ARGB entries of the last Reduce.
  const uint32_t* GetPalette() const { return palette_; }

 private:
  bool Allocate();
  void Sort(int32_t lo, int32_t hi);
  int32_t Partition(int32_t lo, int32_t hi);

  uint32_t* palette_ = nullptr;  // 256 ARGB words
  uint32_t* counts_ = nullptr;   // 4096
  int32_t* keys_ = nullptr;      // 4096
  int32_t key_count_ = 0;
};
