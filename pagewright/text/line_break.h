// Line-break classes of UTF-16 code units and the break decision between two
// characters. Latin letters and digits stay together, CJK characters may
// break anywhere, opening punctuation binds forward, closing punctuation never
// starts a line and joiners hold both neighbours.
#pragma once

#include <cstdint>

namespace pagewright {

// A code unit may belong to several classes: '(' is opening and closing.
enum : uint8_t {
  kBreakLatin = 0x01,
  kBreakDigit = 0x02,
  kBreakCJK = 0x04,
  kBreakClosing = 0x08,  // no break before
  kBreakOpening = 0x10,  // binds forward
  kBreakJoiner = 0x20,   // no break on either side
  kBreakPrefix = 0x40,
  kBreakSpace = 0x80,
};

uint8_t GetBreakClasses(char16_t c);

// Whether a line may break before `cur` when `prev` precedes it, from the
// two characters' classes.
bool IsBreakOpportunity(uint8_t prev_classes, uint8_t cur_classes);
inline bool IsBreakOpportunity(char16_t prev, char16_t cur) {
  return IsBreakOpportunity(GetBreakClasses(prev), GetBreakClasses(cur));
}

}  // namespace pagewright
