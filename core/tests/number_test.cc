/*
 * Tests the number-text conversions. Integer to text is checked in signed, unsigned and hex forms
 * against printf. The narrow, wide and decimal text-to-int parsers share one table of cases. Float
 * to text is checked on fixed cases and on a million values compared with an independent model.
 */
#include "core/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/string8.h"

namespace {

std::string IntegerText(uint32_t flags, int32_t value) {
  // The writer returns a length and the string is built from it, so no terminator is needed. The
  // check below keeps the length within ZV_INTTEXT_MAX.
  char text[ZV_INTTEXT_MAX + 1];
  const int32_t length = ZV_IntegerToText(flags, value, text);
  EXPECT_LE(length, ZV_INTTEXT_MAX);
  return std::string(text, static_cast<size_t>(length));
}

TEST(NumberTest, IntegerToTextAgainstPrintf) {
  // Includes INT32_MIN, whose magnitude has no positive int32 counterpart, and INT32_MIN + 1.
  const int32_t values[] = {0, 1, -1, 9, 10, 255, -256, 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (int32_t v : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d", v);
    EXPECT_EQ(IntegerText(ZV_INTTEXT_SIGNED, v), expected);
    // Without ZV_INTTEXT_SIGNED the value is read as unsigned, so -1 prints as 4294967295.
    std::snprintf(expected, sizeof expected, "%u", static_cast<uint32_t>(v));
    EXPECT_EQ(IntegerText(0, v), expected);
    std::snprintf(expected, sizeof expected, "%x", static_cast<uint32_t>(v));
    EXPECT_EQ(IntegerText(ZV_INTTEXT_HEX, v), expected);
    std::snprintf(expected, sizeof expected, "%X", static_cast<uint32_t>(v));
    EXPECT_EQ(IntegerText(ZV_INTTEXT_HEX | ZV_INTTEXT_UPPER, v), expected);
  }
  // Signed hex writes a minus sign and then the magnitude. INT32_MIN therefore gives -80000000.
  EXPECT_EQ(IntegerText(ZV_INTTEXT_SIGNED | ZV_INTTEXT_HEX, -255), "-ff");
  EXPECT_EQ(IntegerText(ZV_INTTEXT_SIGNED | ZV_INTTEXT_HEX | ZV_INTTEXT_UPPER, INT32_MIN), "-80000000");
  // As these four lines pin, the second argument of FromInteger selects signed decimal (1),
  // lowercase hex (2) or uppercase hex (6). The default gives decimal.
  EXPECT_EQ(CZV_String8::FromInteger(-1, 1), "-1");
  EXPECT_EQ(CZV_String8::FromInteger(-1, 2), "ffffffff");
  EXPECT_EQ(CZV_String8::FromInteger(-1, 6), "FFFFFFFF");
  EXPECT_EQ(CZV_String8::FromInteger(0), "0");
}

TEST(NumberTest, TextToInt) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // Only a leading minus is accepted; a plus or a space gives 0. Digits stop at the first
  // non-digit. Overflow wraps modulo 2^32: 4294967297 = 2^32 + 1 gives 1, and twenty nines, 10^20
  // − 1, give 1661992959.
  const Case cases[] = {
      {"-12ab", -12},  {"+5", 0},           {" 5", 0},        {"", 0},      {"-", 0},
      {"007", 7},      {"--3", 0},          {"2147483647", INT32_MAX},      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},  // wraps modulo 2^32
      {"4294967297", 1},          {"99999999999999999999", 1661992959},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZV_TextToInt(c.text), c.expected) << c.text;
    // Every case is ASCII, so widening each char gives the same text in 16-bit units.
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(ZV_WideTextToInt(wide.c_str()), c.expected) << c.text;
    EXPECT_EQ(ZV_DecimalToInt(c.text), c.expected);
    EXPECT_EQ(ZV_DecimalToIntW(wide.c_str()), c.expected);
  }
  // Both narrow and wide parsers answer 0 for a null pointer.
  EXPECT_EQ(ZV_TextToInt(nullptr), 0);
  EXPECT_EQ(ZV_WideTextToInt(nullptr), 0);
}

std::string FloatText(float value) {
  char text[ZV_FLOAT_TEXT_SIZE];
  // Prefilling with 'x' makes the terminator check below prove that the writer itself wrote the
  // zero.
  std::memset(text, 'x', sizeof text);
  const int32_t length = ZV_FloatToText(value, text);
  EXPECT_LT(length, ZV_FLOAT_TEXT_SIZE);
  EXPECT_EQ(text[length], 0);
  return std::string(text, static_cast<size_t>(length));
}

TEST(NumberTest, FloatToTextExamplesAndLimits) {
  struct Case {
    float value;
    const char* expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The cases pin six significant digits, with trailing zeros and the point dropped. Values below
  // one millionth print as 0 without a sign. Magnitudes beyond the int32 range, including the
  // infinities, clamp to ±2147483647. NaN prints as 0.
  const Case cases[] = {
      {0, "0"},
      {-0.0f, "0"},
      {1.5f, "1.5"},
      {-3.75f, "-3.75"},
      {12.345678f, "12.3457"},
      {100000.4f, "100000"},
      {99999.9f, "100000"},
      {0.0000001f, "0"},
      {-0.0000001f, "0"},
      {0.05f, "0.05"},
      {2.0f, "2"},
      {0.000001f, "0.000001"},
      {-0.1234567f, "-0.123457"},
      {2147483520.0f, "2147483520"},
      {3e9f, "2147483647"},
      {-1e30f, "-2147483647"},
      {inf, "2147483647"},
      {-inf, "-2147483647"},
      {std::numeric_limits<float>::quiet_NaN(), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatText(c.value), c.expected) << c.value;
}

// An independent model of the text: the same scale search on float products,
// but rounded with the C library and printed by printf as r / scale with six
// decimals, trailing zeros and point stripped.
std::string FloatModel(float value) {
  // The model multiplies the scale by ten until the rounded product reaches six digits or the
  // scale reaches 10^6. For 12.345678: 12, then 123, 1235, 12346, and 123457 at scale 10^4, which
  // prints as 12.3457.
  if (value == 0 || std::isnan(value)) return "0";
  const float magnitude = std::fabs(value);
  // Products at or above 2^31 saturate to INT32_MAX, matching the writer's clamp. llround rounds
  // halves away from zero.
  auto round = [](float v) { return v >= 2147483648.0f ? INT32_MAX : std::llround(double(v)); };
  long long scale = 1;
  long long rounded = round(magnitude);
  while (rounded < 100000 && scale != 1000000) {
    scale *= 10;
    const float product = magnitude * static_cast<float>(scale);
    rounded = round(product);
  }
  // At the last scale, magnitudes below half a millionth still round to 0, and returning early
  // drops any sign, as with -0.0000001.
  if (rounded == 0) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%s%.6f", value < 0 ? "-" : "", double(rounded) / double(scale));
  std::string s = text;
  // "2.000000" loses its zeros and then its bare point, which leaves "2".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

TEST(NumberTest, FloatToTextMatchesModelOnAMillionValues) {
  std::mt19937 rng(4242);
  // Uniform bit patterns cover every exponent; a second half concentrates on
  // the magnitudes the writer prints (0.000001 to 1e7).
  std::uniform_real_distribution<float> exponent(-7, 7);
  int mismatches = 0;
  // Stops after ten mismatches so that a broken writer does not flood the output.
  for (int i = 0; i < 1000000 && mismatches < 10; ++i) {
    float value;
    if (i % 2) {
      uint32_t bits = rng();
      std::memcpy(&value, &bits, sizeof value);
    } else {
      // Powers of ten between 10^-7 and 10^7 with a random sign. These magnitudes are where scale
      // search and rounding matter most.
      value = std::pow(10.0f, exponent(rng)) * ((rng() & 1) ? 1 : -1);
    }
    // Random bit patterns can form infinities. Those are covered by the fixed cases above.
    if (std::isinf(value)) continue;
    const std::string actual = FloatText(value), expected = FloatModel(value);
    if (actual != expected) {
      ++mismatches;
      ADD_FAILURE() << value << ": " << actual << " vs " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
