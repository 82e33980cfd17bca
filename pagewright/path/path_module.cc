#include "pagewright/path/path_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pagewright/host/host_stubs.h"
#include "pagewright/path/document_access.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/shell/editor_handlers.h"

namespace pagewright {
namespace {

// The modules alive now. The host keeps the tables and client data that
// name a module after the module is gone; their callbacks find out here,
// by the pointer alone, whether it still lives.
std::vector<const CPAModule*>& LiveModules() {
  static std::vector<const CPAModule*> modules;
  return modules;
}


// ---- Tool callbacks: each finds its module by the owner word and passes
// the event on.

void PathTool_OnActivate(void* owner) {
  if (CPAModule* module = CPAModule::Live(owner)) module->OnPathToolActivate(0);
}

void ClipPathTool_OnActivate(void* owner) {
  if (CPAModule* module = CPAModule::Live(owner)) module->OnPathToolActivate(1);
}

int PathTool_OnDeactivate(void* owner) {
  CPAModule* module = CPAModule::Live(owner);
  return module != nullptr ? module->OnPathToolDeactivate() : 1;
}

int PathTool_IsBusy(void* owner) {
  const CPAModule* module = CPAModule::Live(owner);
  return module != nullptr && module->path_button_down() != 0 ? 1 : 0;
}

// The key words of the path tools answer as the busy test: the keys go on to
// the selection handler unless a drag is under way.
int PathTool_IsBusyKey(void* owner, uint32_t /*key*/, uint32_t /*repeat*/, uint32_t /*flags*/) {
  return PathTool_IsBusy(owner);
}

// A mouse word that passes the event to a member of the module; 1 once the
// module is gone.
template <int (CPAModule::*kHandler)(ZPD_PageView, uint32_t, int32_t, int32_t)>
int ForwardMouse(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  CPAModule* module = CPAModule::Live(owner);
  return module != nullptr ? (module->*kHandler)(view, flags, x, y) : 1;
}

// The right button leaves the path tools for the select tool, unless a
// session is open.
int PathTool_OnRButtonDown(void* owner, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr || module->editing_active() != 0) return 1;
  module->LeaveForSelectTool();
  return 1;
}

void ShapeTool_OnActivate(void* owner) {
  if (CPAModule* module = CPAModule::Live(owner)) module->OnShapeToolActivate();
}

int ShapeTool_OnDeactivate(void* owner) {
  CPAModule* module = CPAModule::Live(owner);
  return module != nullptr ? module->OnShapeToolDeactivate() : 1;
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
void PathPageView_Draw(void* owner, ZPD_DocView view, ZPD_DeviceContext dc) {
  CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr || view == nullptr) return;
  ZPD_Document document = HostDocViewGetDocument(view);
  if (document == nullptr || HostDocGetCurrentView(document) != view) return;
  ZPD_Tool active = HostAppGetActiveTool();
  if (active == nullptr) return;
  if (active == module->path_tool() || active == module->clip_path_tool()) {
    module->DrawEditedPath(view, dc);
  } else if (active == module->draw_path_tool()) {
    module->DrawShapeInProgress(view, dc);
  }
}

// Another document in front: the module's tools give way to the select tool
// unless a session is open.
intptr_t PathPageView_StopAndSelectTool(void* owner, ZPD_Document /*document*/) {
  const CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr) return 1;
  if (module->IsOwnTool(HostAppGetActiveTool()) && module->editing_active() == 0) MakeSelectToolActive();
  return 1;
}

void PathPageView_Stop(void* owner) {
  CPAModule* module = CPAModule::Live(owner);
  if (module == nullptr) return;
  module->StopForPageView();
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

int PathSelection_DeleteSelected(void* owner, ZPD_DocView /*view*/, uint32_t /*repeat*/, uint32_t key,
                                 uint32_t /*flags*/) {
  CPAModule* module = CPAModule::Live(owner);
  return module != nullptr ? module->DeleteSelected(key) : 0;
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

void MakeSelectToolActive() {
  if (ZPD_Tool tool = HostAppGetToolByName(kSelectToolName)) HostAppSetActiveTool(tool, 1);
}

// ---- Tables

void FillPathToolCallbacks(CPAModule* module, ToolCallbacks* t) {
  FillCommonToolWords(module, t);
  t->OnActivate = &PathTool_OnActivate;
  t->OnDeactivate = &PathTool_OnDeactivate;
  t->OnKeyDown = &PathTool_IsBusyKey;
  t->OnKeyUp = &PathTool_IsBusyKey;
  t->OnChar = &PathTool_IsBusyKey;
  t->OnLButtonDown = &ForwardMouse<&CPAModule::OnPathButtonDown>;
  t->OnLButtonUp = &ForwardMouse<&CPAModule::OnPathButtonUp>;
  t->OnLButtonDblClk = kStubReturns1;
  t->OnMouseMove = &ForwardMouse<&CPAModule::OnPathMouseMove>;
  t->OnRButtonDown = &PathTool_OnRButtonDown;
  t->OnContextMenu = &ForwardMouse<&CPAModule::OnPathContextMenu>;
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
  t->OnLButtonDown = &ForwardMouse<&CPAModule::OnShapeButtonDown>;
  t->OnLButtonUp = &ForwardMouse<&CPAModule::OnShapeButtonUp>;
  t->OnLButtonDblClk = &ForwardMouse<&CPAModule::OnShapeFinish>;
  t->OnMouseMove = &ForwardMouse<&CPAModule::OnShapeMouseMove>;
  t->OnRButtonDown = kStubReturns0;
  // The context menu finishes a shape as a double click does.
  t->OnContextMenu = &ForwardMouse<&CPAModule::OnShapeFinish>;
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

void CPAModule::Release() {
  // An open session holds the target object out of its page (path mode):
  // it goes back before the copy would be destroyed with the module.
  EndPathEditing();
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
                                        platform::BitmapHandle /*bitmap*/) {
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

IModule* CreatePathModule(IApp* app) {
  if (app == nullptr) return nullptr;
  auto* module = new (std::nothrow) CPAModule(app);
  if (module == nullptr) return nullptr;
  module->RegisterTools();
  return module;
}

}  // namespace pagewright
