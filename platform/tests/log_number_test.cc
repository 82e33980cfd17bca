/*
 * Checks that LogNumber matches snprintf's %g and LogHex matches %X, character for character. The
 * cases cover signed zero, infinities, NaN, the smallest denormal, rounding edges such as
 * 999999.5, and 20000 random values.
 */
#include "platform/log_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace platform {
namespace {

std::string Printf(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The logs read as they did when printf wrote them.
TEST(LogNumberTest, WritesWhatPrintfWrites) {
  const double cases[] = {0.0, -0.0, 1, -1, 0.5, 10, 3.0f / 7, 1.0 / 3, 123456, 999999.5, 1e6, 1234567, 1e-4, 1e-5,
                          0.000123456789, 2.5e-300, 1e300, 65535, 4294967295.0, 0.1f, 12.0f / 3.0f,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
  for (double v : cases) EXPECT_EQ(LogNumber(v), Printf("%g", v)) << v;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> exponent(-12, 12);
  for (int i = 0; i < 20000; ++i) {
    // Magnitudes run from 1e-12 to 1e12 with a random sign. That spans both %g forms: the exponent
    // form below 1e-4 or from 1e6 up, and the fixed form between.
    double v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
    // Odd iterations go through float, so the value carries float rounding, as 0.1f does in the
    // fixed cases.
    if (i % 2) v = static_cast<float>(v);
    // Every fifth value is rounded to a multiple of 1/8, so exact short binary fractions are
    // covered too.
    if (i % 5 == 0) v = std::round(v * 8) / 8;
    ASSERT_EQ(LogNumber(v), Printf("%g", v)) << v;
  }
}

// %X is uppercase with no leading zeros: 0 gives "0", and 0xFFFFFFFF gives eight digits.
TEST(LogNumberTest, HexAsPrintfWritesIt) {
  for (uint32_t v : {0u, 9u, 10u, 0xABCDEFu, 0x10000u, 0xFFFFFFFFu, 0x80000000u}) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    EXPECT_EQ(LogHex(v), text);
  }
}

}  // namespace
}  // namespace platform
