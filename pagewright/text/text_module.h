// The text editing module: its object, made by CreateTextModule at the
// plug-in's start-up, the tools "Pagewright_TextTool" and
// "Pagewright_AddTextTool", the selection handler "SelectTextObject", its
// page-view handler and the "Add Text" command. While the text tool is
// active one page text object is lifted out of its page and edited in place
// in an edit control; ending writes the edit back as page text objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/host/host_records.h"
#include "pagewright/shell/module.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/text/caret.h"
#include "pagewright/text/edit.h"
#include "pagewright/text/font_map.h"
#include "platform/registry.h"

namespace pagewright {

inline constexpr char kTextToolName[] = "Pagewright_TextTool";
inline constexpr char kAddTextToolName[] = "Pagewright_AddTextTool";
inline constexpr char kTextSelectionHandlerName[] = "SelectTextObject";

// Context-menu commands of the edit (menu 1019, its second popup).
enum : uint32_t {
  kTextCommandUndo = 32848,
  kTextCommandRedo = 32849,
  kTextCommandCut = 32850,
  kTextCommandCopy = 32851,
  kTextCommandPaste = 32852,
  kTextCommandDelete = 32853,
  kTextCommandSelectAll = 32854,
  kTextCommandFirstSuggestion = 32855,
};

struct PageStateRelease {
  void operator()(IPageState* state) const { state->Release(); }
};
struct CaretRelease {
  void operator()(ICaret* caret) const { caret->Release(); }
};
struct EditDestroy {
  void operator()(IEdit* edit) const { DestroyEdit(edit); }
};

struct ParagraphRuns;

class CTEModule : public IModule, public ICaret_Notify, public IEditNotify {
 public:
  explicit CTEModule(IApp* app);
  CTEModule(const CTEModule&) = delete;
  CTEModule& operator=(const CTEModule&) = delete;

  // ---- IModule
  void Release() override;
  void OnToolRequest(const char* /*tool_name*/, int32_t /*kind*/) override {}
  void CreateTextObjects(ZPD_PageView view, const char16_t* text, std::vector<ZPD_PageObject>* objects) override;
  ZPD_PageObject InsertAtPoint(ZPD_PageView, HostPagePoint, int32_t, platform::BitmapHandle) override {
    return nullptr;
  }
  ~CTEModule() override;

  // ---- ICaret_Notify
  void InvalidateCaret(const CVTPoint& head, const CVTPoint& foot) override;

  // ---- IEditNotify
  void OnSetCaret(int32_t visible, const CVTPoint& head, const CVTPoint& foot, const CVTWordPlace& place) override;
  void OnCaretPropsChange(const CVTSecProps& sec_props, const CVTWordProps& word_props) override;
  void OnContentRectChange(const CVTEditRect& /*rect*/) override {}
  void OnContentChange() override;
  void OnEditOperation(int32_t /*kind*/, const CVTWordPlace& /*caret*/, const CVTWordPlace& /*old*/) override {}
  std::u16string GetUndoTitle(int32_t kind) override;
  void OnAddUndo(IEditUndoItem* item) override;

  // ---- Registration (text_module.cc)
  void RegisterTools();
  void AddUserInterface();
  void RemoveUserInterface();

  // ---- Editing (text_loading.cc, text_writing.cc)
  void BeginEditing();
  // The runs' clones, a font map and an edit holding their characters, a
  // paragraph break before each run `returns` names; false when a run
  // cannot be copied.
  bool LoadRunsIntoEdit(ZPD_Document document, ZPD_Page page, const std::vector<ZPD_PageObject>& runs,
                        const std::vector<size_t>& returns);
  // Whether the edit lays the paragraph's lines out as they stand: one edit
  // line a line of runs, each starting where its first run does.
  bool LaidOutAsWritten(const ParagraphRuns& paragraph) const;
  void EndEditing(int32_t clear_document_callback);
  float GetPlateExtent(int32_t vertical) const;

  // ---- Geometry
  HostMatrixRecord GetEditMatrix(bool with_display) const;
  HostDeviceRect GetEditDeviceRect() const;
  // The device point in edit coordinates; false when the edit matrix has
  // no inverse (the point is then left unmapped).
  bool DeviceToEdit(int32_t x, int32_t y, CVTPoint* out) const;

  // ---- Tool callbacks
  void OnTextToolActivate();
  void OnTextToolDeactivate();
  int OnLButtonDown(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnLButtonUp(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnLButtonDblClk(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnMouseMove(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  void Draw(ZPD_DocView view, ZPD_DeviceContext dc);

  // ---- Keys, context menu and clipboard (text_keys.cc)
  int OnKeyDown(uint32_t key);
  int OnChar(uint32_t character);
  int OnContextMenu(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  void CopyToClipboard();
  void PasteFromClipboard();
  CVTWordProps GetTypingWordProps() const;
  CVTSecProps GetTypingSecProps() const;

  // ---- State
  IApp* app() const { return app_; }
  IEdit* edit() const { return edit_.get(); }
  int32_t editing() const { return editing_; }
  int32_t dragging() const { return dragging_; }
  ZPD_PageView page_view() const { return page_view_; }
  ZPD_PageObject edited_object() const { return edited_object_.get(); }
  ZPD_Tool text_tool() const { return text_tool_; }
  ZPD_Tool add_text_tool() const { return add_text_tool_; }
  ICaret* caret() const { return caret_.get(); }
  ZPD_SpellChecker spell_checker() const { return spell_checker_.get(); }
  const CVTWordProps& typing_word_props() const { return typing_word_props_; }
  const CVTSecProps& typing_sec_props() const { return typing_sec_props_; }
  // The format bar client changes what is typed next (format_bar_client.cc).
  CVTWordProps* mutable_typing_word_props() { return &typing_word_props_; }
  CVTSecProps* mutable_typing_sec_props() { return &typing_sec_props_; }
  std::vector<std::u16string>* added_font_names() { return &added_font_names_; }
  CTE_FontMap* font_map() const { return font_map_.get(); }
  // The editing session: unique in the process, 0 while idle.
  uint64_t session() const { return editing_ != 0 ? session_ : 0; }
  bool IsTextToolActive() const;
  // The edit's own undo or redo (keys, context menu). The host's passing
  // steps follow it: its Undo acts on what is still done and its Redo on
  // what the edit took back.
  void UndoInEdit(bool redo);
  // The host ran one of this edit's passing steps: +1 redone, -1 undone.
  void CountHostStep(int32_t delta) {
    host_steps_ += delta;
    host_undone_ = std::max(host_undone_ - delta, 0);
  }

  // The module a callback's owner word or client data names, while it
  // lives; null once released. The pointer is compared, never read.
  static CTEModule* Live(const void* module);

 private:
  // Frees everything made for editing; the edited object is destroyed when
  // it is still held.
  void FreeEditingObjects();
  void HandBackFormatBarFonts();
  void RedrawEdit(const HostDeviceRect* extra);
  // Asks the views to repaint the display rectangle of the edit (grown to
  // cover antialiased edges); nothing for an empty one.
  void RepaintEditArea(const CVTFloatRect& rect);
  void RepaintDeviceArea(HostDeviceRect rect);
  // What stands on screen, to repaint only what leaves it.
  void RememberDrawn();

  IApp* app_;
  int32_t editing_ = 0;
  ZPD_PageView page_view_ = nullptr;
  HostOwned<HostPageObjectDestroy> edited_object_;
  // The line's other runs, loaded after the edited object and put back
  // after it when the edit changed nothing.
  std::vector<HostOwned<HostPageObjectDestroy>> line_runs_;
  int32_t object_index_ = -1;
  std::unique_ptr<IEdit, EditDestroy> edit_;
  std::unique_ptr<CTE_FontMap> font_map_;
  std::unique_ptr<ICaret, CaretRelease> caret_;
  int32_t dragging_ = 0;
  std::unique_ptr<IPageState, PageStateRelease> state_before_;
  // The edit opened an object Add Text placed: state_before_ is the page
  // without it, and the edit's end writes or takes away the whole addition.
  bool adding_ = false;
  std::unique_ptr<IPageState, PageStateRelease> state_after_;
  HostDeviceRect last_repaint_{0, 0, 0, 0};
  HostDeviceRect last_frame_{0, 0, 0, 0};
  HostDeviceRect last_caret_{0, 0, 0, 0};
  CVTWordRange last_selection_;
  CVTSecProps typing_sec_props_;
  CVTWordProps typing_word_props_;
  // The first half of a typed pair, until its second half arrives.
  char16_t pending_high_ = 0;
  HostOwned<HostSpellCheckerRelease> spell_checker_;
  ZPD_Tool text_tool_ = nullptr;
  ZPD_Tool add_text_tool_ = nullptr;
  std::vector<std::u16string> added_font_names_;
  ZPD_RibbonCategory saved_ribbon_category_ = nullptr;
  uint64_t session_ = 0;
  // This edit's passing steps the host holds as done, and as undone.
  int32_t host_steps_ = 0;
  int32_t host_undone_ = 0;
};

// Makes the module and registers it with the host; none without a service
// object.
IModule* CreateTextModule(IApp* app);

// The host's document callback while an edit is open: the edit ends and the
// select tool comes back.
void TextDocumentCallback(void* data);
// A number no other editing session had.
uint64_t NextEditingSession();
// The empty text object Add Text just placed, while the text tool opens it:
// its edit records the object as added when it ends with text, and takes it
// away with no step when it ends with none. Null when none is being opened.
void SetTextObjectBeingAdded(ZPD_PageObject object);
ZPD_PageObject TextObjectBeingAdded();

// ---- Helpers shared by loading, writing and the shell's font code
void GetTextObjectColors(ZPD_PageObject object, int32_t* fill, int32_t* stroke);
float GetTextObjectCharSpace(ZPD_PageObject object);
float GetTextObjectWordSpace(ZPD_PageObject object);
// A text object's items as an edit holds them: each code with the spacing
// after it (a spacing item alone joins the code before it; leading ones,
// which move the origin, are left out).
struct LoadedItem {
  int32_t code;
  float kerning;
};
std::vector<LoadedItem> ReadLoadedItems(ZPD_PageObject object);
// Inserts the object's characters, each with the properties and the run
// (of the line being edited) it came from.
void LoadTextObjectIntoEdit(IEdit* edit, ZPD_PageObject object, const CVTWordProps& props, int32_t run);
// A line is the target and the runs beside it in the page that make one
// line with it (one baseline and writing direction, each starting where the
// one before ends; their sizes, fonts, colours, spacings and horizontal
// scales may differ). A paragraph the edit wrapped, or lines it broke, are
// written one line of runs under the other: the target's line and the
// lines around it that may continue it (the same size and axes, each
// starting at the left edge of the one above, a line lower), in page order,
// with the index of each line's first run; the target alone when it stands
// in no line.
struct ParagraphRuns {
  std::vector<ZPD_PageObject> runs;
  std::vector<size_t> line_starts;
};
ParagraphRuns FindParagraphRuns(ZPD_Page page, ZPD_PageObject target);
// The paragraph's line holding the target, alone.
ParagraphRuns LineHolding(const ParagraphRuns& paragraph, ZPD_PageObject target);
// The typing properties with a later run's own format: its size, colours,
// spacings and horizontal scale against the line's first run.
CVTWordProps LineRunWordProps(ZPD_PageObject first, ZPD_PageObject run, const CVTWordProps& typing, int32_t font_index);
// The edit measures a line in its first run's units: a later run's y axis
// against the first's (1 where either draws flat), and its size so measured.
double LineRunHeight(ZPD_PageObject first, ZPD_PageObject run);
float LineRunFontSize(ZPD_PageObject first, ZPD_PageObject run);
// The run's width for its height against the first run's, as a whole
// percentage (1 to 100000): with the size so measured, its advances.
int32_t LineRunScale(ZPD_PageObject first, ZPD_PageObject run);
// Where the text's advance ends, as PDF lays it out, in its container's
// space; false without a font or size.
bool TextRunEnd(ZPD_PageObject object, float* x, float* y);
// Whether a run written back is its source as it was: the same font, size,
// spacings, colours, codes and kernings, its glyphs where the source's
// stand (near: within the tolerance runs are gathered into a line with).
bool WrittenAsItWas(ZPD_PageObject written, ZPD_PageObject source, bool near);
// Whether two objects carry the same besides their text and format (their
// opacities, line state, clip, render mode and colours), as far as the host
// tells it.
bool SameCarriedState(ZPD_PageObject a, ZPD_PageObject b);
// Moves a matrix of the object's text (edit units, upright) by the spacing
// items the text starts with, which the edit holds no character for.
void ShiftByLeadingKerning(ZPD_PageObject object, HostMatrixRecord* m);
CVTPoint GetFirstLineOrigin(IEdit* edit);
float GetAlignmentOffset(IEdit* edit);
// 0xFF000000 | RGB of a 0x00BBGGRR value.
int32_t ArgbFromColorRef(uint32_t color);
// Writes the edit's runs into the page above the position, all or nothing:
// false, with the page as it was and no object listed, when the host refused
// any of it. Each run is made from the source its characters came from
// (sources: the line's runs as the edit loaded them; none for new text);
// a run that is its source as it was is that source again, and each run of
// a line starts where the one before it ends. When every source would come
// back as it was and nothing else, nothing is written and *unchanged (when
// given) is set. *left_out (when given) counts the characters no font could
// give a code.
bool TextObjectsFromEdit(IEdit* edit, ZPD_PageView view, ZPD_Position* position,
                         const std::vector<ZPD_PageObject>& sources, std::vector<ZPD_PageObject>* objects,
                         int32_t* left_out = nullptr, bool* unchanged = nullptr);
HostMatrixRecord GetRunMatrix(const HostMatrixRecord& base, float dx, float dy, int32_t rotated, float offset);
// Tells the person, once, what writing back could not do.
void TellLeftOutCharacters(IApp* app, ZPD_PageView view);
void TellTextNotWritten(IApp* app, ZPD_PageView view);

// ---- Registry and clipboard helpers
int ReadEditingHighlight(int32_t* color);
uint32_t ReadRegistryDword(platform::RegKey root, const std::u16string& sub_key, const std::u16string& name);
int SetClipboardUnicodeText(ZPD_Window window, const std::u16string& text);
std::u16string GetClipboardUnicodeText(ZPD_Window window);
CVTPoint GetWordBoxCorner(IEdit* edit, const CVTWordPlace& place);
std::u16string GetSuggestionText(ZPD_ByteStringArray list, int32_t index);

}  // namespace pagewright
