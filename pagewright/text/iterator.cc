/*
 * Moves a word place through the engine's sections, lines and words, and converts the records
 * found there into edit coordinates and back. The only state is place_, a section, line and word
 * index. A move either replaces it wholly and returns 1, or leaves it and returns 0. Each read
 * looks the place up in the engine again, so it sees the current layout, and adds the section's
 * offset and the plate's origin, with y turned to grow upward from the plate top. Writes copy only
 * into property records the word or section already has, then note the change in the section's
 * edit record.
 */
#include "pagewright/text/iterator.h"

#include <limits>

#include "pagewright/text/variable_text.h"

namespace pagewright {

int32_t CPDF_VariableText_Iterator::NextWord() {
  // The engine decides which place comes next; the iterator only refuses to go past the end place.
  if (place_ == vt_->GetEndWordPlace()) return 0;
  place_ = vt_->GetNextWordPlace(place_);
  return 1;
}

int32_t CPDF_VariableText_Iterator::PrevWord() {
  if (place_ == vt_->GetBeginWordPlace()) return 0;
  place_ = vt_->GetPrevWordPlace(place_);
  return 1;
}

int32_t CPDF_VariableText_Iterator::NextLine() {
  // The kMax tests keep each +1 from overflowing int32.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const CSection* section = vt_->GetSection(place_.section);
  // The next line is looked up, not counted, so a missing line means this section has no more
  // lines.
  if (section && place_.line < kMax && section->lines.GetAt(place_.line + 1)) {
    // Word index -1 is the same place a line's begin record uses.
    place_ = CVTWordPlace(place_.section, place_.line + 1, -1);
    return 1;
  }
  // After the last line of a section the move goes to the first line of the next section; at the
  // last line of the last section nothing moves and 0 is returned.
  if (place_.section < kMax && vt_->GetSection(place_.section + 1)) {
    place_ = CVTWordPlace(place_.section + 1, 0, -1);
    return 1;
  }
  return 0;
}

int32_t CPDF_VariableText_Iterator::PrevLine() {
  // Inside a section the previous line is chosen by index alone, without a lookup.
  if (place_.line > 0) {
    place_ = CVTWordPlace(place_.section, place_.line - 1, -1);
    return 1;
  }
  if (place_.section >= 1) {
    if (const CSection* previous = vt_->GetSection(place_.section - 1)) {
      // Moving back across sections lands on the last line of the previous section, found from its
      // line count.
      place_ = CVTWordPlace(place_.section - 1, previous->lines.GetSize() - 1, -1);
      return 1;
    }
  }
  return 0;
}

int32_t CPDF_VariableText_Iterator::NextSection() {
  if (place_.section < std::numeric_limits<int32_t>::max() && vt_->GetSection(place_.section + 1)) {
    place_ = CVTWordPlace(place_.section + 1, 0, -1);
    return 1;
  }
  return 0;
}

int32_t CPDF_VariableText_Iterator::PrevSection() {
  // Unlike NextSection, this does not look up the target section: any section index above 0 moves.
  if (place_.section > 0) {
    place_ = CVTWordPlace(place_.section - 1, 0, -1);
    return 1;
  }
  return 0;
}

// The engine maps a flat word index, counted across all sections, to a place.
void CPDF_VariableText_Iterator::SetAt(int32_t word_index) { place_ = vt_->WordIndexToWordPlace(word_index); }

CVTWordInfo* CPDF_VariableText_Iterator::AddressedWord() const {
  const CSection* section = vt_->GetSection(place_.section);
  if (!section || !section->lines.GetAt(place_.line)) return nullptr;
  return section->words.GetAt(place_.word);
}

int32_t CPDF_VariableText_Iterator::GetWord(CVTWord& word) const {
  const CVTWordInfo* info = AddressedWord();
  if (!info) return 0;
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const CVTFloatRect& section_rect = vt_->GetSection(place_.section)->info.rect;
  word.character = info->character;
  word.whole = info->whole;
  word.charset = info->charset;
  word.place = place_;
  // A word's x and y are offsets inside its section, the section rect is an offset inside the
  // plate, and y is measured downward. For example, plate left 10 and top 100, section left 2 and
  // top 5, and word x 3 and y 12 give the point (15, 83).
  word.point = CVTPoint{plate.left + (info->x + section_rect.left), plate.top - (info->y + section_rect.top)};
  word.origin = word.point;
  word.rotated = info->rotated;
  // A word without its own properties gets default ones; the engine then overwrites the font index
  // and size in either case.
  word.props = info->props ? *info->props : CVTWordProps();
  word.props.font_index = vt_->GetWordFontIndex(*info);
  word.props.font_size = vt_->GetWordFontSize(*info, true);

  const float x = word.point.x;
  const float y = word.point.y;
  // In horizontal text the box runs one advance width to the right, and its top and bottom are the
  // baseline plus ascent and plus descent.
  if (!vt_->vertical) {
    word.box = CVTFloatRect{x, x + vt_->GetWordWidth(*info), y + vt_->GetWordAscent(*info),
                            y + vt_->GetWordDescent(*info)};
  } else if (info->rotated) {
    word.box = CVTFloatRect{x + vt_->GetWordDescent(*info), x + vt_->GetWordAscent(*info), y,
                            y - vt_->GetWordWidth(*info)};
  } else {
    // An upright word in vertical text is centred on x and hangs down by its height. Its glyph
    // origin then moves to the box's left edge, at the bottom minus the descent.
    const float half = vt_->GetWordWidth(*info) * 0.5f;
    word.box = CVTFloatRect{x - half, x + half, y, y - vt_->GetWordHeight(*info)};
    word.origin = CVTPoint{word.box.left, word.box.bottom - vt_->GetWordDescent(*info)};
  }
  return 1;
}

int32_t CPDF_VariableText_Iterator::SetWord(const CVTWord& word) {
  CVTWordInfo* info = AddressedWord();
  if (!info) return 0;
  // Only the properties are written, and only when the word has its own record. The character,
  // place and box of word are ignored, and 1 is returned either way.
  if (info->props) *info->props = word.props;
  // The change is noted even when no property was written.
  vt_->GetSection(place_.section)->edits.Note(place_.word, 1, 1);
  return 1;
}

int32_t CPDF_VariableText_Iterator::GetLine(CVTLine& line) const {
  const CSection* section = vt_->GetSection(place_.section);
  // Only the section and line indexes count here; the place's word index is ignored.
  const CLine* found = section ? section->lines.GetAt(place_.line) : nullptr;
  if (!found) return 0;
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const CVTFloatRect& rect = section->info.rect;
  line.begin = CVTWordPlace(place_.section, place_.line, -1);
  line.end = CVTWordPlace(place_.section, place_.line, found->info.end_word);
  // This is the same transform as a word's point, with the line's x and y used as the offset
  // inside the section.
  line.point = CVTPoint{plate.left + rect.left + found->info.x, plate.top - (rect.top + found->info.y)};
  line.width = found->info.width;
  line.ascent = found->info.ascent;
  line.descent = found->info.descent;
  return 1;
}

int32_t CPDF_VariableText_Iterator::GetSection(CVTSection& section) const {
  const CSection* found = vt_->GetSection(place_.section);
  if (!found) return 0;
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const CVTFloatRect& rect = found->info.rect;
  section.place = CVTWordPlace(place_.section, 0, -1);
  // Both horizontal edges are shifted by the plate's left edge, and both vertical edges are
  // subtracted from the plate top.
  section.rect = CVTEditRect{plate.left + rect.left, plate.left + rect.right, plate.top - rect.bottom,
                             plate.top - rect.top};
  // Assigned, not copy-constructed: the whole paragraph record is reported.
  section.sec_props = CVTSecProps();
  if (found->info.sec_props) section.sec_props = *found->info.sec_props;
  // A section without its own word properties reports default ones.
  section.word_props = found->info.word_props ? *found->info.word_props : CVTWordProps();
  return 1;
}

int32_t CPDF_VariableText_Iterator::SetSection(const CVTSection& section) {
  CSection* found = vt_->GetSection(place_.section);
  if (!found) return 0;
  // Each record is written only if the section has it; the whole section is still marked as
  // changed and 1 is returned.
  if (found->info.sec_props) *found->info.sec_props = section.sec_props;
  if (found->info.word_props) *found->info.word_props = section.word_props;
  found->edits.MarkWhole();
  return 1;
}

}  // namespace pagewright
