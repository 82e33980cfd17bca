#include "pagewright/path/path_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pagewright/host/host_stubs.h"
#include "pagewright/path/document_access.h"
#include "pagewright/path/page_helpers.h"

namespace pagewright {
namespace {

constexpr char kSelectToolName[] = "Pagewright_SelectTool";

// The modules alive now. The host keeps the tables and client data that
// name a module after the module is gone; their callbacks find out here,
// by the pointer alone, whether it still lives.
std::vector<const CPAModule*>& LiveModules() {
  static std::vector<const CPAModule*> modules;
  return modules;
}

void ActivateSelectTool() {
  if (ZPD_Tool tool = HostAppGetToolByName(kSelectToolName)) HostAppSetActiveTool(tool, 1);
}

// ---- Tool callbacks. Those of the drawing tool, the editing session and
// the editing tool join as their parts land; until then each answers as its
// word must.

void PathTool_OnActivate(void* owner) {
  if (CPAModule::Live(owner) == nullptr) return;
  // JOIN(path editing tool): clip mode 0, BeginPathEditing, then the format
  // bar titled 49033 "Text Tools" is shown and brought forward in ribbon
  // mode, the shown category saved.
}

void ClipPathTool_OnActivate(void* owner) {
  if (CPAModule::Live(owner) == nullptr) return;
  // JOIN(path editing tool): clip mode 1, BeginPathEditing, then the format
  // bar as for the path tool.
}

int PathTool_OnDeactivate(void* owner) {
  if (CPAModule::Live(owner) == nullptr) return 1;
  // JOIN(path editing session): hide the session page view's tip,
  // EndPathEditing, CommitDrawnShape, and EndPageUpdate while the
  // page-update flag is set.
  return 1;
}

int PathTool_IsBusy(void* owner) {
  const CPAModule* module = CPAModule::Live(owner);
  return module != nullptr && module->path_button_down() != 0 ? 1 : 0;
}

// The key words of the path tools answer as the busy test.
int PathTool_IsBusyKey(void* owner, uint32_t /*key*/, uint32_t /*repeat*/, uint32_t /*flags*/) {
  return PathTool_IsBusy(owner);
}

int PathTool_OnLButtonDown(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(path editing tool): snapshot, pressed hit and capture inside the
  // edited path's box; outside it the select tool ends the session.
  return 1;
}

int PathTool_OnLButtonUp(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(path editing tool): the optional join of two open ends, then one
  // "Edit Path" step.
  return 1;
}

int PathTool_OnMouseMove(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(path editing tool): dragging and hovering.
  return 1;
}

int PathTool_OnContextMenu(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(path editing tool): the context menu of resource 1039.
  return 1;
}

// The right button leaves the path tools for the select tool, unless a
// session is open; in ribbon mode the format bar goes and the category the
// tools saved comes back.
int PathTool_OnRButtonDown(void* owner, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  const CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr || module->editing_active() != 0) return 1;
  ActivateSelectTool();
  if (HostAppIsRibbonMode() == 0) return 1;
  ZPD_RibbonBar bar = HostAppGetRibbonBar();
  ZPD_FormatBar format_bar = HostFormatBarGet();
  if (bar == nullptr || format_bar == nullptr) return 1;
  HostFormatBarShow(format_bar, 0, 0);
  if (module->saved_ribbon_category() != nullptr) HostRibbonBarSetActiveCategory(bar, module->saved_ribbon_category());
  return 1;
}

void ShapeTool_OnActivate(void* owner) {
  if (CPAModule::Live(owner) == nullptr) return;
  // JOIN(shape drawing tool): drawing from a path tool takes the target page
  // view and runs PrepareDrawingFromPathTool.
}

int ShapeTool_OnDeactivate(void* owner) {
  if (CPAModule::Live(owner) == nullptr) return 1;
  // JOIN(shape drawing tool): kinds 5 and 7 close the result path, then
  // CommitDrawnShape commits it and resets the drawing state.
  return 1;
}

int ShapeTool_OnLButtonDown(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(shape drawing tool): the clicked point, the first segments of the
  // click-drawn kinds, a new free-hand sub-path, the capture.
  return 1;
}

int ShapeTool_OnLButtonUp(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(shape drawing tool): releases the capture; drag-drawn shapes end,
  // the free curve's timer restarts.
  return 1;
}

int ShapeTool_OnMouseMove(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(shape drawing tool): the shape rebuilt to the pointer, redrawn.
  return 1;
}

int ShapeTool_OnFinish(void* /*owner*/, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // JOIN(shape drawing tool): kinds 4 to 8 end with the previous path tool
  // or the select tool.
  return 1;
}

int ShapeTool_OnContextMenu(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  return ShapeTool_OnFinish(owner, view, flags, x, y);
}

int ShapeTool_IsButtonDown(void* owner) {
  const CPAModule* module = CPAModule::Live(owner);
  return module != nullptr ? module->drawing_button_down() : 0;
}

int ShapeTool_IsDrawing(void* owner) {
  const CPAModule* module = CPAModule::Live(owner);
  return module != nullptr ? module->drawing_started() : 0;
}

// ---- Page-view handler

// Draws only on the document's current view: the edited path under the path
// tools, the shape in progress under the draw-path tool.
void PathPageView_Draw(void* owner, ZPD_DocView view, ZPD_DeviceContext /*dc*/) {
  const CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr || view == nullptr) return;
  ZPD_Document document = HostDocViewGetDocument(view);
  if (document == nullptr || HostDocGetCurrentView(document) != view) return;
  ZPD_Tool active = HostAppGetActiveTool();
  if (active == nullptr) return;
  if (active == module->path_tool() || active == module->clip_path_tool()) {
    // JOIN(page-view drawing of paths): CPAModule::DrawEditedPath(view, dc).
  } else if (active == module->draw_path_tool()) {
    // JOIN(page-view drawing of paths): CPAModule::DrawShapeInProgress(view, dc).
  }
}

// Another document in front: the module's tools give way to the select tool
// unless a session is open.
intptr_t PathPageView_StopAndSelectTool(void* owner, ZPD_Document /*document*/) {
  const CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr) return 1;
  if (module->IsOwnTool(HostAppGetActiveTool()) && module->editing_active() == 0) ActivateSelectTool();
  return 1;
}

void PathPageView_Stop(void* owner) {
  if (CPAModule::Live(owner) == nullptr) return;
  // JOIN(path editing session): EndPathEditing, then CommitDrawnShape.
}

// Words 5, 6 and 8, the document closing, saving or changing its pages;
// 6 and 8 answer a whole word.
template <class Answer>
Answer PathPageView_StopForDocument(void* owner, ZPD_Document /*document*/) {
  PathPageView_Stop(owner);
  return 1;
}

// ---- Selection handler

const char* PathSelection_GetName(void* /*owner*/) { return kPathSelectionHandlerName; }

int PathSelection_DeleteSelected(void* /*owner*/, ZPD_DocView /*view*/, uint32_t /*repeat*/, uint32_t /*key*/,
                                 uint32_t /*flags*/) {
  // JOIN(path editing tool): the Delete key removes the sub-path or segment
  // under the pointer and answers 1.
  return 0;
}

// Words 2 to 22 that the three tools share.
void FillCommonToolWords(CPAModule* module, ToolCallbacks* t) {
  *t = ToolCallbacks{};
  t->size = sizeof *t;
  t->owner = module;
  t->Reserved2 = kStubReturns1;
  t->Reserved3 = kStubReturns1;
  t->Reserved9 = kStubDoesNothing;
  t->IsAvailable = &CanEditActiveDocument;
  t->Reserved17 = kStubReturns0;
  t->Reserved19 = kStubReturns0;
  t->Reserved21 = kStubReturns0;
  t->Reserved22 = kStubReturns0;
}

}  // namespace

// ---- Tables

void FillPathToolCallbacks(CPAModule* module, ToolCallbacks* t) {
  FillCommonToolWords(module, t);
  t->OnActivate = &PathTool_OnActivate;
  t->OnDeactivate = &PathTool_OnDeactivate;
  t->OnKeyDown = &PathTool_IsBusyKey;
  t->OnKeyUp = &PathTool_IsBusyKey;
  t->OnChar = &PathTool_IsBusyKey;
  t->OnLButtonDown = &PathTool_OnLButtonDown;
  t->OnLButtonUp = &PathTool_OnLButtonUp;
  t->OnLButtonDblClk = kStubReturns1;
  t->OnMouseMove = &PathTool_OnMouseMove;
  t->OnRButtonDown = &PathTool_OnRButtonDown;
  t->OnContextMenu = &PathTool_OnContextMenu;
  t->IsBusy = &PathTool_IsBusy;
  t->IsTracking = kStubReturns0;
}

void FillDrawPathToolCallbacks(CPAModule* module, ToolCallbacks* t) {
  FillCommonToolWords(module, t);
  t->OnActivate = &ShapeTool_OnActivate;
  t->OnDeactivate = &ShapeTool_OnDeactivate;
  t->OnKeyDown = kStubReturns0;
  t->OnKeyUp = kStubReturns0;
  t->OnChar = kStubReturns0;
  t->OnLButtonDown = &ShapeTool_OnLButtonDown;
  t->OnLButtonUp = &ShapeTool_OnLButtonUp;
  t->OnLButtonDblClk = &ShapeTool_OnFinish;
  t->OnMouseMove = &ShapeTool_OnMouseMove;
  t->OnRButtonDown = kStubReturns0;
  t->OnContextMenu = &ShapeTool_OnContextMenu;
  t->IsBusy = &ShapeTool_IsButtonDown;
  t->IsTracking = &ShapeTool_IsDrawing;
}

void FillPathPageViewCallbacks(CPAModule* module, PageViewHandlerCallbacks* t) {
  *t = PageViewHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = module;
  t->OnDocumentActivated = &PathPageView_StopAndSelectTool;
  t->OnDocumentWillClose = &PathPageView_StopForDocument<int>;
  t->OnDocumentWillSave = &PathPageView_StopForDocument<intptr_t>;
  t->OnDocumentPagesChanged = &PathPageView_StopForDocument<intptr_t>;
  t->OnDrawDocView = &PathPageView_Draw;
  t->OnPageViewsChanged = &PathPageView_Stop;
  t->OnZoomChanged = &PathPageView_Stop;
  t->OnRotationChanged = &PathPageView_Stop;
}

void FillPathSelectionCallbacks(CPAModule* module, SelectionHandlerCallbacks* t) {
  *t = SelectionHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = module;
  t->GetName = &PathSelection_GetName;
  t->OnKeyDown = &PathSelection_DeleteSelected;
}

// ---- The module

CPAModule::CPAModule(IApp* app) : app_(app) {
  InitEditingState();
  LiveModules().push_back(this);
}

CPAModule::~CPAModule() {
  ResetEditingState();
  pending_shape_.reset();
  auto& live = LiveModules();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

CPAModule* CPAModule::Live(const void* module) {
  if (module == nullptr) return nullptr;
  for (const CPAModule* live : LiveModules()) {
    if (live == module) return const_cast<CPAModule*>(live);
  }
  return nullptr;
}

void CPAModule::InitEditingState() {
  selected_hit_.Clear();
  target_hit_.Clear();
  pressed_hit_.Clear();
}

void CPAModule::Release() {
  RemoveUserInterface();
  // The host would otherwise keep three tools whose owner word names the
  // freed module.
  for (ZPD_Tool* tool : {&path_tool_, &clip_path_tool_, &draw_path_tool_}) {
    if (*tool != nullptr) HostToolDestroy(*tool);
    *tool = nullptr;
  }
  delete this;
}

void CPAModule::OnToolRequest(const char* tool_name, int32_t kind) {
  if (tool_name != nullptr && std::strcmp(tool_name, kDrawPathToolName) == 0) SelectShape(kind);
}

void CPAModule::CreateTextObjects(ZPD_PageView /*view*/, const char16_t* /*text*/,
                                  std::vector<ZPD_PageObject>* /*objects*/) {}

ZPD_PageObject CPAModule::InsertAtPoint(ZPD_PageView /*view*/, HostPagePoint /*point*/, int32_t /*view_rotation*/,
                                        ZPD_Bitmap /*bitmap*/) {
  return nullptr;
}

void CPAModule::RegisterTools() {
  ToolCallbacks tool{};
  FillPathToolCallbacks(this, &tool);
  path_tool_ = HostToolCreate(kPathToolName, &tool);
  if (path_tool_ != nullptr) HostAppRegisterTool(path_tool_);
  tool.OnActivate = &ClipPathTool_OnActivate;
  clip_path_tool_ = HostToolCreate(kClipPathToolName, &tool);
  if (clip_path_tool_ != nullptr) HostAppRegisterTool(clip_path_tool_);
  FillDrawPathToolCallbacks(this, &tool);
  draw_path_tool_ = HostToolCreate(kDrawPathToolName, &tool);
  if (draw_path_tool_ != nullptr) HostAppRegisterTool(draw_path_tool_);

  PageViewHandlerCallbacks page_view{};
  FillPathPageViewCallbacks(this, &page_view);
  HostAppRegisterPageViewHandler(&page_view);

  SelectionHandlerCallbacks selection{};
  FillPathSelectionCallbacks(this, &selection);
  HostAppRegisterSelectionHandler(&selection);

  if (path_tool_ != nullptr) HostToolSetSelectionHandlerName(path_tool_, kPathSelectionHandlerName);
  if (clip_path_tool_ != nullptr) HostToolSetSelectionHandlerName(clip_path_tool_, kPathSelectionHandlerName);

  AddUserInterface();
}

bool CPAModule::IsOwnTool(ZPD_Tool tool) const {
  return tool != nullptr && (tool == path_tool_ || tool == clip_path_tool_ || tool == draw_path_tool_);
}

void CPAModule::SelectShape(int32_t kind) {
  shape_kind_ = kind >= 1 && kind <= 8 ? kind : 0;
  drawing_matrix_ = kIdentityMatrix;
  ZPD_Tool active = HostAppGetActiveTool();
  UpdatePreviousTool(active);
  // Leaving a path tool for the drawing keeps the page view as it is: the
  // drawn shape joins the edited path.
  const bool from_path_tool = active != nullptr && (active == path_tool_ || active == clip_path_tool_);
  if (from_path_tool) page_update_ = 0;
  if (draw_path_tool_ != nullptr) HostAppSetActiveTool(draw_path_tool_, 1);
  if (from_path_tool) page_update_ = 1;
}

void CPAModule::UpdatePreviousTool(ZPD_Tool tool) {
  if (tool != nullptr && tool == draw_path_tool_) return;
  previous_path_tool_ = tool != nullptr && (tool == path_tool_ || tool == clip_path_tool_) ? tool : nullptr;
}

bool CPAModule::IsFromPathTool() const {
  return previous_path_tool_ != nullptr &&
         (previous_path_tool_ == path_tool_ || previous_path_tool_ == clip_path_tool_);
}

void CPAModule::ResetEditingState() {
  session_page_view_ = nullptr;
  drawing_page_view_ = nullptr;
  modified_ = 0;
  selected_hit_.kind = PathHitRecord::kNone;
  path_button_down_ = 0;
  edited_path_.reset();
  snapshot_path_.reset();
  host_path_.reset();
  // The edited object is the module's until a session puts it into the page.
  edited_object_.reset();
  sub_path_mark_image_.reset();
  anchor_handle_image_.reset();
  control_handle_image_.reset();
  kept_copy_.reset();
  state_before_.reset();
  state_after_.reset();
  free_curve_timer_.reset();
  points_path_.reset();
  result_path_.reset();
  drawing_button_down_ = 0;
  drawing_started_ = 0;
}

IModule* CreatePathModule(IApp* app) {
  if (app == nullptr) return nullptr;
  auto* module = new (std::nothrow) CPAModule(app);
  if (module == nullptr) return nullptr;
  module->RegisterTools();
  return module;
}

}  // namespace pagewright
