// The host's PNG reader (its image loader's): 8-bit blue, green, red, alpha.
#pragma once

#include <vector>

#include "hostsim/host.h"

namespace hostsim::ops {

// False for anything libpng refuses, an image beyond the host's limits, or
// one the file cannot hold.
bool DecodePng(const std::vector<unsigned char>& bytes, HostBitmap* bitmap);

}  // namespace hostsim::ops
