/*
 * Implements the copy rules, line storage and change tracking of the text records. Word and
 * section copies go through CopyRecordInto, which reuses the target's existing property record or
 * makes a new one. CLines keeps its line objects across layouts: Empty, then Add or Splice, then
 * Clear frees the objects beyond the count in use. CVTWordEdits merges successive edits into one
 * span, so that the next layout can restart at the changed words.
 */
#include "pagewright/text/text_records.h"

#include <algorithm>
#include <iterator>

namespace pagewright {
namespace {

// Into the target's own record, or into one made by copy construction (which
// resets the character properties a CVTSecProps embeds). Nothing without a
// source record.
template <class T>
void CopyRecordInto(std::unique_ptr<T>& target, const std::unique_ptr<T>& source) {
  // A missing source record leaves the target's record untouched rather than nulled: copying a
  // word without properties onto one with them keeps the target's properties.
  if (!source) return;
  if (target) {
    *target = *source;
  } else {
    target = std::make_unique<T>(*source);
  }
}

}  // namespace

CVTWordInfo::CVTWordInfo(char16_t word, int32_t word_charset, const CVTWordProps* word_props)
    : character(word), charset(word_charset) {
  if (word_props) props = std::make_unique<CVTWordProps>(*word_props);
}

// Delegates to assignment, so x and y stay at zero.
CVTWordInfo::CVTWordInfo(const CVTWordInfo& other) { *this = other; }

CVTWordInfo& CVTWordInfo::operator=(const CVTWordInfo& other) {
  if (this == &other) return *this;
  CopyRecordInto(props, other.props);
  character = other.character;
  charset = other.charset;
  rotated = other.rotated;
  whole = other.whole;
  return *this;
}

// Reuses the object at count_ when an earlier layout left one, and allocates only past the object
// count. With 5 objects and count_ 2, object 2 is overwritten, 2 is returned and count_ becomes 3.
int32_t CLines::Add(const CVTLineInfo& info, int32_t reach) {
  if (count_ == lines_.GetSize()) {
    auto line = std::make_unique<CLine>();
    line->info = info;
    line->reach = reach;
    lines_.Add(std::move(line));
  } else {
    lines_.GetAt(count_)->info = info;
    lines_.GetAt(count_)->reach = reach;
  }
  return count_++;
}

void CLines::Splice(int32_t first, int32_t count, const std::vector<std::pair<CVTLineInfo, int32_t>>& lines) {
  const int32_t added = static_cast<int32_t>(lines.size());
  auto& items = lines_.items();
  // Everything that may fail first.
  std::vector<std::unique_ptr<CLine>> made;
  // All allocation happens here, before any line changes. New objects are made, and a reserve
  // ensures the later insert cannot reallocate and throw. Example: first 2, count 1, three lines
  // gives one line overwritten, two inserted after it, and count_ up by 2.
  if (added > count) {
    made.reserve(static_cast<size_t>(added - count));
    for (int32_t i = count; i < added; ++i) made.push_back(std::make_unique<CLine>());
    items.reserve(items.size() + made.size());
  }
  const int32_t kept = std::min(count, added);
  for (int32_t i = 0; i < kept; ++i) {
    CLine& line = *items[static_cast<size_t>(first + i)];
    line.info = lines[static_cast<size_t>(i)].first;
    line.reach = lines[static_cast<size_t>(i)].second;
  }
  const auto at = items.begin() + first + kept;
  if (added > count) {
    for (int32_t i = kept; i < added; ++i) {
      made[static_cast<size_t>(i - kept)]->info = lines[static_cast<size_t>(i)].first;
      made[static_cast<size_t>(i - kept)]->reach = lines[static_cast<size_t>(i)].second;
    }
    items.insert(at, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  } else if (count > added) {
    items.erase(at, at + (count - added));
  }
  count_ += added - count;
}

void CVTWordEdits::Note(int32_t at, int32_t removed, int32_t inserted) {
  if (whole) return;
  // Negative arguments cannot be merged into a span, so the whole section is laid out again.
  if (at < 0 || removed < 0 || inserted < 0) {
    whole = true;
    return;
  }
  const int64_t p = at, r = removed, k = inserted;
  // The first note after Reset becomes the span. At 5, removing 2 and inserting 3 gives begin 5,
  // old_end 7, delta 1.
  if (!any) {
    any = true;
    begin = at;
    old_end = static_cast<int32_t>(p + r);
    delta = static_cast<int32_t>(k - r);
    return;
  }
  // Words past the changed stretch of the text as it is now stand where the
  // old layout had them, moved by delta.
  const int64_t end_now = static_cast<int64_t>(old_end) + delta;
  const int64_t new_begin = std::min<int64_t>(begin, p);
  // Continuing the example, at 10 removing 1: end_now is 8, and 11 > 8, so old_end becomes 11 - 1
  // = 10 and delta becomes 0.
  const int64_t new_old_end = p + r > end_now ? p + r - delta : old_end;
  const int64_t new_delta = static_cast<int64_t>(delta) + k - r;
  // Bounds that no longer fit in int32 drop the span and mark the whole section.
  if (new_begin < 0 || new_old_end > INT32_MAX || new_delta > INT32_MAX || new_delta < INT32_MIN) {
    whole = true;
    return;
  }
  begin = static_cast<int32_t>(new_begin);
  old_end = static_cast<int32_t>(new_old_end);
  delta = static_cast<int32_t>(new_delta);
}

void CLines::Clear() {
  // Removes objects count_ ... size - 1; with count_ 0 and 3 objects, all 3 go.
  if (lines_.GetSize() > count_) lines_.RemoveRange(count_, lines_.GetSize() - 1);
}

// Rectangle and line count are always copied; each record the source lacks stays as the target had
// it.
CVTSectionInfo& CVTSectionInfo::operator=(const CVTSectionInfo& other) {
  if (this == &other) return *this;
  CopyRecordInto(sec_props, other.sec_props);
  CopyRecordInto(word_props, other.word_props);
  rect = other.rect;
  line_count = other.line_count;
  return *this;
}

}  // namespace pagewright
