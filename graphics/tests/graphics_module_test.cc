#include "graphics/graphics_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/tests/heap_fault.h"

namespace {

TEST(GraphicsModuleTest, GlobalLifetime) {
  EXPECT_EQ(CZV_GraphicsModule::Get(), nullptr);
  CZV_GraphicsModule::Create();
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetCodecModule(), nullptr);
  EXPECT_EQ(module->GetLargeAllocationThreshold(), 12000000);
  EXPECT_EQ(module->GetExternalFontHandler(), nullptr);
  EXPECT_TRUE(module->GetFontLock()->TryLock());
  module->GetFontLock()->Unlock();
  CZV_GraphicsModule::Destroy();
  EXPECT_EQ(CZV_GraphicsModule::Get(), nullptr);
  CZV_GraphicsModule::Destroy();  // a second time: nothing
  EXPECT_EQ(CZV_GraphicsModule::Get(), nullptr);
}

TEST(GraphicsModuleTest, FailedAllocationLeavesNoModule) {
  ScopedHeapFault heap;
  heap.FailAfter(0);
  CZV_GraphicsModule::Create();
  EXPECT_EQ(CZV_GraphicsModule::Get(), nullptr);
}

TEST(GraphicsModuleTest, TextGammaTable) {
  CZV_GraphicsModule::Create();
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  ASSERT_NE(module, nullptr);
  const uint8_t* table = module->GetTextGammaTable();
  // Created with 2.2: the exponent rounds to 1 and the table is the identity.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << i;
  const struct {
    float gamma;
    int index, expected;
  } cases[] = {
      {1.1f, 64, 128},  // a square root: sqrt(64 / 255) * 255 = 127.75
      {1.1f, 0, 0},     {1.1f, 255, 255}, {1.1f, 1, 16},
      {4.4f, 128, 64},  // a square: (128 / 255)^2 * 255 = 64.25
      {4.4f, 255, 255},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(module->SetTextGamma(c.gamma));
    EXPECT_EQ(table[c.index], c.expected) << c.gamma << " at " << c.index;
  }
  // Against the formula in double precision, for a gamma that does not round
  // to a simple exponent.
  ASSERT_TRUE(module->SetTextGamma(1.8f));
  for (int i = 0; i < 256; ++i) {
    const double expected = std::pow(i / 255.0, 1.8 / 2.2) * 255.0 + 0.5;
    EXPECT_NEAR(table[i], std::floor(expected), 1.0) << i;
  }
  // A gamma that is not above zero is refused and the table stays.
  const uint8_t before = table[100];
  for (float gamma : {0.0f, -2.2f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(module->SetTextGamma(gamma)) << gamma;
    EXPECT_EQ(table[100], before);
  }
  CZV_GraphicsModule::Destroy();
}

}  // namespace
