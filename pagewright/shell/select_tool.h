// The select tool "Pagewright_SelectTool": its activation and availability,
// and the rectangle a person drags over empty page area to select the
// objects it meets. Mouse events over objects go to the object handler.
#pragma once

#include <cstdint>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

// The tool's callbacks (owner: the application object).
void SelectTool_OnActivate(void* owner);
int SelectTool_OnDeactivate(void* owner);
int SelectTool_IsAvailable(void* owner);
int SelectTool_OnLButtonDown(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
int SelectTool_OnLButtonUp(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
int SelectTool_OnLButtonDblClk(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
int SelectTool_OnMouseMove(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
int SelectTool_OnRButtonDown(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
int SelectTool_IsTracking(void* owner);

// Adds the selectable objects of the page view's page that pass the type
// filter and whose device boxes meet the rectangle, from the top-most down;
// answers the union of their device boxes.
HostDeviceRect AddObjectsMeetingBox(CPagewrightApp* app, ZPD_PageView view, const HostDeviceRect& rect);
// The same, then tells the selection changed and redraws what changed.
void SelectObjectsInRect(CPagewrightApp* app, ZPD_PageView view, const HostDeviceRect& rect);

// Closes an open selection rectangle without selecting anything: something
// else (the host's undo or redo) changed the selection under the press.
void CancelSelectionRectangle(CPagewrightApp* app);

// Whether the select tool is the host's active tool.
bool IsSelectToolActive(const CPagewrightApp& app);

}  // namespace pagewright
