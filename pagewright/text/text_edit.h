// The edit control: a variable text with a caret and a selection kept as
// word places, keys and mouse points turned into caret moves, every change
// laid out again over the range it touched, recorded for undo and reported
// to the owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/text/edit.h"
#include "pagewright/text/edit_iterator.h"
#include "pagewright/text/edit_provider.h"
#include "pagewright/text/edit_repaint.h"
#include "pagewright/text/edit_undo.h"
#include "pagewright/text/variable_text.h"

namespace pagewright {

class CTextEdit final : public IEdit {
 public:
  static constexpr int32_t kUndoCapacity = 10000;

  CTextEdit();
  ~CTextEdit() override;
  CTextEdit(const CTextEdit&) = delete;
  CTextEdit& operator=(const CTextEdit&) = delete;

  // ---- IEdit
  void SetFontMap(IEditFontMap* font_map) override;
  void SetNotify(IEditNotify* notify) override { notify_ = notify; }
  IEditIterator* GetIterator() override;
  IEditFontMap* GetFontMap() override { return provider_ ? provider_->GetFontMap() : nullptr; }
  void Initialize(const CVTSecProps* sec_props, const CVTWordProps* word_props) override;
  void SetPlateRect(const CVTFloatRect& rect, int32_t vertical, int32_t repaint) override;
  int32_t IsVertical() override { return vt_->vertical; }
  void SetAlignment(int32_t alignment, int32_t repaint) override;
  void SetVerticalAlignment(int32_t alignment, int32_t repaint) override;
  void SetMaskChar(char16_t mask, int32_t repaint) override;
  void SetCharLimit(int32_t limit, int32_t repaint) override;
  void SetCharSpace(float space, int32_t repaint) override;
  void SetWordSpace(float space, int32_t repaint) override;
  void SetHorzScale(int32_t scale, int32_t repaint) override;
  void SetLineLeading(float leading, int32_t repaint) override;
  void SetMultiLine(int32_t multi_line, int32_t repaint) override;
  void SetAutoWrap(int32_t auto_wrap, int32_t repaint) override;
  void SetFontSize(float size, int32_t repaint) override;
  int32_t SetSelLineLeading(float leading, int32_t whole_text) override;
  int32_t SetSelLineIndent(float indent) override;
  int32_t SetSelAlignment(int32_t alignment, int32_t whole_text) override;
  int32_t SetSelFontIndex(int32_t font_index) override;
  int32_t SetSelFontSize(float size) override;
  int32_t SetSelFillColor(int32_t color) override;
  int32_t SetSelScript(int32_t script) override;
  int32_t SetSelUnderline(int32_t on) override;
  int32_t SetSelStrikeOut(int32_t on) override;
  int32_t SetSelCharSpace(float space) override;
  int32_t SetSelWordSpace(float space) override;
  int32_t SetSelHorzScale(int32_t scale) override;
  int32_t SetSelStyleBit20(int32_t on) override;
  int32_t SetSelStyleBit40(int32_t on) override;
  int32_t SetSelWordExtra(int32_t value) override;
  int32_t SetSelStrokeColor(int32_t color) override;
  int32_t GetSelFontIndex() override;
  int32_t GetAlignment() override { return vt_->alignment; }
  void SetSel(int32_t start, int32_t end) override;
  void GetSel(int32_t* start, int32_t* end) override;
  void SelectAll() override;
  void SelectNone() override;
  int32_t GetCaret() override;
  CVTWordPlace GetCaretWordPlace() override { return caret_; }
  void GetCaretPoints(CVTPoint* head, CVTPoint* foot) override;
  std::u16string GetSelText() override { return GetRangeText(GetSelectWordRange()); }
  std::u16string GetText() override;
  int32_t IsSelected() override { return sel_begin_ != sel_end_ ? 1 : 0; }
  CVTFloatRect GetPlateRect() override { return vt_->GetPlateRect(); }
  CVTEditRect GetContentRect() override;
  CVTWordRange GetVisibleWordRange() override;
  CVTWordRange GetWholeWordRange() override;
  CVTWordRange GetSelectWordRange() override { return CVTWordRange(sel_begin_, sel_end_); }
  void OnMouseDown(const CVTPoint& point, int32_t shift, int32_t ctrl) override;
  void OnMouseMove(const CVTPoint& point, int32_t shift, int32_t ctrl) override;
  void OnVK_UP(int32_t shift, int32_t ctrl) override;
  void OnVK_DOWN(int32_t shift, int32_t ctrl) override;
  void OnVK_LEFT(int32_t shift, int32_t ctrl) override;
  void OnVK_RIGHT(int32_t shift, int32_t ctrl) override;
  void OnVK_HOME(int32_t shift, int32_t ctrl) override;
  void OnVK_END(int32_t shift, int32_t ctrl) override;
  void SetText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
               const CVTWordProps* word_props) override;
  int32_t InsertWord(char16_t word, int32_t charset, const CVTWordProps* word_props, int32_t repaint) override {
    return InsertWord(word, charset, word_props, repaint != 0, true);
  }
  int32_t InsertReturn(const CVTSecProps* sec_props, const CVTWordProps* word_props, int32_t repaint) override {
    return InsertReturn(sec_props, word_props, repaint != 0, true);
  }
  int32_t InsertText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
                     const CVTWordProps* word_props, int32_t repaint) override {
    return InsertText(text, charset, sec_props, word_props, repaint != 0, true);
  }
  // A character beyond the first plane goes whole: both halves, one step.
  int32_t Backspace() override;
  int32_t Delete() override;
  int32_t Clear() override { return Clear(true, true); }
  int32_t Redo() override;
  int32_t Undo() override;
  void SetCaret(int32_t word_index) override;
  void Paint() override;
  void EnableUndo(int32_t enable) override { undo_enabled_ = enable; }
  int32_t WordPlaceToWordIndex(const CVTWordPlace& place) override;
  CVTWordPlace WordIndexToWordPlace(int32_t index) override;
  CVTWordPlace GetLineBeginPlace(const CVTWordPlace& place) override;
  CVTWordPlace GetLineEndPlace(const CVTWordPlace& place) override;
  CVTWordPlace GetSectionBeginPlace(const CVTWordPlace& place) override;
  CVTWordPlace GetSectionEndPlace(const CVTWordPlace& place) override;
  CVTWordPlace SearchWordPlace(const CVTPoint& point) override;
  float GetFontSize() override { return vt_->font_size; }
  char16_t GetMaskChar() override { return vt_->mask_char; }
  int32_t GetHorzScale() override { return vt_->horz_scale; }
  float GetCharSpace() override { return vt_->char_space; }
  std::u16string GetRangeText(const CVTWordRange& range) override;
  CVTWordRange GetWordRangeAtPoint(const CVTPoint& point) override;
  int32_t IsTextFull() override;
  int32_t CanUndo() override { return undo_enabled_ && undo_.CanUndo() ? 1 : 0; }
  int32_t CanRedo() override { return undo_enabled_ && undo_.CanRedo() ? 1 : 0; }
  void ResetUndo() override { undo_.Reset(); }
  int32_t IsModified() override { return undo_enabled_ && undo_.IsModified() ? 1 : 0; }
  int32_t GetTotalWords() override { return vt_->GetTotalWords(); }
  void AddUndoItem(IEditUndoItem* item) override;
  void DrawEdit(ZPD_RenderDevice device, void* device_context, const HostMatrixRecord& matrix,
                const CVTWordRange* range) override;
  void DrawMisspelledWords(ZPD_RenderDevice device, const HostMatrixRecord& matrix, void* spell_checker,
                           uint32_t color, const CVTWordRange* range) override;
  void RearrangeAll() override;
  ZPD_Path GetTextPath() override;
  void SetTextLineWidth(float width) override { text_line_width_ = width; }
  int32_t GetChangedRects(std::vector<CVTFloatRect>* rects) override;
  CVTWordRange GetLinesInRect(const CVTFloatRect& rect) override;
  CVTFloatRect GetLinesRect(const CVTWordRange& range) override;

  // ---- Coordinates: display points are edit points shifted by the offset of
  // the vertical alignment.
  CVTPoint EditToDisplay(const CVTPoint& point) const;
  CVTPoint DisplayToEdit(const CVTPoint& point) const;
  float GetTextLineWidth() const { return text_line_width_; }
  // The engine, for the iterator and tests; owned by the control.
  CPDF_VariableText* GetVariableText() const { return vt_.get(); }
  const CEdit_Undo& GetUndoList() const { return undo_; }

  // ---- Inner operations, shared by the interface and the undo records
  // (which run them with `add_undo` false).
  int32_t InsertWord(char16_t word, int32_t charset, const CVTWordProps* word_props, bool repaint, bool add_undo);
  int32_t InsertReturn(const CVTSecProps* sec_props, const CVTWordProps* word_props, bool repaint, bool add_undo);
  int32_t InsertText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
                     const CVTWordProps* word_props, bool repaint, bool add_undo);
  int32_t Backspace(bool repaint, bool add_undo);
  int32_t Delete(bool repaint, bool add_undo);
  // Backspace (backward) or Delete (forward) of one whole character.
  int32_t RemoveCharacter(bool forward);
  int32_t Clear(bool repaint, bool add_undo);
  // Section-level and character-level change at one place; true when it
  // changed something.
  bool SetSecProps(const CVTWordPlace& place, int32_t code, const CVTSecProps* sec_props,
                   const CVTWordProps* word_props, const CVTWordRange& range, bool add_undo);
  bool SetWordProps(const CVTWordPlace& place, int32_t code, const CVTWordProps& word_props,
                    const CVTWordRange& range, bool add_undo);
  // The refresh a property code asks for after a change over the range.
  void RefreshByCode(int32_t code, const CVTWordRange& range);
  // Caret moved to the place, the old one kept.
  void SetCaretPlace(const CVTWordPlace& place);
  // Selection cleared silently or set to the range (caret at its end), with
  // the reports of a selection.
  void SelectRange(const CVTWordRange& range);
  void ClearSelection() { SelectNone(); }
  // Rearrange the range, report the content, the caret point and the caret.
  void Refresh(const CVTWordPlace& a, const CVTWordPlace& b);

 private:
  bool Ready() const { return vt_->IsInitialized() != 0; }
  float GetDisplayOffset() const;
  // Through the engine iterator, put back afterwards.
  void RememberCaretPoint();
  void GetCaretPointsInEdit(CVTPoint* head, CVTPoint* foot);
  void ReportCaret();
  void ReportCaretProps();
  // A change of the selection alone leaves the text's lines as drawn.
  void ReportContentChange(bool selection_only = false);
  void ReportSelectionChange() { ReportContentChange(true); }
  // Engine stretches across the lines as display rectangles across the edit.
  CVTFloatRect SpanToDisplay(float a, float b);
  void WidenAcross();
  void ReportContentRect();
  void RearrangeRange(const CVTWordRange& range);
  void RearrangeAllText();
  // The selection's common font index and size for the caret properties.
  void GetSelectionFontValues(int32_t* font_index, float* font_size);
  void OnSettingChanged(int32_t repaint);

  // A caret or selection edge never rests between the halves of a surrogate
  // pair: such a place moves before the pair (backward) or after it
  // (forward); any other place is kept.
  bool SplitsPair(const CVTWordPlace& place) const;
  CVTWordPlace OutsidePair(const CVTWordPlace& place, bool forward) const;
  // The character at the place: a pair's whole character on either half.
  char32_t WholeCharacterAt(const CVTWordPlace& place) const;
  // After an undo or redo step: the caret and the selection's edges moved
  // out of any pair.
  void KeepOutsidePairs();

  // Keys: the caret's new place, or extend the selection to it.
  void MoveCaret(const CVTWordPlace& place, bool shift, bool report_unmoved);
  CVTWordPlace StepLeft(const CVTWordPlace& place) const;
  CVTWordPlace StepRight(const CVTWordPlace& place) const;
  CVTWordPlace WordLeft(const CVTWordPlace& place) const;
  CVTWordPlace WordRight(const CVTWordPlace& place) const;

  // Undo recording.
  void AddEditUndoItem(CEdit_UndoItem* item, int32_t kind);
  void BeginGroupUndo();
  void EndGroupUndo(int32_t kind);
  bool Recording(bool add_undo) const { return add_undo && undo_enabled_; }

  int32_t ChangeWordProps(int32_t code, const CVTWordProps& word_props);
  int32_t ChangeSecProps(int32_t code, const CVTSecProps& sec_props, bool whole_text);
  // Inner text insertion from a place; the place after the last unit.
  CVTWordPlace DoInsertText(const CVTWordPlace& place, const std::u16string& text, int32_t charset,
                            const CVTSecProps* sec_props, const CVTWordProps* word_props);
  int32_t CharSetOf(char16_t word, int32_t charset);

  std::unique_ptr<CPDF_VariableText> vt_;
  IEditNotify* notify_ = nullptr;
  std::unique_ptr<CEdit_Provider> provider_;
  CVTWordPlace caret_;
  CVTWordPlace old_caret_;
  CVTWordPlace sel_begin_;
  CVTWordPlace sel_end_;
  std::unique_ptr<CEdit_Iterator> iterator_;
  CVTPoint caret_point_;
  CEdit_Undo undo_{kUndoCapacity};
  int32_t vertical_alignment_ = 0;
  int32_t notify_guard_ = 0;
  CVTEditRect last_content_rect_;
  int32_t undo_enabled_ = 1;
  CEdit_GroupUndoItem* open_group_ = nullptr;
  float text_line_width_ = 0;
  CEdit_DrawnLines drawn_;
  bool layout_pending_ = false;  // a layout not yet reported
  float drawn_offset_ = 0;       // the display offset of the last report
  CVTFloatRect drawn_across_;    // the widest extent across the lines reported
};

}  // namespace pagewright
