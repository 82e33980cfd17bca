// Typesetting of sections and the rearranging of a range of them.
#include "pagewright/text/typeset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
#include <new>

#include "pagewright/text/line_break.h"
#include "pagewright/text/variable_text.h"

namespace pagewright {
namespace {

int32_t ScriptOf(const CVTWordInfo& word) { return word.props ? word.props->script : kScriptNormal; }

float LineOffset(int32_t align, float avail, float width) {
  if (align == kAlignCenter) return (avail - width) * 0.5f;
  if (align == kAlignRight) return avail - width;
  return 0;
}

}  // namespace

float CTypeset::AvailableExtent() const {
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const float extent =
      (vt_->vertical ? plate.top - plate.bottom : plate.right - plate.left) - vt_->GetLineIndent(section_->info);
  return extent < 0 ? 0 : extent;
}

CVTFloatRect CTypeset::Typeset() {
  section_->lines.Empty();
  SplitLines();
  section_->lines.Clear();
  OutputLines();
  return rect_;
}

namespace {

// Cuts the words from `start`, the first of a line, into lines: each goes
// to emit(begin, next, width, ascent, descent, reach), which answers false to
// stop. The line state at a line's start is its first word and the word
// before it, so the cutting can start at any line of an earlier layout.
template <class Emit>
void BreakWords(const CPDF_VariableText& vt, const CSection& section, float avail, bool wrap, int32_t start,
                float a, float d, Emit emit) {
  const bool vertical = vt.vertical != 0;
  const auto& words = section.words.items();
  const int32_t n = section.GetWordCount();
  struct BreakState {
    int32_t index = 0;
    float width = 0, a = 0, d = 0;
  } saved;
  int32_t count = 0;   // words in the line
  int32_t breaks = 0;  // break opportunities inside the line
  bool opening = false;
  bool flag = false;
  float width = 0;
  uint8_t prev_classes = start > 0 ? GetBreakClasses(words[static_cast<size_t>(start - 1)]->character) : 0;
  bool font_cached = false;
  int32_t cached_font = 0;
  float cached_size = 0, cached_ascent = 0, cached_descent = 0;
  for (int32_t i = start; i < n;) {
    const CVTWordInfo& word = *words[static_cast<size_t>(i)];
    const uint8_t classes = GetBreakClasses(word.character);
    if (opening) {
      if (!(classes & (kBreakSpace | kBreakOpening))) opening = false;
    } else if (classes & kBreakOpening) {
      opening = true;
      flag = true;
    } else if (i > 0 && IsBreakOpportunity(prev_classes, classes)) {
      flag = true;
    }

    float advance;
    if (vertical && vt.IsVerticalFont(vt.GetWordFontIndex(word))) {
      advance = vt.GetWordHeight(word);
      const float half = vt.GetWordWidth(word) * 0.5f;
      a = std::max(a, half);
      d = std::min(d, -half);
    } else {
      advance = vt.GetWordWidth(word);
      // Runs of one font and size ask the provider once.
      const int32_t font = vt.GetWordFontIndex(word);
      const float size = vt.GetWordFontSize(word);
      if (!font_cached || font != cached_font || !(size == cached_size)) {
        font_cached = true;
        cached_font = font;
        cached_size = size;
        cached_ascent = vt.GetFontAscent(font, size);
        cached_descent = vt.GetFontDescent(font, size);
      }
      a = std::max(a, cached_ascent);
      d = std::min(d, cached_descent);
    }

    if (flag) {
      flag = false;
      if (count > 0) ++breaks;
      // The saved metrics include this word, the next line's first.
      saved = BreakState{i, width, a, d};
    }
    ++count;

    if (wrap && width + advance > avail) {
      int32_t next;
      bool go_on;
      if (breaks > 0) {
        next = saved.index;
        go_on = emit(start, next, saved.width, saved.a, saved.d, i);
      } else if (count == 1) {
        next = i + 1;  // a word wider than the line stays alone on it
        // with the second half of its pair, which has no width
        if (next < n && words[static_cast<size_t>(next)]->whole != 0 &&
            IsLowSurrogate(words[static_cast<size_t>(next)]->character)) {
          ++next;
        }
        go_on = emit(start, next, advance, a, d, i);
      } else {
        next = i;
        go_on = emit(start, next, width, a, d, i);
      }
      if (!go_on) return;
      start = next;
      width = a = d = 0;
      count = breaks = 0;
      flag = opening = false;
      i = next;
      prev_classes = i > 0 ? GetBreakClasses(words[static_cast<size_t>(i - 1)]->character) : 0;
      continue;
    }
    width += advance;
    prev_classes = classes;
    ++i;
  }
  if (start < n) emit(start, n, width, a, d, n);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

CVTLineInfo MakeLine(int32_t begin, int32_t next, float width, float ascent, float descent) {
  CVTLineInfo line;
  line.total_words = next - begin;
  line.begin_word = begin;
  line.end_word = next - 1;
  line.width = width;
  line.ascent = ascent;
  line.descent = descent;
  return line;
}

}  // namespace

void CTypeset::SplitLines() {
  const CPDF_VariableText& vt = *vt_;
  CSection& section = *section_;
  const bool vertical = vt.vertical != 0;
  const float avail = AvailableExtent();
  const bool wrap = vt.auto_wrap != 0 && avail > 0;
  const float leading = vt.GetLineLeading(section.info);

  float a, d;
  if (vertical) {
    const float height = vt.GetSectionHeight(section.info);
    a = height * 0.5f;
    d = -height * 0.5f;
  } else {
    a = vt.GetSectionAscent(section.info);
    d = vt.GetSectionDescent(section.info);
  }

  float height = 0;    // horizontal: the lines stacked downward
  float column = 0;    // vertical: the columns stacked leftward
  float longest = 0;   // the widest line or longest column
  auto emit = [&](int32_t begin, int32_t next, float width, float ascent, float descent, int32_t reach) {
    section.lines.Add(MakeLine(begin, next, width, ascent, descent), reach);
    if (vertical) {
      column = column - leading - ascent + descent;
    } else {
      height += leading + ascent - descent;
    }
    longest = std::max(longest, width);
    return true;
  };

  if (section.GetWordCount() == 0) {
    CVTLineInfo line;
    line.ascent = a;
    line.descent = d;
    section.lines.Add(line);
    if (vertical) {
      column = -(leading + a - d);
    } else {
      height = leading + a - d;
    }
  } else {
    BreakWords(vt, section, avail, wrap, 0, a, d, emit);
  }

  if (vertical) {
    rect_ = CVTFloatRect{column, 0, 0, longest};
  } else {
    rect_ = CVTFloatRect{0, longest, 0, height};
  }
}

void CTypeset::OutputLines() {
  const CPDF_VariableText& vt = *vt_;
  CSection& section = *section_;
  const bool vertical = vt.vertical != 0;
  const float avail = AvailableExtent();
  const float indent = vt.GetLineIndent(section.info);
  const int32_t align = vt.GetAlignment(section.info);
  const float leading = vt.GetLineLeading(section.info);
  const float extent = vertical ? std::fabs(rect_.bottom - rect_.top) : rect_.right - rect_.left;
  const float block = LineOffset(align, avail, extent);

  const auto& words = section.words.items();
  const int32_t n = section.GetWordCount();
  const int32_t line_count = section.lines.GetSize();
  if (vertical) {
    const float left = rect_.left;
    float t = 0;
    for (int32_t l = 0; l < line_count; ++l) {
      CVTLineInfo& line = section.lines.GetAt(l)->info;
      float y = LineOffset(align, avail, line.width) + indent;
      t = t - leading - line.ascent;
      line.x = t - left;
      line.y = y - block;
      for (int32_t w = std::max(line.begin_word, 0); w <= line.end_word && w < n; ++w) {
        CVTWordInfo& word = *words[static_cast<size_t>(w)];
        const bool vertical_font = vt.IsVerticalFont(vt.GetWordFontIndex(word)) != 0;
        const float width = vt.GetWordWidth(word);
        float x = t;
        if (ScriptOf(word) == kScriptSuper) {
          x = vertical_font ? t - width * 0.5f : t - vt.GetWordAscent(word);
        } else if (ScriptOf(word) == kScriptSub) {
          x = vertical_font ? t + width * 0.5f : t - vt.GetWordDescent(word);
        }
        word.x = x - left;
        word.y = y - block;
        if (vertical_font) {
          y += vt.GetWordHeight(word);
        } else {
          y += width;
          word.rotated = 1;
        }
      }
      t = t + line.descent;
    }
    rect_ = CVTFloatRect{left, 0, block, std::fabs(rect_.bottom - rect_.top) + block};
  } else {
    float y = 0;
    for (int32_t l = 0; l < line_count; ++l) {
      CVTLineInfo& line = section.lines.GetAt(l)->info;
      y += leading;
      y += line.ascent;
      PlaceLine(line, LineOffset(align, avail, line.width) + indent, y, block);
      y -= line.descent;
    }
    rect_ = CVTFloatRect{block, extent + block, 0, std::fabs(rect_.bottom - rect_.top)};
  }
  section.info.line_count = line_count;
}

void CTypeset::PlaceLine(CVTLineInfo& line, float x, float y, float block) {
  const CPDF_VariableText& vt = *vt_;
  const auto& words = section_->words.items();
  const int32_t n = section_->GetWordCount();
  line.x = x - block;
  line.y = y;
  for (int32_t w = std::max(line.begin_word, 0); w <= line.end_word && w < n; ++w) {
    CVTWordInfo& word = *words[static_cast<size_t>(w)];
    word.x = x - block;
    const int32_t script = ScriptOf(word);
    word.y = script == kScriptSuper ? y - vt.GetWordAscent(word)
                                    : (script == kScriptSub ? y - vt.GetWordDescent(word) : y);
    x += vt.GetWordWidth(word);
  }
}

bool CTypeset::TypesetEdits() {
  const CPDF_VariableText& vt = *vt_;
  CSection& section = *section_;
  const CVTWordEdits& edits = section.edits;
  CLines& lines = section.lines;
  const int32_t n = section.GetWordCount();
  const int32_t old_count = lines.GetSize();
  if (edits.whole || !edits.any || vt.vertical || n == 0 || old_count == 0) return false;
  const int64_t old_n = static_cast<int64_t>(n) - edits.delta;
  const int32_t begin = edits.begin;
  const int64_t end_now = static_cast<int64_t>(edits.old_end) + edits.delta;  // past the changed words
  if (old_n <= 0 || begin < 0 || edits.old_end > old_n || end_now < begin || end_now > n) return false;
  // The old layout must be one of the text before the edits.
  if (lines.GetAt(0)->info.begin_word != 0 || lines.GetAt(old_count - 1)->info.end_word != old_n - 1) return false;

  // The first line whose breaking read a changed word; the lines before it
  // stand (its predecessor's breaking may read into it: a word can move back).
  int32_t first = 0;
  while (first < old_count && lines.GetAt(first)->reach < begin) ++first;
  if (first == old_count) return false;
  const int32_t start = lines.GetAt(first)->info.begin_word;
  if (start < 0 || start > begin) return false;

  const float avail = AvailableExtent();
  const bool wrap = vt.auto_wrap != 0 && avail > 0;
  float a = 0, d = 0;
  if (first == 0) {
    a = vt.GetSectionAscent(section.info);
    d = vt.GetSectionDescent(section.info);
  }
  // New lines until one starts where an old one did, past the changed words:
  // from there on the old lines hold, their words moved by delta.
  std::vector<std::pair<CVTLineInfo, int32_t>> made;
  int32_t resume = old_count;
  BreakWords(vt, section, avail, wrap, start, a, d,
             [&](int32_t line_begin, int32_t next, float width, float ascent, float descent, int32_t reach) {
               made.emplace_back(MakeLine(line_begin, next, width, ascent, descent), reach);
               if (next >= n || next - 1 < end_now) return true;
               const int64_t old_begin = static_cast<int64_t>(next) - edits.delta;
               int32_t low = first + 1, high = old_count;
               while (low < high) {
                 const int32_t mid = low + (high - low) / 2;
                 if (lines.GetAt(mid)->info.begin_word < old_begin) {
                   low = mid + 1;
                 } else {
                   high = mid;
                 }
               }
               if (low < old_count && lines.GetAt(low)->info.begin_word == old_begin) {
                 resume = low;
                 return false;
               }
               return true;
             });

  float old_longest = 0;
  for (int32_t l = 0; l < old_count; ++l) old_longest = std::max(old_longest, lines.GetAt(l)->info.width);
  lines.Splice(first, resume - first, made);
  const int32_t made_end = first + static_cast<int32_t>(made.size());
  const int32_t line_count = lines.GetSize();
  for (int32_t l = made_end; l < line_count; ++l) {
    CLine& line = *lines.GetAt(l);
    line.info.begin_word += edits.delta;
    line.info.end_word += edits.delta;
    if (line.reach != INT32_MAX) line.reach += edits.delta;
  }

  // The section's extent, summed in the order a whole layout sums it.
  const float leading = vt.GetLineLeading(section.info);
  float height = 0, longest = 0;
  for (int32_t l = 0; l < line_count; ++l) {
    const CVTLineInfo& line = lines.GetAt(l)->info;
    height += leading + line.ascent - line.descent;
    longest = std::max(longest, line.width);
  }
  rect_ = CVTFloatRect{0, longest, 0, height};

  const int32_t align = vt.GetAlignment(section.info);
  const float block = LineOffset(align, avail, longest);
  CVTRelaid& relaid = section.relaid;
  if (!SameBits(block, LineOffset(align, avail, old_longest))) {
    // Every line moves along with the widest one.
    OutputLines();
    relaid.whole = true;
    return true;
  }
  const float indent = vt.GetLineIndent(section.info);
  float y = 0;
  if (first > 0) {
    const CVTLineInfo& before = lines.GetAt(first - 1)->info;
    y = before.y - before.descent;
  }
  int32_t l = first;
  for (; l < line_count; ++l) {
    CVTLineInfo& line = lines.GetAt(l)->info;
    float at = y + leading;
    at += line.ascent;
    // An old line where it was: so are all after it.
    if (l >= made_end && SameBits(at, line.y)) break;
    PlaceLine(line, LineOffset(align, avail, line.width) + indent, at, block);
    y = at - line.descent;
  }
  rect_ = CVTFloatRect{block, longest + block, 0, std::fabs(height)};
  section.info.line_count = line_count;
  relaid.whole = false;
  relaid.first = first;
  relaid.new_end = l;
  relaid.old_end = resume + (l - made_end);
  return true;
}

// ---- Rearranging

CVTFloatRect CPDF_VariableText::RearrangeAll() {
  // By array position: the last section's stored index is stale until this
  // rearrange when sections were added before it.
  const int32_t last = sections_.GetSize() - 1;
  return RearrangePart(CVTWordRange(GetBeginWordPlace(), CVTWordPlace(last, 0, -1)));
}

CVTFloatRect CPDF_VariableText::RearrangePart(const CVTWordRange& range) {
  CVTFloatRect rect;
  if (initialized_) rect = Rearrange(range);
  SetContentRect(rect);
  return rect;
}

CVTFloatRect CPDF_VariableText::Rearrange(const CVTWordRange& range) {
  const bool is_vertical = vertical != 0;
  // Lines laid out with other settings are all stale.
  const LayoutSettings settings = CurrentLayoutSettings();
  if (!(settings == laid_out_with_)) {
    MarkAllChanged();
    laid_out_with_ = settings;
  }
  CVTFloatRect content;
  float offset = 0;  // where the next section starts
  const int32_t count = sections_.GetSize();
  for (int32_t s = 0; s < count; ++s) {
    CSection& section = *sections_.items()[static_cast<size_t>(s)];
    section.place = CVTWordPlace(s, -1, -1);
    CVTFloatRect rect = section.info.rect;
    if (s >= range.begin.section) {
      // Moved as a layout moves it: the same sums give the same bits.
      rect = section.laid_rect;
      if (s <= range.end.section) {
        const uint32_t serial = section.relaid.serial + 1;
        try {
          CTypeset typesetter(this, &section);
          if (typesetter.TypesetEdits()) {
            rect = typesetter.rect();
          } else {
            rect = typesetter.Typeset();
            section.relaid.whole = true;
          }
          section.edits.Reset();
          section.laid_rect = rect;
        } catch (const std::bad_alloc&) {
          // The words are intact; the section keeps its last layout's extent
          // in the stack until a later rearrange lays it out whole.
          section.edits.MarkWhole();
          section.relaid = CVTRelaid{};
        }
        section.relaid.serial = serial;
      }
      if (is_vertical) {
        rect.left += offset;
        rect.right += offset;
      } else {
        rect.bottom += offset;
        rect.top = offset;
      }
      section.info.rect = rect;
      for (int32_t l = 0; l < section.lines.GetSize(); ++l) section.lines.GetAt(l)->place = CVTWordPlace(s, l, -1);
    }
    if (s == 0) {
      content = rect;
    } else {
      content.left = std::min(content.left, rect.left);
      content.top = std::min(content.top, rect.top);
      content.right = std::max(content.right, rect.right);
      content.bottom = std::max(content.bottom, rect.bottom);
    }
    offset += is_vertical ? -(rect.right - rect.left) : rect.bottom - rect.top;
  }
  return content;
}

}  // namespace pagewright
