// A fixed series of GDI calls on a 12 x 10 memory context with a 32-bit DIB
// section selected, whose transcript (each call with its answer, and the
// context's pixels after each drawing call) was recorded from the system's
// GDI under Wine. The GDI stand-in must give the same transcript: DIB blits
// of both row orders with source origins, mirrored, SRCAND and SRCPAINT,
// COLORONCOLOR stretches, and clip regions with SaveDC/RestoreDC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gdi_conformance {

struct Box {
  int32_t left, top, right, bottom;
};

// What the series calls; one implementation over the system's GDI, one over
// the stand-in. Bitmap infos are BITMAPINFOHEADER bytes with a colour table.
class Ops {
 public:
  virtual ~Ops() = default;
  // Fills the whole target with 0x00RRGGBB, clip left aside.
  virtual void Clear(uint32_t rgb) = 0;
  virtual uint32_t Pixel(int32_t x, int32_t y) = 0;
  virtual int32_t SetDIBitsToDevice(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                                    int32_t start, int32_t lines, const void* bits, const void* info) = 0;
  virtual int32_t StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                                int32_t sh, const void* bits, const void* info, uint32_t rop) = 0;
  virtual int32_t IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b) = 0;
  // A rectangle region selected as the clip; null box for none.
  virtual int32_t SelectClipRect(const Box* box) = 0;
  virtual int32_t SaveDC() = 0;
  virtual int32_t RestoreDC(int32_t level) = 0;
  virtual int32_t GetClipBox(Box* box) = 0;
  virtual std::vector<Box> GetRegionData() = 0;
  // FillRect through the clip with a solid brush of 0x00BBGGRR.
  virtual void FillRect(const Box& box, uint32_t colorref) = 0;
};

inline constexpr int32_t kWidth = 12;
inline constexpr int32_t kHeight = 10;

std::string Transcript(Ops& ops);

// A BITMAPINFOHEADER of the size and depth with its colour table.
std::vector<uint8_t> DibInfo(int32_t width, int32_t height, int32_t bpp, const std::vector<uint32_t>& palette = {});

}  // namespace gdi_conformance
