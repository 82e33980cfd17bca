// Moving the selected objects: by a device offset within their page view or
// onto another page view, and by an arrow-key nudge of a distance in page
// units. Each is one undoable step.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {

class CPagewrightApp;

// Arrow keys as the host reports them.
enum : int32_t { kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

// Moves the selection by the offset. Onto another page view the objects are
// cloned on top of its page and taken out of theirs, turned by the
// difference of the views' rotations, and the clones become the selection
// there. With record_undo 1 one step "Move Objects" is pushed; when the host
// refuses a copy for that step's "before" state, nothing moves.
void MoveSelectedObjects(CPagewrightApp* app, ZPD_PageView source, ZPD_PageView target, DevicePoint offset,
                         int32_t record_undo);

// Applies the nudge distance the application object holds: a move (or with
// resize 1 a move of one edge) of every selected object in the current page
// view, pushed as one step "Resize Objects".
void FinishKeyNudge(CPagewrightApp* app, int32_t key, int32_t resize);

// The page box shifted (one edge moved, then normalised) by the distance in
// the arrow's direction on screen for a view turned by 0, 90, 180 or 270
// degrees; other rotations and keys leave it as it is.
HostPageRect NudgeBox(const HostPageRect& box, int32_t key, int32_t rotation, float distance);
HostPageRect NudgeBoxEdge(const HostPageRect& box, int32_t key, int32_t rotation, float distance);
// The same for the object's page box.
HostPageRect NudgePageBox(ZPD_PageObject object, int32_t key, int32_t rotation, float distance);
HostPageRect NudgePageBoxEdge(ZPD_PageObject object, int32_t key, int32_t rotation, float distance);

}  // namespace pagewright
