// Typesetting of sections and the rearranging of a range of them.
#include "pagewright/text/typeset.h"

#include <algorithm>
#include <cmath>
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
  auto emit = [&](int32_t begin, int32_t next, float width, float ascent, float descent) {
    CVTLineInfo line;
    line.total_words = next - begin;
    line.begin_word = begin;
    line.end_word = next - 1;
    line.width = width;
    line.ascent = ascent;
    line.descent = descent;
    section.lines.Add(line);
    if (vertical) {
      column = column - leading - ascent + descent;
    } else {
      height += leading + ascent - descent;
    }
    longest = std::max(longest, width);
  };

  const auto& words = section.words.items();
  const int32_t n = section.GetWordCount();
  if (n == 0) {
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
    struct BreakState {
      int32_t index = 0;
      float width = 0, a = 0, d = 0;
    } saved;
    int32_t start = 0;   // the line's first word
    int32_t count = 0;   // words in the line
    int32_t breaks = 0;  // break opportunities inside the line
    bool opening = false;
    bool flag = false;
    float width = 0;
    uint8_t prev_classes = 0;
    bool font_cached = false;
    int32_t cached_font = 0;
    float cached_size = 0, cached_ascent = 0, cached_descent = 0;
    for (int32_t i = 0; i < n;) {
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
        if (breaks > 0) {
          next = saved.index;
          emit(start, next, saved.width, saved.a, saved.d);
        } else if (count == 1) {
          next = i + 1;  // a word wider than the line stays alone on it
          // with the second half of its pair, which has no width
          if (next < n && words[static_cast<size_t>(next)]->whole != 0 &&
              IsLowSurrogate(words[static_cast<size_t>(next)]->character)) {
            ++next;
          }
          emit(start, next, advance, a, d);
        } else {
          next = i;
          emit(start, next, width, a, d);
        }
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
    if (start < n) emit(start, n, width, a, d);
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
      float x = LineOffset(align, avail, line.width) + indent;
      y += leading;
      y += line.ascent;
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
      y -= line.descent;
    }
    rect_ = CVTFloatRect{block, extent + block, 0, std::fabs(rect_.bottom - rect_.top)};
  }
  section.info.line_count = line_count;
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
  CVTFloatRect content;
  float offset = 0;  // where the next section starts
  const int32_t count = sections_.GetSize();
  for (int32_t s = 0; s < count; ++s) {
    CSection& section = *sections_.items()[static_cast<size_t>(s)];
    section.place = CVTWordPlace(s, -1, -1);
    CVTFloatRect rect = section.info.rect;
    if (s >= range.begin.section) {
      bool typeset = false;
      if (s <= range.end.section) {
        try {
          rect = CTypeset(this, &section).Typeset();
          typeset = true;
        } catch (const std::bad_alloc&) {
          // The words are intact; the section keeps its old place in the
          // stack until a later rearrange lays it out.
        }
      }
      if (typeset) {
        if (is_vertical) {
          rect.left += offset;
          rect.right += offset;
        } else {
          rect.bottom += offset;
          rect.top = offset;
        }
      } else if (is_vertical) {
        const float width = rect.right - rect.left;
        rect.right = offset;
        rect.left = offset - width;
      } else {
        const float height = rect.bottom - rect.top;
        rect.top = offset;
        rect.bottom = offset + height;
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
