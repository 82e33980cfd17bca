// Which Windows code page covers a character, the GDI charset of a code page,
// the fourteen standard PDF font names, and whether the system has a face in
// a charset. The text module's font map and the shell's font-name helpers
// share them.
#pragma once

#include <cstdint>
#include <string>

namespace pagewright {

inline constexpr uint32_t kNoCodePage = 0xFFFF;

// The code page of the first range that holds the character; 0xFFFF for a
// character of a block that carries none.
uint32_t CodePageFromUnicode(uint32_t character);
// The GDI charset of a code page; 1 (the default charset) for any other.
int32_t CharsetFromCodePage(uint32_t code_page);
// 1 when the name is one of the fourteen standard fonts, compared whole and
// with case; else 0.
int32_t IsStandardFontName(const std::u16string& name);
// 1 when the system's font enumeration reports the face in the charset.
int32_t SystemFontHasCharset(const std::u16string& face, int32_t charset);

}  // namespace pagewright
