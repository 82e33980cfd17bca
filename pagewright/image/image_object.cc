#include "pagewright/image/image_object.h"

namespace pagewright {

int32_t BytesPerPixel(int32_t format) {
  switch (format) {
    case kFormat8Bit:
    case kFormatMask8: return 1;
    case kFormatArgb: return 4;
    default: return 3;
  }
}

}  // namespace pagewright
