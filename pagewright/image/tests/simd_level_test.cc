#include "pagewright/image/pixel_simd.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
#endif

}  // namespace
}  // namespace pagewright
