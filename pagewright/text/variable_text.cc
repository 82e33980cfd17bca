// The engine's records, place arithmetic, metrics and lookups.
#include "pagewright/text/variable_text.h"

#include <algorithm>
#include <limits>
#include <new>

#include "pagewright/text/iterator.h"

namespace pagewright {

CVTWordPlace CSection::GetBeginWordPlace() const {
  const CLine* first = lines.GetAt(0);
  return first ? first->GetBeginWordPlace() : place;
}

CVTWordPlace CSection::GetEndWordPlace() const {
  // With no lines the index asked for is -1, and the null branch then answers with the section's
  // own place, as GetBeginWordPlace does.
  const CLine* last = lines.GetAt(lines.GetSize() - 1);
  return last ? last->GetEndWordPlace() : place;
}

CPDF_VariableText::CPDF_VariableText() = default;

CPDF_VariableText::~CPDF_VariableText() {
  // The iterator was made with this engine's pointer, so it goes first, before ResetSections
  // empties the sections and clears the initialised flag.
  iterator_.reset();
  ResetSections();
}

IPDF_VariableText_Iterator* CPDF_VariableText::GetIterator() {
  // The nothrow form leaves iterator_ empty when allocation fails, so null is returned and the
  // next call tries again.
  if (!iterator_) iterator_.reset(new (std::nothrow) CPDF_VariableText_Iterator(this));
  return iterator_.get();
}

CVTEditRect CPDF_VariableText::GetContentRect() const {
  const CVTFloatRect& plate = plate_rect_;
  const CVTFloatRect& content = content_rect_;
  // Moves the engine rectangle into edit coordinates: x shifts by the plate's left edge and y is
  // flipped about the plate's top. Example: plate left 10, top 200 and content left 2, right 50,
  // top 5, bottom 30 give 12, 60, 170, 195 in the slot order written here.
  return CVTEditRect{plate.left + content.left, plate.left + content.right, plate.top - content.bottom,
                     plate.top - content.top};
}

// ---- Place arithmetic

CVTWordPlace CPDF_VariableText::GetBeginWordPlace() const {
  return initialized_ ? CVTWordPlace(0, 0, -1) : CVTWordPlace();
}

CVTWordPlace CPDF_VariableText::GetEndWordPlace() const {
  const CSection* last = sections_.GetAt(sections_.GetSize() - 1);
  return last ? last->GetEndWordPlace() : CVTWordPlace();
}

CVTWordPlace CPDF_VariableText::GetSectionBeginPlace(const CVTWordPlace& place) const {
  return CVTWordPlace(place.section, 0, -1);
}

CVTWordPlace CPDF_VariableText::GetSectionEndPlace(const CVTWordPlace& place) const {
  const CSection* section = sections_.GetAt(place.section);
  return section ? section->GetEndWordPlace() : place;
}

CVTWordPlace CPDF_VariableText::GetLineBeginPlace(const CVTWordPlace& place) const {
  return CVTWordPlace(place.section, place.line, -1);
}

CVTWordPlace CPDF_VariableText::GetLineEndPlace(const CVTWordPlace& place) const {
  const CSection* section = sections_.GetAt(place.section);
  const CLine* line = section ? section->lines.GetAt(place.line) : nullptr;
  // The line's end is its end_word; a missing section or line leaves the input place unchanged.
  return line ? CVTWordPlace(place.section, place.line, line->info.end_word) : place;
}

CVTWordPlace CPDF_VariableText::GetPrevWordPlace(const CVTWordPlace& place) const {
  // Section indices outside the text clamp to its begin or end instead of stepping.
  if (place.section < 0) return GetBeginWordPlace();
  if (place.section >= sections_.GetSize()) return GetEndWordPlace();
  const CSection& section = *sections_.GetAt(place.section);
  // Still after the section's start, the step stays inside this section; otherwise it crosses to
  // the previous section's end.
  if (place.WordCmp(section.GetBeginWordPlace()) > 0) {
    if (place.line < 0) return section.GetBeginWordPlace();
    if (place.line >= section.lines.GetSize()) return section.GetEndWordPlace();
    const CVTLineInfo& line = section.lines.GetAt(place.line)->info;
    // From the line's first word the step goes to the line start (word -1), not yet to the
    // previous line.
    if (place.word == line.begin_word) return CVTWordPlace(place.section, place.line, -1);
    if (place.word > line.begin_word) {
      // A word past the line's end snaps back to end_word, otherwise the step is one word.
      // Example: for a line holding words 4 to 9, word 7 gives 6 and word 12 gives 9.
      return CVTWordPlace(place.section, place.line, place.word > line.end_word ? line.end_word : place.word - 1);
    }
    // A word before the line's first one, such as the line start -1, moves to the previous line's
    // end; without a previous line the place stays.
    const CLine* previous = section.lines.GetAt(place.line - 1);
    return previous ? previous->GetEndWordPlace() : place;
  }
  const CSection* previous = sections_.GetAt(place.section - 1);
  // At or before the section's start the step goes to the previous section's end, or to the text's
  // begin from section 0.
  return previous ? previous->GetEndWordPlace() : GetBeginWordPlace();
}

CVTWordPlace CPDF_VariableText::GetNextWordPlace(const CVTWordPlace& place) const {
  if (place.section < 0) return GetBeginWordPlace();
  if (place.section >= sections_.GetSize()) return GetEndWordPlace();
  const CSection& section = *sections_.GetAt(place.section);
  // Mirror of GetPrevWordPlace: inside the section the step stays within it, at its end it moves
  // to the next section's start.
  if (place.WordCmp(section.GetEndWordPlace()) < 0) {
    if (place.line < 0) return section.GetBeginWordPlace();
    if (place.line >= section.lines.GetSize()) return section.GetEndWordPlace();
    const CVTLineInfo& line = section.lines.GetAt(place.line)->info;
    if (place.word < line.end_word) {
      // A word before the line's first snaps forward to begin_word, otherwise one word on.
      // Example: for words 4 to 9, the line start -1 gives 4 and word 7 gives 8.
      return CVTWordPlace(place.section, place.line, place.word < line.begin_word ? line.begin_word : place.word + 1);
    }
    // From end_word or beyond the step goes to the next line's start (word -1); on the last line
    // the place stays.
    return section.lines.GetAt(place.line + 1) ? CVTWordPlace(place.section, place.line + 1, -1) : place;
  }
  const CSection* next = sections_.GetAt(place.section + 1);
  return next ? next->GetBeginWordPlace() : GetEndWordPlace();
}

CVTWordPlace CPDF_VariableText::ResolveLineStart(const CVTWordPlace& place, bool toward_prev) const {
  // Only a line start (word -1) on a line after the first is stepped over, to the previous or next
  // word place; every other place comes back unchanged.
  if (place.word >= 0 || place.line <= 0) return place;
  return toward_prev ? GetPrevWordPlace(place) : GetNextWordPlace(place);
}

int32_t CPDF_VariableText::FindLineOfWord(const CSection& section, int32_t word) {
  int32_t low = 0;
  int32_t high = section.lines.GetSize() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const CVTLineInfo& line = section.lines.GetAt(mid)->info;
    if (word < line.begin_word) {
      high = mid - 1;
    } else if (word <= line.end_word) {
      return mid;
    } else {
      low = mid + 1;
    }
  }
  return -1;
}

void CPDF_VariableText::NormalizePlace(CVTWordPlace& place) const {
  // An out-of-range section is replaced by the text's begin or end before anything else reads it.
  if (place.section < 0) {
    place = GetBeginWordPlace();
  } else if (place.section >= sections_.GetSize()) {
    place = GetEndWordPlace();
  }
  place = ResolveLineStart(place, true);
  if (const CSection* section = sections_.GetAt(place.section)) {
    // The line index may be stale after an edit, so it is taken again from the word; when no line
    // holds the word (word -1, or words added since the last layout) the old line is kept.
    const int32_t line = FindLineOfWord(*section, place.word);
    if (line >= 0) place.line = line;
  }
}

int32_t CPDF_VariableText::WordPlaceToWordIndex(const CVTWordPlace& place) const {
  CVTWordPlace normal = place;
  NormalizePlace(normal);
  // Counted wide: a hostile word index must not overflow.
  int64_t index = 0;
  const int32_t count = sections_.GetSize();
  // Each section before the place adds its words plus one for the break after it; the last section
  // has no break after it.
  const int32_t before = std::min(normal.section, count);
  for (int32_t s = 0; s < before; ++s) {
    index += sections_.GetAt(s)->GetWordCount() + (s == count - 1 ? 0 : 1);
  }
  // Then the place's own position: behind word w is w + 1, the section start adds nothing.
  // Example: sections of 3 and 2 words, place behind word 0 of section 1: 3 + 1 + 1 = 5.
  if (normal.section >= 0 && normal.section < count) index += static_cast<int64_t>(normal.word) + 1;
  return static_cast<int32_t>(
      std::clamp<int64_t>(index, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

CVTWordPlace CPDF_VariableText::WordIndexToWordPlace(int32_t index) const {
  CVTWordPlace place = GetBeginWordPlace();
  const int32_t count = sections_.GetSize();
  int64_t base = 0;
  for (int32_t s = 0; s < count; ++s) {
    const CSection& section = *sections_.GetAt(s);
    // end is the flat index of this section's end; base is that of its start, one past the
    // previous section's end because of the break.
    const int64_t end = section.GetWordCount() + base;
    // Example with sections of 3 and 2 words: index 3 is section 0's end, 4 gives word -1 of
    // section 1, 5 gives word 0, 6 is section 1's end, and anything above falls through to the
    // text's end.
    if (index == end) return section.GetEndWordPlace();
    if (index < end) {
      place.section = s;
      // A negative index is the text's begin.
      place.word = static_cast<int32_t>(std::max<int64_t>(index - base - 1, -1));
      const int32_t line = FindLineOfWord(section, place.word);
      // When no line holds the word, as for a section start, the line keeps the begin place's 0.
      if (line >= 0) place.line = line;
      return place;
    }
    base = s == count - 1 ? end : end + 1;
  }
  return GetEndWordPlace();
}

int32_t CPDF_VariableText::GetTotalWords() const {
  int64_t total = 0;
  // Each section counts its words plus one; the final minus one drops the break after the last, so
  // sections of 3 and 2 words give 6, the flat index of the text's end.
  for (const auto& section : sections_.items()) total += section->GetWordCount() + 1;
  return static_cast<int32_t>(std::min<int64_t>(total - 1, std::numeric_limits<int32_t>::max()));
}

void CPDF_VariableText::MarkAllChanged() {
  for (const auto& section : sections_.items()) section->edits.MarkWhole();
}

bool CPDF_VariableText::LayoutSettings::operator==(const LayoutSettings& o) const {
  // Floats are compared exactly, so any change to a setting, however small, means the last layout
  // no longer holds.
  return vertical == o.vertical && auto_wrap == o.auto_wrap && alignment == o.alignment &&
         horz_scale == o.horz_scale && mask_char == o.mask_char && line_leading == o.line_leading &&
         char_space == o.char_space && word_space == o.word_space && font_size == o.font_size &&
         plate.left == o.plate.left && plate.right == o.plate.right && plate.top == o.plate.top &&
         plate.bottom == o.plate.bottom;
}

CPDF_VariableText::LayoutSettings CPDF_VariableText::CurrentLayoutSettings() const {
  // Aggregate initialisation: the values must follow LayoutSettings' field order.
  return LayoutSettings{vertical,     auto_wrap,  alignment,  horz_scale, mask_char,
                        line_leading, char_space, word_space, font_size,  plate_rect_};
}

// ---- The provider's answers

int32_t CPDF_VariableText::GetTypeAscent(int32_t font_index) const {
  return provider_ ? provider_->GetTypeAscent(font_index) : 0;
}

int32_t CPDF_VariableText::GetTypeDescent(int32_t font_index) const {
  return provider_ ? provider_->GetTypeDescent(font_index) : 0;
}

int32_t CPDF_VariableText::GetCharWidth(int32_t font_index, char32_t word, int32_t word_style) const {
  return provider_ ? provider_->GetCharWidth(font_index, word, word_style) : 0;
}

int32_t CPDF_VariableText::GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) const {
  // -1 is the same no-font value GetWordFontIndex gives a word without properties.
  return provider_ ? provider_->GetWordFontIndex(word, charset, font_index) : -1;
}

int32_t CPDF_VariableText::GetDefaultFontIndex() const { return provider_ ? provider_->GetDefaultFontIndex() : -1; }

int32_t CPDF_VariableText::IsVerticalFont(int32_t font_index) const {
  return provider_ ? provider_->IsVerticalFont(font_index) : 0;
}

// ---- Lookups

float CPDF_VariableText::GetLineLeading(const CVTSectionInfo& info) const {
  // Paragraph properties win whole: once a section has them, the engine's line_leading and
  // alignment are not read for it.
  return info.sec_props ? info.sec_props->line_leading : line_leading;
}

float CPDF_VariableText::GetLineIndent(const CVTSectionInfo& info) const {
  // The engine has no indent setting, so a section without properties is not indented.
  return info.sec_props ? info.sec_props->line_indent : 0.0f;
}

int32_t CPDF_VariableText::GetAlignment(const CVTSectionInfo& info) const {
  return info.sec_props ? info.sec_props->alignment : alignment;
}

// ---- Metrics

float CPDF_VariableText::GetFontAscent(int32_t font_index, float size) const {
  // Type metrics are in thousandths of the font size: an ascent of 800 at size 12 is 9.6.
  return static_cast<float>(GetTypeAscent(font_index)) * size * 0.001f;
}

float CPDF_VariableText::GetFontDescent(int32_t font_index, float size) const {
  // A negative descent such as -200 at size 12 gives -2.4, which GetSectionHeight subtracts.
  return static_cast<float>(GetTypeDescent(font_index)) * size * 0.001f;
}

float CPDF_VariableText::GetWordWidth(const CVTWordInfo& word) const {
  if (!provider_) return 0;
  // The lookups of the properties, read once: this runs for every word of
  // every layout.
  // A pair standing together is one character: its first half measures it,
  // its second adds nothing.
  if (word.whole != 0 && IsLowSurrogate(word.character)) return 0;
  // The mask replaces every word's character; otherwise a pair's first half is measured as the
  // whole code point.
  const char32_t measured = mask_char != 0 ? mask_char : word.whole != 0 ? word.whole : word.character;
  // Without properties, or when masked, only U+0020 gets word spacing.
  bool space = word.character == 0x20;
  if (const CVTWordProps* props = word.props.get()) {
    // As the word will be written: what is left out takes no room, and word
    // spacing widens only a one-byte code 32.
    if (mask_char == 0) {
      const int32_t spacing = provider_->GetWordSpacing(*props, measured);
      if (spacing == IPDF_VariableText_Provider::kWordTakesNoRoom) return 0;
      space = spacing == IPDF_VariableText_Provider::kCharacterAndWordSpacing;
    }
    // Halved for superscript and subscript, matching GetWordFontSize.
    const float size = props->script != kScriptNormal ? props->font_size * 0.5f : props->font_size;
    const int32_t width = provider_->GetCharWidth(props->font_index, measured, props->style_flags);
    // Example: width 500, kerning 20, size 12, char_space 1, word_space 2 on a space, horz_scale
    // 50: ((500 - 20) * 12 * 0.001 + 1 + 2) * 0.5 = 4.38.
    return ((static_cast<float>(width) - props->kerning) * size * 0.001f + props->char_space +
            (space ? props->word_space : 0.0f)) *
           static_cast<float>(props->horz_scale) * 0.01f;
  }
  // Without properties: font index -1, style 0, the engine's spacing, scale and size, and no
  // kerning.
  const int32_t width = provider_->GetCharWidth(-1, measured, 0);
  return (static_cast<float>(width) * font_size * 0.001f + char_space + (space ? word_space : 0.0f)) *
         static_cast<float>(horz_scale) * 0.01f;
}

float CPDF_VariableText::GetWordAscent(const CVTWordInfo& word) const {
  // At the word's possibly halved size, from font -1 when it has no properties.
  return GetFontAscent(GetWordFontIndex(word), GetWordFontSize(word));
}

float CPDF_VariableText::GetWordDescent(const CVTWordInfo& word) const {
  return GetFontDescent(GetWordFontIndex(word), GetWordFontSize(word));
}

float CPDF_VariableText::GetWordHeight(const CVTWordInfo& word) const {
  if (!provider_) return 0;
  // A pair's second half takes no room down a vertical line either.
  if (word.whole != 0 && IsLowSurrogate(word.character)) return 0;
  // Only unmasked words can be left out, and the provider is asked about the whole code point when
  // there is one, as GetWordWidth does.
  if (const CVTWordProps* props = word.props.get();
      props != nullptr && mask_char == 0 &&
      provider_->GetWordSpacing(*props, word.whole != 0 ? word.whole : word.character) ==
          IPDF_VariableText_Provider::kWordTakesNoRoom) {
    return 0;
  }
  // As the written line advances (a vertical font's default metrics): an
  // em down, the kerning added and the character spacing taken back, all
  // at the word's own size, so that every run written from the edit starts
  // where the one before it ends.
  const float size = GetWordFontSize(word);
  // Example: size 12, kerning 50, character spacing 1: 12 + 50 * 12 * 0.001 - 1 = 11.6.
  return size + GetKerning(word) * size * 0.001f - GetCharSpace(word);
}

float CPDF_VariableText::GetSectionAscent(const CVTSectionInfo& info) const {
  // The section's word properties give font and size; without them the provider's default font at
  // the engine's font_size.
  return info.word_props ? GetFontAscent(info.word_props->font_index, info.word_props->font_size)
                         : GetFontAscent(GetDefaultFontIndex(), font_size);
}

float CPDF_VariableText::GetSectionDescent(const CVTSectionInfo& info) const {
  return info.word_props ? GetFontDescent(info.word_props->font_index, info.word_props->font_size)
                         : GetFontDescent(GetDefaultFontIndex(), font_size);
}

float CPDF_VariableText::GetSectionHeight(const CVTSectionInfo& info) const {
  return GetSectionAscent(info) - GetSectionDescent(info);
}

CVTWordProps CPDF_VariableText::DefaultSectionWordProps() const {
  // The same font and size GetSectionAscent uses for a section without word properties.
  return CVTWordProps(GetDefaultFontIndex(), font_size);
}

}  // namespace pagewright
