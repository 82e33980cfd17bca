// The stretcher's vector kernels (resample_simd_body.inc) built for SSE2,
// which every x86-64 processor has, and for AVX2, chosen once at run time.
// Other targets (and the Windows build) keep the per-pixel rules.
#include "graphics/resample_simd.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "graphics/resample_weights.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include "graphics/simd_vectors.h"
// ZV_RESAMPLE_X86 is defined only for x86-64 builds with a GNU-compatible compiler outside
// Windows. Every other build takes the #else branch, where each kernel answers 0, so callers do
// the whole row the plain way.
#define ZV_RESAMPLE_X86 1
#endif

namespace zv_resample {

#if defined(ZV_RESAMPLE_X86)

// The dispatch below calls avx2:: and sse2:: forms of each kernel, so this include must produce
// both namespaces from the one body file.
#define ZV_SIMD_BODY "graphics/resample_simd_body.inc"
#include "graphics/simd_build.inc"
#undef ZV_SIMD_BODY

// True for any level but kNone, as Level() reports it.
bool VectorsEnabled() { return Level() != VectorLevel::kNone; }

// For kAvx2 or kSse2 the macro returns the chosen kernel's answer from the enclosing function. For
// any other level it falls out of the switch, and the wrapper's next line answers 0 pixels done.
#define ZV_RESAMPLE_DISPATCH(call)         \
  switch (Level()) {                       \
    case VectorLevel::kAvx2:               \
      return avx2::call;                   \
    case VectorLevel::kSse2:               \
      return sse2::call;                   \
    default:                               \
      break;                               \
  }

size_t VerticalBytes(const uint8_t* const* rows, const int32_t* weights, int32_t taps, size_t count,
                     uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(VerticalBytes(rows, weights, taps, count, out))
  return 0;
}

size_t VerticalUnweight(const uint8_t* const* rows, const int32_t* weights, int32_t taps, size_t count,
                        bool clamp, uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(VerticalUnweight(rows, weights, taps, count, clamp, out))
  return 0;
}

size_t HorizontalArgb(const int32_t* index, const int32_t* weights, int32_t taps, size_t stride, size_t count,
                      const uint8_t* src, int32_t src_count, uint8_t* out, bool small_weights) {
  ZV_RESAMPLE_DISPATCH(HorizontalArgb(index, weights, taps, stride, count, src, src_count, out, small_weights))
  return 0;
}

size_t GatherPixels(const int32_t* index, size_t count, const uint8_t* src, int32_t src_count, uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(GatherPixels(index, count, src, src_count, out))
  return 0;
}

namespace {
// These wrappers call the kernels' own UnweightArray and Div255 forms in the avx2 or sse2
// namespace, not the public functions of the same names below.
size_t UnweightVector(const int32_t* c, const int32_t* a, size_t count, uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(UnweightArray(c, a, count, out))
  return 0;
}
size_t Div255Vector(const int32_t* m, size_t count, int32_t* out) {
  ZV_RESAMPLE_DISPATCH(Div255Array(m, count, out))
  return 0;
}
size_t Div255SmallVector(const int32_t* m, size_t count, int32_t* out) {
  ZV_RESAMPLE_DISPATCH(Div255SmallArray(m, count, out))
  return 0;
}
}  // namespace

#else

size_t VerticalBytes(const uint8_t* const*, const int32_t*, int32_t, size_t, uint8_t*) { return 0; }
size_t VerticalUnweight(const uint8_t* const*, const int32_t*, int32_t, size_t, bool, uint8_t*) { return 0; }
size_t HorizontalArgb(const int32_t*, const int32_t*, int32_t, size_t, size_t, const uint8_t*, int32_t, uint8_t*,
                      bool) {
  return 0;
}
size_t GatherPixels(const int32_t*, size_t, const uint8_t*, int32_t, uint8_t*) { return 0; }
// No kernels exist in this build, so there is nothing to limit.
void LimitVectorLevel(VectorLevel) {}
bool VectorsEnabled() { return false; }

namespace {
size_t UnweightVector(const int32_t*, const int32_t*, size_t, uint8_t*) { return 0; }
size_t Div255Vector(const int32_t*, size_t, int32_t*) { return 0; }
size_t Div255SmallVector(const int32_t*, size_t, int32_t*) { return 0; }
}  // namespace

#endif

// The tails the plain way, as the engine divides.
void UnweightArray(const int32_t* c, const int32_t* a, size_t count, uint8_t* out) {
  // The vector wrapper answers how long a prefix it did, and the loop starts there. An alpha of 0
  // gives 0; otherwise c * 255 / a is clamped to 255. c = 100 with a = 200 gives 127, and c = 300
  // with a = 200 gives 382, stored as 255.
  for (size_t i = UnweightVector(c, a, count, out); i < count; ++i) {
    const uint32_t value = a[i] ? static_cast<uint32_t>(c[i]) * 255u / static_cast<uint32_t>(a[i]) : 0;
    out[i] = static_cast<uint8_t>(value > 255 ? 255 : value);
  }
}

void Div255Array(const int32_t* m, size_t count, int32_t* out) {
  // Integer division truncates toward zero: 510 / 255 is 2, and -256 / 255 is -1.
  for (size_t i = Div255Vector(m, count, out); i < count; ++i) out[i] = m[i] / 255;
}

void Div255SmallArray(const int32_t* m, size_t count, int32_t* out) {
  // The same per-element rule as Div255Array; only the vector prefix may rely on the narrower
  // range.
  for (size_t i = Div255SmallVector(m, count, out); i < count; ++i) out[i] = m[i] / 255;
}

}  // namespace zv_resample
