// Image files the host opens for the plug-in: decoded through the project's
// codec module set into a bitmap of blue, green, red, alpha (544), with the
// attributes the codec reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace hostsim {

// What HostImageInfo... answer: the codec's resolution and unit (0 none,
// 1 inch, 2 centimetre, 3 metre) and the TIFF resolution tags as the file
// holds them.
struct ImageFileInfo {
  int32_t x_resolution = 0;
  int32_t y_resolution = 0;
  int32_t unit = 0;
  bool has_x_tag = false;
  bool has_y_tag = false;
  float x_tag = 0;
  float y_tag = 0;
};

// Decodes BMP, JPEG, PNG, GIF (its first frame on the logical screen) and
// TIFF (its first page) by their signatures; false, with *error, for anything
// else (an icon too), a malformed file, or more than 2^26 pixels. `info` may
// be null.
bool DecodeImageFile(const std::vector<uint8_t>& bytes, HostBitmap* bitmap, ImageFileInfo* info,
                     std::string* error);

}  // namespace hostsim
