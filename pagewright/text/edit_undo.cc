/*
 * An edit control's undo history, built from replayable records that each store enough text and
 * caret places to reverse or repeat one operation through CTextEdit. CEdit_Undo keeps the records
 * in a deque, with position_ splitting the records that can be undone from the redo tail; AddItem
 * cuts that tail before appending. A group owns its members and replays them in opposite orders.
 * Clear, InsertText and property records look at their group flags, so only one end of a group
 * refreshes, selects or redoes the whole range.
 */
#include "pagewright/text/edit_undo.h"

#include <new>
#include <utility>

#include "pagewright/text/text_edit.h"

namespace pagewright {

// ---- Group

CEdit_GroupUndoItem::~CEdit_GroupUndoItem() {
  // The group owns its members, so each one is released with it.
  for (CEdit_UndoItem* item : items_) item->Release();
}

void CEdit_GroupUndoItem::Undo() {
  // Members run last to first because each later member was applied to the text left by the
  // earlier ones; with three members, undo runs indexes 2, 1, 0. Counting down from size() with i
  // > 0 keeps the unsigned index from wrapping.
  for (size_t i = items_.size(); i > 0; --i) items_[i - 1]->Undo();
}

void CEdit_GroupUndoItem::Redo() {
  for (CEdit_UndoItem* item : items_) item->Redo();
}

void CEdit_GroupUndoItem::AddUndoItem(CEdit_UndoItem* item) {
  if (!item) return;
  // Both flags are zeroed so a member does not refresh or select by itself. UpdateItems must run
  // after the last member is added; until then a Clear or InsertText member's Redo does nothing.
  item->SetFirstInGroup(0);
  item->SetLastInGroup(0);
  try {
    items_.push_back(item);
  } catch (const std::bad_alloc&) {
    // The group has taken ownership, so a record it cannot store is released rather than leaked.
    item->Release();
    return;
  }
  // The group's title comes from the first member that has a non-empty title, unless a title was
  // already set.
  if (title_.empty()) title_ = item->GetUndoTitle();
}

void CEdit_GroupUndoItem::UpdateItems() {
  if (items_.empty()) return;
  // A group with a single member marks that member both first and last.
  items_.front()->SetFirstInGroup(1);
  items_.back()->SetLastInGroup(1);
}

// ---- List

void CEdit_Undo::AddItem(IEditUndoItem* item) {
  if (!item) return;
  // Records at position_ and past it were undone, so a new record makes them unreachable. With 5
  // records at position 3, records 4 and 5 are released.
  while (GetItemCount() > position_) {
    items_.back()->Release();
    items_.pop_back();
  }
  // After the tail is cut, the count equals position_. With capacity 2 and two records, the oldest
  // is released and baseline_valid_ is cleared, so IsModified stays true from then on.
  if (GetItemCount() >= capacity_) {
    items_.front()->Release();
    items_.pop_front();
    baseline_valid_ = 0;
  }
  try {
    items_.push_back(item);
  } catch (const std::bad_alloc&) {
    // The record is lost, but position_ still moves to the end of whatever is kept.
    item->Release();
  }
  position_ = GetItemCount();
  // A new record always leaves the list undoable, so a list with records counts as modified.
  modified_ = GetItemCount() != 0 ? 1 : 0;
}

void CEdit_Undo::Undo() {
  // At position 0 there is nothing to undo.
  if (position_ <= 0) return;
  items_[static_cast<size_t>(position_ - 1)]->Undo();
  --position_;
  // Undoing back to position 0 returns to the unmodified state, but IsModified reports that only
  // while the baseline is still valid.
  modified_ = position_ != 0 ? 1 : 0;
}

void CEdit_Undo::Redo() {
  // Redo needs a record past position_, which only exists after an Undo and before the next
  // AddItem.
  if (position_ >= GetItemCount()) return;
  items_[static_cast<size_t>(position_)]->Redo();
  ++position_;
  modified_ = 1;
}

void CEdit_Undo::Reset() {
  for (IEditUndoItem* item : items_) item->Release();
  items_.clear();
  position_ = 0;
  modified_ = 0;
}

// ---- Records

namespace {

// A null pointer gives default-constructed properties, so the record always holds its own value.
CVTSecProps SecPropsOrDefaults(const CVTSecProps* props) {
  CVTSecProps copy;
  if (props) copy = *props;
  return copy;
}

}  // namespace

CZVEU_InsertWord::CZVEU_InsertWord(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after,
                                   char16_t word, int32_t charset, const CVTWordProps* word_props)
    : edit_(edit),
      before_(before),
      after_(after),
      word_(word),
      charset_(charset),
      word_props_(word_props ? *word_props : CVTWordProps()) {}

void CZVEU_InsertWord::Undo() {
  edit_->ClearSelection();
  // The caret goes to the place just after the inserted character, which one backspace then
  // removes.
  edit_->SetCaretPlace(after_);
  edit_->Backspace(true, false);
}

void CZVEU_InsertWord::Redo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(before_);
  edit_->InsertWord(word_, charset_, &word_props_, true, false);
}

CZVEU_InsertReturn::CZVEU_InsertReturn(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after,
                                       const CVTSecProps* sec_props, const CVTWordProps* word_props)
    : edit_(edit),
      before_(before),
      after_(after),
      sec_props_(SecPropsOrDefaults(sec_props)),
      word_props_(word_props ? *word_props : CVTWordProps()),
      has_word_props_(word_props != nullptr) {}

void CZVEU_InsertReturn::Undo() {
  edit_->ClearSelection();
  // The caret after the return is at the start of the new section, so a backspace joins the two
  // sections again.
  edit_->SetCaretPlace(after_);
  edit_->Backspace(true, false);
}

void CZVEU_InsertReturn::Redo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(before_);
  edit_->InsertReturn(&sec_props_, has_word_props_ ? &word_props_ : nullptr, true, false);
}

CZVEU_Backspace::CZVEU_Backspace(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after,
                                 char16_t word, int32_t charset, const CVTSecProps& sec_props,
                                 const CVTWordProps& word_props)
    : edit_(edit),
      before_(before),
      after_(after),
      word_(word),
      charset_(charset),
      sec_props_(sec_props),
      word_props_(word_props) {}

void CZVEU_Backspace::Undo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(after_);
  // A backspace that crossed sections joined two of them, so undo restores the break with a
  // return; otherwise it reinserts the character.
  if (after_.section != before_.section) {
    edit_->InsertReturn(&sec_props_, &word_props_, true, false);
  } else {
    edit_->InsertWord(word_, charset_, &word_props_, true, false);
  }
}

void CZVEU_Backspace::Redo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(before_);
  edit_->Backspace(true, false);
}

CZVEU_Delete::CZVEU_Delete(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after, char16_t word,
                           int32_t charset, const CVTSecProps& sec_props, const CVTWordProps& word_props,
                           int32_t section_break)
    : edit_(edit),
      before_(before),
      after_(after),
      word_(word),
      charset_(charset),
      sec_props_(sec_props),
      word_props_(word_props),
      section_break_(section_break) {}

void CZVEU_Delete::Undo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(after_);
  // Delete records the break in its own flag instead of comparing the two places.
  if (section_break_) {
    edit_->InsertReturn(&sec_props_, &word_props_, true, false);
  } else {
    edit_->InsertWord(word_, charset_, &word_props_, true, false);
  }
}

void CZVEU_Delete::Redo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(before_);
  edit_->Delete(true, false);
}

CZVEU_Clear::CZVEU_Clear(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& place,
                         const CVTWordRange& range, char16_t word, int32_t charset, const CVTSecProps& sec_props,
                         const CVTWordProps& word_props)
    : edit_(edit),
      before_(before),
      place_(place),
      range_(range),
      word_(word),
      charset_(charset),
      sec_props_(sec_props),
      word_props_(word_props) {}

void CZVEU_Clear::Undo() {
  edit_->ClearSelection();
  edit_->SetCaretPlace(before_);
  // Each member reinserts one removed character or break at before_.
  if (place_.section != before_.section) {
    edit_->InsertReturn(&sec_props_, &word_props_, false, false);
  } else {
    edit_->InsertWord(word_, charset_, &word_props_, false, false);
  }
  // Undo runs the group's first member last, so only that member refreshes and selects the whole
  // range, once every piece is back.
  if (IsFirstInGroup()) {
    edit_->Refresh(range_.begin, range_.end);
    edit_->SelectRange(range_);
  }
}

void CZVEU_Clear::Redo() {
  // Redo runs the last member after the others have done nothing, and it clears the whole recorded
  // range in one call.
  if (!IsLastInGroup()) return;
  edit_->ClearSelection();
  edit_->SelectRange(range_);
  edit_->Clear(true, false);
}

CZVEU_InsertText::CZVEU_InsertText(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after,
                                   std::u16string text, int32_t charset, const CVTSecProps* sec_props,
                                   const CVTWordProps* word_props)
    : edit_(edit),
      before_(before),
      after_(after),
      text_(std::move(text)),
      charset_(charset),
      sec_props_(SecPropsOrDefaults(sec_props)),
      word_props_(word_props ? *word_props : CVTWordProps()),
      has_sec_props_(sec_props != nullptr),
      has_word_props_(word_props != nullptr) {}

void CZVEU_InsertText::Undo() {
  edit_->ClearSelection();
  // Undo removes everything between the caret places from before and after the insert.
  edit_->SelectRange(CVTWordRange(before_, after_));
  edit_->Clear(true, false);
}

void CZVEU_InsertText::Redo() {
  // Within a group only the last member re-inserts the text; a record added alone is both first
  // and last.
  if (!IsLastInGroup()) return;
  edit_->ClearSelection();
  edit_->SetCaretPlace(before_);
  // Properties that were null when recorded are passed back as null.
  edit_->InsertText(text_, charset_, has_sec_props_ ? &sec_props_ : nullptr, has_word_props_ ? &word_props_ : nullptr,
                    true, false);
}

CZVEU_SetSecProps::CZVEU_SetSecProps(CTextEdit* edit, const CVTWordPlace& place, const CVTWordRange& range,
                                     int32_t code, const CVTSecProps& old_sec_props,
                                     const CVTSecProps& new_sec_props, const CVTWordProps& old_word_props,
                                     const CVTWordProps& new_word_props)
    : edit_(edit), place_(place), range_(range), code_(code), old_word_props_(old_word_props),
      new_word_props_(new_word_props) {
  old_sec_props_ = old_sec_props;
  new_sec_props_ = new_sec_props;
}

// Properties are reapplied over the recorded range. Only the group member that runs last in its
// direction reselects: the first member for undo and the last member for redo.
void CZVEU_SetSecProps::Replay(const CVTSecProps& sec_props, const CVTWordProps& word_props, bool select) {
  edit_->SetSecProps(place_, code_, &sec_props, &word_props, range_, false);
  edit_->RefreshByCode(code_, range_);
  if (select) {
    edit_->ClearSelection();
    edit_->SelectRange(range_);
  }
}

void CZVEU_SetSecProps::Undo() { Replay(old_sec_props_, old_word_props_, IsFirstInGroup() != 0); }

void CZVEU_SetSecProps::Redo() { Replay(new_sec_props_, new_word_props_, IsLastInGroup() != 0); }

CZVEU_SetWordProps::CZVEU_SetWordProps(CTextEdit* edit, const CVTWordPlace& place, const CVTWordRange& range,
                                       int32_t code, const CVTWordProps& old_word_props,
                                       const CVTWordProps& new_word_props)
    : edit_(edit),
      place_(place),
      range_(range),
      code_(code),
      old_word_props_(old_word_props),
      new_word_props_(new_word_props) {}

void CZVEU_SetWordProps::Replay(const CVTWordProps& word_props, bool select) {
  // Unlike section properties, word properties trigger a refresh only when this member also
  // reselects.
  edit_->SetWordProps(place_, code_, word_props, range_, false);
  if (select) {
    edit_->ClearSelection();
    edit_->RefreshByCode(code_, range_);
    edit_->SelectRange(range_);
  }
}

void CZVEU_SetWordProps::Undo() { Replay(old_word_props_, IsFirstInGroup() != 0); }

void CZVEU_SetWordProps::Redo() { Replay(new_word_props_, IsLastInGroup() != 0); }

}  // namespace pagewright
