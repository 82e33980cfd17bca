#include "pagewright/text/ansi_text.h"

#include "platform/codepage.h"

namespace pagewright {

std::string WideToAnsi(const std::u16string& text) { return platform::Utf16ToAnsi(text); }

std::u16string AnsiToWide(const std::string& text) { return platform::AnsiToUtf16(text); }

bool WideToAnsiExactly(const std::u16string& text, std::string* out) {
  *out = WideToAnsi(text);
  // An unknown code page converts nothing, which is no conversion at all.
  if (out->empty() != text.empty()) return false;
  return AnsiToWide(*out) == text;
}

}  // namespace pagewright
