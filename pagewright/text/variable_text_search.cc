// Hit testing: the word place under a point, and on the line above or below.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pagewright/text/variable_text.h"

namespace pagewright {
namespace {

// Values within this distance count as equal.
constexpr float kEpsilon = 0.0001f;

// Strict comparisons that count values within kEpsilon as equal, so a point lying on a rectangle's
// edge counts as inside it. For example, FloatLess(1.0f, 1.00005f) is false.
bool FloatLess(float a, float b) { return a < b && !(std::fabs(a - b) <= kEpsilon); }
bool FloatGreater(float a, float b) { return a > b && !(std::fabs(a - b) <= kEpsilon); }

}  // namespace

// Binary search over the line's words, in section word indices, for the first word whose centre
// along the writing direction is not before pos. Example: words 4 to 6 with centres 5, 15 and 25,
// and pos 18: low ends at 6, so the caret goes behind word 5; with pos 3, low stays at 4 and the
// answer is -1.
CVTWordPlace CPDF_VariableText::SearchWordInLine(int32_t section_index, int32_t line_index, float pos) const {
  const CSection& section = *sections_.GetAt(section_index);
  const CVTLineInfo& line = section.lines.GetAt(line_index)->info;
  const auto& words = section.words.items();
  const int32_t first = std::max(line.begin_word, 0);
  int32_t low = first;
  // One past the line's last word, clamped to the section's last word. If the clamped range is
  // empty, the loop never runs and the answer is -1.
  int32_t high = std::min(line.end_word, section.GetWordCount() - 1) + 1;
  // The first word whose centre is not before pos; the one before it is the answer.
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    const CVTWordInfo& word = *words[static_cast<size_t>(mid)];
    // pos must be in the same section-relative coordinates as word.x and word.y. Both callers
    // subtract the section rectangle's origin first.
    const float centre = vertical ? word.y + GetWordHeight(word) * 0.5f : word.x + GetWordWidth(word) * 0.5f;
    if (FloatLess(centre, pos)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return CVTWordPlace(section_index, line_index, low > first ? low - 1 : -1);
}

// Converts the point into plate coordinates with y growing downward from the plate's top, then
// narrows it to a section, then to a line, and hands the line's search to SearchWordInLine. With
// no sections the text's begin place is returned.
CVTWordPlace CPDF_VariableText::SearchWordPlace(const CVTPoint& point) const {
  const float x = point.x - plate_rect_.left;
  const float y = plate_rect_.top - point.y;
  const int32_t count = sections_.GetSize();
  if (count == 0) return GetBeginWordPlace();

  // The section: stacked downward, or leftward in vertical writing.
  bool before_all = true;
  // after_all stays true only while every probed rectangle lies wholly before the point. That
  // means the point is past every section that was probed.
  bool after_all = true;
  int32_t found = -1;
  // mid starts at count / 2 and is recomputed after each step. In horizontal text a larger index
  // lies lower. In vertical text a larger index lies further left, so a point left of the
  // rectangle moves low up.
  for (int32_t low = 0, high = count - 1, mid = count / 2; low <= high; mid = low + (high - low) / 2) {
    const CVTFloatRect& rect = sections_.GetAt(mid)->info.rect;
    if (vertical) {
      if (FloatLess(x, rect.left)) before_all = false;
      if (FloatGreater(x, rect.right)) after_all = false;
      if (FloatLess(x, rect.left)) {
        low = mid + 1;
      } else if (FloatGreater(x, rect.right)) {
        high = mid - 1;
      } else {
        found = mid;
        break;
      }
    } else {
      if (FloatGreater(y, rect.top)) before_all = false;
      if (FloatLess(y, rect.bottom)) after_all = false;
      if (FloatLess(y, rect.top)) {
        high = mid - 1;
      } else if (FloatGreater(y, rect.bottom)) {
        low = mid + 1;
      } else {
        found = mid;
        break;
      }
    }
  }
  // A point outside every probed section goes to the end of the text when it lay past all of them,
  // and otherwise to the beginning.
  if (found < 0) return after_all ? GetEndWordPlace() : GetBeginWordPlace();

  // The line (a column in vertical writing, right to left).
  const CSection& section = *sections_.GetAt(found);
  // Line and word positions are relative to the section rectangle, so the point is moved into that
  // frame.
  const float px = x - section.info.rect.left;
  const float py = y - section.info.rect.top;
  // The leading is added to each line's top (or right side in vertical text), so the gap between
  // two lines belongs to the later line.
  const float leading = GetLineLeading(section.info);
  before_all = after_all = true;
  const int32_t lines = section.lines.GetSize();
  for (int32_t low = 0, high = lines - 1, mid = lines / 2; low <= high; mid = low + (high - low) / 2) {
    const CVTLineInfo& line = section.lines.GetAt(mid)->info;
    if (vertical) {
      const float left = line.x + line.descent;
      const float right = line.x + line.ascent + leading;
      if (FloatLess(px, left)) before_all = false;
      if (FloatGreater(px, right)) after_all = false;
      if (FloatLess(px, left)) {
        low = mid + 1;
      } else if (FloatGreater(px, right)) {
        high = mid - 1;
      } else {
        return SearchWordInLine(found, mid, py);
      }
    } else {
      const float top = line.y - line.ascent - leading;
      const float bottom = line.y - line.descent;
      if (FloatGreater(py, top)) before_all = false;
      if (FloatLess(py, bottom)) after_all = false;
      if (FloatLess(py, top)) {
        high = mid - 1;
      } else if (FloatGreater(py, bottom)) {
        low = mid + 1;
      } else {
        return SearchWordInLine(found, mid, px);
      }
    }
  }
  // If no line holds the point and it fell past every probed line, the caret goes to the section's
  // end. Otherwise it goes to the section's beginning.
  if (!before_all && after_all) return section.GetEndWordPlace();
  return section.GetBeginWordPlace();
}

// Targets the line before or after place.line in the same section. If that line or section is
// missing (a null GetAt), it falls back to the last line of the previous section or the first line
// of the next. If that is missing too, place is returned unchanged. The kMax test keeps the +1
// from overflowing and uses -1 instead.
CVTWordPlace CPDF_VariableText::GetPlaceOnAdjacentLine(const CVTWordPlace& place, const CVTPoint& point,
                                                       bool above) const {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  int32_t target_section = place.section;
  int32_t target_line = above ? (place.line > 0 ? place.line - 1 : -1) : (place.line < kMax ? place.line + 1 : -1);
  const CSection* section = sections_.GetAt(target_section);
  if (!section || !section->lines.GetAt(target_line)) {
    target_section = above ? (place.section > 0 ? place.section - 1 : -1)
                           : (place.section < kMax ? place.section + 1 : -1);
    section = sections_.GetAt(target_section);
    if (!section) return place;
    target_line = above ? section->lines.GetSize() - 1 : 0;
    if (!section->lines.GetAt(target_line)) return place;
  }
  // Only the point's coordinate along the line is used, relative to the section, so the caret
  // keeps its horizontal (or vertical) position when it moves between lines.
  const float pos = vertical ? (plate_rect_.top - point.y) - section->info.rect.top
                             : (point.x - plate_rect_.left) - section->info.rect.left;
  return SearchWordInLine(target_section, target_line, pos);
}

CVTWordPlace CPDF_VariableText::GetPlaceAbove(const CVTWordPlace& place, const CVTPoint& point) const {
  return GetPlaceOnAdjacentLine(place, point, true);
}

CVTWordPlace CPDF_VariableText::GetPlaceBelow(const CVTWordPlace& place, const CVTPoint& point) const {
  return GetPlaceOnAdjacentLine(place, point, false);
}

}  // namespace pagewright
