/*
 * Connects a text-editing module to a host application. It registers two tools (one for editing
 * text, one for adding text), a selection handler and a page-view handler. Each of these is a
 * table of plain callbacks whose owner word is the module pointer, and each callback first looks
 * that pointer up among the live modules before calling into it. While the text tool edits an
 * object, one matrix maps the edit's layout space to device pixels, and hit tests, drawing and
 * partial repaints all go through it. Edit steps are mirrored into the host's undo list as records
 * tagged with the editing session, so a record that outlives its session does nothing.
 */
#include "pagewright/text/text_module.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "pagewright/host/host_stubs.h"
#include "pagewright/path/document_access.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/text/format_bar_client.h"
#include "pagewright/text/text_preview.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/device_context.h"
#include "platform/user_objects.h"

namespace pagewright {
namespace {

// Every constructed CTEModule that has not yet been destroyed is kept here. Host callbacks carry
// only a void*, and they are checked against this list, so the address of a freed module is never
// found and its late callbacks do nothing. Being a function-local static, the list exists before
// the first module adds itself.
std::vector<const CTEModule*>& LiveModules() {
  static std::vector<const CTEModule*> modules;
  return modules;
}

// Host names used to find or add the ribbon category and panel. kAddNewText names both the menu
// item and the toolbar button, and RemoveUserInterface finds the menu item again by that name.
constexpr char kEditCategory[] = "Ribbon_Category_Edit";
constexpr char kEditPanel[] = "Edit_Panel_EDIT";
constexpr char kAddNewText[] = "AddNewText";

// Resource ids handed to Text() and LoadPngBitmap when the add-text UI is built and the format bar
// is titled.
enum : uint32_t {
  kStringAddNewObject = 7034,
  kStringAddText = 7059,
  kStringAddTextObject = 7060,
  kStringAddTextTooltip = 7061,
  kStringAddTextItem = 7173,
  kStringTextTools = 49033,
};
enum : uint32_t { kPngAddText = 1163, kPngAddTextSmall = 1167 };

// Gives LoadString a local buffer to fill and returns whatever LoadString returns.
std::u16string Text(IApp* app, uint32_t id) {
  std::u16string text;
  return app->LoadString(&text, id);
}

// The modifier state is read from the desktop when the mouse event is handled, not taken from the
// event's flags word.
bool ShiftHeld() { return platform::Desktop::Current().IsKeyDown(platform::VirtualKey::Shift); }
bool CtrlHeld() { return platform::Desktop::Current().IsKeyDown(platform::VirtualKey::Control); }

platform::WindowHandle AsWindow(ZPD_Window window) { return reinterpret_cast<platform::WindowHandle>(window); }


// If the host has no tool by that name, nothing changes.
void ActivateTool(const char* name) {
  if (ZPD_Tool tool = HostAppGetToolByName(name)) HostAppSetActiveTool(tool, 1);
}

// ---- "Add Text" procedures (client data: the module)

void AddTextButton_Execute(void* data) {
  // The button only switches tools. The add-text tool's own OnLButtonUp does the insertion.
  if (CTEModule::Live(data) != nullptr) ActivateTool(kAddTextToolName);
}

// CanEditActiveDocument also serves as IsAvailable for both tools, so the button and the tools
// follow the same rule.
int AddTextButton_IsEnabled(void* /*data*/) { return CanEditActiveDocument(nullptr); }

// The button shows as checked exactly while the add-text tool this module created is the active
// tool.
int AddTextButton_IsChecked(void* data) {
  const CTEModule* module = CTEModule::Live(data);
  if (module == nullptr) return 0;
  ZPD_Tool active = HostAppGetActiveTool();
  return active != nullptr && active == module->add_text_tool() ? 1 : 0;
}

// ---- Tool callbacks

void TextTool_OnActivate(void* owner) {
  if (CTEModule* module = CTEModule::Live(owner)) module->OnTextToolActivate();
}

// Returns 1 even when the module is gone, so a deactivation is never refused on its behalf.
int TextTool_OnDeactivate(void* owner) {
  if (CTEModule* module = CTEModule::Live(owner)) module->OnTextToolDeactivate();
  return 1;
}

int TextTool_OnKeyDown(void* owner, uint32_t key, uint32_t /*repeat*/, uint32_t /*flags*/) {
  CTEModule* module = CTEModule::Live(owner);
  return module != nullptr ? module->OnKeyDown(key) : 0;
}

int TextTool_OnChar(void* owner, uint32_t character, uint32_t /*repeat*/, uint32_t /*flags*/) {
  CTEModule* module = CTEModule::Live(owner);
  return module != nullptr ? module->OnChar(character) : 0;
}

// One instantiation is made per member handler, which gives the tool table a plain function
// pointer for each. A callback whose owner is no longer live returns 1 without calling anything.
template <int (CTEModule::*kHandler)(ZPD_PageView, uint32_t, int32_t, int32_t)>
int ForwardMouse(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  CTEModule* module = CTEModule::Live(owner);
  return module != nullptr ? (module->*kHandler)(view, flags, x, y) : 1;
}

// Inserts a default text object at the release point. There is no matching OnLButtonDown work,
// because that slot of the add-text table is a stub.
int AddTextTool_OnLButtonUp(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  CTEModule* module = CTEModule::Live(owner);
  if (module == nullptr) return 1;
  InsertDefaultTextObject(module->app(), view, flags, x, y);
  return 1;
}

// Chooses the I-beam inside the page view's device rectangle and the arrow elsewhere. The test is
// half-open: with a rect of {0,0,800,600}, x=799 gets the I-beam and x=800 gets the arrow.
int AddTextTool_OnMouseMove(void* /*owner*/, ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  bool inside = false;
  if (view != nullptr) {
    HostDeviceRect rect{0, 0, 0, 0};
    HostPageViewGetDeviceRect(view, &rect);
    inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  }
  platform::Desktop::Current().SetCursor(
      platform::StockCursor(inside ? platform::StockCursorId::IBeam : platform::StockCursorId::Arrow));
  return 1;
}

// ---- Selection handler

const char* TextSelection_GetName(void* /*owner*/) { return kTextSelectionHandlerName; }

// Returns null both when the module has gone and when no edit is open. Every selection callback
// that uses it then does nothing or reports 0.
IEdit* EditOf(void* owner) {
  CTEModule* module = CTEModule::Live(owner);
  return module != nullptr ? module->edit() : nullptr;
}

void TextSelection_SelectAll(void* owner) {
  if (IEdit* edit = EditOf(owner)) edit->SelectAll();
}
// Serves as CanDelete, CanCopy, CanCut and CanSelectNone in the selection table, so all four
// follow whether the edit has a selection.
int TextSelection_HasSelection(void* owner) {
  IEdit* edit = EditOf(owner);
  return edit != nullptr ? edit->IsSelected() : 0;
}
// The host offers Delete for the selected text: it goes, as with the
// Delete key, and the character after it stays.
void TextSelection_Delete(void* owner) {
  IEdit* edit = EditOf(owner);
  if (edit == nullptr) return;
  if (edit->IsSelected() != 0) {
    edit->Clear();
  } else {
    edit->Delete();
  }
}
void TextSelection_Copy(void* owner) {
  if (CTEModule* module = CTEModule::Live(owner)) module->CopyToClipboard();
}
// The selection is copied before Clear removes it. Reversing the two steps would leave nothing to
// copy.
void TextSelection_Cut(void* owner) {
  CTEModule* module = CTEModule::Live(owner);
  if (module == nullptr || module->edit() == nullptr) return;
  module->CopyToClipboard();
  module->edit()->Clear();
}
// Paste is offered only while an edit is open, and only when the system clipboard holds Unicode
// text.
int TextSelection_CanPaste(void* owner) {
  CTEModule* module = CTEModule::Live(owner);
  if (module == nullptr || module->editing() == 0) return 0;
  return platform::Clipboard::System().IsFormatAvailable(platform::kClipboardUnicodeText) ? 1 : 0;
}
void TextSelection_Paste(void* owner, ZPD_Document /*document*/) {
  if (CTEModule* module = CTEModule::Live(owner)) module->PasteFromClipboard();
}
void TextSelection_SelectNone(void* owner) {
  if (IEdit* edit = EditOf(owner)) edit->SelectNone();
}

// ---- Page-view handler

void StopEditing(void* owner) {
  CTEModule* module = CTEModule::Live(owner);
  if (module != nullptr && module->IsTextToolActive()) module->EndEditing(1);
}

// Used for save and page changes: besides ending the edit, it switches to the select tool.
void StopAndSelectTool(void* owner) {
  CTEModule* module = CTEModule::Live(owner);
  if (module == nullptr || !module->IsTextToolActive()) return;
  module->EndEditing(1);
  ActivateTool(kSelectToolName);
}

// Closing ends the edit but leaves the active tool as it is.
int TextPageView_OnClose(void* owner, ZPD_Document /*document*/) {
  StopEditing(owner);
  return 1;
}
intptr_t TextPageView_OnSave(void* owner, ZPD_Document /*document*/) {
  StopAndSelectTool(owner);
  return 1;
}
intptr_t TextPageView_OnPagesChanged(void* owner, ZPD_Document /*document*/) {
  StopAndSelectTool(owner);
  return 1;
}

void TextPageView_Draw(void* owner, ZPD_DocView view, ZPD_DeviceContext dc) {
  if (CTEModule* module = CTEModule::Live(owner)) module->Draw(view, dc);
}

// ---- Edit steps handed to the host. The record names the session it was
// made in; once that session ended (or the module went) it does nothing.
struct EditStep {
  // The value NextEditingSession gave the edit this step was recorded in. ModuleOfStep compares it
  // with each module's current session.
  uint64_t session;
};
// Flag value given to HostAppPushUndoItem for a step the host can undo.
constexpr int32_t kPassingEditStep = 2;
// A passing step handed over undone: the host's next Redo finds it.
constexpr int32_t kPassingUndoneEditStep = 3;

// Finds the live module whose current session matches the step's and which still has an edit.
// Session 0 never matches. FreeEditingObjects sets session_ to 0, and NextEditingSession counts up
// from 1, so records from an ended session find nothing. Passing the result through Live turns the
// registry's const pointer into a usable one.
CTEModule* ModuleOfStep(void* item) {
  const auto* step = static_cast<const EditStep*>(item);
  if (step == nullptr) return nullptr;
  for (const CTEModule* module : LiveModules()) {
    if (module->session() != 0 && module->session() == step->session && module->edit() != nullptr) {
      return CTEModule::Live(module);
    }
  }
  return nullptr;
}

// Undoes inside the edit, then reports -1 to CountHostStep so the module's count follows the host
// list moving back one step.
void EditStep_Undo(void* item) {
  if (CTEModule* module = ModuleOfStep(item)) {
    module->edit()->Undo();
    module->CountHostStep(-1);
  }
}
// The mirror of EditStep_Undo: redoes in the edit and reports +1.
void EditStep_Redo(void* item) {
  if (CTEModule* module = ModuleOfStep(item)) {
    module->edit()->Redo();
    module->CountHostStep(1);
  }
}
// The release callback handed over with each record. It frees only the small EditStep, never the
// module.
void EditStep_Release(void* item) { delete static_cast<EditStep*>(item); }

// Returns true only when the host took the record. If the allocation or the push fails, the record
// is freed here and the caller leaves its step counters alone.
bool PushEditUndo(ZPD_Document document, const std::u16string& title, uint64_t session,
                  int32_t flag = kPassingEditStep) {
  if (document == nullptr) return false;
  auto* step = new (std::nothrow) EditStep{session};
  if (step == nullptr) return false;
  UndoItemCallbacks record{sizeof(UndoItemCallbacks), step, &EditStep_Undo, &EditStep_Redo, &EditStep_Release};
  // Flag 2: a passing step, which leaves the host's list when the edit
  // closes, so that one edit costs the history one step.
  if (HostAppPushUndoItem(title.c_str(), document, flag, &record) == 0) {
    delete step;
    return false;
  }
  return true;
}

// Far past any window: device coordinates are kept within it, so that no
// conversion to int overflows.
constexpr float kFar = 1e8f;
// NaN becomes 0, and any other value is clamped to plus or minus 1e8 and then truncated toward
// zero. For example, 3e9f gives 100000000 and -2.7f gives -2.
int32_t DeviceCoordinate(float v) { return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -kFar, kFar)); }

// Refuses a matrix whose determinant is zero or not finite. The determinant is computed in double,
// so large float entries do not overflow it as soon. A matrix scaled by 0 gives det 0, and callers
// then skip mapping.
bool Invert(const HostMatrixRecord& m, HostMatrixRecord* out) {
  const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  if (det == 0 || !std::isfinite(det)) return false;
  HostMatrixInverse(out, m);
  return true;
}

}  // namespace

// Counts up from 1, so 0 is left free to mean that no session is open.
uint64_t NextEditingSession() {
  static uint64_t last = 0;
  return ++last;
}

namespace {
// A single slot shared by every module, written and read only through the two functions below.
ZPD_PageObject g_text_object_being_added = nullptr;
}  // namespace

void SetTextObjectBeingAdded(ZPD_PageObject object) { g_text_object_being_added = object; }
ZPD_PageObject TextObjectBeingAdded() { return g_text_object_being_added; }

// UndoInEdit installs this on the document with the module as data. When the host calls it, the
// edit ends with 0 and the select tool becomes active.
void TextDocumentCallback(void* data) {
  CTEModule* module = CTEModule::Live(data);
  if (module == nullptr) return;
  module->EndEditing(0);
  ActivateTool(kSelectToolName);
}

// ---- Tables

void FillTextToolCallbacks(CTEModule* module, ToolCallbacks* t) {
  *t = ToolCallbacks{};
  // The table is zeroed first and then every slot is set. Key-up, right-button and tracking slots
  // get stubs. The mouse slots go through ForwardMouse, so each reaches the module only while it
  // is live.
  t->size = sizeof *t;
  t->owner = module;
  t->Reserved2 = kStubReturns1;
  t->Reserved3 = kStubReturns1;
  t->OnActivate = &TextTool_OnActivate;
  t->OnDeactivate = &TextTool_OnDeactivate;
  t->OnKeyDown = &TextTool_OnKeyDown;
  t->OnKeyUp = kStubReturns0;
  t->OnChar = &TextTool_OnChar;
  t->Reserved9 = kStubDoesNothing;
  t->IsAvailable = &CanEditActiveDocument;
  t->OnLButtonDown = &ForwardMouse<&CTEModule::OnLButtonDown>;
  t->OnLButtonUp = &ForwardMouse<&CTEModule::OnLButtonUp>;
  t->OnLButtonDblClk = &ForwardMouse<&CTEModule::OnLButtonDblClk>;
  t->OnMouseMove = &ForwardMouse<&CTEModule::OnMouseMove>;
  t->OnRButtonDown = kStubReturns0;
  t->OnContextMenu = &ForwardMouse<&CTEModule::OnContextMenu>;
  t->Reserved17 = kStubReturns0;
  t->IsBusy = kStubReturns0;
  t->Reserved19 = kStubReturns0;
  t->IsTracking = kStubReturns0;
  t->Reserved21 = kStubReturns0;
  t->Reserved22 = kStubReturns0;
}

// Only left-button-up and mouse-move do work here. All key slots return 0, and deactivation always
// returns 1.
void FillAddTextToolCallbacks(CTEModule* module, ToolCallbacks* t) {
  *t = ToolCallbacks{};
  t->size = sizeof *t;
  t->owner = module;
  t->Reserved2 = kStubReturns1;
  t->Reserved3 = kStubReturns1;
  t->OnActivate = kStubDoesNothing;
  t->OnDeactivate = kStubReturns1;
  t->OnKeyDown = kStubReturns0;
  t->OnKeyUp = kStubReturns0;
  t->OnChar = kStubReturns0;
  t->Reserved9 = kStubDoesNothing;
  t->IsAvailable = &CanEditActiveDocument;
  t->OnLButtonDown = kStubReturns0;
  t->OnLButtonUp = &AddTextTool_OnLButtonUp;
  t->OnLButtonDblClk = kStubReturns0;
  t->OnMouseMove = &AddTextTool_OnMouseMove;
  t->OnRButtonDown = kStubReturns0;
  t->OnContextMenu = kStubReturns0;
  t->Reserved17 = kStubReturns0;
  t->IsBusy = kStubReturns0;
  t->Reserved19 = kStubReturns0;
  t->IsTracking = kStubReturns0;
  t->Reserved21 = kStubReturns0;
  t->Reserved22 = kStubReturns0;
}

// The four Can* slots that depend on a selection share TextSelection_HasSelection. Select-all is
// always offered through a stub that returns 1.
void FillTextSelectionCallbacks(CTEModule* module, SelectionHandlerCallbacks* t) {
  *t = SelectionHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = module;
  t->GetName = &TextSelection_GetName;
  t->CanSelectAll = kStubReturns1;
  t->SelectAll = &TextSelection_SelectAll;
  t->CanDelete = &TextSelection_HasSelection;
  t->Delete = &TextSelection_Delete;
  t->CanCopy = &TextSelection_HasSelection;
  t->Copy = &TextSelection_Copy;
  t->CanCut = &TextSelection_HasSelection;
  t->Cut = &TextSelection_Cut;
  t->CanPaste = &TextSelection_CanPaste;
  t->Paste = &TextSelection_Paste;
  t->Reserved13 = kStubDoesNothing;
  t->Reserved14 = kStubDoesNothing;
  t->Reserved15 = kStubReturns0;
  t->Reserved16 = kStubReturns0;
  t->Reserved17 = kStubDoesNothing;
  t->OnKeyDown = kStubReturns0;
  t->OnKeyUp = kStubReturns0;
  t->Reserved20 = kStubReturns0;
  t->IsBusy = kStubReturns0;
  t->CanSelectNone = &TextSelection_HasSelection;
  t->SelectNone = &TextSelection_SelectNone;
}

// Changes to page views, zoom or rotation end the edit through StopEditing. Save and page changes
// go through StopAndSelectTool and also switch tools.
void FillTextPageViewCallbacks(CTEModule* module, PageViewHandlerCallbacks* t) {
  *t = PageViewHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = module;
  t->OnDocumentWillClose = &TextPageView_OnClose;
  t->OnDocumentWillSave = &TextPageView_OnSave;
  t->OnDocumentPagesChanged = &TextPageView_OnPagesChanged;
  t->OnDrawDocView = &TextPageView_Draw;
  t->OnPageViewsChanged = &StopEditing;
  t->OnZoomChanged = &StopEditing;
  t->OnRotationChanged = &StopEditing;
}

// ---- The module

CTEModule::CTEModule(IApp* app) : app_(app) { LiveModules().push_back(this); }

// Editing objects are freed before the module leaves the registry. After this, Live no longer
// finds its address.
CTEModule::~CTEModule() {
  FreeEditingObjects();
  auto& live = LiveModules();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// A linear search by address that never dereferences the argument, so a stale or foreign pointer
// simply yields null.
CTEModule* CTEModule::Live(const void* module) {
  if (module == nullptr) return nullptr;
  for (const CTEModule* live : LiveModules()) {
    if (live == module) return const_cast<CTEModule*>(live);
  }
  return nullptr;
}

// The module deletes itself at the end, so the caller must not use it after this call returns.
void CTEModule::Release() {
  // An open edit holds the target object out of its page: it goes back (or
  // is written back) before the module goes.
  EndEditing(1);
  RemoveUserInterface();
  // The host would otherwise keep tools whose owner word names the freed
  // module, in a plug-in about to be unloaded.
  for (ZPD_Tool* tool : {&text_tool_, &add_text_tool_}) {
    if (*tool != nullptr) HostToolDestroy(*tool);
    *tool = nullptr;
  }
  // The destructor frees the editing objects and removes the module from the live list.
  delete this;
}

// False when no tool is active or when another tool is.
bool CTEModule::IsTextToolActive() const {
  ZPD_Tool active = HostAppGetActiveTool();
  return active != nullptr && active == text_tool_;
}

// Order: the text tool is created and registered, the selection handler is registered and named on
// the text tool, then the add-text tool is created, then the page-view handler is registered, and
// last the UI is added. A tool the host fails to create stays null and is skipped. The handlers
// are registered regardless.
void CTEModule::RegisterTools() {
  ToolCallbacks tool{};
  FillTextToolCallbacks(this, &tool);
  text_tool_ = HostToolCreate(kTextToolName, &tool);
  if (text_tool_ != nullptr) HostAppRegisterTool(text_tool_);

  SelectionHandlerCallbacks selection{};
  FillTextSelectionCallbacks(this, &selection);
  HostAppRegisterSelectionHandler(&selection);
  if (text_tool_ != nullptr) HostToolSetSelectionHandlerName(text_tool_, kTextSelectionHandlerName);

  ToolCallbacks add_tool{};
  FillAddTextToolCallbacks(this, &add_tool);
  add_text_tool_ = HostToolCreate(kAddTextToolName, &add_tool);
  if (add_text_tool_ != nullptr) HostAppRegisterTool(add_text_tool_);

  PageViewHandlerCallbacks page_view{};
  FillTextPageViewCallbacks(this, &page_view);
  HostAppRegisterPageViewHandler(&page_view);

  AddUserInterface();
}

// In ribbon mode, the Edit category must already exist. Its panel is reused or added, and then a
// separator and an Add Text button are added, with early returns whenever a lookup fails. Outside
// ribbon mode, a menu item and an Edit toolbar button are added. Every element's client data is
// this module, so its procedures go through Live.
void CTEModule::AddUserInterface() {
  if (HostAppIsRibbonMode() != 0) {
    ZPD_RibbonBar bar = HostAppGetRibbonBar();
    if (bar == nullptr) return;
    ZPD_RibbonCategory category = HostRibbonBarFindCategory(bar, kEditCategory);
    if (category == nullptr) return;
    ZPD_RibbonPanel panel = HostRibbonCategoryFindPanel(category, kEditPanel);
    if (panel == nullptr) {
      // The image is needed only for the AddPanel call. HostOwned destroys it when the block ends.
      HostOwned<HostBitmapDestroy> image(app_->LoadPngBitmap(kPngAddText));
      panel = HostRibbonCategoryAddPanel(category, kEditPanel, Text(app_, kStringAddNewObject).c_str(), image.get());
    }
    if (panel == nullptr) return;
    HostRibbonPanelAddElement(panel, kRibbonElementSeparator, "Separator_AddObject", u"", -1);
    ZPD_RibbonElement element =
        HostRibbonPanelAddElement(panel, kRibbonElementButton, "Add Text", Text(app_, kStringAddText).c_str(), -1);
    ZPD_RibbonElement button = element != nullptr ? HostRibbonButtonFromElement(element) : nullptr;
    if (button == nullptr) return;
    HostRibbonElementSetTitle(button, Text(app_, kStringAddTextObject).c_str());
    HostRibbonElementSetTooltip(button, Text(app_, kStringAddTextTooltip).c_str());
    {
      HostOwned<HostBitmapDestroy> image(app_->LoadPngBitmap(kPngAddTextSmall));
      if (image) HostRibbonElementSetImage(button, image.get(), 0);
    }
    HostRibbonElementSetClientData(button, this, nullptr);
    HostRibbonElementSetExecuteProc(button, &AddTextButton_Execute);
    HostRibbonElementSetEnabledProc(button, &AddTextButton_IsEnabled);
    HostRibbonElementSetCheckedProc(button, &AddTextButton_IsChecked);
    return;
  }

  if (ZPD_Menu touch_up = TouchUpMenu()) {
    if (ZPD_MenuItem separator = HostMenuItemNew("TextSepreator", u"TextSepreator", nullptr, 1, 0)) {
      // If the menu does not take the item, it is released here.
      if (HostMenuInsertItem(touch_up, separator, -1) == 0) HostMenuItemRelease(separator);
    }
    HostOwned<HostBitmapDestroy> image(app_->LoadPngBitmap(kPngAddTextSmall));
    if (ZPD_MenuItem item = HostMenuItemNew(kAddNewText, Text(app_, kStringAddTextItem).c_str(), image.get(), 0, 0)) {
      HostMenuItemSetClientData(item, this, nullptr);
      HostMenuItemSetExecuteProc(item, &AddTextButton_Execute);
      HostMenuItemSetEnabledProc(item, &AddTextButton_IsEnabled);
      HostMenuItemSetCheckedProc(item, &AddTextButton_IsChecked);
      if (HostMenuInsertItem(touch_up, item, -1) == 0) HostMenuItemRelease(item);
    }
  }

  if (ZPD_Toolbar toolbar = HostAppGetToolbarByName("Edit")) {
    const int32_t spell = ToolbarButtonIndex(toolbar, "SpellCheck");
    // One place after the SpellCheck button when that button exists, and -1 otherwise. For
    // example, spell=3 gives position 4.
    const int32_t position = spell >= 0 ? spell + 1 : -1;
    if (ZPD_ToolButton button = HostToolButtonNew(kAddNewText, 0)) {
      {
        HostOwned<HostBitmapDestroy> image(app_->LoadPngBitmap(kPngAddText));
        if (image) HostToolButtonSetImage(button, image.get(), 0);
      }
      HostToolButtonSetClientData(button, this, nullptr);
      HostToolButtonSetExecuteProc(button, &AddTextButton_Execute);
      HostToolButtonSetEnabledProc(button, &AddTextButton_IsEnabled);
      HostToolButtonSetCheckedProc(button, &AddTextButton_IsChecked);
      HostToolButtonSetLabel(button, Text(app_, kStringAddText).c_str());
      HostToolButtonSetTooltip(button, Text(app_, kStringAddTextObject).c_str());
      if (HostToolbarInsertButton(toolbar, button, position) == 0) HostToolButtonRelease(button);
    }
  }
}

// Removes only the menu item, and only outside ribbon mode. Ribbon elements and the toolbar button
// are not touched here.
void CTEModule::RemoveUserInterface() {
  if (HostAppIsRibbonMode() != 0) return;
  if (ZPD_Menu touch_up = TouchUpMenu()) {
    if (ZPD_MenuItem item = HostMenuFindItem(touch_up, kAddNewText)) HostMenuItemRelease(item);
  }
}

// ---- Geometry

CVTPoint GetFirstLineOrigin(IEdit* edit) {
  // A default-constructed point is returned when there is no edit, no iterator, or no first line.
  CVTPoint origin;
  IEditIterator* it = edit != nullptr ? edit->GetIterator() : nullptr;
  if (it == nullptr) return origin;
  it->SetAt(0);
  CVTLine line;
  if (it->GetLine(line) != 0) origin = line.point;
  return origin;
}

float GetAlignmentOffset(IEdit* edit) {
  if (edit == nullptr || edit->IsVertical() != 0) return 0;
  const CVTEditRect content = edit->GetContentRect();
  const float whole = content.right - content.left;
  float first = 0;
  if (IEditIterator* it = edit->GetIterator()) {
    it->SetAt(0);
    CVTLine line;
    if (it->GetLine(line) != 0) first = line.width;
  }
  switch (edit->GetAlignment()) {
    case kAlignCenter: return (first - whole) * 0.5f;
    case kAlignRight: return first - whole;
    default: return 0;
  }
}

// Builds the map from edit layout space to page space, or to device space when with_display is
// set. The steps are: the object's text matrix, then optionally the page view's display matrix,
// then a half-turn when the font size is negative, then the leading-kerning shift. Last comes a
// translation by minus the first line's origin and the alignment offset, so the first line lands
// where the object places it. Without an object, the identity is returned.
HostMatrixRecord CTEModule::GetEditMatrix(bool with_display) const {
  HostMatrixRecord m{1, 0, 0, 1, 0, 0};
  ZPD_PageObject object = edited_object_.get();
  if (object == nullptr) return m;
  HostTextObjectGetMatrix(object, &m);
  if (with_display && page_view_ != nullptr) {
    HostMatrixRecord display{1, 0, 0, 1, 0, 0};
    HostPageViewGetDisplayMatrix(&display, page_view_);
    HostMatrixConcat(&m, m, display);
  }
  if (HostTextObjectGetFontSize(object) < 0) {
    HostMatrixConcat(&m, HostMatrixRecord{-1, 0, 0, -1, 0, 0}, m);
  }
  ShiftByLeadingKerning(object, &m);
  const CVTPoint origin = GetFirstLineOrigin(edit_.get());
  const float offset = GetAlignmentOffset(edit_.get());
  HostMatrixConcat(&m, HostMatrixRecord{1, 0, 0, 1, -origin.x - offset, -origin.y}, m);
  return m;
}

// Returns a zero rect when not editing. Without an edit, the object's bounding box is mapped
// through the page view. With one, the content rect is mapped through the full matrix, and each
// side is rounded by adding 0.5 before DeviceCoordinate truncates, so 10.6 gives 11 and -3.7 gives
// -3.
HostDeviceRect CTEModule::GetEditDeviceRect() const {
  HostDeviceRect rect{0, 0, 0, 0};
  if (editing_ == 0) return rect;
  if (!edit_) {
    if (edited_object_ && page_view_ != nullptr) {
      HostPageRect box{};
      HostPageObjectGetBBox(&box, edited_object_.get());
      HostPageViewPageRectToDevice(page_view_, &box, &rect);
    }
    return NormalizeDeviceBox(rect);
  }
  const CVTEditRect content = edit_->GetContentRect();
  HostPageRect mapped{};
  HostMatrixTransformRect(&mapped, GetEditMatrix(true),
                          HostPageRect{content.left, content.bottom, content.right, content.top});
  // A text laid out far beyond any window (a huge size or spacing) still
  // has a frame a device can hold.
  rect.left = DeviceCoordinate(mapped.left + 0.5f);
  rect.right = DeviceCoordinate(mapped.right + 0.5f);
  rect.top = DeviceCoordinate(mapped.top + 0.5f);
  rect.bottom = DeviceCoordinate(mapped.bottom + 0.5f);
  return NormalizeDeviceBox(rect);
}

// Leaves out untouched and returns false when the matrix cannot be inverted. Every caller then
// drops the click or move.
bool CTEModule::DeviceToEdit(int32_t x, int32_t y, CVTPoint* out) const {
  HostMatrixRecord inverse{};
  if (!Invert(GetEditMatrix(true), &inverse)) return false;
  HostMatrixTransformPoint(inverse, static_cast<float>(x), static_cast<float>(y), &out->x, &out->y);
  return true;
}

// ---- Tool callbacks

void CTEModule::OnTextToolActivate() {
  // BeginEditing runs in both modes. The format-bar steps below are for ribbon mode only.
  BeginEditing();
  if (HostAppIsRibbonMode() == 0) return;
  ZPD_RibbonBar bar = HostAppGetRibbonBar();
  ZPD_FormatBar format_bar = HostFormatBarGet();
  if (bar == nullptr || format_bar == nullptr) return;
  // Remembered so that a click outside the edit can bring this category back (see OnLButtonDown).
  saved_ribbon_category_ = HostRibbonBarGetActiveCategory(bar);
  std::string name;
  if (saved_ribbon_category_ != nullptr) {
    HostOwned<HostByteStringDestroy> bytes(HostByteStringNew());
    if (bytes && HostRibbonCategoryGetName(saved_ribbon_category_, bytes.get()) != 0) {
      int32_t length = 0;
      const char* text = HostByteStringGetBytes(bytes.get(), &length);
      // Copied with its explicit length, since the bytes need not end in a zero. If the name
      // cannot be read, it stays empty.
      if (text != nullptr && length > 0) name.assign(text, static_cast<size_t>(length));
    }
  }
  HostFormatBarSetTitle(format_bar, Text(app_, kStringTextTools).c_str(), 0);
  HostFormatBarShow(format_bar, 1, 0);
  // The format bar is shown in every case, but it is activated only when the category that was
  // active is not the Edit category.
  if (name != kEditCategory) HostFormatBarActivate(format_bar, 0);
}

void CTEModule::OnTextToolDeactivate() {
  // The edit ends before the format bar is hidden. This path does not restore the saved ribbon
  // category.
  EndEditing(1);
  if (HostAppIsRibbonMode() == 0) return;
  if (ZPD_FormatBar bar = HostFormatBarGet()) HostFormatBarShow(bar, 0, 0);
}

// When not editing, this switches to the select tool. A press outside the frame switches to the
// select tool and, in ribbon mode, hides the format bar and restores the saved category. A press
// inside is mapped to edit space and passed to the edit, and the drag starts with the mouse
// captured to the page view's window.
int CTEModule::OnLButtonDown(ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t x, int32_t y) {
  if (editing_ == 0) {
    ActivateTool(kSelectToolName);
    return 1;
  }
  const HostDeviceRect rect = GetEditDeviceRect();
  // Edges count as inside here, unlike the half-open test in AddTextTool_OnMouseMove.
  const bool inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  if (!inside) {
    ActivateTool(kSelectToolName);
    if (HostAppIsRibbonMode() != 0) {
      ZPD_RibbonBar bar = HostAppGetRibbonBar();
      ZPD_FormatBar format_bar = HostFormatBarGet();
      if (bar != nullptr && format_bar != nullptr) {
        HostFormatBarShow(format_bar, 0, 0);
        if (saved_ribbon_category_ != nullptr) HostRibbonBarSetActiveCategory(bar, saved_ribbon_category_);
      }
    }
    return 1;
  }
  if (!edit_) return 1;
  CVTPoint point;
  if (!DeviceToEdit(x, y, &point)) return 1;
  edit_->OnMouseDown(point, ShiftHeld() ? 1 : 0, CtrlHeld() ? 1 : 0);
  // Set only after the press reached the edit. An unmappable press returns earlier and starts no
  // drag.
  dragging_ = 1;
  if (page_view_ != nullptr) platform::Desktop::Current().SetCapture(AsWindow(HostPageViewGetWindow(page_view_)));
  return 1;
}

// Always ends the drag and releases capture, whether or not a drag was running.
int CTEModule::OnLButtonUp(ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  dragging_ = 0;
  platform::Desktop::Current().ReleaseCapture();
  return 1;
}

int CTEModule::OnLButtonDblClk(ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t x, int32_t y) {
  const HostDeviceRect rect = GetEditDeviceRect();
  // Outside the frame, or without an edit, the double click does nothing.
  if (edit_ && x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) edit_->SelectAll();
  return 1;
}

// During a drag, each move is mapped and fed to the edit. Otherwise only the cursor changes.
int CTEModule::OnMouseMove(ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t x, int32_t y) {
  if (editing_ == 0) {
    ActivateTool(kSelectToolName);
    return 1;
  }
  platform::Desktop& desktop = platform::Desktop::Current();
  if (dragging_ != 0 && edit_) {
    CVTPoint point;
    if (DeviceToEdit(x, y, &point)) edit_->OnMouseMove(point, ShiftHeld() ? 1 : 0, CtrlHeld() ? 1 : 0);
    return 1;
  }
  const HostDeviceRect rect = GetEditDeviceRect();
  const bool inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  if (!inside || !edit_) {
    desktop.SetCursor(platform::StockCursor(platform::StockCursorId::Arrow));
    return 1;
  }
  CVTPoint head, foot;
  edit_->GetCaretPoints(&head, &foot);
  const HostMatrixRecord m = GetEditMatrix(true);
  float hx = 0, hy = 0, fx = 0, fy = 0;
  HostMatrixTransformPoint(m, head.x, head.y, &hx, &hy);
  HostMatrixTransformPoint(m, foot.x, foot.y, &fx, &fy);
  // Compares the caret's on-screen extent. A caret from (10,0) to (10,12) has |dy|=12 > |dx|=0 and
  // gets the I-beam. A caret lying mostly across gets the application's cursor 2.
  if (std::fabs(hy - fy) > std::fabs(hx - fx)) {
    desktop.SetCursor(platform::StockCursor(platform::StockCursorId::IBeam));
  } else {
    desktop.SetCursor(app_->GetCursor(2));
  }
  return 1;
}

// ---- Drawing and repaint

void CTEModule::Draw(ZPD_DocView view, ZPD_DeviceContext dc) {
  // Draws only for the document's current view, and only when that is the doc view of the page
  // view being edited.
  if (view == nullptr || dc == nullptr || !IsTextToolActive()) return;
  ZPD_Document document = HostDocViewGetDocument(view);
  if (document == nullptr || HostDocGetCurrentView(document) != view) return;
  if (editing_ == 0 || page_view_ == nullptr || HostPageViewGetDocView(page_view_) != view || !edited_object_) {
    return;
  }
  // HostOwned destroys the wrapping device when Draw returns.
  HostOwned<HostWindowsDeviceDestroy> device(HostWindowsDeviceNew(dc));
  if (!device) return;
  {
    const HostDeviceRect rect = GetEditDeviceRect();
    platform::DeviceContext& context = *reinterpret_cast<platform::DeviceContext*>(dc);
    const platform::PenStyle old_style = context.pen_style();
    const int32_t old_width = context.pen_width();
    const platform::ColorRef old_pen = context.pen_color();
    const bool old_brush_null = context.brush_is_null();
    const platform::ColorRef old_brush = context.brush_color();
    // A one-pixel frame in the object's stroke color with fixed bits flipped, so it never matches
    // that stroke exactly. The pen and brush saved above are put back afterwards.
    context.SelectPen(platform::PenStyle::Solid, 1,
                      platform::ColorRef{(GetObjectStrokeRGB(edited_object_.get()) ^ 0xAA9977u) & 0xFFFFFFu});
    context.SelectNullBrush();
    context.DrawRectangle(platform::Rect{rect.left, rect.top, rect.right, rect.bottom});
    context.SelectPen(old_style, old_width, old_pen);
    if (old_brush_null) {
      context.SelectNullBrush();
    } else {
      context.SelectSolidBrush(old_brush);
    }
  }
  if (!edit_) return;
  const HostMatrixRecord m = GetEditMatrix(true);
  // Only the lines that meet the area being painted.
  CVTWordRange lines;
  const CVTWordRange* range = nullptr;
  HostMatrixRecord to_edit{};
  // If the matrix cannot be inverted, or the clip box maps to non-finite values, range stays null.
  // The min and max calls order the mapped box whatever flips the matrix makes, giving left <=
  // right and bottom <= top in edit space.
  if (Invert(m, &to_edit)) {
    const platform::Rect clip = reinterpret_cast<platform::DeviceContext*>(dc)->ClipBox();
    HostPageRect area{};
    HostMatrixTransformRect(&area, to_edit,
                            HostPageRect{static_cast<float>(clip.left), static_cast<float>(clip.bottom),
                                         static_cast<float>(clip.right), static_cast<float>(clip.top)});
    if (std::isfinite(area.left) && std::isfinite(area.right) && std::isfinite(area.top) &&
        std::isfinite(area.bottom)) {
      lines = edit_->GetLinesInRect(CVTFloatRect{std::min(area.left, area.right), std::max(area.left, area.right),
                                                 std::max(area.top, area.bottom), std::min(area.top, area.bottom)});
      range = &lines;
    }
  }
  edit_->DrawEdit(device.get(), dc, m, range);
  // The color is an ARGB value in the same layout that ArgbFromColorRef produces.
  edit_->DrawMisspelledWords(device.get(), m, spell_checker_.get(), 0xFFFF0000u, range);
  if (caret_) caret_->Draw(device.get(), m);
}

// The frame is grown by one pixel on each side. With extra, the refresh covers the union of both
// rects. Without it, a null rect is passed. The grown frame is stored either way.
void CTEModule::RedrawEdit(const HostDeviceRect* extra) {
  if (editing_ == 0 || page_view_ == nullptr || !edited_object_) return;
  HostDeviceRect r = GetEditDeviceRect();
  r.left -= 1;
  r.top -= 1;
  r.right += 1;
  r.bottom += 1;
  if (extra == nullptr) {
    RefreshDocumentViews(page_view_, nullptr);
  } else {
    HostDeviceRect both{std::min(r.left, extra->left), std::min(r.top, extra->top), std::max(r.right, extra->right),
                        std::max(r.bottom, extra->bottom)};
    RefreshDocumentViews(page_view_, &both);
  }
  last_repaint_ = r;
}

void CTEModule::RepaintDeviceArea(HostDeviceRect rect) {
  // An empty or inverted rect is dropped. For example, {5,5,5,9} has left == right and refreshes
  // nothing.
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  RefreshDocumentViews(page_view_, &rect);
}

void CTEModule::RepaintEditArea(const CVTFloatRect& rect) {
  // The negated comparisons also reject NaN sides, since any comparison with NaN is false.
  if (!(rect.left <= rect.right) || !(rect.bottom <= rect.top)) return;
  HostPageRect device{};
  HostMatrixTransformRect(&device, GetEditMatrix(true), HostPageRect{rect.left, rect.bottom, rect.right, rect.top});
  const float x1 = std::min(device.left, device.right), x2 = std::max(device.left, device.right);
  const float y1 = std::min(device.top, device.bottom), y2 = std::max(device.top, device.bottom);
  // Past any window: nothing to repaint.
  if (!(x1 < kFar && x2 > -kFar && y1 < kFar && y2 > -kFar)) return;
  // Antialiased edges and glyphs that reach a little past their line.
  RepaintDeviceArea(HostDeviceRect{DeviceCoordinate(std::floor(x1)) - 2, DeviceCoordinate(std::floor(y1)) - 2,
                                   DeviceCoordinate(std::ceil(x2)) + 2, DeviceCoordinate(std::ceil(y2)) + 2});
}

// Records the selection and frame just drawn. The next OnContentChange compares against them to
// repaint only what moved.
void CTEModule::RememberDrawn() {
  last_selection_ = edit_ ? edit_->GetSelectWordRange() : CVTWordRange();
  last_frame_ = GetEditDeviceRect();
}

void CTEModule::OnContentChange() {
  if (editing_ == 0 || page_view_ == nullptr || !edited_object_ || !edit_) return;
  std::vector<CVTFloatRect> changed;
  // If the edit reports 0 here, the whole edit is redrawn instead of the pieces below.
  if (edit_->GetChangedRects(&changed) == 0) {
    RedrawEdit(nullptr);
    RememberDrawn();
    return;
  }
  for (const CVTFloatRect& rect : changed) RepaintEditArea(rect);
  // The selection's box: the lines between its old and its new ends.
  const CVTWordRange selection = edit_->GetSelectWordRange();
  const bool was = last_selection_.begin != last_selection_.end;
  const bool is = selection.begin != selection.end;
  // When both the old and the new selection are non-empty, only the lines between the moved ends
  // are repainted. Going from words 5–10 to 5–14 leaves the begin alone and repaints the lines
  // spanning 10–14. If only one of them is non-empty, all of its lines are repainted.
  if (was && is) {
    if (last_selection_.begin != selection.begin) {
      const bool old_first = last_selection_.begin.WordCmp(selection.begin) < 0;
      RepaintEditArea(edit_->GetLinesRect(old_first ? CVTWordRange(last_selection_.begin, selection.begin)
                                                    : CVTWordRange(selection.begin, last_selection_.begin)));
    }
    if (last_selection_.end != selection.end) {
      const bool old_first = last_selection_.end.WordCmp(selection.end) < 0;
      RepaintEditArea(edit_->GetLinesRect(old_first ? CVTWordRange(last_selection_.end, selection.end)
                                                    : CVTWordRange(selection.end, last_selection_.end)));
    }
  } else if (was) {
    RepaintEditArea(edit_->GetLinesRect(last_selection_));
  } else if (is) {
    RepaintEditArea(edit_->GetLinesRect(selection));
  }
  // The frame moves with the edit's edges.
  const HostDeviceRect frame = GetEditDeviceRect();
  if (frame.left != last_frame_.left || frame.top != last_frame_.top || frame.right != last_frame_.right ||
      frame.bottom != last_frame_.bottom) {
    // The old and the new frame each get four two-pixel bands along their edges, so the interiors
    // are not repainted for a frame move alone.
    for (const HostDeviceRect& r : {last_frame_, frame}) {
      RepaintDeviceArea(HostDeviceRect{r.left - 1, r.top - 1, r.right + 1, r.top + 1});
      RepaintDeviceArea(HostDeviceRect{r.left - 1, r.bottom - 1, r.right + 1, r.bottom + 1});
      RepaintDeviceArea(HostDeviceRect{r.left - 1, r.top - 1, r.left + 1, r.bottom + 1});
      RepaintDeviceArea(HostDeviceRect{r.right - 1, r.top - 1, r.right + 1, r.bottom + 1});
    }
  }
  RememberDrawn();
}

// The previous caret box is repainted first, and then the box for the new caret. When the new
// caret maps beyond kFar, last_caret_ stays empty, so the next call repaints nothing for it.
void CTEModule::InvalidateCaret(const CVTPoint& head, const CVTPoint& foot) {
  if (editing_ == 0 || page_view_ == nullptr || !edited_object_) return;
  RepaintDeviceArea(last_caret_);
  const HostMatrixRecord m = GetEditMatrix(true);
  float hx = 0, hy = 0, fx = 0, fy = 0;
  HostMatrixTransformPoint(m, head.x, head.y, &hx, &hy);
  HostMatrixTransformPoint(m, foot.x, foot.y, &fx, &fy);
  last_caret_ = HostDeviceRect{};
  if (!(std::fabs(hx) < kFar && std::fabs(hy) < kFar && std::fabs(fx) < kFar && std::fabs(fy) < kFar)) return;
  // A hairline's pixels and their antialiasing.
  last_caret_ = HostDeviceRect{static_cast<int32_t>(std::floor(std::min(hx, fx))) - 2,
                               static_cast<int32_t>(std::floor(std::min(hy, fy))) - 2,
                               static_cast<int32_t>(std::ceil(std::max(hx, fx))) + 2,
                               static_cast<int32_t>(std::ceil(std::max(hy, fy))) + 2};
  RepaintDeviceArea(last_caret_);
}

void CTEModule::OnSetCaret(int32_t /*visible*/, const CVTPoint& head, const CVTPoint& foot,
                           const CVTWordPlace& /*place*/) {
  // Visibility and place are ignored. Only the two end points reach the caret.
  if (caret_) caret_->SetCaret(head, foot);
}

void CTEModule::OnCaretPropsChange(const CVTSecProps& sec_props, const CVTWordProps& word_props) {
  typing_sec_props_ = sec_props;
  typing_word_props_ = word_props;
  // A loaded character's own code is that character's alone; what is typed
  // after it goes on with its run.
  typing_word_props_.extra_value = WithoutLoadedCode(word_props.extra_value);
  ShowTypingFormatInFormatBar(this);
}

// Every kind of step gets the same title.
std::u16string CTEModule::GetUndoTitle(int32_t /*kind*/) { return u"Edit Text"; }

void CTEModule::OnAddUndo(IEditUndoItem* item) {
  if (item == nullptr || page_view_ == nullptr || editing_ == 0) return;
  // A record the host refused leaves both counters unchanged.
  if (!PushEditUndo(HostPageViewGetDocument(page_view_), item->GetUndoTitle(), session_)) return;
  // The push cut the host's redo branch, as the new record cut the edit's.
  ++host_steps_;
  host_undone_ = 0;
}

// host_steps_ counts this session's records the host can undo, and host_undone_ counts those it
// can redo. When the host accepts a passing step, its callback moves the edit. Otherwise the edit
// moves itself and the list is rebuilt. For example, with steps=3, undone=0 and an undo the host
// refuses, the edit undoes, and then 2 done and 1 undone records are pushed again.
void CTEModule::UndoInEdit(bool redo) {
  if (!edit_) return;
  // Returns early when the edit cannot move in the requested direction, so the counters are never
  // changed by a no-op.
  if (redo ? edit_->CanRedo() == 0 : edit_->CanUndo() == 0) return;
  // Without an open edit on a page view, the document is null, and only the edit moves.
  ZPD_Document document = page_view_ != nullptr && editing_ != 0 ? HostPageViewGetDocument(page_view_) : nullptr;
  // The host moves its list one step and runs the edit's step as its own
  // Undo or Redo would: the list and the edit go on together.
  if (document != nullptr && (redo ? host_undone_ : host_steps_) > 0 &&
      HostAppUndoPassingStep(document, redo ? 1 : 0) != 0) {
    return;
  }
  if (redo) {
    edit_->Redo();
  } else {
    edit_->Undo();
  }
  if (document == nullptr) return;
  // The host's next step is not one of this edit's (a step it refused, or
  // one pushed over them): its passing steps leave with the callback and
  // come again, the done ones as done and the ones the edit took back as
  // undone, so the host's Undo and Redo go on from where the edit stands.
  const int32_t step = redo ? 1 : -1;
  const int32_t done = std::max(host_steps_ + step, 0);
  const int32_t undone = std::max(host_undone_ - step, 0);
  HostAppClearDocumentCallback(document);
  HostAppSetDocumentCallback(document, &TextDocumentCallback, this);
  host_steps_ = 0;
  host_undone_ = 0;
  for (int32_t i = 0; i < done; ++i) {
    // A failed push stops the loop, and the counters hold only the records the host accepted.
    if (!PushEditUndo(document, GetUndoTitle(0), session_)) break;
    ++host_steps_;
  }
  for (int32_t i = 0; i < undone; ++i) {
    if (!PushEditUndo(document, GetUndoTitle(0), session_, kPassingUndoneEditStep)) break;
    ++host_undone_;
  }
}

// ---- Typing properties

CVTWordProps CTEModule::GetTypingWordProps() const {
  CVTWordProps props = typing_word_props_;
  int32_t color = 0;
  // When ReadEditingHighlight reports a color, it replaces the fill color after conversion to
  // ARGB.
  if (ReadEditingHighlight(&color) != 0) props.fill_color = ArgbFromColorRef(static_cast<uint32_t>(color));
  return props;
}

CVTSecProps CTEModule::GetTypingSecProps() const {
  // Only leading, indent and alignment are carried over. Any other field takes the constructor's
  // default.
  CVTSecProps props(typing_sec_props_.line_leading, typing_sec_props_.line_indent, typing_sec_props_.alignment);
  return props;
}

// The red byte sits lowest in the input and is moved up, with alpha forced to 0xFF. For example,
// 0x00332211 (red 0x11, green 0x22, blue 0x33) gives 0xFF112233.
int32_t ArgbFromColorRef(uint32_t color) {
  const uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  return static_cast<int32_t>(0xFF000000u | red << 16 | green << 8 | blue);
}

// ---- Ownership

void CTEModule::FreeEditingObjects() {
  dragging_ = 0;
  pending_high_ = 0;
  // The edit's notify target is cleared before it is reset, so the edit holds no pointer to the
  // module by the time it is destroyed.
  if (edit_) edit_->SetNotify(nullptr);
  edit_.reset();
  font_map_.reset();
  caret_.reset();
  state_before_.reset();
  state_after_.reset();
  adding_ = false;
  spell_checker_.reset();
  edited_object_.reset();
  line_runs_.clear();
  // Setting the session to 0 means every undo record made in this session finds no module from now
  // on.
  session_ = 0;
}

// Returns null for a null app or a failed allocation. Otherwise the tools and UI are registered
// before returning, and the caller ends the module with Release.
IModule* CreateTextModule(IApp* app) {
  if (app == nullptr) return nullptr;
  auto* module = new (std::nothrow) CTEModule(app);
  if (module == nullptr) return nullptr;
  module->RegisterTools();
  return module;
}

}  // namespace pagewright
