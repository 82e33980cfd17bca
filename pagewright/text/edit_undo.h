// The edit control's own undo list and its records. Records replay the
// control's inner operations with recording off; the control's owner only
// forwards undo and redo commands to it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pagewright/text/edit.h"

namespace pagewright {

class CTextEdit;

// Base of every record. A record added on its own is first and last of its
// "group"; members of a group carry both flags 0 except at the ends.
class CEdit_UndoItem : public IEditUndoItem {
 public:
  std::u16string GetUndoTitle() override { return title_; }
  void Release() override { delete this; }

  void SetUndoTitle(const std::u16string& title) { title_ = title; }
  void SetFirstInGroup(int32_t first) { first_in_group_ = first; }
  void SetLastInGroup(int32_t last) { last_in_group_ = last; }
  int32_t IsFirstInGroup() const { return first_in_group_; }
  int32_t IsLastInGroup() const { return last_in_group_; }

 private:
  std::u16string title_;
  int32_t first_in_group_ = 1;
  int32_t last_in_group_ = 1;
};

// Owns its members; undo runs them last to first, redo first to last.
class CEdit_GroupUndoItem final : public IEditUndoItem {
 public:
  CEdit_GroupUndoItem() = default;
  ~CEdit_GroupUndoItem() override;
  CEdit_GroupUndoItem(const CEdit_GroupUndoItem&) = delete;
  CEdit_GroupUndoItem& operator=(const CEdit_GroupUndoItem&) = delete;

  void Undo() override;
  void Redo() override;
  std::u16string GetUndoTitle() override { return title_; }
  void Release() override { delete this; }

  // Takes the member (released when it cannot be kept); its flags become 0.
  void AddUndoItem(CEdit_UndoItem* item);
  // Marks the first and the last member.
  void UpdateItems();
  void SetUndoTitle(const std::u16string& title) { title_ = title; }
  int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
  CEdit_UndoItem* GetItem(int32_t index) const { return items_[static_cast<size_t>(index)]; }

 private:
  std::u16string title_;
  std::vector<CEdit_UndoItem*> items_;
};

// The list: position counts the records that can be undone. Dropping the
// oldest record is cheap (a deque, not a shifted array), so a full list costs
// no more per edit than an empty one.
class CEdit_Undo {
 public:
  explicit CEdit_Undo(int32_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  ~CEdit_Undo() { Reset(); }
  CEdit_Undo(const CEdit_Undo&) = delete;
  CEdit_Undo& operator=(const CEdit_Undo&) = delete;

  // Drops the redo tail, then the oldest record when the list is full, and
  // appends. The list owns the record (released when it cannot be kept).
  void AddItem(IEditUndoItem* item);
  void Undo();
  void Redo();
  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < GetItemCount(); }
  // Once a record fell out for capacity the text counts as changed for good.
  bool IsModified() const { return baseline_valid_ ? modified_ != 0 : true; }
  void Reset();

  int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
  int32_t GetPosition() const { return position_; }
  IEditUndoItem* GetItem(int32_t index) const { return items_[static_cast<size_t>(index)]; }

 private:
  std::deque<IEditUndoItem*> items_;
  int32_t position_ = 0;
  int32_t capacity_;
  int32_t modified_ = 0;
  int32_t baseline_valid_ = 1;
};

// ---- The records. Places are the caret before and after the operation.

class CZVEU_InsertWord final : public CEdit_UndoItem {
 public:
  CZVEU_InsertWord(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after, char16_t word,
                   int32_t charset, const CVTWordProps* word_props);
  void Undo() override;
  void Redo() override;

 private:
  CTextEdit* edit_;
  CVTWordPlace before_;
  CVTWordPlace after_;
  char16_t word_;
  int32_t charset_;
  CVTWordProps word_props_;
};

class CZVEU_InsertReturn final : public CEdit_UndoItem {
 public:
  CZVEU_InsertReturn(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after,
                     const CVTSecProps* sec_props, const CVTWordProps* word_props);
  void Undo() override;
  void Redo() override;

 private:
  CTextEdit* edit_;
  CVTWordPlace before_;
  CVTWordPlace after_;
  CVTSecProps sec_props_;
  CVTWordProps word_props_;
  // Without properties the new paragraph takes the engine's defaults, and so
  // must its redo.
  bool has_word_props_;
};

class CZVEU_Backspace final : public CEdit_UndoItem {
 public:
  CZVEU_Backspace(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after, char16_t word,
                  int32_t charset, const CVTSecProps& sec_props, const CVTWordProps& word_props);
  void Undo() override;
  void Redo() override;

 private:
  CTextEdit* edit_;
  CVTWordPlace before_;
  CVTWordPlace after_;
  char16_t word_;
  int32_t charset_;
  CVTSecProps sec_props_;
  CVTWordProps word_props_;
};

class CZVEU_Delete final : public CEdit_UndoItem {
 public:
  CZVEU_Delete(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after, char16_t word,
               int32_t charset, const CVTSecProps& sec_props, const CVTWordProps& word_props, int32_t section_break);
  void Undo() override;
  void Redo() override;

 private:
  CTextEdit* edit_;
  CVTWordPlace before_;
  CVTWordPlace after_;
  char16_t word_;
  int32_t charset_;
  CVTSecProps sec_props_;
  CVTWordProps word_props_;
  int32_t section_break_;
};

// One removed character or section break of a Clear, always in a group.
class CZVEU_Clear final : public CEdit_UndoItem {
 public:
  CZVEU_Clear(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& place, const CVTWordRange& range,
              char16_t word, int32_t charset, const CVTSecProps& sec_props, const CVTWordProps& word_props);
  void Undo() override;
  void Redo() override;

 private:
  CTextEdit* edit_;
  CVTWordPlace before_;
  CVTWordPlace place_;
  CVTWordRange range_;
  char16_t word_;
  int32_t charset_;
  CVTSecProps sec_props_;
  CVTWordProps word_props_;
};

class CZVEU_InsertText final : public CEdit_UndoItem {
 public:
  CZVEU_InsertText(CTextEdit* edit, const CVTWordPlace& before, const CVTWordPlace& after, std::u16string text,
                   int32_t charset, const CVTSecProps* sec_props, const CVTWordProps* word_props);
  void Undo() override;
  void Redo() override;

 private:
  CTextEdit* edit_;
  CVTWordPlace before_;
  CVTWordPlace after_;
  std::u16string text_;
  int32_t charset_;
  CVTSecProps sec_props_;
  CVTWordProps word_props_;
  bool has_sec_props_;
  bool has_word_props_;
};

class CZVEU_SetSecProps final : public CEdit_UndoItem {
 public:
  CZVEU_SetSecProps(CTextEdit* edit, const CVTWordPlace& place, const CVTWordRange& range, int32_t code,
                    const CVTSecProps& old_sec_props, const CVTSecProps& new_sec_props,
                    const CVTWordProps& old_word_props, const CVTWordProps& new_word_props);
  void Undo() override;
  void Redo() override;

 private:
  void Replay(const CVTSecProps& sec_props, const CVTWordProps& word_props, bool select);

  CTextEdit* edit_;
  CVTWordPlace place_;
  CVTWordRange range_;
  int32_t code_;
  CVTSecProps old_sec_props_;
  CVTSecProps new_sec_props_;
  CVTWordProps old_word_props_;
  CVTWordProps new_word_props_;
};

class CZVEU_SetWordProps final : public CEdit_UndoItem {
 public:
  CZVEU_SetWordProps(CTextEdit* edit, const CVTWordPlace& place, const CVTWordRange& range, int32_t code,
                     const CVTWordProps& old_word_props, const CVTWordProps& new_word_props);
  void Undo() override;
  void Redo() override;

 private:
  void Replay(const CVTWordProps& word_props, bool select);

  CTextEdit* edit_;
  CVTWordPlace place_;
  CVTWordRange range_;
  int32_t code_;
  CVTWordProps old_word_props_;
  CVTWordProps new_word_props_;
};

}  // namespace pagewright
