/*
 * Decides, by fixed code-unit ranges, whether a character belongs to a word.
 */
#include "pagewright/text/provider.h"

namespace pagewright {

bool IsLatinWordChar(char16_t c) {
  return c == 0x27 || c == 0x2D || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0x2AF);
}

}  // namespace pagewright
