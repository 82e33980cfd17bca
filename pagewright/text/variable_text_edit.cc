// Changes to the text: initialisation, insertion and deletion of words and
// section breaks. Each operation makes everything it may need to allocate
// before it changes anything, so a failed allocation leaves the text as it
// was and the input place is returned.
#include <algorithm>
#include <limits>
#include <new>

#include "pagewright/text/variable_text.h"

namespace pagewright {
namespace {

// Saturates instead of overflowing: at INT32_MAX the value stays, so word + 1 is defined for any
// input place.
int32_t Successor(int32_t value) { return value < std::numeric_limits<int32_t>::max() ? value + 1 : value; }

}  // namespace

void CPDF_VariableText::Initialize(const CVTSecProps* sec_props, const CVTWordProps* word_props) {
  // Runs once; ResetSections clears the flag so it can run again.
  if (initialized_) return;
  try {
    CVTSectionInfo info;
    // The first section always gets paragraph properties, default ones when none are passed, so
    // its leading and alignment come from them and not from the engine's settings.
    info.sec_props = std::make_unique<CVTSecProps>();
    if (sec_props) *info.sec_props = *sec_props;
    // Without word properties the section takes the provider's default font at the engine's
    // font_size.
    info.word_props = std::make_unique<CVTWordProps>(word_props ? *word_props : DefaultSectionWordProps());
    const int32_t count_before = sections_.GetSize();
    // Allowed even when multi_line is 0, since initialized_ is still 0; AddSection returns the
    // input place either way, so success is told by the section count.
    AddSection(CVTWordPlace(0, -1, -1), info);
    if (sections_.GetSize() == count_before) return;
    CSection& section = *sections_.GetAt(0);
    CVTLineInfo line;
    // In vertical writing the line's extent is centred on its axis: a section height of 14 gives
    // ascent 7 and descent -7.
    if (vertical) {
      line.ascent = GetSectionHeight(section.info) * 0.5f;
      line.descent = -line.ascent;
    } else {
      line.ascent = GetSectionAscent(section.info);
      line.descent = GetSectionDescent(section.info);
    }
    try {
      // Nested so a failure here can undo the section just added; the outer handler only catches
      // failures before it existed.
      AddLine(section.place, line);
    } catch (const std::bad_alloc&) {
      // Section 0 is the one inserted above, so removing it restores the sections and initialized_
      // stays 0.
      sections_.RemoveAt(0);
      return;
    }
    for (int32_t l = 0; l < section.lines.GetSize(); ++l) section.lines.GetAt(l)->place = CVTWordPlace(0, l, -1);
    // Set last, so any earlier return leaves the engine uninitialised.
    initialized_ = 1;
  } catch (const std::bad_alloc&) {
  }
}

CVTWordPlace CPDF_VariableText::AddSection(const CVTWordPlace& place, const CVTSectionInfo& info) {
  // After initialisation a single-line engine never gets another section.
  if (initialized_ && !multi_line) return place;
  // An out-of-range index clamps, so a place past the end appends and a negative one prepends.
  const int32_t index = std::clamp(place.section, 0, sections_.GetSize());
  auto section = std::make_unique<CSection>(this);
  section->info = info;
  section->place = CVTWordPlace(index, -1, -1);
  sections_.InsertAt(index, std::move(section));
  return place;
}

CVTWordPlace CPDF_VariableText::AddLine(const CVTWordPlace& place, const CVTLineInfo& info) {
  CSection* section = sections_.GetAt(place.section);
  if (!section) return place;
  return CVTWordPlace(place.section, section->lines.Add(info), -1);
}

CVTWordPlace CPDF_VariableText::AddWord(const CVTWordPlace& place, std::unique_ptr<CVTWordInfo> word) {
  if (sections_.GetSize() == 0) return place;
  // Section and position are clamped, so any place inserts somewhere; with no sections nothing is
  // added.
  CSection& section = *sections_.GetAt(std::clamp(place.section, 0, sections_.GetSize() - 1));
  const int32_t at = std::clamp(place.word, 0, section.GetWordCount());
  section.words.InsertAt(at, std::move(word));
  // Noted as one word added and none removed at the position it took.
  section.edits.Note(at, 0, 1);
  return place;
}

CVTWordPlace CPDF_VariableText::InsertWord(const CVTWordPlace& place, char16_t word, int32_t charset,
                                           const CVTWordProps* word_props) {
  // The limit counts section breaks too, as GetTotalWords does.
  if (char_limit > 0 && GetTotalWords() >= char_limit) return place;
  if (sections_.GetSize() == 0) return place;
  try {
    auto info = std::make_unique<CVTWordInfo>(word, charset, nullptr);
    // Every inserted word owns its own copy of properties, empty ones when none are passed.
    info->props = std::make_unique<CVTWordProps>(word_props ? *word_props : CVTWordProps());
    CVTWordProps& props = *info->props;
    // A size of 0 or less falls back to the engine's font_size.
    if (props.font_size <= 0) props.font_size = font_size;
    // The provider picks the font for the character, starting from the one asked for.
    props.font_index = GetWordFontIndex(word, charset, props.font_index);
    // Inserted at index word + 1, and that place is returned: from word 2 the new word sits at
    // index 3 with the caret behind it, on the input line until the next layout.
    const CVTWordPlace at(place.section, place.line, Successor(place.word));
    AddWord(at, std::move(info));
    // If the new word completes a surrogate pair with a neighbour, both halves take the whole
    // character's font.
    if (CSection* section = sections_.GetAt(at.section)) JoinSurrogatePair(*section, at.word);
    return at;
  } catch (const std::bad_alloc&) {
    return place;
  }
}

CVTWordPlace CPDF_VariableText::InsertSection(const CVTWordPlace& place, const CVTSecProps* sec_props,
                                              const CVTWordProps* word_props) {
  if (char_limit > 0 && GetTotalWords() >= char_limit) return place;
  // A single-line engine takes no section breaks.
  if (!multi_line) return place;
  CVTWordPlace at = place;
  // Normalised so the section index is real and the line matches the word.
  NormalizePlace(at);
  CSection* current = sections_.GetAt(at.section);
  if (!current) return place;
  // The words behind the caret move. Example: in a 5-word section a caret behind word 1 moves
  // words 2 to 4; a caret at the section start (-1) moves all five and leaves the section empty.
  const int32_t first_moved = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(at.word) + 1, 0,
                                                                       current->GetWordCount()));
  const int32_t new_index = at.section + 1;
  try {
    CVTSectionInfo info;
    // Copy construction: only leading, indent and alignment are taken.
    info.sec_props = std::make_unique<CVTSecProps>(sec_props ? CVTSecProps(*sec_props) : CVTSecProps());
    info.word_props = std::make_unique<CVTWordProps>(word_props ? *word_props : DefaultSectionWordProps());
    const int32_t count_before = sections_.GetSize();
    // The new section sits right after the current one; the count tells whether AddSection took
    // it.
    AddSection(CVTWordPlace(new_index, 0, -1), info);
    if (sections_.GetSize() == count_before) return place;
    try {
      // With the room reserved the moves below cannot fail; on failure the new section is taken
      // out again, leaving the text as it was.
      sections_.GetAt(new_index)->words.Reserve(current->GetWordCount() - first_moved);
    } catch (const std::bad_alloc&) {
      sections_.RemoveAt(new_index);
      return place;
    }
  } catch (const std::bad_alloc&) {
    return place;
  }
  CSection& created = *sections_.GetAt(new_index);
  auto& moving = current->words.items();
  for (int32_t w = first_moved; w < current->GetWordCount(); ++w) {
    // The moved slots in the current section are left emptied; CutSectionAfter removes them next.
    created.words.Add(std::move(moving[static_cast<size_t>(w)]));
  }
  CutSectionAfter(at);
  // The caret goes to the start of the new section.
  return CVTWordPlace(new_index, 0, -1);
}

void CPDF_VariableText::CutSectionAfter(const CVTWordPlace& place) {
  CSection* section = sections_.GetAt(place.section);
  if (!section) return;
  // Everything behind place.word goes; a word of -1 empties the section.
  const int64_t first = std::max<int64_t>(static_cast<int64_t>(place.word) + 1, 0);
  if (first < section->GetWordCount()) section->words.RemoveRange(static_cast<int32_t>(first), section->GetWordCount() - 1);
  section->edits.MarkWhole();
}

void CPDF_VariableText::MergeNextSection(const CVTWordPlace& place) {
  // Words join behind the resolved caret's word in its section; the section removed is the one
  // after the input place's section.
  const CVTWordPlace at = ResolveLineStart(place, true);
  CSection* target = sections_.GetAt(at.section);
  CSection* next = place.section >= 0 ? sections_.GetAt(Successor(place.section)) : nullptr;
  if (!target || !next || target == next) return;
  const int32_t insert_at = static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(at.word) + 1, 0, target->GetWordCount()));
  auto& into = target->words.items();
  auto& from = next->words.items();
  into.insert(into.begin() + insert_at, std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  target->edits.MarkWhole();
  // Its entries were all moved out above, so the emptied section goes.
  sections_.RemoveAt(place.section + 1);
}

CVTWordPlace CPDF_VariableText::BackspaceWord(const CVTWordPlace& place) {
  // A line start on a later line becomes the previous word place first, so the steps below start
  // from a word.
  const CVTWordPlace at = ResolveLineStart(place, true);
  const CVTWordPlace before = GetPrevWordPlace(at);
  try {
    // Caret at its section's start: backspace removes the break. A section with words is joined
    // onto the previous one at its end; an empty one is removed, unless it is the only section.
    if (before.SecCmp(at) != 0) {
      const CSection* section = sections_.GetAt(at.section);
      if (section && section->GetWordCount() > 0) {
        MergeNextSection(before);
      } else {
        RemoveEmptySection(at.section);
      }
    } else if (before.LineCmp(at) != 0 || before.word != at.word) {
      CSection* section = sections_.GetAt(at.section);
      if (section && at.word >= 0 && at.word < section->GetWordCount()) {
        section->words.RemoveAt(at.word);
        section->edits.Note(at.word, 1, 0);
      }
    }
  } catch (const std::bad_alloc&) {
    return place;
  }
  // The caret lands where the step back went.
  return before;
}

CVTWordPlace CPDF_VariableText::DeleteWord(const CVTWordPlace& place) {
  const CVTWordPlace at = ResolveLineStart(place, true);
  // The place after, resolved forward, names the word to delete.
  const CVTWordPlace after = ResolveLineStart(GetNextWordPlace(at), false);
  try {
    // At the section's end, delete joins the next section onto this one at the caret.
    if (after.SecCmp(at) != 0) {
      MergeNextSection(at);
    } else if (after.LineCmp(at) != 0 || after.word != at.word) {
      CSection* section = sections_.GetAt(at.section);
      // The word after the caret is removed and the caret stays at `at`.
      if (section && after.word >= 0 && after.word < section->GetWordCount()) {
        section->words.RemoveAt(after.word);
        section->edits.Note(after.word, 1, 0);
      }
    }
  } catch (const std::bad_alloc&) {
    return place;
  }
  return at;
}

void CPDF_VariableText::ClearWordsInRange(const CVTWordRange& range) {
  const CVTWordPlace begin = ResolveLineStart(range.begin, true);
  const CVTWordPlace end = ResolveLineStart(range.end, true);
  const int32_t last = std::min(end.section, sections_.GetSize() - 1);
  for (int32_t s = last; s >= std::max(begin.section, 0); --s) {
    CSection& section = *sections_.GetAt(s);
    // The words w with begin < (s, w) <= end, by section and then word.
    const int64_t first = s == begin.section ? static_cast<int64_t>(begin.word) + 1 : 0;
    // Example: begin behind word 1 of section 0, end behind word 0 of section 2, with 4, 3 and 5
    // words: section 2 loses word 0, section 1 all three, section 0 words 2 and 3.
    const int64_t stop = s == end.section ? end.word : section.GetWordCount() - 1;
    // The clamps keep indices inside the section; an end at -1 leaves lo above hi and removes
    // nothing.
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min<int64_t>(stop, section.GetWordCount() - 1);
    if (lo <= hi) {
      section.words.RemoveRange(static_cast<int32_t>(lo), static_cast<int32_t>(hi));
      // Noted as hi - lo + 1 words removed at lo, none added.
      section.edits.Note(static_cast<int32_t>(lo), static_cast<int32_t>(hi - lo + 1), 0);
    }
  }
}

int32_t CPDF_VariableText::RemoveEmptySection(int32_t index) {
  // The only section stays even when empty, so an initialised text never loses its last section.
  if (index == 0 && sections_.GetSize() == 1) return 0;
  const CSection* section = sections_.GetAt(index);
  if (!section || section->GetWordCount() != 0) return 0;
  sections_.RemoveAt(index);
  return 1;
}

void CPDF_VariableText::RemoveEmptySections(const CVTWordRange& range) {
  // Only existing sections: the range may reach far beyond them either way.
  const int32_t lowest = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(range.begin.section) + 1, 0));
  // Downward, so removing a section never shifts one still to be checked; begin's own section is
  // never removed.
  for (int32_t s = std::min(range.end.section, sections_.GetSize() - 1); s >= lowest; --s) RemoveEmptySection(s);
}

CVTWordPlace CPDF_VariableText::DeleteWords(const CVTWordRange& range) {
  // at_end: the range ends at its section's end, so that section is emptied and goes whole;
  // otherwise what is left of it must join the first section.
  const bool at_end = range.end == GetSectionEndPlace(range.end);
  const bool across = range.begin.section != range.end.section;
  if (across && !at_end) {
    // The join below appends what is left of the last section to the first:
    // make that room now, while a failure still changes nothing.
    CSection* first = sections_.GetAt(ResolveLineStart(range.begin, true).section);
    const CSection* last = sections_.GetAt(range.end.section);
    if (first && last) {
      try {
        first->words.Reserve(first->GetWordCount() + last->GetWordCount());
      } catch (const std::bad_alloc&) {
        return range.begin;
      }
    }
  }
  ClearWordsInRange(range);
  if (across) {
    // The middle sections, and the last one when at_end, are now empty and go; otherwise the last
    // section's remains sit right after the first section, which MergeNextSection joins on.
    RemoveEmptySections(range);
    if (!at_end) MergeNextSection(range.begin);
  }
  return range.begin;
}

void CPDF_VariableText::RefreshFontIndexes() {
  // Marked first, since a word's font change changes its width.
  MarkAllChanged();
  for (const auto& section : sections_.items()) {
    for (const auto& word : section->words.items()) {
      // The provider chooses again starting from font 0, not from the word's current font; words
      // without properties keep -1.
      if (word->props) word->props->font_index = GetWordFontIndex(word->character, word->charset, 0);
    }
    for (int32_t i = 0; i < section->GetWordCount(); ++i) {
      // Pairs are joined again, since each half was just given a font for its own unit alone.
      if (IsHighSurrogate(section->words.GetAt(i)->character)) JoinSurrogatePair(*section, i);
    }
  }
}

void CPDF_VariableText::JoinSurrogatePair(CSection& section, int32_t index) {
  CVTWordInfo* word = section.words.GetAt(index);
  if (word == nullptr) return;
  CVTWordInfo* high = word;
  CVTWordInfo* low = section.words.GetAt(Successor(index));
  int32_t high_index = index;
  // Either half may be passed: a low half looks back for its high half, a high half forward.
  if (IsLowSurrogate(word->character)) {
    high_index = index - 1;
    high = index > 0 ? section.words.GetAt(index - 1) : nullptr;
    low = word;
  }
  // Only a high half directly followed by a low half counts; a lone half is left as it is.
  if (high == nullptr || low == nullptr || !IsHighSurrogate(high->character) || !IsLowSurrogate(low->character)) {
    return;
  }
  const char32_t code_point = JoinSurrogates(high->character, low->character);
  // Both halves store the code point: GetWordWidth gives the high half the whole width and the low
  // half none.
  high->whole = low->whole = code_point;
  if (!high->props || !low->props) return;
  // Both halves go with the font that shows the whole character, so they
  // are written together.
  const int32_t font_index = GetWordFontIndex(code_point, high->charset, high->props->font_index);
  high->props->font_index = font_index;
  low->props->font_index = font_index;
  // Noted as two words replaced at the high half, so both are measured again.
  section.edits.Note(high_index, 2, 2);
}

void CPDF_VariableText::ResetSections() {
  // Clearing the flag lets Initialize build the first section again.
  sections_.RemoveAll();
  initialized_ = 0;
}

}  // namespace pagewright
