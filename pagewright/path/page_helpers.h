// Page helpers the path module shares with the shell and the text module.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

// Zero-based index of the object in the page's list, counted from the head
// (the bottom-most object); -1 when the page does not hold it. Reads only.
int32_t GetObjectIndexInPage(ZPD_Page page, ZPD_PageObject object);

// Redraws the views of the page view's document: only the rectangle when the
// document has at most one view and a rectangle is given, else each whole
// view.
void RefreshPageViewRect(ZPD_PageView view, const HostDeviceRect* rect);

// Takes the object at the position out of the page view's page, regenerates
// the page content and redraws the views. Answers the object taken out,
// which is the caller's from then on (none when the position held none).
ZPD_PageObject RemovePageObjectAt(ZPD_PageView view, ZPD_Position position);

// Puts the object (the caller's) into the page view's page after the
// position (the tail position: on top; 0: at the bottom), regenerates the
// page content and redraws the views. Answers its position.
ZPD_Position InsertPageObjectAfter(ZPD_PageView view, ZPD_Position position, ZPD_PageObject object);

}  // namespace pagewright
