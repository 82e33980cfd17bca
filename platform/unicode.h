// UTF-8 and UTF-16 conversion for the platform layer (paths, registry text).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Strict conversions: malformed input (bad sequences, unpaired surrogates,
// overlong forms) makes them fail and leaves *out empty.
bool Utf8ToUtf16(std::string_view in, std::u16string* out);
bool Utf16ToUtf8(std::u16string_view in, std::string* out);

// Conversions for text known to be well formed; malformed units become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view in);
std::string Utf8FromUtf16(std::u16string_view in);

// ASCII-only case folding, the way the registry compares key and value names.
char16_t AsciiUpper(char16_t c);
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 after folding ASCII letters to upper case, unit by unit.
int CompareIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);
std::u16string AsciiUpperCopy(std::u16string_view s);

}  // namespace platform
