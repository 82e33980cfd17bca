// The plug-in's part of the host's user interface: with a ribbon, buttons,
// lists and galleries in the host's "Edit" and "Object Format" categories;
// without one, the classic menu items and toolbars (classic_ui.h).
#pragma once

#include <cstdint>

namespace pagewright {

// Runs once at start-up, after the handler registrations.
void BuildRibbon();
// Application-event word 17: once the host's user interface is complete,
// copies some elements into further categories; 0 without a ribbon.
int WireRibbonElements(void* app);

}  // namespace pagewright
