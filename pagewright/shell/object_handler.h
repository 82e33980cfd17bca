// The object handler "PageObject": which page object lies under the pointer,
// and what a press, a drag or a double click on it does while the select
// tool is active: selection by Ctrl and Shift, moves (within the page view
// or onto another), the grips of the focus object and their live feedback.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {

class CPagewrightApp;

// The handler's callbacks (owner: the application object).
ZPD_PageObject PageObject_FindAt(void* owner, ZPD_PageView view, int32_t x, int32_t y);
int PageObject_OnLButtonDown(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                             int32_t y);
int PageObject_OnLButtonUp(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                           int32_t y);
int PageObject_OnLButtonDblClk(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                               int32_t y);
int PageObject_OnMouseMove(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                           int32_t y);
int PageObject_OnRButtonDown(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                             int32_t y);
int PageObject_OnRButtonUp(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                           int32_t y);
int PageObject_IsTracking(void* owner);
int PageObject_HideTip(void* owner, ZPD_PageView view);

// The object under a device point: the focus object on one of its grips
// (grown by 1 pixel), else the top-most object that passes the type filter
// and its type's test; shading and form objects are never found.
ZPD_PageObject FindObjectAtPoint(CPagewrightApp* app, ZPD_PageView view, int32_t x, int32_t y);
// Whether the path object's rendering touches the 5 x 5 pixels around the
// point, drawn as the host draws it.
bool PathObjectHitsPoint(ZPD_PageView view, ZPD_PageObject object, int32_t x, int32_t y);
// The grip of the focus object under the point (2 to 10); 1, the body, for
// another object or off its grips.
int32_t HitTestGrip(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object, int32_t x, int32_t y);
// With two or more objects selected, adds every selectable object that
// passes the filter and meets the union of their device boxes.
void ExtendSelectionToBox(CPagewrightApp* app);

// Hands the object to its editing module: stores it as the edit target and
// activates the module's tool by name, when the host has it.
void EditObjectWithTool(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object, DevicePoint point);
// The same for the clip path of the object, with the clip-path tool; with
// ask_for_shape the path module starts drawing a shape of that kind.
void EditClipPathWithTool(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object, DevicePoint point,
                          int32_t ask_for_shape, int32_t shape_kind);

}  // namespace pagewright
