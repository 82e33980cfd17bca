#include "pagewright/image/pixel_simd.h"

#include <gtest/gtest.h>

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_filters.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_strokes.h"
#include "pagewright/image/tests/pixel_oracle.h"

namespace pagewright {
namespace {

#if defined(__x86_64__)
// The comparisons of the vectorised paths with the portable ones run a
// second time with ZV_NO_AVX512 set, to reach the AVX2 main loops: that run
// is worth something only while the switch turns AVX-512 off and leaves
// AVX2 on.
TEST(SimdLevelTest, NoAvx512SwitchLeavesAvx2AndPortableTurnsEverythingOff) {
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vbmi");
  EXPECT_EQ(simd::HasAvx512Vbmi(), avx512 && std::getenv("ZV_NO_AVX512") == nullptr);
  EXPECT_EQ(simd::HasAvx2(), __builtin_cpu_supports("avx2") != 0);
  {
    pixel_test::Narrow128Paths only128;
    EXPECT_FALSE(simd::HasAvx2() || simd::HasAvx512Vbmi());
    EXPECT_EQ(simd::HasSsse3(), __builtin_cpu_supports("ssse3") != 0);
  }
  pixel_test::PortablePaths portable;
  EXPECT_FALSE(simd::HasSsse3() || simd::HasAvx2() || simd::HasAvx512Vbmi());
}

// The comparisons reach the AVX-512 routines (Greyen's and Opposite's rows,
// the global wand's marks) only where the processor has them and the switch
// leaves them on; elsewhere the run says that they were not compared.
TEST(SimdLevelTest, Avx512RoutinesRanOrTheRunSaysTheyDidNot) {
  if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))) {
    GTEST_SKIP() << "the AVX-512 routines did not run: this processor lacks AVX-512 F, BW or VBMI";
  }
  if (std::getenv("ZV_NO_AVX512") != nullptr) {
    GTEST_SKIP() << "the AVX-512 routines did not run: ZV_NO_AVX512 is set (the AVX2 main loops ran in their place)";
  }
  EXPECT_TRUE(simd::HasAvx512Vbmi());
}

// Likewise the AVX2 routines, which every comparison reaches where they run.
TEST(SimdLevelTest, Avx2RoutinesRanOrTheRunSaysTheyDidNot) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the AVX2 routines did not run: this processor lacks AVX2";
  EXPECT_TRUE(simd::HasAvx2());
}

// Whether the upper halves of the vector registers hold something (the
// processor's in-use bit of that state, read with XGETBV 1), where the
// processor reports it.
bool UpperHalvesInUse(bool* reported) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  *reported = __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & 4) != 0 && __builtin_cpu_supports("avx");
  if (!*reported) return false;
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & 4) != 0;
}

// Clears the upper halves, so that a kernel found leaving them in use is the
// one just run and not one before it.
__attribute__((target("avx"))) void ClearUpperHalves() { _mm256_zeroupper(); }

// A routine that leaves the upper halves in use makes every later 128-bit
// instruction of the caller's (the host's, a library's) wait on them: each
// vectorised kernel clears them before it returns, whichever way it leaves.
// Every instantiation of the row kernels is run (each blend mode at full and
// partial fill and opacity, the Brush at each opacity kind), with every
// other vectorised operation an editing action reaches, on 24- and 32-bit
// pictures where the operation takes both.
TEST(SimdLevelTest, TheKernelsLeaveTheUpperHalvesOfTheVectorRegistersClear) {
  bool reported = false;
  UpperHalvesInUse(&reported);
  if (!reported) GTEST_SKIP() << "this processor does not report whether the upper halves are in use";
  std::mt19937 rng(5);
  int32_t checked = 0;
  // Widths around the 16- and 32-pixel steps, so every way out is taken.
  for (const int32_t n : {5, 13, 16, 31, 32, 47, 64, 70}) {
    for (const int32_t bpp : {3, 4}) {
      const int32_t format = bpp == 3 ? kImageFormatRgb24 : kImageFormatArgb32, pitch = bpp * n;
      const auto base = pixel_test::RandomBytes(static_cast<size_t>(pitch) * 4, rng);
      const auto floating_start = pixel_test::RandomBytes(static_cast<size_t>(4) * n * 4, rng);
      std::vector<uint8_t> floating, dest = base, working = base, buffer = base, mask(static_cast<size_t>(n) * 4, 255);
      // The Brush's n x n mask.
      std::vector<uint8_t> flags(static_cast<size_t>(n) * n, 1),
          values = pixel_test::RandomBytes(static_cast<size_t>(n) * n, rng);
      const BitmapView view{format, n, 4, pitch, working.data()};
      std::vector<std::pair<std::string, std::function<void()>>> kernels;
      for (const int32_t code : {kBlendNormal, kBlendMultiply, kBlendScreen, kBlendDarken}) {
        for (const int32_t fill : {255, 128}) {
          for (const int32_t opacity : {255, 200}) {
            kernels.push_back({"composite code " + std::to_string(code) + " fill " + std::to_string(fill) +
                                   " opacity " + std::to_string(opacity),
                               [&, code, fill, opacity] {
                                 floating = floating_start;
                                 PixelRect changed;
                                 CompositeFloating(PixelRect{0, 0, n, 4},
                                                   BitmapView{format, n, 4, pitch, const_cast<uint8_t*>(base.data())},
                                                   BitmapView{544, n, 4, 4 * n, floating.data()},
                                                   MaskView{mask.data(), n, 4, n}, 0, 0,
                                                   LayerMix{opacity, fill, code},
                                                   BitmapView{format, n, 4, pitch, dest.data()}, &changed);
                               }});
          }
        }
      }
      if (bpp == 3) {
        for (const int32_t mode : {kBlendNormal, kBlendMultiply}) {
          for (const int32_t opacity : {255, 0, 200}) {
            for (const bool walk : {false, true}) {
              kernels.push_back(
                  {"brush mode " + std::to_string(mode) + " opacity " + std::to_string(opacity) +
                       (walk ? " walk" : " dab"),
                   [&, mode, opacity, walk] {
                     StrokeMeter meter;
                     meter.width = meter.height = n;
                     meter.flags = flags.data(), meter.values = values.data();
                     meter.mode = mode, meter.opacity = opacity, meter.weight_scale = 1.0;
                     const StrokeImages images{view, BitmapView{24, n, 4, 3 * n, const_cast<uint8_t*>(base.data())},
                                               BitmapView{24, n, 4, 3 * n, buffer.data()}, BitmapView{}, nullptr};
                     const StrokeTarget target{StrokeTool::kBrush, 0x208040, false, 0, 0};
                     if (walk) {
                       StrokeTo(images, meter, target, 0, 2, n - 1, 2);
                     } else {
                       StrokeDabAt(images, meter, target, n / 2, 2);
                     }
                   }});
            }
          }
        }
        kernels.push_back({"greyen", [&] { FilterGreyen(view, nullptr); }});
      }
      kernels.push_back({"dodge", [&] { FilterDodge(view, 2.2, nullptr); }});
      kernels.push_back({"opposite", [&] { FilterOpposite(view, nullptr); }});
      kernels.push_back({"softness", [&] { FilterSoftness(view, nullptr); }});
      for (const bool contiguous : {false, true}) {
        kernels.push_back({contiguous ? "wand" : "global wand", [&, contiguous] {
                             std::vector<PixelPoint> region;
                             std::vector<uint8_t> marks(static_cast<size_t>(n) * 4, 0);
                             MagicWandSelect(view, MaskView{marks.data(), n, 4, n}, 0, 0, 60, contiguous, &region);
                           }});
      }
      for (const auto& [name, run] : kernels) {
        ClearUpperHalves();
        run();
        EXPECT_FALSE(UpperHalvesInUse(&reported)) << name << " over " << n << " pixels of " << bpp << " bytes";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}
#endif

}  // namespace
}  // namespace pagewright
