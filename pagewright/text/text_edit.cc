// The edit control's set-up, coordinates, caret, selection, reports, mouse
// and keys. The operations that change the text are in text_edit_ops.cc.
#include "pagewright/text/text_edit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "pagewright/text/edit_drawing.h"

namespace pagewright {
namespace {

// Characters that word moves skip as punctuation.
bool IsWordPunctuation(char16_t c) {
  return (c >= 0x20 && c <= 0x26) || (c >= 0x28 && c <= 0x2C) || c == 0x2E || c == 0x2F || (c >= 0x3A && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0xBF) || (c >= 0x2B0 && c <= 0x385);
}

// What a move to the right passes after a word: punctuation with the
// apostrophe and the hyphen.
bool IsTrailingPunctuation(char16_t c) {
  // Both sets are the same except at 0x27 and 0x2D, which only this one holds, so WordRight passes
  // those after a word while WordLeft treats them as word breaks it does not skip.
  return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0xBF) || (c >= 0x2B0 && c <= 0x385);
}

}  // namespace

// The allocation does not throw: on failure this returns null, so callers must check the result
// before use.
IEdit* CreateEdit() { return new (std::nothrow) CTextEdit(); }

void DestroyEdit(IEdit* edit) { delete edit; }

CTextEdit::CTextEdit() : vt_(std::make_unique<CPDF_VariableText>()) {}

// The iterator wrapper is dropped before the engine it was taken from, and the provider only after
// the engine, which holds a raw pointer to it since SetFontMap.
CTextEdit::~CTextEdit() {
  // The open group is not in the list yet.
  if (open_group_) open_group_->Release();
  iterator_.reset();
  vt_.reset();
  provider_.reset();
}

void CTextEdit::SetFontMap(IEditFontMap* font_map) {
  // The engine must not keep the old provider for a moment after it goes.
  vt_->SetProvider(nullptr);
  // If this allocation fails, provider_ is null and the engine is handed a null provider on the
  // next line.
  provider_.reset(new (std::nothrow) CEdit_Provider(font_map));
  vt_->SetProvider(provider_.get());
}

// The wrapper is built once and cached; if the engine gives no iterator, null is returned and the
// next call tries again.
IEditIterator* CTextEdit::GetIterator() {
  if (!iterator_) {
    IPDF_VariableText_Iterator* vt_iterator = vt_->GetIterator();
    if (vt_iterator) iterator_.reset(new (std::nothrow) CEdit_Iterator(this, vt_iterator));
  }
  return iterator_.get();
}

// Puts the caret at the start of the text and records its point, so up and down moves have a
// column to aim for from the start.
void CTextEdit::Initialize(const CVTSecProps* sec_props, const CVTWordProps* word_props) {
  vt_->Initialize(sec_props, word_props);
  SetCaretPlace(vt_->GetBeginWordPlace());
  RememberCaretPoint();
}

// ---- Settings

void CTextEdit::OnSettingChanged(int32_t repaint) {
  // Setters only store values; layout, content and caret reports happen only when repaint is
  // nonzero, so a caller passing 0 must later call Paint or RearrangeAll itself.
  if (repaint) Paint();
}

void CTextEdit::SetPlateRect(const CVTFloatRect& rect, int32_t vertical, int32_t repaint) {
  vt_->SetPlateRect(rect);
  vt_->vertical = vertical;
  OnSettingChanged(repaint);
}

void CTextEdit::SetAlignment(int32_t alignment, int32_t repaint) {
  vt_->alignment = alignment;
  OnSettingChanged(repaint);
}

void CTextEdit::SetVerticalAlignment(int32_t alignment, int32_t repaint) {
  // Kept on the edit rather than the engine: it only shifts where the laid-out text is shown,
  // through GetDisplayOffset.
  vertical_alignment_ = alignment;
  OnSettingChanged(repaint);
}

void CTextEdit::SetMaskChar(char16_t mask, int32_t repaint) {
  vt_->mask_char = mask;
  OnSettingChanged(repaint);
}

void CTextEdit::SetCharLimit(int32_t limit, int32_t repaint) {
  vt_->char_limit = limit;
  OnSettingChanged(repaint);
}

void CTextEdit::SetCharSpace(float space, int32_t repaint) {
  vt_->char_space = space;
  OnSettingChanged(repaint);
}

void CTextEdit::SetWordSpace(float space, int32_t repaint) {
  vt_->word_space = space;
  OnSettingChanged(repaint);
}

void CTextEdit::SetHorzScale(int32_t scale, int32_t repaint) {
  vt_->horz_scale = scale;
  OnSettingChanged(repaint);
}

void CTextEdit::SetLineLeading(float leading, int32_t repaint) {
  vt_->line_leading = leading;
  OnSettingChanged(repaint);
}

void CTextEdit::SetMultiLine(int32_t multi_line, int32_t repaint) {
  vt_->multi_line = multi_line;
  OnSettingChanged(repaint);
}

void CTextEdit::SetAutoWrap(int32_t auto_wrap, int32_t repaint) {
  vt_->auto_wrap = auto_wrap;
  OnSettingChanged(repaint);
}

void CTextEdit::SetFontSize(float size, int32_t repaint) {
  vt_->font_size = size;
  OnSettingChanged(repaint);
}

// ---- Coordinates

float CTextEdit::GetDisplayOffset() const {
  // Value 1 centres the text and 2 pushes it to the far end; any other value means no shift.
  if (vertical_alignment_ != 1 && vertical_alignment_ != 2) return 0;
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const CVTEditRect content = vt_->GetContentRect();
  // The free room is the plate's extent minus the content's along the axis lines stack on: widths
  // for vertical text, heights otherwise. Example: plate height 100, content height 40 gives room
  // 60, so alignment 1 returns 30 and alignment 2 returns 60. Content taller than the plate gives
  // a negative shift.
  const float room = vt_->vertical ? (plate.right - plate.left) - (content.right - content.left)
                                   : std::fabs(plate.top - plate.bottom) - std::fabs(content.top - content.bottom);
  return vertical_alignment_ == 1 ? room * 0.5f : room;
}

CVTPoint CTextEdit::EditToDisplay(const CVTPoint& point) const {
  const float offset = GetDisplayOffset();
  // Horizontal text moves down by the offset and vertical text moves right; DisplayToEdit undoes
  // exactly this.
  return vt_->vertical ? CVTPoint{point.x + offset, point.y} : CVTPoint{point.x, point.y - offset};
}

CVTPoint CTextEdit::DisplayToEdit(const CVTPoint& point) const {
  const float offset = GetDisplayOffset();
  return vt_->vertical ? CVTPoint{point.x - offset, point.y} : CVTPoint{point.x, point.y + offset};
}

CVTEditRect CTextEdit::GetContentRect() {
  const CVTEditRect rect = vt_->GetContentRect();
  // Each corner is moved on its own, so the returned rect has the same size as the engine's and is
  // only shifted.
  const CVTPoint bottom_left = EditToDisplay(CVTPoint{rect.left, rect.bottom});
  const CVTPoint top_right = EditToDisplay(CVTPoint{rect.right, rect.top});
  return CVTEditRect{bottom_left.x, top_right.x, bottom_left.y, top_right.y};
}

// ---- Caret

void CTextEdit::SetCaretPlace(const CVTWordPlace& place) {
  // Every caret change should come through here: OnMouseMove and MoveCaret compare caret_ with
  // old_caret_ to tell whether the caret moved.
  old_caret_ = caret_;
  caret_ = place;
}

// caret_point_ is the column target that up and down moves pass to GetPlaceAbove and
// GetPlaceBelow. If the iterator finds neither a word nor a line, the old point is kept.
void CTextEdit::RememberCaretPoint() {
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return;
  IteratorKeeper keep(it);
  it->SetAt(caret_);
  CVTWord word;
  CVTLine line;
  if (it->GetWord(word)) {
    // After a word, the point is the word's right edge on its baseline; in vertical text it is the
    // word's x at the bottom of its box.
    caret_point_ = vt_->vertical ? CVTPoint{word.point.x, word.box.bottom} : CVTPoint{word.box.right, word.point.y};
  } else if (it->GetLine(line)) {
    // A place with no word before it, such as a line start, uses the line's origin.
    caret_point_ = line.point;
  }
}

// head and foot are the two ends of the caret bar. They are left untouched when the iterator gives
// neither a word nor a line.
void CTextEdit::GetCaretPointsInEdit(CVTPoint* head, CVTPoint* foot) {
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return;
  IteratorKeeper keep(it);
  it->SetAt(caret_);
  CVTWord word;
  CVTLine line;
  if (it->GetWord(word)) {
    // In vertical text the bar lies across the bottom of the word's box, from its right edge to
    // its left; otherwise it runs down the word's right edge from the box top to the box bottom.
    if (vt_->vertical) {
      *head = CVTPoint{word.box.right, word.box.bottom};
      *foot = CVTPoint{word.box.left, word.box.bottom};
    } else {
      *head = CVTPoint{word.box.right, word.box.top};
      *foot = CVTPoint{word.box.right, word.box.bottom};
    }
  } else if (it->GetLine(line)) {
    // With no word, the bar sits at the line origin and reaches from the ascent to the descent
    // along the cross axis.
    if (vt_->vertical) {
      *head = CVTPoint{line.point.x + line.ascent, line.point.y};
      *foot = CVTPoint{line.point.x + line.descent, line.point.y};
    } else {
      *head = CVTPoint{line.point.x, line.point.y + line.ascent};
      *foot = CVTPoint{line.point.x, line.point.y + line.descent};
    }
  }
}

void CTextEdit::GetCaretPoints(CVTPoint* head, CVTPoint* foot) {
  // These start default-built, and that value is what gets converted when GetCaretPointsInEdit
  // finds nothing.
  CVTPoint h;
  CVTPoint f;
  GetCaretPointsInEdit(&h, &f);
  // Either pointer may be null.
  if (head) *head = EditToDisplay(h);
  if (foot) *foot = EditToDisplay(f);
}

int32_t CTextEdit::GetCaret() { return Ready() ? vt_->WordPlaceToWordIndex(caret_) : -1; }

// Drops any selection and collapses both selection edges onto the caret; an index that would fall
// between the halves of a surrogate pair puts the caret after the pair.
void CTextEdit::SetCaret(int32_t word_index) {
  if (!Ready()) return;
  SelectNone();
  SetCaretPlace(OutsidePair(vt_->WordIndexToWordPlace(word_index), true));
  sel_begin_ = sel_end_ = caret_;
  RememberCaretPoint();
  ReportCaret();
}

// ---- Reports

void CTextEdit::ReportCaret() {
  // notify_guard_ blocks re-entry: if a listener calls back into the edit during a report, any
  // report that call triggers is dropped, not queued.
  if (!notify_ || notify_guard_) return;
  CVTPoint head;
  CVTPoint foot;
  GetCaretPoints(&head, &foot);
  notify_guard_ = 1;
  // The first argument is 1 only when there is no selection.
  notify_->OnSetCaret(sel_begin_ == sel_end_ ? 1 : 0, head, foot, caret_);
  notify_guard_ = 0;
  ReportCaretProps();
}

void CTextEdit::ReportCaretProps() {
  if (!notify_ || notify_guard_) return;
  CVTSecProps sec_props;
  CVTWordProps word_props;
  if (IPDF_VariableText_Iterator* it = vt_->GetIterator()) {
    IteratorKeeper keep(it);
    it->SetAt(caret_);
    CVTSection section;
    if (it->GetSection(section)) {
      // The section's props are the defaults; a word before the caret overrides the word props.
      sec_props = section.sec_props;
      word_props = section.word_props;
    }
    CVTWord word;
    if (it->GetWord(word)) word_props = word.props;
  }
  // With a selection, font index and size come from the whole selection, so a mixed selection
  // reports index -1.
  if (IsSelected()) GetSelectionFontValues(&word_props.font_index, &word_props.font_size);
  notify_guard_ = 1;
  notify_->OnCaretPropsChange(sec_props, word_props);
  notify_guard_ = 0;
}

void CTextEdit::ReportContentChange(bool selection_only) {
  // What changed without a layout (colours, bands) is not known line by line.
  if (!selection_only && !layout_pending_) drawn_.MarkWhole();
  // Cleared even when no listener is set, so the next content report judges only by layouts that
  // run after this one.
  layout_pending_ = false;
  if (!notify_ || notify_guard_) return;
  notify_guard_ = 1;
  notify_->OnContentChange();
  notify_guard_ = 0;
}

void CTextEdit::ReportContentRect() {
  const CVTEditRect rect = vt_->GetContentRect();
  const float width = rect.right - rect.left;
  const float height = rect.top - rect.bottom;
  // Only the size is compared: a content rect that moved but kept its width and height is neither
  // stored nor reported.
  if (width == last_content_rect_.right - last_content_rect_.left &&
      height == last_content_rect_.top - last_content_rect_.bottom) {
    return;
  }
  // Stored before the listener check, so a change made while no listener is set is not reported
  // later.
  last_content_rect_ = rect;
  if (!notify_ || notify_guard_) return;
  notify_guard_ = 1;
  notify_->OnContentRectChange(rect);
  notify_guard_ = 0;
}

// Walks the words after range.begin up to and including range.end. The font index survives
// different indexes in the same family and keeps the first one; any size different from the first
// nonzero size sets the index to -1 and stops the walk. Example: sizes 12, 12, 14 give index -1
// and size 12. An empty range gives -1 and 0.
void CTextEdit::GetSelectionFontValues(int32_t* font_index, float* font_size) {
  int32_t index = -1;
  float size = 0;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (it) {
    IteratorKeeper keep(it);
    const CVTWordRange range = GetSelectWordRange();
    IEditFontMap* font_map = GetFontMap();
    bool first = true;
    it->SetAt(range.begin);
    while (it->NextWord() && it->GetAt().WordCmp(range.end) <= 0) {
      CVTWord word;
      if (!it->GetWord(word)) continue;
      if (first) {
        index = word.props.font_index;
        first = false;
      } else if (index != -1 && word.props.font_index != index &&
                 !(font_map && font_map->IsSameFamily(index, word.props.font_index))) {
        index = -1;
      }
      if (size == 0) {
        size = word.props.font_size;
      } else if (word.props.font_size != size) {
        index = -1;
        break;
      }
    }
  }
  *font_index = index;
  *font_size = size;
}

// Stricter than GetSelectionFontValues: any two different indexes give -1, even within one family
// and whatever the sizes. An empty range also gives -1.
int32_t CTextEdit::GetSelFontIndex() {
  if (!Ready()) return -1;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return -1;
  IteratorKeeper keep(it);
  const CVTWordRange range = GetSelectWordRange();
  int32_t index = -1;
  bool first = true;
  it->SetAt(range.begin);
  while (it->NextWord() && it->GetAt().WordCmp(range.end) <= 0) {
    CVTWord word;
    if (!it->GetWord(word)) continue;
    if (first) {
      index = word.props.font_index;
      first = false;
    } else if (word.props.font_index != index) {
      return -1;
    }
  }
  return index;
}

// ---- Layout

void CTextEdit::RearrangeRange(const CVTWordRange& range) {
  // caret_ goes through NormalizePlace before and after the relayout, so it is fitted to the
  // layout RearrangePart starts from and to the one it leaves.
  vt_->NormalizePlace(caret_);
  vt_->RearrangePart(range);
  vt_->NormalizePlace(caret_);
  // drawn_ records the changed lines of this range, and layout_pending_ tells the next
  // ReportContentChange not to mark the whole area over them.
  drawn_.Update(*vt_, &range);
  layout_pending_ = true;
  ReportContentRect();
}

void CTextEdit::RearrangeAllText() {
  vt_->NormalizePlace(caret_);
  vt_->RearrangeAll();
  vt_->NormalizePlace(caret_);
  drawn_.Update(*vt_, nullptr);
  drawn_.MarkWhole();
  layout_pending_ = true;
  ReportContentRect();
}

void CTextEdit::Refresh(const CVTWordPlace& a, const CVTWordPlace& b) {
  // The order matters: the content report must see layout_pending_ from the relayout, and the
  // caret point can only be recomputed from the new layout.
  RearrangeRange(CVTWordRange(a, b));
  ReportContentChange();
  RememberCaretPoint();
  ReportCaret();
}

void CTextEdit::Paint() {
  RearrangeAllText();
  ReportContentChange();
  RememberCaretPoint();
  ReportCaret();
}

// Font indexes are refreshed before the full layout. The second content report finds
// layout_pending_ already cleared by Paint's report, so it marks the whole area and notifies the
// listener a second time.
void CTextEdit::RearrangeAll() {
  vt_->RefreshFontIndexes();
  Paint();
  ReportContentChange();
}

// ---- Selection

void CTextEdit::SetSel(int32_t start, int32_t end) {
  if (!Ready()) return;
  // (0, negative) selects all and any other negative start clears the selection. Otherwise the
  // ends are ordered, the lower one is moved before a pair and the upper one after it, and the
  // caret goes to the upper end. Example: SetSel(5, 2) selects 2 to 5 with the caret at 5.
  if (start == 0 && end < 0) {
    SelectAll();
    return;
  }
  if (start < 0) {
    SelectNone();
    return;
  }
  SelectNone();
  const int32_t low = start < end ? start : end;
  const int32_t high = start < end ? end : start;
  sel_begin_ = OutsidePair(vt_->WordIndexToWordPlace(low), false);
  sel_end_ = OutsidePair(vt_->WordIndexToWordPlace(high), true);
  SetCaretPlace(sel_end_);
  // A selection change is reported only when the result is non-empty; the caret is always
  // reported.
  if (IsSelected()) ReportSelectionChange();
  ReportCaret();
}

void CTextEdit::GetSel(int32_t* start, int32_t* end) {
  // Both stay -1 when the edit is not ready; with no selection, both are the caret's index.
  int32_t s = -1;
  int32_t e = -1;
  if (Ready()) {
    if (IsSelected()) {
      const CVTWordRange range = GetSelectWordRange();
      s = vt_->WordPlaceToWordIndex(range.begin);
      e = vt_->WordPlaceToWordIndex(range.end);
    } else {
      s = e = vt_->WordPlaceToWordIndex(caret_);
    }
  }
  if (start) *start = s;
  if (end) *end = e;
}

void CTextEdit::SelectAll() {
  if (!Ready()) return;
  sel_begin_ = vt_->GetBeginWordPlace();
  sel_end_ = vt_->GetEndWordPlace();
  SetCaretPlace(sel_end_);
  // Reported even when the text is empty and the two places are equal.
  ReportSelectionChange();
  ReportCaret();
}

void CTextEdit::SelectNone() {
  if (!IsSelected()) return;
  // The edges become default places, not the caret; callers that need an anchor, such as
  // OnMouseDown, set them to the caret afterwards.
  sel_begin_ = sel_end_ = CVTWordPlace();
  ReportSelectionChange();
}

// The range is stored as given, neither ordered nor moved off pairs, and the caret goes to
// range.end.
void CTextEdit::SelectRange(const CVTWordRange& range) {
  SelectNone();
  sel_begin_ = range.begin;
  sel_end_ = range.end;
  SetCaretPlace(range.end);
  if (IsSelected()) ReportSelectionChange();
  ReportCaret();
}

CVTWordRange CTextEdit::GetVisibleWordRange() {
  if (!Ready()) return CVTWordRange();
  const CVTFloatRect& plate = vt_->GetPlateRect();
  // The plate's corners are treated as display points, so the search moves them by the display
  // offset first.
  return CVTWordRange(SearchWordPlace(CVTPoint{plate.left, plate.top}),
                      SearchWordPlace(CVTPoint{plate.right, plate.bottom}));
}

CVTWordRange CTextEdit::GetWholeWordRange() {
  if (!Ready()) return CVTWordRange();
  return CVTWordRange(vt_->GetBeginWordPlace(), vt_->GetEndWordPlace());
}

// ---- Places

int32_t CTextEdit::WordPlaceToWordIndex(const CVTWordPlace& place) {
  return Ready() ? vt_->WordPlaceToWordIndex(place) : -1;
}

CVTWordPlace CTextEdit::WordIndexToWordPlace(int32_t index) {
  return Ready() ? vt_->WordIndexToWordPlace(index) : CVTWordPlace();
}

CVTWordPlace CTextEdit::GetLineBeginPlace(const CVTWordPlace& place) {
  return Ready() ? vt_->GetLineBeginPlace(place) : CVTWordPlace();
}

CVTWordPlace CTextEdit::GetLineEndPlace(const CVTWordPlace& place) {
  return Ready() ? vt_->GetLineEndPlace(place) : CVTWordPlace();
}

CVTWordPlace CTextEdit::GetSectionBeginPlace(const CVTWordPlace& place) {
  return Ready() ? vt_->GetSectionBeginPlace(place) : CVTWordPlace();
}

CVTWordPlace CTextEdit::GetSectionEndPlace(const CVTWordPlace& place) {
  return Ready() ? vt_->GetSectionEndPlace(place) : CVTWordPlace();
}

CVTWordPlace CTextEdit::SearchWordPlace(const CVTPoint& point) {
  // A point between a pair's halves lies past the middle of its glyph.
  return Ready() ? OutsidePair(vt_->SearchWordPlace(DisplayToEdit(point)), true) : CVTWordPlace();
}

// A place names the word just before it (word -1 is a section start), so this is true when that
// word is a high surrogate and the next word in the same section is a low one, that is, when the
// place sits between the halves.
bool CTextEdit::SplitsPair(const CVTWordPlace& place) const {
  const CVTWordPlace at = vt_->ResolveLineStart(place, true);
  const CSection* section = vt_->GetSection(at.section);
  if (section == nullptr || at.word < 0 || at.word + 1 >= section->GetWordCount()) return false;
  return IsHighSurrogate(section->words.GetAt(at.word)->character) &&
         IsLowSurrogate(section->words.GetAt(at.word + 1)->character);
}

// Moves a place between a pair's halves past the low half when forward, or before the high half
// otherwise. Example: high half at word 3 and low half at word 4, place at word 3: forward gives
// word 4 and backward gives word 2. The line is set to 0 and then fixed by NormalizePlace.
CVTWordPlace CTextEdit::OutsidePair(const CVTWordPlace& place, bool forward) const {
  if (!SplitsPair(place)) return place;
  const CVTWordPlace at = vt_->ResolveLineStart(place, true);
  CVTWordPlace outside(at.section, 0, forward ? at.word + 1 : at.word - 1);
  vt_->NormalizePlace(outside);
  return outside;
}

// Either half of an intact pair gives the joined code point; a lone half is returned as it is, and
// 0 is returned when no word is found.
char32_t CTextEdit::WholeCharacterAt(const CVTWordPlace& place) const {
  const CVTWordPlace at = vt_->ResolveLineStart(place, true);
  const CSection* section = vt_->GetSection(at.section);
  const CVTWordInfo* word = section != nullptr ? section->words.GetAt(at.word) : nullptr;
  if (word == nullptr) return 0;
  if (IsHighSurrogate(word->character) && SplitsPair(at)) {
    return JoinSurrogates(word->character, section->words.GetAt(at.word + 1)->character);
  }
  if (IsLowSurrogate(word->character) && at.word > 0) {
    const CVTWordPlace before(at.section, at.line, at.word - 1);
    if (SplitsPair(before)) return JoinSurrogates(section->words.GetAt(at.word - 1)->character, word->character);
  }
  return word->character;
}

int32_t CTextEdit::IsTextFull() {
  // A limit of 0 or below means no limit.
  return vt_->char_limit > 0 && vt_->GetTotalWords() >= vt_->char_limit ? 1 : 0;
}

// ---- Text

std::u16string CTextEdit::GetRangeText(const CVTWordRange& range) {
  // Words after range.begin up to and including range.end are collected.
  std::u16string text;
  if (!Ready()) return text;
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  if (!it) return text;
  IteratorKeeper keep(it);
  CVTWordPlace begin = range.begin;
  CVTWordPlace end = range.end;
  vt_->NormalizePlace(begin);
  vt_->NormalizePlace(end);
  it->SetAt(begin);
  CVTWordPlace previous = begin;
  while (it->NextWord()) {
    const CVTWordPlace place = it->GetAt();
    // The walk also stops when the iterator stops advancing, so a failed step cannot loop forever.
    if (place.WordCmp(end) > 0 || place == previous) break;
    if (place.section != previous.section) {
      // A step into a new section adds CRLF in place of a character.
      text += u"\r\n";
    } else {
      CVTWord word;
      if (it->GetWord(word)) text += word.character;
    }
    previous = place;
  }
  return text;
}

std::u16string CTextEdit::GetText() {
  if (!Ready()) return std::u16string();
  return GetRangeText(CVTWordRange(vt_->WordIndexToWordPlace(0), vt_->GetEndWordPlace()));
}

CVTWordRange CTextEdit::GetWordRangeAtPoint(const CVTPoint& point) {
  if (!Ready()) return CVTWordRange();
  IPDF_VariableText_Iterator* it = vt_->GetIterator();
  // The engine's place is used, not SearchWordPlace's, because that one would already have moved
  // off the pair that is checked next.
  const CVTWordPlace place = vt_->SearchWordPlace(DisplayToEdit(point));
  // A pair is no word character: a point on its glyph gives the empty
  // range at its edge, as any other non-word character does.
  if (SplitsPair(place)) return CVTWordRange(OutsidePair(place, false), OutsidePair(place, false));
  if (!it) return CVTWordRange(place, place);
  IteratorKeeper keep(it);
  CVTWord word;
  CVTWordPlace end = place;
  it->SetAt(place);
  // The end is pushed forward over following Latin word characters.
  while (it->NextWord()) {
    if (!it->GetWord(word) || !IsLatinWordChar(word.character)) break;
    end = it->GetAt();
  }
  const CVTWordPlace text_begin = vt_->GetBeginWordPlace();
  CVTWordPlace begin = place;
  it->SetAt(place);
  // The start moves back while the word before it is a Latin word character, stopping at the start
  // of the text.
  while (begin != text_begin && it->GetWord(word) && IsLatinWordChar(word.character)) {
    if (!it->PrevWord()) break;
    begin = it->GetAt();
  }
  return CVTWordRange(begin, end);
}

// ---- Mouse

void CTextEdit::OnMouseDown(const CVTPoint& point, int32_t, int32_t) {
  // Click collapses the selection onto the caret, and sel_begin_ stays as the anchor for a
  // following drag.
  if (!Ready()) return;
  SelectNone();
  SetCaretPlace(SearchWordPlace(point));
  sel_begin_ = sel_end_ = caret_;
  RememberCaretPoint();
  ReportCaret();
}

void CTextEdit::OnMouseMove(const CVTPoint& point, int32_t, int32_t) {
  if (!Ready()) return;
  SetCaretPlace(SearchWordPlace(point));
  // old_caret_ is updated even when the place did not change, so nothing is reported for moves
  // within one character.
  if (caret_ == old_caret_) return;
  sel_end_ = caret_;
  ReportSelectionChange();
  RememberCaretPoint();
  ReportCaret();
}

// ---- Keys

void CTextEdit::MoveCaret(const CVTWordPlace& place, bool shift, bool report_unmoved) {
  SetCaretPlace(place);
  if (shift) {
    // report_unmoved lets Home and End report even when the caret is already there.
    if (caret_ == old_caret_ && !report_unmoved) return;
    // A selection that was empty takes its anchor from where the caret was before this move.
    if (sel_begin_ == sel_end_) sel_begin_ = old_caret_;
    sel_end_ = caret_;
    ReportSelectionChange();
  } else {
    SelectNone();
  }
  ReportCaret();
}

CVTWordPlace CTextEdit::StepLeft(const CVTWordPlace& place) const {
  CVTWordPlace target = vt_->GetPrevWordPlace(place);
  // From the start of a wrapped line (a line start that is not a section start), the first step
  // only reaches the end of the line before, so a second step is taken to pass a character.
  if (place == vt_->GetLineBeginPlace(place) && place != vt_->GetSectionBeginPlace(place)) {
    target = vt_->GetPrevWordPlace(target);
  }
  return OutsidePair(target, false);
}

CVTWordPlace CTextEdit::StepRight(const CVTWordPlace& place) const {
  CVTWordPlace target = vt_->GetNextWordPlace(place);
  // A step that lands on a wrapped line's end is taken once more, so the caret goes on to the next
  // line.
  if (target == vt_->GetLineEndPlace(target) && target != vt_->GetSectionEndPlace(target)) {
    target = vt_->GetNextWordPlace(target);
  }
  return OutsidePair(target, true);
}

void CTextEdit::OnVK_UP(int32_t shift, int32_t) {
  if (!Ready()) return;
  // The remembered caret_point_, not the current caret, gives the column, so a pass through a
  // short line does not lose it.
  MoveCaret(OutsidePair(vt_->GetPlaceAbove(caret_, caret_point_), true), shift != 0, false);
}

void CTextEdit::OnVK_DOWN(int32_t shift, int32_t) {
  if (!Ready()) return;
  MoveCaret(OutsidePair(vt_->GetPlaceBelow(caret_, caret_point_), true), shift != 0, false);
}

void CTextEdit::OnVK_LEFT(int32_t shift, int32_t ctrl) {
  if (!Ready()) return;
  // With shift the caret moves one character and the selection is extended; ctrl is ignored.
  if (shift) {
    MoveCaret(StepLeft(caret_), true, false);
    return;
  }
  if (ctrl) {
    SetCaretPlace(WordLeft(caret_));
  } else if (IsSelected()) {
    SetCaretPlace(GetSelectWordRange().begin);
  } else {
    SetCaretPlace(StepLeft(caret_));
  }
  SelectNone();
  RememberCaretPoint();
  ReportCaret();
}

void CTextEdit::OnVK_RIGHT(int32_t shift, int32_t ctrl) {
  if (!Ready()) return;
  if (shift) {
    MoveCaret(StepRight(caret_), true, false);
    return;
  }
  if (ctrl) {
    SetCaretPlace(WordRight(caret_));
  } else if (IsSelected()) {
    SetCaretPlace(GetSelectWordRange().end);
  } else {
    SetCaretPlace(StepRight(caret_));
  }
  SelectNone();
  RememberCaretPoint();
  ReportCaret();
}

void CTextEdit::OnVK_HOME(int32_t shift, int32_t ctrl) {
  if (!Ready()) return;
  // A line that begins with a pair's second half shows the pair on the line
  // before: its start is after the pair.
  const CVTWordPlace target = ctrl ? vt_->GetBeginWordPlace() : OutsidePair(vt_->GetLineBeginPlace(caret_), true);
  if (shift) {
    MoveCaret(target, true, true);
    return;
  }
  // Without shift, an existing selection collapses to its start instead of going to the line
  // start, as Left does.
  SetCaretPlace(IsSelected() ? GetSelectWordRange().begin : target);
  SelectNone();
  RememberCaretPoint();
  ReportCaret();
}

void CTextEdit::OnVK_END(int32_t shift, int32_t ctrl) {
  if (!Ready()) return;
  const CVTWordPlace target = ctrl ? vt_->GetEndWordPlace() : OutsidePair(vt_->GetLineEndPlace(caret_), true);
  if (shift) {
    MoveCaret(target, true, true);
    return;
  }
  // As with Home, a selection collapses to its end instead of going to the line end.
  SetCaretPlace(IsSelected() ? GetSelectWordRange().end : target);
  SelectNone();
  RememberCaretPoint();
  ReportCaret();
}

// Word moves work on (section, word index) and make a place at the end.
CVTWordPlace CTextEdit::WordLeft(const CVTWordPlace& place) const {
  CVTWordPlace at = vt_->ResolveLineStart(place, true);
  const CSection* section = vt_->GetSection(at.section);
  if (!section) return place;
  // A word index past the section is clamped to its last word.
  int32_t w = at.word < section->GetWordCount() ? at.word : section->GetWordCount() - 1;
  if (w < 0) {
    // At a section start: the end of the previous section, or stay.
    return at.section > 0 ? vt_->GetSectionEndPlace(CVTWordPlace(at.section - 1, 0, -1)) : place;
  }
  const auto& words = section->words.items();
  auto char_at = [&](int32_t index) { return words[static_cast<size_t>(index)]->character; };
  while (w >= 0 && IsWordPunctuation(char_at(w))) --w;
  if (w >= 0) {
    if (IsLatinWordChar(char_at(w))) {
      while (w >= 0 && IsLatinWordChar(char_at(w))) --w;
    } else {
      --w;
    }
  }
  CVTWordPlace result(at.section, 0, w);
  vt_->NormalizePlace(result);
  return OutsidePair(result, false);
}

CVTWordPlace CTextEdit::WordRight(const CVTWordPlace& place) const {
  CVTWordPlace at = vt_->ResolveLineStart(place, true);
  const CSection* section = vt_->GetSection(at.section);
  if (!section) return place;
  const int32_t count = section->GetWordCount();
  // A word index below -1 is raised to the section start.
  int32_t w = at.word < -1 ? -1 : at.word;
  if (w + 1 >= count) {
    // At a section end: the start of the next section, or the text's end.
    if (vt_->GetSection(at.section + 1)) return CVTWordPlace(at.section + 1, 0, -1);
    return vt_->GetEndWordPlace();
  }
  const auto& words = section->words.items();
  auto char_at = [&](int32_t index) { return words[static_cast<size_t>(index)]->character; };
  // A run of Latin word characters is passed whole; one other non-punctuation character is passed
  // alone, and punctuation is left to the next loop.
  if (IsLatinWordChar(char_at(w + 1))) {
    while (w + 1 < count && IsLatinWordChar(char_at(w + 1))) ++w;
  } else if (!IsWordPunctuation(char_at(w + 1))) {
    ++w;
  }
  while (w + 1 < count && IsTrailingPunctuation(char_at(w + 1))) ++w;
  // Reaching the end of the last section gives the end place of the text itself.
  if (w + 1 >= count && !vt_->GetSection(at.section + 1)) return vt_->GetEndWordPlace();
  CVTWordPlace result(at.section, 0, w);
  vt_->NormalizePlace(result);
  return OutsidePair(result, true);
}

// ---- Undo

int32_t CTextEdit::Undo() {
  // Returns 1 only when a step was taken; the caret and selection are then moved off any pair the
  // step left them inside.
  if (!undo_enabled_ || !undo_.CanUndo()) return 0;
  undo_.Undo();
  KeepOutsidePairs();
  return 1;
}

int32_t CTextEdit::Redo() {
  if (!undo_enabled_ || !undo_.CanRedo()) return 0;
  undo_.Redo();
  KeepOutsidePairs();
  return 1;
}

void CTextEdit::KeepOutsidePairs() {
  // A step's members put a pair back one half at a time, the caret after
  // the last half put.
  CVTWordPlace begin = sel_begin_;
  CVTWordPlace end = sel_end_;
  CVTWordPlace caret = OutsidePair(caret_, true);
  if (IsSelected()) {
    // The earlier edge moves before its pair, the later one after.
    const bool reversed = sel_begin_.WordCmp(sel_end_) > 0;
    begin = OutsidePair(sel_begin_, reversed);
    end = OutsidePair(sel_end_, !reversed);
    if (caret_ == sel_begin_) caret = begin;
    if (caret_ == sel_end_) caret = end;
  } else if (sel_begin_ == caret_) {
    begin = end = caret;
  }
  // Nothing is reported when no place moved.
  if (begin == sel_begin_ && end == sel_end_ && caret == caret_) return;
  sel_begin_ = begin;
  sel_end_ = end;
  SetCaretPlace(caret);
  RememberCaretPoint();
  ReportCaret();
}

// Unlike AddEditUndoItem, this goes straight to the list: it ignores an open group and sets no
// title.
void CTextEdit::AddUndoItem(IEditUndoItem* item) {
  if (!item) return;
  undo_.AddItem(item);
  if (notify_) notify_->OnAddUndo(item);
}

void CTextEdit::AddEditUndoItem(CEdit_UndoItem* item, int32_t kind) {
  if (!item) return;
  // While a group is open, items join it and the listener hears nothing until EndGroupUndo adds
  // the group.
  if (open_group_) {
    open_group_->AddUndoItem(item);
    return;
  }
  if (notify_) item->SetUndoTitle(notify_->GetUndoTitle(kind));
  undo_.AddItem(item);
  if (notify_) notify_->OnAddUndo(item);
}

void CTextEdit::BeginGroupUndo() {
  if (open_group_) return;
  // A second Begin while a group is open is ignored. If allocation fails, open_group_ stays null
  // and items go straight to the list.
  open_group_ = new (std::nothrow) CEdit_GroupUndoItem();
}

void CTextEdit::EndGroupUndo(int32_t kind) {
  CEdit_GroupUndoItem* group = open_group_;
  if (!group) return;
  open_group_ = nullptr;
  // A change that changed nothing is no step.
  if (group->GetItemCount() == 0) {
    group->Release();
    return;
  }
  // Called before the group joins the list and before the listener sees it.
  group->UpdateItems();
  // Members carry no title of their own; the owner names the whole step.
  if (notify_ && group->GetUndoTitle().empty()) group->SetUndoTitle(notify_->GetUndoTitle(kind));
  undo_.AddItem(group);
  if (notify_) notify_->OnAddUndo(group);
}

// ---- Drawing

void CTextEdit::WidenAcross() {
  // Everything the text reached since the edit began.
  const CVTFloatRect& content = vt_->GetContentRectInEngine();
  const CVTFloatRect& plate = vt_->GetPlateRect();
  // drawn_across_ only ever grows here. Its cross-axis span, in engine coordinates relative to the
  // plate, always covers 0 to the plate's extent on that axis plus any content reaching beyond it.
  CVTFloatRect& across = drawn_across_;
  if (vt_->vertical) {
    across.top = std::min({across.top, content.top, 0.0f});
    across.bottom = std::max({across.bottom, content.bottom, plate.top - plate.bottom});
  } else {
    across.left = std::min({across.left, content.left, 0.0f});
    across.right = std::max({across.right, content.right, plate.right - plate.left});
  }
}

// a and b are distances along the stacking axis from the plate's top (horizontal text) or left
// edge (vertical text); the cross axis takes drawn_across_. Example: plate left 10 and top 200,
// across 0 to 50, span 20 to 35, offset 0 gives left 10, right 60, top 180, bottom 165.
CVTFloatRect CTextEdit::SpanToDisplay(float a, float b) {
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const CVTFloatRect& across = drawn_across_;
  CVTPoint p, q;
  if (vt_->vertical) {
    p = EditToDisplay(CVTPoint{plate.left + a, plate.top - across.top});
    q = EditToDisplay(CVTPoint{plate.left + b, plate.top - across.bottom});
  } else {
    p = EditToDisplay(CVTPoint{plate.left + across.left, plate.top - a});
    q = EditToDisplay(CVTPoint{plate.left + across.right, plate.top - b});
  }
  return CVTFloatRect{std::min(p.x, q.x), std::max(p.x, q.x), std::max(p.y, q.y), std::min(p.y, q.y)};
}

int32_t CTextEdit::GetChangedRects(std::vector<CVTFloatRect>* rects) {
  rects->clear();
  std::vector<std::pair<float, float>> spans;
  // Changes are taken, and so cleared, even when the result ends up 0.
  bool known = drawn_.TakeChanges(&spans);
  WidenAcross();
  // A new vertical offset moves every line.
  const float offset = GetDisplayOffset();
  if (offset != drawn_offset_) known = false;
  drawn_offset_ = offset;
  // Returning 0 means the whole area must be redrawn: the changes are not known line by line or
  // the display offset moved.
  if (!known) return 0;
  try {
    std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < spans.size();) {
      float a = spans[i].first, b = spans[i].second;
      size_t j = i + 1;
      // Spans are sorted by start, and a span that starts at or before the current end joins it.
      // Example: (0, 10), (5, 12), (20, 30) become two rects, one for (0, 12) and one for (20,
      // 30).
      for (; j < spans.size() && spans[j].first <= b; ++j) b = std::max(b, spans[j].second);
      rects->push_back(SpanToDisplay(a, b));
      i = j;
    }
  } catch (const std::bad_alloc&) {
    // If memory runs out, the partial list is dropped and the whole area is redrawn.
    rects->clear();
    return 0;
  }
  return 1;
}

CVTWordRange CTextEdit::GetLinesInRect(const CVTFloatRect& rect) {
  const CVTFloatRect& plate = vt_->GetPlateRect();
  const CVTPoint p = DisplayToEdit(CVTPoint{rect.left, rect.top});
  const CVTPoint q = DisplayToEdit(CVTPoint{rect.right, rect.bottom});
  // This inverts SpanToDisplay: display corners become engine coordinates measured from the
  // plate's left edge and down from its top.
  const float x1 = std::min(p.x, q.x) - plate.left, x2 = std::max(p.x, q.x) - plate.left;
  const float y1 = plate.top - std::max(p.y, q.y), y2 = plate.top - std::min(p.y, q.y);
  return LinesInEngineRect(*vt_, CVTFloatRect{x1, x2, y1, y2});
}

CVTFloatRect CTextEdit::GetLinesRect(const CVTWordRange& range) {
  // The lines' extent along the stacking axis, widened to the full cross-axis span drawn so far.
  const auto extent = LinesExtent(*vt_, range);
  WidenAcross();
  return SpanToDisplay(extent.first, extent.second);
}

void CTextEdit::DrawEdit(ZPD_RenderDevice device, void*, const HostMatrixRecord& matrix, const CVTWordRange* range) {
  // Drawing, spell marks and the text path all do nothing (the path is null) until the edit is
  // ready.
  if (!Ready()) return;
  DrawEditText(this, text_line_width_, device, matrix, range);
}

void CTextEdit::DrawMisspelledWords(ZPD_RenderDevice device, const HostMatrixRecord& matrix, void* spell_checker,
                                    uint32_t color, const CVTWordRange* range) {
  if (!Ready()) return;
  DrawEditMisspelledWords(this, device, matrix, static_cast<ZPD_SpellChecker>(spell_checker), color, range);
}

ZPD_Path CTextEdit::GetTextPath() {
  if (!Ready()) return nullptr;
  return GetEditTextPath(this);
}

}  // namespace pagewright
