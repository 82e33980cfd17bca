// The plug-in's resources, compiled into it as data: its string table,
// cursors, bitmaps, PNG images and menus, by the numbers the shell and the
// editing modules load them with.
#pragma once

#include <cstddef>

#include "platform/resources.h"

namespace pagewright {

// The plug-in's resource module (what IApp::GetResourceInstance answers).
platform::ModuleHandle PlugInResources();

// The PNG images (plugin_png_resources.cc, generated).
extern const platform::BinaryResource kPngResources[];
extern const size_t kPngResourceCount;
// The image editor's PNG images (image_png_resources.cc, generated).
extern const platform::BinaryResource kImagePngResources[];
extern const size_t kImagePngResourceCount;

}  // namespace pagewright
