// The selection handler "SelectPageObject": how the host's own commands
// (select all and none, delete, copy, cut, paste) reach the select tool's
// selection, and the arrow-key nudge of the selection.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

inline constexpr uint32_t kKeyDelete = 46;

const char* PageSelection_GetName(void* owner);
int PageSelection_HasPageView(void* owner);
void PageSelection_SelectAll(void* owner);
// 1 with a current page view and at least one selected object.
int PageSelection_HasSelection(void* owner);
void PageSelection_Delete(void* owner);
void PageSelection_Copy(void* owner);
void PageSelection_Cut(void* owner);
int PageSelection_CanPaste(void* owner);
void PageSelection_Paste(void* owner, ZPD_Document argument);
// The key is the fourth argument; 1 when the key was handled.
int PageSelection_OnKeyDown(void* owner, ZPD_DocView view, uint32_t repeat, uint32_t key, uint32_t flags);
int PageSelection_OnKeyUp(void* owner, ZPD_DocView view, uint32_t repeat, uint32_t key, uint32_t flags);
// 1 while a mouse button is down on an object.
int PageSelection_IsBusy(void* owner);
void PageSelection_SelectNone(void* owner);

// Adds every selectable object of the current page that the type filter
// takes, from the top-most down.
void SelectAllObjects(CPagewrightApp* app);
// Shows where the selection would go at the new nudge distance; answers 1.
int32_t ShowNudgeFeedback(CPagewrightApp* app, uint32_t key, float new_distance, int32_t resize);

}  // namespace pagewright
