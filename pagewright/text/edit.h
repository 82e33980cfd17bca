// The editable rich-text control and the interfaces around it: the owner's
// notifications, the edit iterator and the undo records.
//
// Points the control receives and reports are display coordinates: edit
// coordinates shifted by the vertical alignment of the text inside the plate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/text/edit_font_map.h"
#include "pagewright/text/iterator.h"
#include "pagewright/text/text_props.h"
#include "pagewright/text/text_records.h"
#include "pagewright/text/word_place.h"

namespace pagewright {

class IEdit;

// Editing operation kinds, passed to IEditNotify::GetUndoTitle and
// IEditNotify::OnEditOperation.
enum : int32_t {
  kEditInsertWord = 0,
  kEditInsertReturn = 1,
  kEditBackspace = 2,
  kEditDelete = 3,
  kEditClear = 4,
  kEditInsertText = 5,
  kEditSetProps = 6,
};

// Property codes of the changes over the selection and of their undo records.
enum : int32_t {
  kPropLineLeading = 0,
  kPropLineIndent = 1,
  kPropAlignment = 2,
  kPropFontIndex = 3,
  kPropFontSize = 4,
  kPropFillColor = 5,
  kPropScript = 6,
  kPropUnderline = 7,
  kPropStrikeOut = 8,
  kPropCharSpace = 9,
  kPropWordSpace = 10,
  kPropHorzScale = 11,
  kPropStyleBit20 = 12,
  kPropStyleBit40 = 13,
  kPropWordExtra = 14,
  kPropStrokeColor = 15,
};

class IEditUndoItem {
 public:
  virtual void Undo() = 0;                       // 0
  virtual void Redo() = 0;                       // 1
  virtual std::u16string GetUndoTitle() = 0;     // 2
  virtual void Release() = 0;                    // 3: deletes the record
  virtual ~IEditUndoItem() = default;            // 4
};

// The owner's side. Slots 0 to 3 are guarded: while one runs, the control
// skips the others, so a notification that calls back cannot nest.
class IEditNotify {
 public:
  virtual void OnSetCaret(int32_t visible, const CVTPoint& head, const CVTPoint& foot,
                          const CVTWordPlace& place) = 0;                                       // 0
  virtual void OnCaretPropsChange(const CVTSecProps& sec_props, const CVTWordProps& word_props) = 0;  // 1
  virtual void OnContentRectChange(const CVTEditRect& rect) = 0;  // 2: edit coordinates
  virtual void OnContentChange() = 0;                             // 3
  virtual void OnEditOperation(int32_t kind, const CVTWordPlace& caret, const CVTWordPlace& old_caret) = 0;  // 4
  virtual std::u16string GetUndoTitle(int32_t kind) = 0;  // 5
  virtual void OnAddUndo(IEditUndoItem* item) = 0;        // 6: the record stays the edit's

 protected:
  ~IEditNotify() = default;
};

// Walks the edit's text; positions come in display coordinates. Owned by the
// edit control. Moves and reads answer 1 when done, 0 when not possible.
class IEditIterator {
 public:
  virtual int32_t NextWord() = 0;                             // 0
  virtual int32_t NextLine() = 0;                             // 1
  virtual int32_t NextSection() = 0;                          // 2
  virtual int32_t PrevWord() = 0;                             // 3
  virtual int32_t PrevLine() = 0;                             // 4
  virtual int32_t PrevSection() = 0;                          // 5
  virtual int32_t GetWord(CVTWord& word) const = 0;           // 6
  virtual int32_t GetLine(CVTLine& line) const = 0;           // 7
  virtual int32_t GetSection(CVTSection& section) const = 0;  // 8
  virtual void SetAt(const CVTWordPlace& place) = 0;          // 9
  virtual void SetAt(int32_t word_index) = 0;                 // 10
  virtual const CVTWordPlace& GetAt() const = 0;              // 11
  virtual IEdit* GetEdit() const = 0;                         // 12
  virtual ~IEditIterator() = default;                         // 13
};

// A non-zero `repaint` runs Paint after the change. Every operation on a
// control that is not initialised does nothing and answers 0, -1 or
// (-1, -1, -1).
class IEdit {
 public:
  virtual void SetFontMap(IEditFontMap* font_map) = 0;  // 0
  virtual void SetNotify(IEditNotify* notify) = 0;      // 1
  virtual IEditIterator* GetIterator() = 0;             // 2
  virtual IEditFontMap* GetFontMap() = 0;               // 3
  virtual void Initialize(const CVTSecProps* sec_props, const CVTWordProps* word_props) = 0;  // 4
  virtual void SetPlateRect(const CVTFloatRect& rect, int32_t vertical, int32_t repaint) = 0;  // 5
  virtual int32_t IsVertical() = 0;                                                             // 6
  virtual void SetAlignment(int32_t alignment, int32_t repaint) = 0;                            // 7
  virtual void SetVerticalAlignment(int32_t alignment, int32_t repaint) = 0;                    // 8
  virtual void SetMaskChar(char16_t mask, int32_t repaint) = 0;                                 // 9
  virtual void SetCharLimit(int32_t limit, int32_t repaint) = 0;                                // 10
  virtual void SetCharSpace(float space, int32_t repaint) = 0;                                  // 11
  virtual void SetWordSpace(float space, int32_t repaint) = 0;                                  // 12
  virtual void SetHorzScale(int32_t scale, int32_t repaint) = 0;                                // 13
  virtual void SetLineLeading(float leading, int32_t repaint) = 0;                              // 14
  virtual void SetMultiLine(int32_t multi_line, int32_t repaint) = 0;                           // 15
  virtual void SetAutoWrap(int32_t auto_wrap, int32_t repaint) = 0;                             // 16
  virtual void SetFontSize(float size, int32_t repaint) = 0;                                    // 17
  // Property changes over the selection; 1 when any property changed.
  virtual int32_t SetSelLineLeading(float leading, int32_t whole_text) = 0;   // 18
  virtual int32_t SetSelLineIndent(float indent) = 0;                          // 19
  virtual int32_t SetSelAlignment(int32_t alignment, int32_t whole_text) = 0;  // 20
  virtual int32_t SetSelFontIndex(int32_t font_index) = 0;                     // 21
  virtual int32_t SetSelFontSize(float size) = 0;                              // 22
  virtual int32_t SetSelFillColor(int32_t color) = 0;                          // 23
  virtual int32_t SetSelScript(int32_t script) = 0;                            // 24
  virtual int32_t SetSelUnderline(int32_t on) = 0;                             // 25
  virtual int32_t SetSelStrikeOut(int32_t on) = 0;                             // 26
  virtual int32_t SetSelCharSpace(float space) = 0;                            // 27
  virtual int32_t SetSelWordSpace(float space) = 0;                            // 28
  virtual int32_t SetSelHorzScale(int32_t scale) = 0;                          // 29
  virtual int32_t SetSelStyleBit20(int32_t on) = 0;                            // 30
  virtual int32_t SetSelStyleBit40(int32_t on) = 0;                            // 31
  virtual int32_t SetSelWordExtra(int32_t value) = 0;                          // 32
  virtual int32_t SetSelStrokeColor(int32_t color) = 0;                        // 33
  virtual int32_t GetSelFontIndex() = 0;                                       // 34
  virtual int32_t GetAlignment() = 0;                                          // 35
  virtual void SetSel(int32_t start, int32_t end) = 0;                         // 36
  virtual void GetSel(int32_t* start, int32_t* end) = 0;                       // 37
  virtual void SelectAll() = 0;                                                // 38
  virtual void SelectNone() = 0;                                               // 39
  virtual int32_t GetCaret() = 0;                                              // 40
  virtual CVTWordPlace GetCaretWordPlace() = 0;                                // 41
  virtual void GetCaretPoints(CVTPoint* head, CVTPoint* foot) = 0;             // 42
  virtual std::u16string GetSelText() = 0;                                     // 43
  virtual std::u16string GetText() = 0;                                        // 44
  virtual int32_t IsSelected() = 0;                                            // 45
  virtual CVTFloatRect GetPlateRect() = 0;                                     // 46
  virtual CVTEditRect GetContentRect() = 0;                                    // 47
  virtual CVTWordRange GetVisibleWordRange() = 0;                              // 48
  virtual CVTWordRange GetWholeWordRange() = 0;                                // 49
  virtual CVTWordRange GetSelectWordRange() = 0;                               // 50
  virtual void OnMouseDown(const CVTPoint& point, int32_t shift, int32_t ctrl) = 0;  // 51
  virtual void OnMouseMove(const CVTPoint& point, int32_t shift, int32_t ctrl) = 0;  // 52
  virtual void OnVK_UP(int32_t shift, int32_t ctrl) = 0;                             // 53
  virtual void OnVK_DOWN(int32_t shift, int32_t ctrl) = 0;                           // 54
  virtual void OnVK_LEFT(int32_t shift, int32_t ctrl) = 0;                           // 55
  virtual void OnVK_RIGHT(int32_t shift, int32_t ctrl) = 0;                          // 56
  virtual void OnVK_HOME(int32_t shift, int32_t ctrl) = 0;                           // 57
  virtual void OnVK_END(int32_t shift, int32_t ctrl) = 0;                            // 58
  virtual void SetText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
                       const CVTWordProps* word_props) = 0;  // 59: no undo; always repaints
  virtual int32_t InsertWord(char16_t word, int32_t charset, const CVTWordProps* word_props,
                             int32_t repaint) = 0;  // 60
  virtual int32_t InsertReturn(const CVTSecProps* sec_props, const CVTWordProps* word_props,
                               int32_t repaint) = 0;  // 61
  virtual int32_t InsertText(const std::u16string& text, int32_t charset, const CVTSecProps* sec_props,
                             const CVTWordProps* word_props, int32_t repaint) = 0;  // 62
  virtual int32_t Backspace() = 0;                                              // 63
  virtual int32_t Delete() = 0;                                                 // 64
  virtual int32_t Clear() = 0;                                                  // 65
  virtual int32_t Redo() = 0;                                                   // 66
  virtual int32_t Undo() = 0;                                                   // 67
  virtual void SetCaret(int32_t word_index) = 0;                                // 68
  virtual void Paint() = 0;                                                     // 69
  virtual void EnableUndo(int32_t enable) = 0;                                  // 70
  virtual int32_t WordPlaceToWordIndex(const CVTWordPlace& place) = 0;          // 71
  virtual CVTWordPlace WordIndexToWordPlace(int32_t index) = 0;                 // 72
  virtual CVTWordPlace GetLineBeginPlace(const CVTWordPlace& place) = 0;        // 73
  virtual CVTWordPlace GetLineEndPlace(const CVTWordPlace& place) = 0;          // 74
  virtual CVTWordPlace GetSectionBeginPlace(const CVTWordPlace& place) = 0;     // 75
  virtual CVTWordPlace GetSectionEndPlace(const CVTWordPlace& place) = 0;       // 76
  virtual CVTWordPlace SearchWordPlace(const CVTPoint& point) = 0;              // 77
  virtual float GetFontSize() = 0;                                              // 78
  virtual char16_t GetMaskChar() = 0;                                           // 79
  virtual int32_t GetHorzScale() = 0;                                           // 80
  virtual float GetCharSpace() = 0;                                             // 81
  virtual std::u16string GetRangeText(const CVTWordRange& range) = 0;           // 82
  virtual CVTWordRange GetWordRangeAtPoint(const CVTPoint& point) = 0;          // 83
  virtual int32_t IsTextFull() = 0;                                             // 84
  virtual int32_t CanUndo() = 0;                                                // 85
  virtual int32_t CanRedo() = 0;                                                // 86
  virtual void ResetUndo() = 0;                                                 // 87
  virtual int32_t IsModified() = 0;                                             // 88
  virtual int32_t GetTotalWords() = 0;                                          // 89
  virtual void AddUndoItem(IEditUndoItem* item) = 0;                            // 90: the edit owns it
  // Drawing through the host's rendering (edit_drawing.h); 95's line width,
  // in display units, reaches stroked text.
  virtual void DrawEdit(ZPD_RenderDevice device, void* device_context, const HostMatrixRecord& matrix,
                        const CVTWordRange* range) = 0;  // 91
  virtual void DrawMisspelledWords(ZPD_RenderDevice device, const HostMatrixRecord& matrix, void* spell_checker,
                                   uint32_t color, const CVTWordRange* range) = 0;  // 92
  virtual void RearrangeAll() = 0;                                                  // 93
  virtual ZPD_Path GetTextPath() = 0;                                               // 94
  virtual void SetTextLineWidth(float width) = 0;                                   // 95
  virtual ~IEdit() = default;                                                       // 96
  // What the owner repaints after a content change: the rectangles (display
  // coordinates) that may show something stale since the last call, answering
  // 1; 0 when all of the edit may. None after a change of the selection alone.
  virtual int32_t GetChangedRects(std::vector<CVTFloatRect>* rects) = 0;  // 97
  // The whole lines that meet the rectangle (display coordinates), with a
  // line more on each side, for drawing only what an area needs.
  virtual CVTWordRange GetLinesInRect(const CVTFloatRect& rect) = 0;  // 98
  // The rectangle (display coordinates) across the edit over the lines from
  // the range's begin to its end.
  virtual CVTFloatRect GetLinesRect(const CVTWordRange& range) = 0;  // 99
};

// A new control with its engine; never null unless memory ran out.
IEdit* CreateEdit();
// Accepts null.
void DestroyEdit(IEdit* edit);

}  // namespace pagewright
