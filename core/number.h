// Number-to-text and text-to-number conversions of the core: integer text, the
// short float text of the text buffers and the PostScript writer, decimal
// parsing for the formatters, and rounding.
#pragma once

#include <cstdint>

// Rounds half away from zero. NaN gives 0; values beyond the int range saturate
// to INT32_MIN or INT32_MAX.
int32_t ZV_Round(float value);

// Truncates toward zero into the int range: NaN gives 0, values beyond the range
// saturate. For float-to-int conversions of coordinates that may be huge.
int32_t ZV_SaturateToInt(double value);

// Flags of ZV_IntegerToText.
constexpr uint32_t ZV_INTTEXT_SIGNED = 1;  // a negative value is "-" and its magnitude
constexpr uint32_t ZV_INTTEXT_HEX = 2;     // hexadecimal, else decimal
constexpr uint32_t ZV_INTTEXT_UPPER = 4;   // upper-case hexadecimal digits

// Writes the value (unsigned unless ZV_INTTEXT_SIGNED) without leading zeros,
// prefix or terminating zero; returns the length, at most ZV_INTTEXT_MAX.
constexpr int32_t ZV_INTTEXT_MAX = 11;
int32_t ZV_IntegerToText(uint32_t flags, int32_t value, char* output);

// The short number text: at most 6 fractional digits and about 6 significant
// digits, no trailing zeros, "0" for 0 and for NaN. Magnitudes whose rounded
// value does not fit an int (infinities included) are written as +-2147483647.
// Writes a terminating zero and returns the length; the output holds at least
// ZV_FLOAT_TEXT_SIZE bytes.
constexpr int32_t ZV_FLOAT_TEXT_SIZE = 12;
int32_t ZV_FloatToText(float value, char* output);

// An optional leading "-", then decimal digits up to the first other character
// (no white space skipped, no "+" accepted). Null gives 0. A value beyond the
// int range wraps modulo 2^32.
int32_t ZV_TextToInt(const char* text);
int32_t ZV_WideTextToInt(const char16_t* text);
// The same routines, under the names the formatters use.
int32_t ZV_DecimalToInt(const char* text);
int32_t ZV_DecimalToIntW(const char16_t* text);
