// The edit control's operations that change the text or its properties. Each
// runs the engine operation at the caret, collapses the selection onto the
// new caret, lays out the touched range, records its undo step and tells the
// owner.
#include <new>

#include "pagewright/text/text_edit.h"

namespace pagewright {
namespace {

// The style bit of a code, 0 for codes that are no style bit.
int32_t StyleBitOf(int32_t code) {
  // Maps each of the four style codes to its bit in the word style flags. Any other code gives 0,
  // which lets CopyWordField fall through to its field switch.
  switch (code) {
    case kPropUnderline:
      return kWordStyleUnderline;
    case kPropStrikeOut:
      return kWordStyleStrikeOut;
    case kPropStyleBit20:
      return kWordStyleBit20;
    case kPropStyleBit40:
      return kWordStyleBit40;
    default:
      return 0;
  }
}

// One field of `from` into `to` by code (codes 4 to 15; the style codes set
// or clear their bit as `from` has it). True when `to` changed.
bool CopyWordField(int32_t code, const CVTWordProps& from, CVTWordProps& to) {
  // Compares before it writes, so the result reports a real change and an equal value leaves the
  // field untouched. For example, a font size of 12 copied onto 12 returns false. The generic
  // parameters let the one lambda serve both int and float fields.
  auto assign = [](auto& field, const auto& value) {
    if (field == value) return false;
    field = value;
    return true;
  };
  // Only the code's own bit is replaced; every other bit of `to` is kept. For example, if `to` has
  // underline and strike-out, `from` has neither, and the code is kPropUnderline, the result keeps
  // strike-out and clears underline.
  if (const int32_t bit = StyleBitOf(code)) {
    return assign(to.style_flags, (to.style_flags & ~bit) | (from.style_flags & bit));
  }
  // Font index, word extra and the section codes are not handled here and return false. The
  // callers deal with font index and word extra themselves.
  switch (code) {
    case kPropFontSize:
      return assign(to.font_size, from.font_size);
    case kPropFillColor:
      return assign(to.fill_color, from.fill_color);
    case kPropScript:
      return assign(to.script, from.script);
    case kPropCharSpace:
      return assign(to.char_space, from.char_space);
    case kPropWordSpace:
      return assign(to.word_space, from.word_space);
    case kPropHorzScale:
      return assign(to.horz_scale, from.horz_scale);
    case kPropStrokeColor:
      return assign(to.stroke_color, from.stroke_color);
    default:
      return false;
  }
}

// Turns an allocation failure into a null record instead of an exception. Every caller passes the
// result straight to AddEditUndoItem, so that method can receive null.
template <class Record, class... Args>
CEdit_UndoItem* MakeRecord(Args&&... args) {
  try {
    return new Record(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Without a font map, the caller's charset passes through unchanged.
int32_t CTextEdit::CharSetOf(char16_t word, int32_t charset) {
  IEditFontMap* font_map = GetFontMap();
  return font_map ? font_map->CharSetFromUnicode(word, charset) : charset;
}

// ---- Text operations

int32_t CTextEdit::InsertWord(char16_t word, int32_t charset, const CVTWordProps* word_props, bool repaint,
                              bool add_undo) {
  // The inner operations are also run by undo records with add_undo false, so they must not record
  // twice. Before the engine call the caret is normalized. SetCaretPlace keeps the caret from
  // before the insertion in old_caret_.
  if (!Ready()) return 0;
  vt_->NormalizePlace(caret_);
  SetCaretPlace(vt_->InsertWord(caret_, word, CharSetOf(word, charset), word_props));
  sel_begin_ = sel_end_ = caret_;
  // An unmoved caret means the engine inserted nothing, so there is nothing to repaint, record or
  // report, and the call returns 0.
  if (caret_ == old_caret_) return 0;
  const CVTWordPlace old_caret = old_caret_;
  if (repaint) Refresh(old_caret, caret_);
  if (Recording(add_undo)) {
    // The record keeps the caller's charset, not the mapped one, so replaying it through
    // InsertWord maps it again.
    AddEditUndoItem(MakeRecord<CZVEU_InsertWord>(this, old_caret, caret_, word, charset, word_props), kEditInsertWord);
  }
  // The owner is told the new caret first and the old one second.
  if (notify_) notify_->OnEditOperation(kEditInsertWord, caret_, old_caret);
  return 1;
}

int32_t CTextEdit::InsertReturn(const CVTSecProps* sec_props, const CVTWordProps* word_props, bool repaint,
                                bool add_undo) {
  if (!Ready()) return 0;
  vt_->NormalizePlace(caret_);
  // The engine splits the paragraph at the caret, and the caret lands at the start of the new
  // section.
  SetCaretPlace(vt_->InsertSection(caret_, sec_props, word_props));
  sel_begin_ = sel_end_ = caret_;
  if (caret_ == old_caret_) return 0;
  const CVTWordPlace old_caret = old_caret_;
  if (repaint) Refresh(old_caret, caret_);
  if (Recording(add_undo)) {
    AddEditUndoItem(MakeRecord<CZVEU_InsertReturn>(this, old_caret, caret_, sec_props, word_props),
                    kEditInsertReturn);
  }
  if (notify_) notify_->OnEditOperation(kEditInsertReturn, caret_, old_caret);
  return 1;
}

int32_t CTextEdit::Backspace() { return RemoveCharacter(false); }

int32_t CTextEdit::Delete() { return RemoveCharacter(true); }

// A surrogate pair is removed as two engine steps. When recording, both steps sit in one group, so
// one undo restores the whole character. An unready control skips the pair test and falls through
// to a single removal, which returns 0.
int32_t CTextEdit::RemoveCharacter(bool forward) {
  bool pair = false;
  if (Ready()) {
    vt_->NormalizePlace(caret_);
    const CVTWordPlace at = vt_->ResolveLineStart(caret_, true);
    // The halves are the word before the caret and the one before it, or
    // the two words after the caret.
    pair = SplitsPair(CVTWordPlace(at.section, at.line, forward ? at.word + 1 : at.word - 1));
  }
  const auto remove = [&] { return forward ? Delete(true, true) : Backspace(true, true); };
  if (!pair) return remove();
  const bool recording = Recording(true);
  // The group is opened only when recording; otherwise the two removals just run back to back.
  if (recording) BeginGroupUndo();
  const int32_t done = remove();
  // The second half is removed only if the first removal did something. The result reported is the
  // first removal's.
  if (done != 0) remove();
  if (recording) EndGroupUndo(forward ? kEditDelete : kEditBackspace);
  return done;
}

int32_t CTextEdit::Backspace(bool repaint, bool add_undo) {
  if (!Ready()) return 0;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return 0;
  vt_->NormalizePlace(caret_);
  // At the very start of the text there is nothing before the caret to remove.
  if (caret_ == vt_->GetBeginWordPlace()) return 0;
  // What goes, read before it goes.
  CVTWord removed;
  CVTSection section;
  {
    IteratorKeeper keep(it);
    it->SetAt(caret_);
    it->GetWord(removed);
    it->GetSection(section);
  }
  SetCaretPlace(vt_->BackspaceWord(caret_));
  sel_begin_ = sel_end_ = caret_;
  if (caret_ == old_caret_) return 0;
  const CVTWordPlace old_caret = old_caret_;
  if (Recording(add_undo)) {
    // A removed break takes its section's paragraph and default character
    // properties with it, so that undo recreates the paragraph.
    const bool same_section = caret_.section == old_caret.section;
    // Section properties are always recorded; the character properties depend on what went. For
    // example, a caret at the start of paragraph 2 that backspaces into paragraph 1 ends with
    // caret section 1 against old section 2. That is a removed break, so the record takes the
    // section's default character properties.
    AddEditUndoItem(MakeRecord<CZVEU_Backspace>(this, old_caret, caret_, removed.character, removed.charset,
                                                CVTSecProps(section.sec_props),
                                                same_section ? removed.props : section.word_props),
                    kEditBackspace);
  }
  // The new caret comes first because, after a backspace, it is the earlier place.
  if (repaint) Refresh(caret_, old_caret);
  if (notify_) notify_->OnEditOperation(kEditBackspace, caret_, old_caret);
  return 1;
}

int32_t CTextEdit::Delete(bool repaint, bool add_undo) {
  if (!Ready()) return 0;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return 0;
  vt_->NormalizePlace(caret_);
  // At the end of the text there is nothing after the caret to delete.
  if (caret_ == vt_->GetEndWordPlace()) return 0;
  // The removed unit is read at the place after the caret. If that place lies in another section,
  // the unit is a paragraph break, and the record is flagged as such.
  const CVTWordPlace next = vt_->ResolveLineStart(vt_->GetNextWordPlace(caret_), false);
  const bool section_break = next.section != caret_.section;
  CVTWord removed;
  CVTSection section;
  {
    IteratorKeeper keep(it);
    it->SetAt(next);
    it->GetWord(removed);
    it->GetSection(section);
  }
  // A forward delete keeps the caret where it was. Unlike the other operations, there is no early
  // return on an unmoved caret.
  SetCaretPlace(vt_->DeleteWord(caret_));
  sel_begin_ = sel_end_ = caret_;
  const CVTWordPlace old_caret = old_caret_;
  if (Recording(add_undo)) {
    AddEditUndoItem(MakeRecord<CZVEU_Delete>(this, old_caret, caret_, removed.character, removed.charset,
                                             CVTSecProps(section.sec_props),
                                             section_break ? section.word_props : removed.props,
                                             section_break ? 1 : 0),
                    kEditDelete);
  }
  if (repaint) Refresh(old_caret, caret_);
  if (notify_) notify_->OnEditOperation(kEditDelete, caret_, old_caret);
  return 1;
}

// Each UTF-16 unit becomes its own word, so the halves of a surrogate pair become two words; the
// caret and removal code guard those pairs. A tab becomes a space. Each of CR, LF, CR LF and LF CR
// becomes one section break. For example, "a\r\nb" gives the word a, one break and the word b.
CVTWordPlace CTextEdit::DoInsertText(const CVTWordPlace& place, const std::u16string& text, int32_t charset,
                                     const CVTSecProps* sec_props, const CVTWordProps* word_props) {
  // An unready engine returns the place unchanged, which InsertText reads as "nothing inserted".
  if (!Ready()) return place;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  CVTWordPlace at = place;
  const size_t length = text.size();
  for (size_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    if (unit == u'\t') unit = u' ';
    if (unit == u'\n' || unit == u'\r') {
      at = vt_->InsertSection(at, sec_props, word_props);
      const char16_t pair = unit == u'\n' ? u'\r' : u'\n';
      if (i + 1 < length && text[i + 1] == pair) ++i;
      continue;
    }
    // This is true only while the text has no words, so it can fire only before the first word
    // lands.
    if (sec_props && it && vt_->GetTotalWords() == 0) {
      // Typing into an empty text gives its only paragraph the typing's
      // leading, indent and alignment.
      IteratorKeeper keep(it);
      it->SetAt(vt_->GetBeginWordPlace());
      CVTSection section;
      if (it->GetSection(section)) {
        section.sec_props.line_leading = sec_props->line_leading;
        section.sec_props.line_indent = sec_props->line_indent;
        section.sec_props.alignment = sec_props->alignment;
        it->SetSection(section);
      }
    }
    at = vt_->InsertWord(at, unit, CharSetOf(unit, charset), word_props);
  }
  return at;
}

// The record keeps the original text with its tabs and line ends, so a replay runs DoInsertText
// over it again.
int32_t CTextEdit::InsertText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
                              const CVTWordProps* word_props, bool repaint, bool add_undo) {
  if (!Ready()) return 0;
  vt_->NormalizePlace(caret_);
  SetCaretPlace(DoInsertText(caret_, text, charset, sec_props, word_props));
  sel_begin_ = sel_end_ = caret_;
  if (caret_ == old_caret_) return 0;
  const CVTWordPlace old_caret = old_caret_;
  if (repaint) Refresh(old_caret, caret_);
  if (Recording(add_undo)) {
    AddEditUndoItem(MakeRecord<CZVEU_InsertText>(this, old_caret, caret_, text, charset, sec_props, word_props),
                    kEditInsertText);
  }
  if (notify_) notify_->OnEditOperation(kEditInsertText, caret_, old_caret);
  return 1;
}

// This replaces everything with no undo record and no operation report. The insertion's end place
// is discarded, so the caret stays at the start of the text, and Paint then redraws the whole
// content.
void CTextEdit::SetText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
                        const CVTWordProps* word_props) {
  if (!Ready()) return;
  vt_->DeleteWords(CVTWordRange(vt_->GetBeginWordPlace(), vt_->GetEndWordPlace()));
  SetCaretPlace(vt_->GetBeginWordPlace());
  sel_begin_ = sel_end_ = caret_;
  // The place before the first word of section 0 is where DoInsertText starts filling the emptied
  // text.
  DoInsertText(CVTWordPlace(0, 0, -1), text, charset, sec_props, word_props);
  Paint();
}

// With no selection there is nothing to clear, and the call returns 0. Records are made only if
// the engine has an iterator; the deletion runs either way.
int32_t CTextEdit::Clear(bool repaint, bool add_undo) {
  if (!Ready() || !IsSelected()) return 0;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  const CVTWordRange range = GetSelectWordRange();
  if (Recording(add_undo) && it) {
    // One record per removed character or break, from the end backward, so
    // that undo (last member first) puts them back from the front.
    BeginGroupUndo();
    {
      IteratorKeeper keep(it);
      it->SetAt(range.end);
      // The walk goes backward from the selection's end, one unit per step, until it reaches the
      // selection's start.
      while (it->GetAt().WordCmp(range.begin) > 0) {
        const CVTWordPlace place = it->GetAt();
        const CVTWordPlace before = vt_->GetPrevWordPlace(place);
        // A previous place in another section means the unit just passed is a paragraph break.
        // That break is recorded with character 0 and the section's properties.
        if (before.section != place.section) {
          CVTSection section;
          if (it->GetSection(section)) {
            AddEditUndoItem(MakeRecord<CZVEU_Clear>(this, before, place, range, char16_t{0}, 0,
                                                    CVTSecProps(section.sec_props), section.word_props),
                            kEditClear);
          }
        } else {
          CVTWord word;
          if (it->GetWord(word)) {
            AddEditUndoItem(MakeRecord<CZVEU_Clear>(this, vt_->ResolveLineStart(before, true),
                                                    vt_->ResolveLineStart(place, true), range, word.character,
                                                    word.charset, CVTSecProps(), word.props),
                            kEditClear);
          }
        }
        // The walk stops when the iterator cannot step back or does not move, so it can never spin
        // in place.
        if (!it->PrevWord() || it->GetAt() == place) break;
      }
    }
    EndGroupUndo(kEditClear);
  }
  SelectNone();
  SetCaretPlace(vt_->DeleteWords(range));
  sel_begin_ = sel_end_ = caret_;
  const CVTWordPlace old_caret = old_caret_;
  // Layout runs over the deleted range as it was, rather than through Refresh with two carets.
  if (repaint) {
    RearrangeRange(range);
    ReportContentChange();
    RememberCaretPoint();
    ReportCaret();
  }
  if (notify_) notify_->OnEditOperation(kEditClear, caret_, old_caret);
  return 1;
}

// ---- Property changes

void CTextEdit::RefreshByCode(int32_t code, const CVTWordRange& range) {
  switch (code) {
    case kPropFillColor:
    case kPropUnderline:
    case kPropStrikeOut:
      ReportContentChange();
      return;
    case kPropWordExtra:
    case kPropStrokeColor:
      return;
    default:
      Refresh(range.begin, range.end);
  }
}

bool CTextEdit::SetSecProps(const CVTWordPlace& place, int32_t code, const CVTSecProps* sec_props,
                            const CVTWordProps* word_props, const CVTWordRange& range, bool add_undo) {
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return false;
  IteratorKeeper keep(it);
  it->SetAt(place);
  CVTSection section;
  if (!it->GetSection(section)) return false;
  CVTSecProps old_sec_props;
  old_sec_props = section.sec_props;
  const CVTWordProps old_word_props = section.word_props;
  bool changed = false;
  // The section codes are recognized by their order between kPropLineLeading and kPropAlignment,
  // and the character codes by theirs between kPropFontIndex and kPropStyleBit40. Reordering those
  // constants changes which branch a code takes.
  if (code >= kPropLineLeading && code <= kPropAlignment) {
    if (!sec_props) return false;
    CVTSecProps& target = section.sec_props;
    // Only the one field the code names is compared and written.
    if (code == kPropLineLeading && target.line_leading != sec_props->line_leading) {
      target.line_leading = sec_props->line_leading;
      changed = true;
    } else if (code == kPropLineIndent && target.line_indent != sec_props->line_indent) {
      target.line_indent = sec_props->line_indent;
      changed = true;
    } else if (code == kPropAlignment && target.alignment != sec_props->alignment) {
      target.alignment = sec_props->alignment;
      changed = true;
    }
  } else if (code >= kPropFontIndex && code <= kPropStyleBit40) {
    // Character codes reach a paragraph's defaults only at its start.
    if (!word_props || place != CVTWordPlace(place.section, 0, -1)) return false;
    // Font index is handled here because CopyWordField has no case for it.
    if (code == kPropFontIndex) {
      if (section.word_props.font_index != word_props->font_index) {
        section.word_props.font_index = word_props->font_index;
        changed = true;
      }
    } else {
      changed = CopyWordField(code, *word_props, section.word_props);
    }
  }
  // An unchanged paragraph is neither written nor recorded, so repeating a setting adds no undo
  // step.
  if (!changed) return false;
  it->SetSection(section);
  if (Recording(add_undo)) {
    // The record holds both the before and after values of the paragraph properties and of the
    // default character properties.
    AddEditUndoItem(MakeRecord<CZVEU_SetSecProps>(this, place, range, code, old_sec_props, section.sec_props,
                                                  old_word_props, section.word_props),
                    kEditSetProps);
  }
  return true;
}

bool CTextEdit::SetWordProps(const CVTWordPlace& place, int32_t code, const CVTWordProps& word_props,
                             const CVTWordRange& range, bool add_undo) {
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return false;
  IteratorKeeper keep(it);
  it->SetAt(place);
  CVTWord word;
  // A place with no word under it changes nothing.
  if (!it->GetWord(word)) return false;
  const CVTWordProps old_props = word.props;
  bool changed = false;
  if (code == kPropFontIndex) {
    if (word.props.font_index != word_props.font_index) {
      IEditFontMap* font_map = GetFontMap();
      // A pair's halves ask for a font that shows their whole character.
      word.props.font_index = font_map ? font_map->GetWordFontIndex(WholeCharacterAt(place), word.charset,
                                                                    word_props.font_index)
                                       : word_props.font_index;
      changed = true;
    }
  } else if (code == kPropWordExtra) {
    // Always written, always a change.
    word.props.extra_value = word_props.extra_value;
    changed = true;
  } else {
    changed = CopyWordField(code, word_props, word.props);
  }
  if (!changed) return false;
  it->SetWord(word);
  if (Recording(add_undo)) {
    // The record holds the word's properties before and after the change.
    AddEditUndoItem(MakeRecord<CZVEU_SetWordProps>(this, place, range, code, old_props, word.props), kEditSetProps);
  }
  return true;
}

int32_t CTextEdit::ChangeWordProps(int32_t code, const CVTWordProps& word_props) {
  if (!Ready()) return 0;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return 0;
  CVTWordRange range = GetSelectWordRange();
  vt_->NormalizePlace(range.begin);
  vt_->NormalizePlace(range.end);
  // A selection holding half a pair changes the whole character.
  range = CVTWordRange(OutsidePair(range.begin, false), OutsidePair(range.end, true));
  const bool recording = Recording(true);
  if (recording) BeginGroupUndo();
  // If the range starts at a paragraph start, the paragraph's default character properties change
  // too.
  bool changed = SetSecProps(range.begin, code, nullptr, &word_props, range, true);
  {
    IteratorKeeper keep(it);
    it->SetAt(range.begin);
    CVTWordPlace previous = range.begin;
    // Each word place after the start, up to and including the range end, gets both calls.
    // SetSecProps acts only where the place is a paragraph start.
    while (it->NextWord()) {
      const CVTWordPlace place = it->GetAt();
      // The loop stops past the range end, or when the iterator fails to advance.
      if (place.WordCmp(range.end) > 0 || place == previous) break;
      changed |= SetSecProps(place, code, nullptr, &word_props, range, true);
      changed |= SetWordProps(place, code, word_props, range, true);
      previous = place;
    }
  }
  if (recording) EndGroupUndo(kEditSetProps);
  // No change means no refresh and a result of 0.
  if (!changed) return 0;
  RefreshByCode(code, range);
  return 1;
}

int32_t CTextEdit::ChangeSecProps(int32_t code, const CVTSecProps& sec_props, bool whole_text) {
  if (!Ready()) return 0;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return 0;
  CVTWordRange range = GetSelectWordRange();
  vt_->NormalizePlace(range.begin);
  vt_->NormalizePlace(range.end);
  const bool recording = Recording(true);
  bool changed = false;
  {
    IteratorKeeper keep(it);
    if (whole_text) {
      // Whole-text changes start at the first section, and every section then gets a range that is
      // just its own place.
      it->SetAt(0);
    } else {
      it->SetAt(range.begin);
    }
    if (recording) BeginGroupUndo();
    CVTWordPlace place = it->GetAt();
    changed |= SetSecProps(place, code, &sec_props, nullptr, whole_text ? CVTWordRange(place, place) : range, true);
    while (it->NextSection()) {
      place = it->GetAt();
      // Outside whole-text mode, the first section that starts past the selection end ends the
      // walk.
      if (!whole_text && place.WordCmp(range.end) > 0) break;
      changed |= SetSecProps(place, code, &sec_props, nullptr, whole_text ? CVTWordRange(place, place) : range, true);
    }
    if (recording) EndGroupUndo(kEditSetProps);
  }
  if (!changed) return 0;
  if (whole_text) {
    Refresh(vt_->GetBeginWordPlace(), vt_->GetEndWordPlace());
  } else {
    Refresh(range.begin, range.end);
  }
  return 1;
}

namespace {

// The result holds default properties with one field set from the value. The default branch serves
// the style codes: a nonzero value gives the code's bit, and 0 gives no bits. CopyWordField then
// clears that bit. For example, SetSelUnderline(0) clears underline and keeps strike-out.
CVTWordProps WordPropsWith(int32_t code, int32_t value) {
  CVTWordProps props;
  switch (code) {
    case kPropFontIndex:
      props.font_index = value;
      break;
    case kPropFillColor:
      props.fill_color = value;
      break;
    case kPropScript:
      props.script = value;
      break;
    case kPropHorzScale:
      props.horz_scale = value;
      break;
    case kPropWordExtra:
      props.extra_value = value;
      break;
    case kPropStrokeColor:
      props.stroke_color = value;
      break;
    default:
      props.style_flags = value ? StyleBitOf(code) : 0;
  }
  return props;
}

// The float codes get their own builder; any other code returns default properties.
CVTWordProps WordPropsWithFloat(int32_t code, float value) {
  CVTWordProps props;
  if (code == kPropFontSize) props.font_size = value;
  if (code == kPropCharSpace) props.char_space = value;
  if (code == kPropWordSpace) props.word_space = value;
  return props;
}

}  // namespace

// Only line leading can span the whole text here; SetSelLineIndent is limited to the selection.
int32_t CTextEdit::SetSelLineLeading(float leading, int32_t whole_text) {
  CVTSecProps props;
  props.line_leading = leading;
  return ChangeSecProps(kPropLineLeading, props, whole_text != 0);
}

int32_t CTextEdit::SetSelLineIndent(float indent) {
  CVTSecProps props;
  props.line_indent = indent;
  return ChangeSecProps(kPropLineIndent, props, false);
}

// The control-wide alignment is set before the paragraphs are changed, so it holds even when no
// paragraph differs and 0 is returned.
int32_t CTextEdit::SetSelAlignment(int32_t alignment, int32_t whole_text) {
  if (!Ready()) return 0;
  vt_->alignment = alignment;
  CVTSecProps props;
  props.alignment = alignment;
  return ChangeSecProps(kPropAlignment, props, whole_text != 0);
}

// Each selection setter builds properties holding just one field and returns 1 only when some word
// or paragraph changed.
int32_t CTextEdit::SetSelFontIndex(int32_t font_index) {
  return ChangeWordProps(kPropFontIndex, WordPropsWith(kPropFontIndex, font_index));
}
int32_t CTextEdit::SetSelFontSize(float size) {
  return ChangeWordProps(kPropFontSize, WordPropsWithFloat(kPropFontSize, size));
}
int32_t CTextEdit::SetSelFillColor(int32_t color) {
  return ChangeWordProps(kPropFillColor, WordPropsWith(kPropFillColor, color));
}
int32_t CTextEdit::SetSelScript(int32_t script) {
  return ChangeWordProps(kPropScript, WordPropsWith(kPropScript, script));
}
int32_t CTextEdit::SetSelUnderline(int32_t on) {
  return ChangeWordProps(kPropUnderline, WordPropsWith(kPropUnderline, on));
}
int32_t CTextEdit::SetSelStrikeOut(int32_t on) {
  return ChangeWordProps(kPropStrikeOut, WordPropsWith(kPropStrikeOut, on));
}
int32_t CTextEdit::SetSelCharSpace(float space) {
  return ChangeWordProps(kPropCharSpace, WordPropsWithFloat(kPropCharSpace, space));
}
int32_t CTextEdit::SetSelWordSpace(float space) {
  return ChangeWordProps(kPropWordSpace, WordPropsWithFloat(kPropWordSpace, space));
}
int32_t CTextEdit::SetSelHorzScale(int32_t scale) {
  return ChangeWordProps(kPropHorzScale, WordPropsWith(kPropHorzScale, scale));
}
int32_t CTextEdit::SetSelStyleBit20(int32_t on) {
  return ChangeWordProps(kPropStyleBit20, WordPropsWith(kPropStyleBit20, on));
}
int32_t CTextEdit::SetSelStyleBit40(int32_t on) {
  return ChangeWordProps(kPropStyleBit40, WordPropsWith(kPropStyleBit40, on));
}
int32_t CTextEdit::SetSelWordExtra(int32_t value) {
  return ChangeWordProps(kPropWordExtra, WordPropsWith(kPropWordExtra, value));
}
int32_t CTextEdit::SetSelStrokeColor(int32_t color) {
  return ChangeWordProps(kPropStrokeColor, WordPropsWith(kPropStrokeColor, color));
}

}  // namespace pagewright
