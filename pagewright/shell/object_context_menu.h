// The object context menu of the select tool, the defaults it writes, the
// shear dialog and the request that opens the selection in the host's
// region editor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

inline constexpr uint32_t kObjectMenu = 1019;
inline constexpr char kDefaultsSection[] = "Cosmarel";

// Builds, greys and tracks the menu at the page view's client point and runs
// the command chosen; answers 1.
int ShowObjectContextMenu(CPagewrightApp* app, ZPD_PageView view, int32_t x, int32_t y);
// The command of the menu, as the menu runs it (x, y: the click point).
void RunObjectMenuCommand(CPagewrightApp* app, ZPD_PageView view, uint32_t command, int32_t x, int32_t y);
// Writes the selection's common text or path format into the host's
// preferences (section "Cosmarel").
void SetPropertiesAsDefault(CPagewrightApp* app);
// Region-editor requests whose timer has not fired yet; shut-down stops,
// releases and frees them (the timer would otherwise call into an unloaded
// plug-in).
size_t PendingRegionEditorRequests();
void CancelRegionEditorRequests();

}  // namespace pagewright
