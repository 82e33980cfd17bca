/*
 * Fills the host's callback tables for the select tool, object handler, selection handler, capture
 * handler, page-view handler and app events. RegisterEditorHandlers registers them in a fixed
 * order: the tool, the object and selection handlers (each named on the tool), the capture
 * handler, the service object, the three editing modules, the page-view handler, the
 * property-panel provider, then app events. The capture handler's mouse callbacks forward into the
 * object handler's table. ShutDownPlugIn undoes all of this, releasing the modules before the
 * service object they were given.
 */
#include "pagewright/shell/editor_handlers.h"

#include "pagewright/image/image_module.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_stubs.h"
#include "pagewright/image/image_module.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/line_style.h"
#include "pagewright/shell/object_handler.h"
#include "pagewright/shell/object_context_menu.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/ribbon_build.h"
#include "pagewright/shell/select_tool.h"
#include "pagewright/shell/selection_handler.h"
#include "pagewright/shell/selection_view.h"
#include "pagewright/text/text_module.h"

namespace pagewright {
namespace {

// Both name callbacks ignore the owner and return their fixed handler names.
const char* ObjectHandler_GetName(void* /*owner*/) { return kObjectHandlerName; }
const char* CaptureHandler_GetName(void* /*owner*/) { return kCaptureHandlerName; }

}  // namespace

// The object handler's table as start-up fills it: the capture forwarders
// call its callbacks.
const ObjectHandlerCallbacks& ObjectHandlerTable(void* owner) {
  // The table is zeroed and refilled on every call with the owner passed in, so it always matches
  // FillObjectHandlerCallbacks. The returned reference stays valid because the table is static.
  static ObjectHandlerCallbacks table{};
  FillObjectHandlerCallbacks(static_cast<CPagewrightApp*>(owner), &table);
  return table;
}

int CaptureIsTracking(void* owner) {
  // A null slot gives 0, which is reported as not tracking.
  const auto callback = ObjectHandlerTable(owner).IsTracking;
  return callback != nullptr ? callback(owner) : 0;
}

namespace {

// Releases a menu item the shell added in classic mode: the items of its
// submenu from the last to the first, then the item.
void ReleaseMenuItemWithSubMenu(ZPD_Menu menu, const char* name) {
  // A missing item is left alone. The sub-items are released before the item that holds them,
  // walking from the last index to the first.
  ZPD_MenuItem item = HostMenuFindItem(menu, name);
  if (item == nullptr) return;
  if (ZPD_Menu sub_menu = HostMenuItemGetSubMenu(item)) {
    for (int32_t i = HostMenuCountItems(sub_menu) - 1; i >= 0; --i) {
      if (ZPD_MenuItem sub_item = HostMenuGetItem(sub_menu, i)) HostMenuItemRelease(sub_item);
    }
  }
  HostMenuItemRelease(item);
}

void ReleaseClassicUserInterface(ZPD_MenuBar menu_bar) {
  // Only the two Edit menu items and the ShapeFormat toolbar are taken back; a missing menu or
  // toolbar is skipped.
  if (ZPD_Menu edit_menu = HostMenuBarFindMenu(menu_bar, "Edit")) {
    ReleaseMenuItemWithSubMenu(edit_menu, "Edit_Panel_EditPageObject");
    ReleaseMenuItemWithSubMenu(edit_menu, "Clip");
  }
  if (ZPD_Toolbar toolbar = HostAppGetToolbarByName("ShapeFormat")) {
    // The toolbar's buttons are released from the last to the first, and then the toolbar itself.
    for (int32_t i = HostToolbarCountButtons(toolbar) - 1; i >= 0; --i) {
      if (ZPD_ToolButton button = HostToolbarGetButton(toolbar, i)) HostToolButtonRelease(button);
    }
    HostToolbarRelease(toolbar);
  }
}

}  // namespace

// Each Fill function starts from a zeroed table, sets size to the table's byte size and owner to
// the app, then fills every slot it uses. Reserved slots get the shared stubs rather than staying
// null.
void FillSelectToolCallbacks(CPagewrightApp* app, ToolCallbacks* t) {
  *t = ToolCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  t->Reserved2 = kStubReturns1;
  t->Reserved3 = kStubReturns1;
  t->OnActivate = &SelectTool_OnActivate;
  t->OnDeactivate = &SelectTool_OnDeactivate;
  // Key and character events go to stubs that return 0. The select tool itself handles only
  // activation, availability, mouse events and tracking.
  t->OnKeyDown = kStubReturns0;
  t->OnKeyUp = kStubReturns0;
  t->OnChar = kStubReturns0;
  t->Reserved9 = kStubDoesNothing;
  t->IsAvailable = &SelectTool_IsAvailable;
  t->OnLButtonDown = &SelectTool_OnLButtonDown;
  t->OnLButtonUp = &SelectTool_OnLButtonUp;
  t->OnLButtonDblClk = &SelectTool_OnLButtonDblClk;
  t->OnMouseMove = &SelectTool_OnMouseMove;
  t->OnRButtonDown = &SelectTool_OnRButtonDown;
  t->OnContextMenu = kStubReturns0;
  t->Reserved17 = kStubReturns0;
  t->IsBusy = kStubReturns0;
  t->Reserved19 = kStubReturns0;
  t->IsTracking = &SelectTool_IsTracking;
  t->Reserved21 = kStubReturns0;
  t->Reserved22 = kStubReturns0;
}

void FillObjectHandlerCallbacks(CPagewrightApp* app, ObjectHandlerCallbacks* t) {
  *t = ObjectHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  t->GetName = &ObjectHandler_GetName;
  t->FindAt = &PageObject_FindAt;
  t->OnLButtonDown = &PageObject_OnLButtonDown;
  t->OnLButtonUp = &PageObject_OnLButtonUp;
  t->OnLButtonDblClk = &PageObject_OnLButtonDblClk;
  t->OnMouseMove = &PageObject_OnMouseMove;
  t->OnRButtonDown = &PageObject_OnRButtonDown;
  t->OnRButtonUp = &PageObject_OnRButtonUp;
  t->IsTracking = &PageObject_IsTracking;
  t->HideTip = &PageObject_HideTip;
  t->Reserved12 = kStubDoesNothing;
  t->Reserved13 = kStubDoesNothing;
}

void FillSelectionHandlerCallbacks(CPagewrightApp* app, SelectionHandlerCallbacks* t) {
  *t = SelectionHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  t->GetName = &PageSelection_GetName;
  // Select-all is offered whenever there is a page view. Delete, copy, cut and select-none all
  // share one test, whether something is selected.
  t->CanSelectAll = &PageSelection_HasPageView;
  t->SelectAll = &PageSelection_SelectAll;
  t->CanDelete = &PageSelection_HasSelection;
  t->Delete = &PageSelection_Delete;
  t->CanCopy = &PageSelection_HasSelection;
  t->Copy = &PageSelection_Copy;
  t->CanCut = &PageSelection_HasSelection;
  t->Cut = &PageSelection_Cut;
  t->CanPaste = &PageSelection_CanPaste;
  t->Paste = &PageSelection_Paste;
  t->OnKeyDown = &PageSelection_OnKeyDown;
  t->OnKeyUp = &PageSelection_OnKeyUp;
  t->IsBusy = &PageSelection_IsBusy;
  t->CanSelectNone = &PageSelection_HasSelection;
  t->SelectNone = &PageSelection_SelectNone;
  t->Reserved13 = kStubDoesNothing;
  t->Reserved14 = kStubDoesNothing;
  t->Reserved15 = kStubReturns0;
  t->Reserved16 = kStubReturns0;
  t->Reserved17 = kStubDoesNothing;
  t->Reserved20 = kStubReturns0;
}

void FillCaptureHandlerCallbacks(CPagewrightApp* app, CaptureHandlerCallbacks* t) {
  *t = CaptureHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  t->GetName = &CaptureHandler_GetName;
  t->Reserved3 = kStubDoesNothing;
  t->Reserved4 = kStubDoesNothing;
  // Each mouse callback is a CaptureForward instance for one member of ObjectHandlerCallbacks.
  // Tracking goes through CaptureIsTracking, which reads the same table.
  t->OnLButtonDown = &CaptureForward<&ObjectHandlerCallbacks::OnLButtonDown>;
  t->OnLButtonUp = &CaptureForward<&ObjectHandlerCallbacks::OnLButtonUp>;
  t->OnLButtonDblClk = &CaptureForward<&ObjectHandlerCallbacks::OnLButtonDblClk>;
  t->OnMouseMove = &CaptureForward<&ObjectHandlerCallbacks::OnMouseMove>;
  t->OnRButtonDown = &CaptureForward<&ObjectHandlerCallbacks::OnRButtonDown>;
  t->OnRButtonUp = &CaptureForward<&ObjectHandlerCallbacks::OnRButtonUp>;
  t->IsTracking = &CaptureIsTracking;
}

void FillPageViewHandlerCallbacks(CPagewrightApp* app, PageViewHandlerCallbacks* t) {
  *t = PageViewHandlerCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  // Zoom, rotation and page-view changes all share SelectionView_Reset, while each document event
  // has its own reset variant.
  t->OnDocumentActivated = &SelectionView_FollowDocument;
  t->OnDocumentWillClose = &SelectionView_DocumentReset;
  t->OnDocumentWillSave = &SelectionView_DocumentResetIfActive;
  t->OnDocumentPagesChanged = &SelectionView_DocumentResetWithFormatBar;
  t->OnDrawDocView = &SelectionView_Draw;
  t->OnPageViewsChanged = &SelectionView_Reset;
  t->OnZoomChanged = &SelectionView_Reset;
  t->OnRotationChanged = &SelectionView_Reset;
}

void FillAppEventCallbacks(CPagewrightApp* app, AppEventCallbacks* t) {
  *t = AppEventCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  // Only the user-interface-ready event is handled, and it wires the ribbon elements.
  t->OnUserInterfaceReady = &WireRibbonElements;
}

int RegisterEditorHandlers() {
  CPagewrightApp& app = App();

  ToolCallbacks tool{};
  FillSelectToolCallbacks(&app, &tool);
  // If the tool cannot be created, it is neither registered nor told the handler names, but the
  // handlers below are still registered with the host.
  app.select_tool = HostToolCreate(kSelectToolName, &tool);
  if (app.select_tool != nullptr) HostAppRegisterTool(app.select_tool);

  ObjectHandlerCallbacks object_handler{};
  FillObjectHandlerCallbacks(&app, &object_handler);
  // Each handler is registered with the host before the tool is given its name.
  HostAppRegisterObjectHandler(&object_handler);
  if (app.select_tool != nullptr) HostToolSetObjectHandlerName(app.select_tool, kObjectHandlerName);

  SelectionHandlerCallbacks selection_handler{};
  FillSelectionHandlerCallbacks(&app, &selection_handler);
  HostAppRegisterSelectionHandler(&selection_handler);
  if (app.select_tool != nullptr) HostToolSetSelectionHandlerName(app.select_tool, kSelectionHandlerName);

  CaptureHandlerCallbacks capture_handler{};
  FillCaptureHandlerCallbacks(&app, &capture_handler);
  HostAppRegisterCaptureHandler(&capture_handler);

  // The service object has to exist before the modules, because each module is created with
  // GetServiceObject. The type_filter is reset to 0 here.
  app.CreateServiceObject();
  app.type_filter = 0;

  // The editing modules, text, image and path, each kept in its slot.
  if (IModule* text_module = CreateTextModule(app.GetServiceObject())) {
    app.modules.push_back(text_module);
    app.text_module = text_module;
  }
  if (IModule* image_module = CreateImageModule(app.GetServiceObject())) {
    app.modules.push_back(image_module);
    app.image_module = image_module;
  }
  if (IModule* path_module = CreatePathModule(app.GetServiceObject())) {
    app.modules.push_back(path_module);
    app.path_module = path_module;
  }

  PageViewHandlerCallbacks page_view_handler{};
  FillPageViewHandlerCallbacks(&app, &page_view_handler);
  HostAppRegisterPageViewHandler(&page_view_handler);

  // JOIN(property pages): the general, path appearance, text appearance and
  // image pages are created here, in this order.

  if (ZPD_PropertyPanel panel = HostPropertyPanelGet()) {
    PropertyProviderCallbacks provider{};
    PropertyProviderRelease release{};
    FillPropertyProvider(&app, &provider, &release);
    HostPropertyPanelRegisterProvider(panel, kPropertyProviderId, 0, &provider, &release);
    // JOIN(property pages): HostPropertyPanelAddPage for the general, path,
    // text and image pages, in this order.
  }

  AppEventCallbacks app_events{};
  FillAppEventCallbacks(&app, &app_events);
  // Only the app-event registration's result is returned; the earlier registrations are not
  // checked.
  return HostAppRegisterAppEventHandler(&app_events);
}

void ShutDownPlugIn() {
  CPagewrightApp& app = App();

  // Held page state is dropped first, before the tool and the modules go.
  app.DropHeldPageState();
  // JOIN(property pages): the general, path, text and image pages are deleted
  // next, in that order, and their slots cleared.

  if (ZPD_Tool tool = HostAppGetToolByName(kSelectToolName)) HostToolDestroy(tool);
  app.select_tool = nullptr;

  // The modules are released while the service object they were given still exists; that object is
  // deleted only further down.
  for (IModule* module : app.modules) module->Release();

  // The classic menu items and toolbar are released only outside ribbon mode.
  if (HostAppIsRibbonMode() == 0) {
    if (ZPD_MenuBar menu_bar = HostAppGetMenuBar()) ReleaseClassicUserInterface(menu_bar);
  }

  // The slots are cleared after the release, so none of them points at a released module.
  app.modules.clear();
  app.text_module = nullptr;
  app.image_module = nullptr;
  app.path_module = nullptr;

  // A region-editor request still waiting would fire into an unloaded plug-in.
  CancelRegionEditorRequests();
  // An open dash popup would paint with an unloaded plug-in.
  CLineStyleDlg::CloseAll();
  // The tip and drag mark go next, then the service object, after every module that held it has
  // been released.
  app.DeleteTip();
  app.DeleteDragMark();
  app.DeleteServiceObject();

  // The plug-in lets go of every page object it still refers to and frees
  // the ones it took out of pages.
  app.ForgetPageObjects();
  app.DropAllDocumentFonts();
  // The page-view icon; the two cached property-page bitmaps go last.
  app.FreeCachedPictures();
}

}  // namespace pagewright
