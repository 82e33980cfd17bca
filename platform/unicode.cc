/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and appending its
 * encoding in the other form. Two entry points in each direction share the decoders. The strict
 * pair fails on the first malformed sequence and clears the output. The lenient pair puts U+FFFD
 * in place of each malformed step and carries on. ASCII-only case folding and comparison complete
 * the file.
 */
#include "platform/unicode.h"

#include <cstdint>

namespace platform {
namespace {

// Decodes one code point at *i; returns -1 on a malformed sequence and
// advances past the bytes consumed (at least one).
int32_t DecodeUtf8(std::string_view in, size_t* i) {
  // The caller keeps *i below in.size(); the loops below only call while that holds.
  const auto b0 = static_cast<uint8_t>(in[*i]);
  ++*i;
  if (b0 < 0x80) return b0;
  int extra;
  uint32_t cp;
  uint32_t min;
  // The lead byte sets how many continuation bytes follow and which payload bits it carries. A
  // stray continuation byte or a lead of 0xF8 or above is rejected after consuming that one byte.
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
  else return -1;
  for (int k = 0; k < extra; ++k) {
    if (*i >= in.size()) return -1;
    const auto b = static_cast<uint8_t>(in[*i]);
    // A byte that is not a continuation is not consumed, so the next call starts decoding at it.
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
    ++*i;
  }
  // Overlong forms decode below their length's minimum: C0 80 gives 0, which is below 0x80, and is
  // rejected. Surrogates written in UTF-8 and values past U+10FFFF are rejected as well.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return static_cast<int32_t>(cp);
}

void AppendUtf16(uint32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 becomes 0xF600; its high 10 bits (0x3D) give 0xD83D and its low 10 bits (0x200) give
    // 0xDE00.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// No range check is made here: callers pass only decoded values, which are at most 0x10FFFF, or
// U+FFFD.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at *i; -1 for an unpaired surrogate.
int32_t DecodeUtf16(std::u16string_view in, size_t* i) {
  const char16_t u = in[(*i)++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  // A lone low surrogate, or a high surrogate in the last unit, fails after consuming only itself.
  if (u >= 0xDC00 || *i >= in.size()) return -1;
  const char16_t v = in[*i];
  // When a high surrogate is followed by a non-low unit, that unit is not consumed, so it is
  // decoded on its own next.
  if (v < 0xDC00 || v > 0xDFFF) return -1;
  ++*i;
  return 0x10000 + ((static_cast<int32_t>(u) - 0xD800) << 10) + (v - 0xDC00);
}

}  // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  out->clear();
  // A UTF-16 result never has more units than the input has bytes, so this reservation is never
  // exceeded.
  out->reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const int32_t cp = DecodeUtf8(in, &i);
    if (cp < 0) {
      out->clear();
      return false;
    }
    AppendUtf16(static_cast<uint32_t>(cp), out);
  }
  return true;
}

bool Utf16ToUtf8(std::u16string_view in, std::string* out) {
  out->clear();
  // UTF-8 can need up to three bytes per unit, so this reservation is only a starting size.
  out->reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const int32_t cp = DecodeUtf16(in, &i);
    if (cp < 0) {
      out->clear();
      return false;
    }
    AppendUtf8(static_cast<uint32_t>(cp), out);
  }
  return true;
}

std::u16string Utf16FromUtf8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const int32_t cp = DecodeUtf8(in, &i);
    // Each failed decode step adds one U+FFFD and then continues from wherever DecodeUtf8 stopped.
    AppendUtf16(cp < 0 ? 0xFFFD : static_cast<uint32_t>(cp), &out);
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const int32_t cp = DecodeUtf16(in, &i);
    AppendUtf8(cp < 0 ? 0xFFFD : static_cast<uint32_t>(cp), &out);
  }
  return out;
}

// Only a-z are folded, by subtracting 32; every other unit, including non-ASCII letters, is
// unchanged.
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int CompareIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiUpper(a[i]);
    const char16_t y = AsciiUpper(b[i]);
    // Letters are compared as upper case, so "b" sorts before "_" (0x42 < 0x5F), even though
    // lowercase 'b' is 0x62.
    if (x != y) return x < y ? -1 : 1;
  }
  // When one string is a prefix of the other, the shorter one sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  // The size test settles unequal lengths without scanning either string.
  return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

std::u16string AsciiUpperCopy(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace platform
