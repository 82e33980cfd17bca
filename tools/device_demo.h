// The render device's test page, drawn through CZV_WindowsDevice on a memory
// context, with and without the GDI+ stand-in.
#pragma once

#include <string>

// Writes render-gdiplus.png and render-gdi.png into the folder; recreates the
// graphics module for each (GDI+ is chosen when the module starts) and leaves
// it running with GDI+ as it found it. False when a picture is not written.
bool DevicePages(const std::string& folder);
