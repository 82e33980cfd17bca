// The stretching picture of render_demo: one synthetic picture enlarged,
// shrunk, mirrored and turned, and a 1-bit mask under 30 degrees.
#pragma once

#include <string>
#include <vector>

class CZV_DIBitmap;

// The contact sheet (ZV_FMT_RGB24), or null when a step failed; `panels`
// gets one line per panel, left to right and top to bottom.
CZV_DIBitmap* MakeStretchingSheet(std::vector<std::string>& panels);
