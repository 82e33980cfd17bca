// Case folding through ICU's tables of the Unicode character database.
#include <unicode/uchar.h>

#include "platform/case_fold.h"

namespace platform {

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (unit >= 0xD800 && unit < 0xE000) continue;
    const UChar32 folded = u_foldCase(unit, U_FOLD_CASE_DEFAULT);
    if (folded <= 0xFFFF) unit = static_cast<char16_t>(folded);
  }
  return out;
}

}  // namespace platform
