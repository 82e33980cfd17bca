// Start-up and shut-down of the shell: what it registers with the host when
// the plug-in is initialised, and what it releases when the host unloads it.
#pragma once

#include "pagewright/host/host_records.h"
#include "pagewright/shell/pagewright_app.h"

namespace pagewright {

inline constexpr char kSelectToolName[] = "Pagewright_SelectTool";
inline constexpr char kObjectHandlerName[] = "PageObject";
inline constexpr char kSelectionHandlerName[] = "SelectPageObject";
inline constexpr char kCaptureHandlerName[] = "CapturePageObject";

// Registers the select tool and its handlers, the modules, the page-view
// handler, the property panel provider and the application-event handler, in
// this order; answers the result of the application-event registration.
int RegisterEditorHandlers();

// Releases what start-up made, in the reverse spirit: snapshot, pages, select
// tool, modules, classic menus and toolbar, transient objects and caches.
void ShutDownPlugIn();

// The shell's tables as start-up fills them.
void FillSelectToolCallbacks(CPagewrightApp* app, ToolCallbacks* table);
void FillObjectHandlerCallbacks(CPagewrightApp* app, ObjectHandlerCallbacks* table);
void FillSelectionHandlerCallbacks(CPagewrightApp* app, SelectionHandlerCallbacks* table);
void FillCaptureHandlerCallbacks(CPagewrightApp* app, CaptureHandlerCallbacks* table);
void FillPageViewHandlerCallbacks(CPagewrightApp* app, PageViewHandlerCallbacks* table);
void FillAppEventCallbacks(CPagewrightApp* app, AppEventCallbacks* table);

// The capture handler's words: while the object handler holds the capture,
// the host sends the mouse to them, and each hands its event on unchanged to
// the object handler's callback of the same event.
const ObjectHandlerCallbacks& ObjectHandlerTable(void* owner);
template <ObjectMouseFn ObjectHandlerCallbacks::*kEvent>
int CaptureForward(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x, int32_t y) {
  const ObjectMouseFn callback = ObjectHandlerTable(owner).*kEvent;
  return callback != nullptr ? callback(owner, view, object, flags, x, y) : 0;
}
int CaptureIsTracking(void* owner);

}  // namespace pagewright
