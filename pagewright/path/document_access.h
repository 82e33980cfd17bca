// Whether the active document may be edited, as the editing tools' availability
// word asks it; the places of the host's classic user interface the editing
// modules add their commands to.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

// Tool callback: 1 when there is an active document that is not read-only and
// grants the modify-contents permission, else 0. The owner is not used.
int CanEditActiveDocument(void* owner);
// The page view the person works in: the current one of the active
// document's current view, or none.
ZPD_PageView ActivePageView();

// The "TouchUp" submenu of the menu bar's "Edit" menu, or none.
ZPD_Menu TouchUpMenu();
// The index of a button in its toolbar, -1 when absent.
int32_t ToolbarButtonIndex(ZPD_Toolbar toolbar, const char* name);

}  // namespace pagewright
