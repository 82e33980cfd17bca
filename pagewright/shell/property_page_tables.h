// The property pages as the shell registers them with the host's pane: made
// at start-up in the order general, path, text, image, each offered by its
// handler table, and deleted at shut-down in the same order.
#pragma once

#include <cstddef>

#include "pagewright/host/host_records.h"

namespace pagewright {

class CPagewrightApp;

enum class PropertyPageKind { General, PathAppearance, TextAppearance, Image };
inline constexpr size_t kPropertyPageCount = 4;

// Fills the application object's four page slots.
void CreatePropertyPages(CPagewrightApp* app);
// Deletes the pages in slot order and clears the slots.
void DeletePropertyPages(CPagewrightApp* app);
// The page's handler table for the pane (the owner is the application object).
void FillPropertyPageCallbacks(PropertyPageKind kind, CPagewrightApp* app, PropertyPageCallbacks* table);

}  // namespace pagewright
