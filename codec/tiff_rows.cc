/*
 * Decodes the frame into a temporary 32-bit bitmap, which takes any frame, then copies its rows
 * into the caller's packed buffer.
 */
#include "codec/tiff_rows.h"

#include <cstring>

#include "graphics/dib.h"

bool CCodec_DecodeTiffFrameBgra(ICodec_TiffModule* module, CCodec_TiffContext* context, int32_t width,
                                int32_t height, uint8_t* pixels, size_t size) {
  if (module == nullptr || context == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  // Dividing rather than multiplying cannot overflow: width 2 gives 8-byte rows, so size 20 holds
  // 2 rows and height 3 fails.
  if (size / row_bytes < static_cast<size_t>(height)) return false;
  CZV_DIBitmap frame;
  if (!frame.Create(width, height, ZV_FMT_ARGB32) || !module->DecodeFrame(context, &frame)) return false;
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(pixels + row_bytes * static_cast<size_t>(y), frame.GetScanline(y), row_bytes);
  }
  return true;
}
