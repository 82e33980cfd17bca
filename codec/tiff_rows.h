// A TIFF frame decoded into packed B, G, R, A rows, for callers that keep
// pixels of their own rather than the graphics engine's bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/tiff_module.h"

// Decodes the frame that LoadFrameInfo selected, `width` x `height` as it
// answered, into `pixels` (4 bytes a pixel, rows one after another); false
// when `size` cannot hold them or the frame does not decode.
bool CCodec_DecodeTiffFrameBgra(ICodec_TiffModule* module, CCodec_TiffContext* context, int32_t width,
                                int32_t height, uint8_t* pixels, size_t size);
