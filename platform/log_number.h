// A number as the call logs show it: printf's "%g" (six significant digits,
// trailing zeros dropped), written without printf's format parsing, which
// cost more than the drawing calls that log it.
#ifndef PLATFORM_LOG_NUMBER_H_
#define PLATFORM_LOG_NUMBER_H_

#include <charconv>
#include <cstdint>
#include <string>

namespace platform {

inline std::string LogNumber(double v) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  return std::string(text, end.ptr);
}

// printf's "%X".
inline std::string LogHex(uint32_t v) {
  char text[8];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, v, 16);
  for (char* c = text; c != end.ptr; ++c) {
    if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
  }
  return std::string(text, end.ptr);
}

}  // namespace platform

#endif  // PLATFORM_LOG_NUMBER_H_
