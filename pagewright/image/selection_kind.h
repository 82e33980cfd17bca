// The kinds of an image selection, shared by the selection object and the
// pixel loops' view of it.
#pragma once

#include <cstdint>

namespace pagewright {

enum : int32_t {
  kSelectionNone = -1,
  kSelectionLasso = 0,
  kSelectionRectangle = 1,
  kSelectionRegion = 4,  // the Magic Wand's
  kSelectionPolygon = 5,
};

}  // namespace pagewright
