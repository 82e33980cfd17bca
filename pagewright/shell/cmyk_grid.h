// The press-profile grid behind the shell's CMYK screen colours: 9 x 9 x 9 x 9
// nodes over cyan, magenta, yellow and black, node i of an ink standing for
// the ink byte min(i * 32, 255); R, G, B of node (c, m, y, k) at index
// ((c * 9 + m) * 9 + y) * 9 + k. Compiled in from data/cmyk_grid.txt.
#pragma once

#include <cstdint>

namespace pagewright {

extern const uint8_t kCmykGrid[6561 * 3];

}  // namespace pagewright
