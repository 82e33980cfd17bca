/*
 * Maps between the character codes of three simple encodings, glyph names and Unicode values.
 * Codes index 256-entry name tables. A name is looked up in a table sorted by name, else parsed
 * from its uni or u hex form. Unicode-to-code scans an encoding's names through the name lookup.
 */
#include "platform/font_encodings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

struct GlyphNameUnicode {
  const char* name;
  uint32_t unicode;
};

#include "data/font_encodings.inc"

// Any value outside the three enumerators falls through to the standard table.
const char* const* TableOf(SimpleEncoding encoding) {
  switch (encoding) {
    case SimpleEncoding::Standard: return kStandardEncoding;
    case SimpleEncoding::WinAnsi: return kWinAnsiEncoding;
    case SimpleEncoding::MacRoman: return kMacRomanEncoding;
  }
  return kStandardEncoding;
}

// True only when exactly `count` characters follow `from` and all are uppercase hex digits:
// "uni00E9" passes, "uni00e9" fails.
bool IsHex(const std::string& text, size_t from, size_t count) {
  if (text.size() != from + count) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Values above 0x10FFFF and surrogates answer 0, so "uniD800" gives 0.
uint32_t UsableUnicode(uint32_t value) {
  return value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) ? value : 0;
}

}  // namespace

const char* EncodingGlyphName(SimpleEncoding encoding, uint32_t code) {
  return code < 256 ? TableOf(encoding)[code] : nullptr;
}

uint32_t UnicodeOfGlyphName(const std::string& full_name) {
  // Everything from the first period on is dropped: "A.sc" looks up "A".
  const std::string name = full_name.substr(0, full_name.find('.'));
  const auto* end = std::end(kGlyphNameUnicodes);
  // lower_bound needs kGlyphNameUnicodes sorted in strcmp order for names to be found.
  const auto* found = std::lower_bound(std::begin(kGlyphNameUnicodes), end, name,
                                       [](const GlyphNameUnicode& entry, const std::string& key) {
                                         return std::strcmp(entry.name, key.c_str()) < 0;
                                       });
  if (found != end && name == found->name) return found->unicode;
  // "uniXXXX" names one BMP value (ligature sequences of several are left out);
  // "uXXXX" to "uXXXXXX" any value.
  if (name.compare(0, 3, "uni") == 0 && IsHex(name, 3, 4)) {
    return UsableUnicode(static_cast<uint32_t>(std::stoul(name.substr(3), nullptr, 16)));
  }
  // Five to seven characters leave four to six digits: "u1F600" gives 0x1F600.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && IsHex(name, 1, name.size() - 1)) {
    return UsableUnicode(static_cast<uint32_t>(std::stoul(name.substr(1), nullptr, 16)));
  }
  return 0;
}

uint32_t EncodingCodeOfUnicode(SimpleEncoding encoding, uint32_t unicode) {
  if (unicode == 0) return 0;
  const char* const* table = TableOf(encoding);
  for (uint32_t code = 0; code < 256; ++code) {
    // Unnamed codes are skipped, and the lowest matching code wins.
    if (table[code] != nullptr && UnicodeOfGlyphName(table[code]) == unicode) return code;
  }
  return 0;
}

}  // namespace platform
