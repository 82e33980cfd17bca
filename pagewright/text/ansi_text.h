// Text in the system's ANSI code page, as the host's font names and its spell
// checker take it, converted as the system's multi-byte calls convert it: a
// character the code page lacks becomes "?", never a look-alike.
#pragma once

#include <string>

namespace pagewright {

// Empty text gives empty text.
std::string WideToAnsi(const std::u16string& text);
std::u16string AnsiToWide(const std::string& text);

// WideToAnsi, true only when every character converted exactly (the bytes
// convert back to the same text): a word holding a character of another
// script is not checked as the "?" it became.
bool WideToAnsiExactly(const std::u16string& text, std::string* out);

}  // namespace pagewright
