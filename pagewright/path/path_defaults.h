// The user's default path format, from the host preferences in section
// "Cosmarel" (the keys the shell writes when the current properties are kept
// as the default): line width, dash pattern, cap, join, miter limit,
// colours and opacity, applied to a new path object.
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"

namespace pagewright {

inline constexpr char kPathDefaultsSection[] = "Cosmarel";
// Dash patterns longer than this are not read: the allocation stays small
// and no host draws longer patterns.
inline constexpr int32_t kMostDashEntries = 1024;

// Appends the dash entries of a "PathStyle" record (a little-endian count
// n, then n signed 32-bit lengths) to `dashes`. The record is accepted only
// when its size is 4 + 4 n for its own count n, with 0 < n <= kMostDashEntries
// and no negative length; otherwise nothing is appended (a solid line).
void ParseDashPattern(const std::vector<uint8_t>& record, std::vector<float>* dashes);

// Styles a new path object by the preferences. The line style: width (kept
// when 0 < w < 1000, else 1), dash, cap and join (0 to 2), miter limit
// (above 0), on its graphic state. The colours: the stroke ("PathSColor"
// present: its colour, or none for model 99; absent: black) and the fill
// ("PathFColor" present and not model 99: filled even-odd; else not
// filled), then the opacity (1 to 255). A part the object lacks (graphic,
// colour or general state) is skipped.
void ApplyDefaultLineStyle(ZPD_PageObject object);
void ApplyDefaultColors(ZPD_PageObject object);

}  // namespace pagewright
