// Positions in a variable text: word places and ranges of them.
#pragma once

#include <cstdint>

namespace pagewright {

// A caret position: behind word `word` of section `section`, on line `line`.
// The word index counts inside the section, not the line; -1 is before the
// first word. The start of a line other than the first, (s, l, -1), is the
// same text position as the end of line l - 1.
struct CVTWordPlace {
  int32_t section = -1;
  int32_t line = -1;
  int32_t word = -1;

  CVTWordPlace() = default;
  CVTWordPlace(int32_t section_index, int32_t line_index, int32_t word_index)
      : section(section_index), line(line_index), word(word_index) {}

  // -1, 0 or 1: by section, then line, then word.
  int32_t WordCmp(const CVTWordPlace& other) const;
  // By section, then line.
  int32_t LineCmp(const CVTWordPlace& other) const;
  // By section only.
  int32_t SecCmp(const CVTWordPlace& other) const;

  bool operator==(const CVTWordPlace& other) const {
    return section == other.section && line == other.line && word == other.word;
  }
  bool operator!=(const CVTWordPlace& other) const { return !(*this == other); }
};

// Two places, begin never after end.
struct CVTWordRange {
  CVTWordPlace begin;
  CVTWordPlace end;

  CVTWordRange() = default;
  // Ordered: the earlier place becomes the begin.
  CVTWordRange(const CVTWordPlace& a, const CVTWordPlace& b);
};

}  // namespace pagewright
