/*
 * Gives each UTF-16 code unit a set of line-break class bits, and decides from two such sets
 * whether a line may break between them. ASCII classes are worked out at compile time from a table
 * of entry bits, which AsciiClasses translates into class bits. Every other unit is tested against
 * fixed code-unit ranges, each unit once, when the first such unit is asked for, and the results
 * are kept in a 64K-entry table. IsBreakOpportunity reads only class bits, so callers can pass
 * sets they have cached.
 */
#include "pagewright/text/line_break.h"

#include <array>

namespace pagewright {
namespace {

// The class entries of code units 0-127. Of each entry only bits 0x1
// (Latin), 0x4 (opening), 0x8 (closing) and 0x20 (joiner) are read; 0x2
// marks the digits and 0x10 the dollar sign.
constexpr std::array<uint32_t, 128> kAsciiEntries = [] {
  // The entry bits are not class values: entry 0x04 becomes kBreakOpening (0x10), so an entry is
  // never returned as a class set directly.
  std::array<uint32_t, 128> table{};
  // An entry of 0x0C sets both the opening and the closing bit.
  table[0x01] = table[0x03] = 0x0C;
  table[0x02] = table[0x04] = 0x08;
  table[0x06] = 0x20;
  for (int c : {0x21, 0x22, 0x29, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D}) table[c] = 0x08;
  for (int c : {0x28, 0x5B, 0x7B}) table[c] = 0x0C;
  // An entry of 0x28 is closing plus joiner.
  for (int c : {0x27, 0x2C, 0x2D, 0x2E, 0x2F}) table[c] = 0x28;
  table[0x24] = 0x10;
  for (int c = 0x30; c <= 0x39; ++c) table[c] = 0x02;
  for (int c = 0x41; c <= 0x5A; ++c) table[c] = table[c + 0x20] = 0x01;
  return table;
}();

constexpr bool In(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

constexpr uint8_t AsciiClasses(char16_t c) {
  const uint32_t entry = kAsciiEntries[c];
  uint8_t classes = 0;
  if (entry & 0x01) classes |= kBreakLatin;
  if (entry & 0x04) classes |= kBreakOpening;
  if (entry & 0x08) classes |= kBreakClosing;
  if (entry & 0x20) classes |= kBreakJoiner;
  // Digit, prefix and space come from tests on the character itself, not from the entry bits.
  if (In(c, 0x30, 0x39)) classes |= kBreakDigit;
  if (c == 0x24) classes |= kBreakPrefix;
  if (c == 0x20) classes |= kBreakSpace;
  return classes;
}

constexpr bool IsLatin(char16_t c) {
  return In(c, 0x00C0, 0x00FF) || In(c, 0x0100, 0x024F) || In(c, 0x1E00, 0x1EFF) || In(c, 0x2C60, 0x2C7F) ||
         In(c, 0xA720, 0xA7FF) || In(c, 0xFF21, 0xFF3A) || In(c, 0xFF41, 0xFF5A);
}

constexpr bool IsCJK(char16_t c) {
  return In(c, 0x1100, 0x11FF) || In(c, 0x2E80, 0x2FFF) || In(c, 0x3040, 0x9FBF) || In(c, 0xAC00, 0xD7AF) ||
         In(c, 0xF900, 0xFAFF) || In(c, 0xFE30, 0xFE4F) || c == 0x3005 || c == 0x3006 || In(c, 0x3021, 0x3029) ||
         In(c, 0x3031, 0x3035) || In(c, 0xFF66, 0xFF9D);
}

constexpr bool IsClosing(char16_t c) {
  return In(c, 0x0080, 0x0094) || c == 0x0096 || c == 0x00B4 || c == 0x00B8 || In(c, 0x2010, 0x2013) ||
         In(c, 0x2018, 0x201F) || In(c, 0x2032, 0x2037) || In(c, 0x203C, 0x203E) || c == 0x2044 ||
         In(c, 0x3001, 0x3003) || c == 0x3005 || In(c, 0x3009, 0x3011) || In(c, 0x3014, 0x301B) ||
         In(c, 0x301D, 0x301F) || In(c, 0xFE50, 0xFE5E) || c == 0xFE63 || c == 0xFF01 || c == 0xFF02 ||
         In(c, 0xFF07, 0xFF09) || c == 0xFF0C || c == 0xFF0E || c == 0xFF0F || c == 0xFF1A || c == 0xFF1B ||
         c == 0xFF1F || c == 0xFF3B || c == 0xFF3D || c == 0xFF40 || In(c, 0xFF5B, 0xFF5D) || In(c, 0xFF61, 0xFF65) ||
         c == 0xFF9E || c == 0xFF9F;
}

// Units can fall into more than one test: 0x3005 is also CJK and closing, and 0x3014, 0xFF3B and
// 0xFF5B are both opening and closing.
constexpr bool IsOpening(char16_t c) {
  return c == 0x300A || c == 0x300C || c == 0x300E || c == 0x3010 || c == 0x3014 || c == 0x3016 || c == 0x3018 ||
         c == 0x301A || c == 0xFF08 || c == 0xFF3B || c == 0xFF5B || c == 0xFF62;
}

constexpr bool IsPrefix(char16_t c) {
  return c == 0x0080 || In(c, 0x00A2, 0x00A5) || In(c, 0x20A0, 0x20CF) || c == 0xFE69 || c == 0xFF04 ||
         c == 0xFFE0 || c == 0xFFE1 || c == 0xFFE5 || c == 0xFFE6 || c == 0x2116;
}

// No unit outside ASCII gets the digit or joiner class, and 0x3000 is the only wide unit given the
// space class.
constexpr uint8_t WideClasses(char16_t c) {
  uint8_t classes = 0;
  if (IsLatin(c)) classes |= kBreakLatin;
  if (IsCJK(c)) classes |= kBreakCJK;
  if (IsClosing(c)) classes |= kBreakClosing;
  if (IsOpening(c)) classes |= kBreakOpening;
  if (IsPrefix(c)) classes |= kBreakPrefix;
  if (c == 0x3000) classes |= kBreakSpace;
  return classes;
}

// Built at compile time, so an ASCII lookup is one index into this table.
constexpr std::array<uint8_t, 128> kAsciiClasses = [] {
  std::array<uint8_t, 128> classes{};
  for (char16_t c = 0; c < 128; ++c) classes[c] = AsciiClasses(c);
  return classes;
}();

}  // namespace

uint8_t GetBreakClasses(char16_t c) {
  if (c < 128) return kAsciiClasses[c];
  // Built on first use: the range tests cost dozens of comparisons a character.
  static const std::array<uint8_t, 0x10000> wide = [] {
    std::array<uint8_t, 0x10000> classes;
    // The first 128 entries are filled too, though this table is never read for them.
    for (uint32_t unit = 0; unit < 0x10000; ++unit) classes[unit] = WideClasses(static_cast<char16_t>(unit));
    return classes;
  }();
  return wide[c];
}

// The rules are tried in order, and the first one that applies decides.
bool IsBreakOpportunity(uint8_t prev, uint8_t cur) {
  constexpr uint8_t kLetterOrDigit = kBreakLatin | kBreakDigit;
  // Letters and digits in any mix stay together.
  if ((prev & kLetterOrDigit) && (cur & kLetterOrDigit)) return false;
  // This is checked before the rule for a preceding space. So no break falls between two spaces,
  // or before a closing mark even after a space; the break falls after the last space.
  if ((cur & (kBreakSpace | kBreakClosing | kBreakJoiner)) || (prev & kBreakJoiner)) return false;
  if (prev & (kBreakSpace | kBreakClosing)) return true;
  // For '$' followed by '5': '$' has only the prefix class, so it stays with what follows.
  if (prev & kBreakPrefix) return false;
  if (cur & kBreakPrefix) return true;
  // Otherwise a break is allowed only when either side is CJK; for example, a Latin letter before
  // a CJK character reaches this line and may break.
  return ((cur | prev) & kBreakCJK) != 0;
}

}  // namespace pagewright
