// The printf-style formatting engine behind the byte and the wide string
// formatters, with the Windows meanings of the format language:
// - conversions c C s S d i o u x X p e E f g G a A and %%; %n and any other
//   conversion character are refused;
// - flags - + 0 space #, in any order; width and precision as digits or "*"
//   (an int argument); a width or precision below 0 or above
//   ZV_FORMAT_MAX_WIDTH gives the text "Bad width" or "Bad precision";
// - size prefixes: "I64" and "ll" take a 64-bit integer, "I32" a 32-bit one,
//   "l" is a 32-bit integer (Windows' long) and wide text, "h" a short integer
//   and byte text; "F", "L" and "N" are ignored (so "%Lf" takes a double);
//   "I64" or "I32" before c, C, s or S is refused: the system's runtime reads
//   an argument there as text, which no size of its own accounts for;
// - "%%" with flags or a width ("%5%") is one "%", as the runtime prints it;
// - "s" and "c" take text of the formatter's own unit (bytes for the byte
//   formatter, UTF-16 for the wide one), "S" and "C" the other kind; text of
//   the other kind is converted through the system ANSI code page, a precision
//   counting units of the argument; null text prints "(null)";
// - "p" prints the pointer as upper-case hexadecimal digits, two per byte;
// - the 0 flag pads text conversions with zeros too.
// Each number is formatted by one snprintf call of a single conversion; no
// whole format ever reaches the C library. The engine measures the exact length
// first, so the text is written into a block of exactly that size.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum class ZV_FormatResult {
  Ok,
  BadWidth,       // the formatted text is "Bad width"
  BadPrecision,   // the formatted text is "Bad precision"
  BadConversion,  // %n, an unknown conversion, or text the code page cannot convert
  TooLong,        // the result would exceed 0x7FFFFFFF units
  NoMemory,
  NoRoom,         // the text needs more units than the writer's capacity
};

// The largest width and precision accepted.
constexpr int32_t ZV_FORMAT_MAX_WIDTH = 0x20000;

// Measures the length in units of the formatted text. The argument list is
// copied, so the caller's list can be used again.
template <typename Unit>
ZV_FormatResult ZV_FormatMeasure(const Unit* format, va_list args, size_t* length);

// Writes the formatted text into output, which holds capacity + 1 units; never
// writes past them: a text longer than capacity gives NoRoom. The text
// is followed by a zero unit; *written is its length. The argument list is copied.
template <typename Unit>
ZV_FormatResult ZV_FormatWrite(const Unit* format, va_list args, Unit* output, size_t capacity, size_t* written);

// "Bad width" or "Bad precision" in the unit type; null for other results.
template <typename Unit>
const Unit* ZV_FormatMessage(ZV_FormatResult result);

extern template ZV_FormatResult ZV_FormatMeasure<char>(const char*, va_list, size_t*);
extern template ZV_FormatResult ZV_FormatMeasure<char16_t>(const char16_t*, va_list, size_t*);
extern template ZV_FormatResult ZV_FormatWrite<char>(const char*, va_list, char*, size_t, size_t*);
extern template ZV_FormatResult ZV_FormatWrite<char16_t>(const char16_t*, va_list, char16_t*, size_t, size_t*);
extern template const char* ZV_FormatMessage<char>(ZV_FormatResult);
extern template const char16_t* ZV_FormatMessage<char16_t>(ZV_FormatResult);
