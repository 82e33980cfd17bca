// The vector kernels (composite_simd_body.inc) built for SSE2, which every
// x86-64 processor has, and for AVX2, chosen once at run time.
#include "graphics/composite_simd.h"

#include <atomic>
#include <cstring>

#include "graphics/composite_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include "graphics/simd_vectors.h"
#define ZV_COMPOSITE_X86 1
#endif

namespace zv_composite {

#if defined(ZV_COMPOSITE_X86)

#define ZV_SIMD_BODY "graphics/composite_simd_body.inc"
#include "graphics/simd_build.inc"
#undef ZV_SIMD_BODY

int32_t ColourRowSimd(const Target& t, const uint8_t* colours, int32_t stride, const uint8_t* alpha,
                      int32_t alpha_stride, int32_t blend_type) {
  if (blend_type != ZV_BLEND_MULTIPLY && BlendOf(blend_type) != Blend::kNormal) return 0;
  const bool multiply = blend_type == ZV_BLEND_MULTIPLY;
  switch (Level()) {
    case VectorLevel::kAvx2:
      return avx2::ColourRow(t, colours, stride, alpha, alpha_stride, multiply);
    case VectorLevel::kSse2:
      return sse2::ColourRow(t, colours, stride, alpha, alpha_stride, multiply);
    default:
      return 0;
  }
}

int32_t NormalFillRowSimd(const Target& t, const uint8_t* colour, const uint8_t* mask, uint32_t fill_alpha) {
  switch (Level()) {
    case VectorLevel::kAvx2:
      return avx2::FillRow(t, colour, mask, fill_alpha);
    case VectorLevel::kSse2:
      return sse2::FillRow(t, colour, mask, fill_alpha);
    default:
      return 0;
  }
}

int32_t PremultipliedOverRowSimd(uint8_t* dest, const uint8_t* src, int32_t count) {
  switch (Level()) {
    case VectorLevel::kAvx2:
      return avx2::PremultipliedOver(dest, src, count);
    case VectorLevel::kSse2:
      return sse2::PremultipliedOver(dest, src, count);
    default:
      return 0;
  }
}

#else

int32_t PremultipliedOverRowSimd(uint8_t*, const uint8_t*, int32_t) { return 0; }
int32_t ColourRowSimd(const Target&, const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t) { return 0; }
int32_t NormalFillRowSimd(const Target&, const uint8_t*, const uint8_t*, uint32_t) { return 0; }
void LimitVectorLevel(VectorLevel) {}

#endif

}  // namespace zv_composite
