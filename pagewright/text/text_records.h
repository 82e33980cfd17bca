// The records a variable text is made of: rectangles, pointer arrays, laid-out
// characters, lines and section information.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pagewright/text/text_props.h"
#include "pagewright/text/word_place.h"

namespace pagewright {

// UTF-16 halves of a character beyond the first plane.
constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr char32_t JoinSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// The halves of a character beyond the first plane.
constexpr char16_t HighSurrogateOf(char32_t c) { return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)); }
constexpr char16_t LowSurrogateOf(char32_t c) { return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)); }

struct CVTPoint {
  float x = 0;
  float y = 0;
};

// Four floats in the order left, right, top, bottom. In engine coordinates
// (y downward) top <= bottom; the plate and a word's box are edit
// coordinates (y upward), top the larger y.
struct CVTFloatRect {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
};

// Four floats in the order left, right, bottom, top: a rectangle the engine
// reports in edit coordinates (y upward, bottom <= top).
struct CVTEditRect {
  float left = 0;
  float right = 0;
  float bottom = 0;
  float top = 0;
};

// An owning array of objects whose element access answers null outside it.
template <class T>
class CVTArrayTemplate {
 public:
  int32_t GetSize() const { return static_cast<int32_t>(items_.size()); }
  T* GetAt(int32_t index) const {
    return index >= 0 && index < GetSize() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  // Inserts at index, clamped to 0 ... size; may throw std::bad_alloc, then
  // leaves the array as it was and deletes the object.
  void InsertAt(int32_t index, std::unique_ptr<T> item) {
    const int32_t at = index < 0 ? 0 : (index > GetSize() ? GetSize() : index);
    items_.insert(items_.begin() + at, std::move(item));
  }
  void Add(std::unique_ptr<T> item) { items_.push_back(std::move(item)); }
  // Deletes the elements first ... last (inclusive, both inside the array),
  // the last first; nothing when first > last.
  void RemoveRange(int32_t first, int32_t last) {
    if (first > last) return;
    for (int32_t i = last; i >= first; --i) items_[static_cast<size_t>(i)].reset();
    items_.erase(items_.begin() + first, items_.begin() + (last + 1));
  }
  void RemoveAt(int32_t index) { RemoveRange(index, index); }
  void RemoveAll() { RemoveRange(0, GetSize() - 1); }
  void Reserve(int32_t count) { items_.reserve(static_cast<size_t>(count)); }

  // The elements themselves, for loops that have checked their bounds.
  std::vector<std::unique_ptr<T>>& items() { return items_; }
  const std::vector<std::unique_ptr<T>>& items() const { return items_; }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

// One laid-out character. Copies take character, charset, the rotated flag
// and the properties, never the position.
class CVTWordInfo {
 public:
  char16_t character = 0;
  int32_t charset = 0;
  float x = 0;  // origin from the section's left, engine coordinates
  float y = 0;  // origin from the section's top (baseline in horizontal writing)
  int32_t rotated = 0;
  std::unique_ptr<CVTWordProps> props;  // null: the engine's defaults
  // Set on both halves of a surrogate pair standing together: the whole
  // character, which the first half measures and draws and the second
  // leaves alone. 0 for every other word.
  char32_t whole = 0;

  CVTWordInfo() = default;
  CVTWordInfo(char16_t word, int32_t word_charset, const CVTWordProps* word_props);
  CVTWordInfo(const CVTWordInfo& other);
  CVTWordInfo& operator=(const CVTWordInfo& other);
};

struct CVTLineInfo {
  int32_t total_words = 0;
  int32_t begin_word = -1;  // -1 for an empty section's line
  int32_t end_word = -1;
  float x = 0;  // origin from the section's top-left
  float y = 0;  // baseline in horizontal writing
  float width = 0;  // extent along the writing direction
  float ascent = 0;
  float descent = 0;  // negative below the baseline
};

class CLine {
 public:
  CVTWordPlace place;  // (section, line, -1)
  CVTLineInfo info;
  // The last word the line breaking read to end this line: the line stays as
  // it is while no word up to this one changes.
  int32_t reach = INT32_MAX;

  CVTWordPlace GetBeginWordPlace() const { return CVTWordPlace(place.section, place.line, -1); }
  CVTWordPlace GetEndWordPlace() const { return CVTWordPlace(place.section, place.line, info.end_word); }
};

// The lines of a section. Line objects outlive a layout: the next one
// overwrites them in order and only appends when it needs more.
class CLines {
 public:
  int32_t GetSize() const { return count_; }
  // Null outside the lines in use.
  CLine* GetAt(int32_t index) const { return index < count_ ? lines_.GetAt(index) : nullptr; }
  // The index of the new line; may throw std::bad_alloc, then nothing changed.
  int32_t Add(const CVTLineInfo& info, int32_t reach = INT32_MAX);
  // Lines first ... first + count - 1 in use become the given ones; may throw
  // std::bad_alloc, then nothing changed.
  void Splice(int32_t first, int32_t count, const std::vector<std::pair<CVTLineInfo, int32_t>>& lines);
  // Starts a layout: no line in use, objects kept.
  void Empty() { count_ = 0; }
  // Ends a layout: frees the objects beyond the lines in use, the last first.
  void Clear();
  int32_t GetObjectCount() const { return lines_.GetSize(); }

 private:
  CVTArrayTemplate<CLine> lines_;
  int32_t count_ = 0;
};

// The words changed since a section was last laid out, so that the next
// layout can start where they are: words begin ... old_end - 1 of that layout
// are now words begin ... old_end + delta - 1. `whole` when something else
// changed (or the section was never laid out).
struct CVTWordEdits {
  bool whole = true;
  bool any = false;
  int32_t begin = 0;
  int32_t old_end = 0;
  int32_t delta = 0;

  // At word `at`, `removed` words went and `inserted` came (a word whose
  // properties changed went and came).
  void Note(int32_t at, int32_t removed, int32_t inserted);
  void MarkWhole() { whole = true; }
  void Reset() { whole = any = false; begin = old_end = delta = 0; }
};

// What the last layout of a section replaced: its lines first ... old_end - 1
// by the lines first ... new_end - 1; later lines are the earlier ones, words
// and places unchanged. `whole` when every line was laid out again.
struct CVTRelaid {
  uint32_t serial = 0;  // counts the section's layouts
  bool whole = true;
  int32_t first = 0;
  int32_t old_end = 0;
  int32_t new_end = 0;
};

// A section's rectangle and line count, its paragraph properties and its
// default character properties (either record may be missing).
class CVTSectionInfo {
 public:
  CVTFloatRect rect;  // engine coordinates
  int32_t line_count = 0;
  std::unique_ptr<CVTSecProps> sec_props;
  std::unique_ptr<CVTWordProps> word_props;

  CVTSectionInfo() = default;
  CVTSectionInfo(const CVTSectionInfo& other) { *this = other; }
  // Rectangle and line count, and each record the source has into the
  // target's own, made (by copy construction) when the target has none.
  CVTSectionInfo& operator=(const CVTSectionInfo& other);
};

}  // namespace pagewright
