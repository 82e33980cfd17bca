#include "core/number.h"

#include <cmath>

int32_t ZV_SaturateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// In double, value + 0.5 is exact for every float in the int range, so the
// truncation rounds exactly half away from zero (a float sum would round
// 0.49999997 up and 8388609 to 8388610).
int32_t ZV_Round(float value) {
  double v = value;
  return ZV_SaturateToInt(v >= 0 ? v + 0.5 : v - 0.5);
}

int32_t ZV_IntegerToText(uint32_t flags, int32_t value, char* output) {
  // Unsigned arithmetic throughout: the magnitude of INT32_MIN fits.
  uint32_t magnitude = static_cast<uint32_t>(value);
  int32_t length = 0;
  if ((flags & ZV_INTTEXT_SIGNED) && value < 0) {
    output[length++] = '-';
    magnitude = 0u - magnitude;
  }
  const char* digits = (flags & ZV_INTTEXT_UPPER) ? "0123456789ABCDEF" : "0123456789abcdef";
  const uint32_t base = (flags & ZV_INTTEXT_HEX) ? 16 : 10;
  char reversed[10];
  int32_t count = 0;
  do {
    reversed[count++] = digits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  while (count > 0) output[length++] = reversed[--count];
  return length;
}

int32_t ZV_FloatToText(float value, char* output) {
  output[0] = '0';
  output[1] = 0;
  if (value == 0 || std::isnan(value)) return 1;
  const bool negative = value < 0;
  const float magnitude = std::fabs(value);
  int32_t scale = 1;
  int32_t rounded = ZV_Round(magnitude);
  while (rounded < 100000 && scale != 1000000) {
    scale *= 10;
    // The product is rounded to a float first, as the text has always been made.
    const float product = magnitude * static_cast<float>(scale);
    rounded = ZV_Round(product);
  }
  if (rounded == 0) return 1;
  int32_t length = 0;
  if (negative) output[length++] = '-';
  length += ZV_IntegerToText(0, rounded / scale, output + length);
  int32_t fraction = rounded % scale;
  if (fraction != 0) {
    output[length++] = '.';
    for (int32_t divisor = scale / 10; fraction != 0; divisor /= 10) {
      output[length++] = static_cast<char>('0' + fraction / divisor);
      fraction %= divisor;
    }
  }
  output[length] = 0;
  return length;
}

namespace {

template <typename Unit>
int32_t DecimalToInt(const Unit* text) {
  if (!text) return 0;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);  // modulo 2^32 (C++20 wording, what every compiler does)
}

}  // namespace

int32_t ZV_TextToInt(const char* text) { return DecimalToInt(text); }
int32_t ZV_WideTextToInt(const char16_t* text) { return DecimalToInt(text); }
int32_t ZV_DecimalToInt(const char* text) { return DecimalToInt(text); }
int32_t ZV_DecimalToIntW(const char16_t* text) { return DecimalToInt(text); }
