// The simple encodings of PDF text fonts (StandardEncoding, WinAnsiEncoding,
// MacRomanEncoding) as glyph names by code, and the Unicode value of a glyph
// name.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class SimpleEncoding { Standard, WinAnsi, MacRoman };

// The glyph name of a code, null for a code the encoding leaves unused (and
// for codes above 255).
const char* EncodingGlyphName(SimpleEncoding encoding, uint32_t code);

// The Unicode value a glyph name stands for: a name of the three encodings,
// or the "uniXXXX" and "uXXXX" to "uXXXXXX" forms (a suffix after a period
// is ignored); 0 for any other name.
uint32_t UnicodeOfGlyphName(const std::string& name);

// The code of the first name in the encoding whose Unicode value is `unicode`;
// 0 when none.
uint32_t EncodingCodeOfUnicode(SimpleEncoding encoding, uint32_t unicode);

}  // namespace platform
