/*
 * Orders word places by section, then line, then word, and each comparison answers -1, 0 or 1. A
 * word range uses this order to put the earlier place first.
 */
#include "pagewright/text/word_place.h"

namespace pagewright {
namespace {

int32_t Compare(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int32_t CVTWordPlace::SecCmp(const CVTWordPlace& other) const { return Compare(section, other.section); }

int32_t CVTWordPlace::LineCmp(const CVTWordPlace& other) const {
  const int32_t by_section = SecCmp(other);
  return by_section != 0 ? by_section : Compare(line, other.line);
}

int32_t CVTWordPlace::WordCmp(const CVTWordPlace& other) const {
  const int32_t by_line = LineCmp(other);
  return by_line != 0 ? by_line : Compare(word, other.word);
}

CVTWordRange::CVTWordRange(const CVTWordPlace& a, const CVTWordPlace& b) : begin(a), end(b) {
  // Equal places stay as given; a swap happens only when a is strictly later than b.
  if (begin.WordCmp(end) > 0) {
    begin = b;
    end = a;
  }
}

}  // namespace pagewright
