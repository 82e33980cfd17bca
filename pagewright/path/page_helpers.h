// Page helpers the path module shares with the shell and the text module.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

// Zero-based index of the object in the page's list, counted from the head
// (the bottom-most object); -1 when the page does not hold it. Reads only.
int32_t GetObjectIndexInPage(ZPD_Page page, ZPD_PageObject object);

}  // namespace pagewright
