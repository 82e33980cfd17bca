// Tidying a popup menu before it is shown, once its commands were greyed or
// removed: empty submenus and stray separators go, and a submenu with
// nothing to choose is greyed.
#pragma once

#include <cstdint>

#include "platform/user_objects.h"

namespace pagewright {

// Cleans every item from the last to the first, then once more over the
// items left.
void CleanUpMenu(platform::MenuHandle menu);
// One item: its submenu is cleaned first; a submenu of separators only, or
// with nothing left, is deleted; a separator at either end or after another
// separator is deleted; otherwise a submenu is greyed when none of its items
// can be chosen, else enabled.
void CleanUpMenuItem(platform::MenuHandle menu, int32_t position);

}  // namespace pagewright
