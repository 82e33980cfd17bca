// One bitmap of the image editor with its optional soft mask, held as host
// bitmap handles.
#pragma once

#include <cstdint>

namespace pagewright {

// Host bitmap format codes.
inline constexpr int32_t kFormat1Bit = 1;
inline constexpr int32_t kFormat8Bit = 8;
inline constexpr int32_t kFormatRgb = 24;
inline constexpr int32_t kFormat32Bit = 32;
inline constexpr int32_t kFormatMask1 = 257;
inline constexpr int32_t kFormatMask8 = 264;
inline constexpr int32_t kFormatArgb = 544;

// Bytes a pixel as the image editor steps through a bitmap: 8 and 264 give 1,
// 544 gives 4, every other format 3.
int32_t BytesPerPixel(int32_t format);

}  // namespace pagewright
