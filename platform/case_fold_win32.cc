// Case folding through the system's own case tables: the invariant locale's
// lower case of each unit.
#include <windows.h>

#include "platform/case_fold.h"

namespace platform {

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (unit < 0x80) {
      if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
      continue;
    }
    if (unit >= 0xD800 && unit < 0xE000) continue;
    wchar_t in = static_cast<wchar_t>(unit);
    wchar_t lower = in;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, &in, 1, &lower, 1) == 1) unit = static_cast<char16_t>(lower);
  }
  return out;
}

}  // namespace platform
