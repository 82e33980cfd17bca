#include "pagewright/image/pixel_simd.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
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

// A routine that leaves the upper halves in use makes every later 128-bit
// instruction of the caller's (the host's, a library's) wait on them: each
// vectorised kernel clears them before it returns, whichever way it leaves.
TEST(SimdLevelTest, TheKernelsLeaveTheUpperHalvesOfTheVectorRegistersClear) {
  bool reported = false;
  UpperHalvesInUse(&reported);
  if (!reported) GTEST_SKIP() << "this processor does not report whether the upper halves are in use";
  std::mt19937 rng(5);
  // Widths around the 16- and 32-pixel steps, so every way out is taken.
  for (const int32_t n : {5, 16, 31, 32, 47, 64, 70}) {
    const auto base = pixel_test::RandomBytes(static_cast<size_t>(3) * n * 4, rng);
    auto floating = pixel_test::RandomBytes(static_cast<size_t>(4) * n * 4, rng);
    std::vector<uint8_t> dest = base, mask(static_cast<size_t>(n) * 4, 255), flags(64 * 64, 1);
    std::vector<uint8_t> working = base, buffer = base, values = pixel_test::RandomBytes(64 * 64, rng);
    const BitmapView view{24, n, 4, 3 * n, working.data()};
    const std::pair<const char*, std::function<void()>> kernels[] = {
        {"composite", [&] {
           PixelRect changed;
           CompositeFloating(PixelRect{0, 0, n, 4}, BitmapView{24, n, 4, 3 * n, const_cast<uint8_t*>(base.data())},
                             BitmapView{544, n, 4, 4 * n, floating.data()}, MaskView{mask.data(), n, 4, n}, 0, 0,
                             LayerMix{200, 255, 0}, BitmapView{24, n, 4, 3 * n, dest.data()}, &changed);
         }},
        {"brush", [&] {
           StrokeMeter meter;
           meter.width = meter.height = n;
           meter.flags = flags.data(), meter.values = values.data(), meter.opacity = 200;
           StrokeDabAt(StrokeImages{view, BitmapView{24, n, 4, 3 * n, const_cast<uint8_t*>(base.data())},
                                    BitmapView{24, n, 4, 3 * n, buffer.data()}, BitmapView{}, nullptr},
                       meter, StrokeTarget{StrokeTool::kBrush, 0x208040, false, 0, 0}, n / 2, 2);
         }},
        {"dodge", [&] { FilterDodge(view, 2.2, nullptr); }},
        {"wand", [&] {
           std::vector<PixelPoint> region;
           std::vector<uint8_t> marks(static_cast<size_t>(n) * 4, 0);
           MagicWandSelect(view, MaskView{marks.data(), n, 4, n}, 0, 0, 60, false, &region);
         }},
    };
    for (const auto& [name, run] : kernels) {
      run();
      EXPECT_FALSE(UpperHalvesInUse(&reported)) << name << " over " << n << " pixels";
    }
  }
}
#endif

}  // namespace
}  // namespace pagewright
