// Plain drawing on a page view's device context beside the host's render
// devices.
#pragma once

#include "pagewright/host/host_records.h"
#include "platform/ui_geometry.h"

namespace pagewright {

// A dotted line one pixel wide in the colour, from one device point to the
// other (the last pixel left out); the device context's pen and brush are
// put back afterwards.
void DrawDottedLine(ZPD_DeviceContext dc, platform::Point from, platform::Point to, platform::ColorRef color);

}  // namespace pagewright
