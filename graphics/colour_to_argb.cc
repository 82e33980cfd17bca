#include <cstring>

#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "graphics/convert.h"
#include "graphics/dib_format.h"

void ZV_ColourToArgb(uint32_t& argb, uint32_t colour, uint32_t alpha_flag, IccTransform* transform) {
  const bool cmyk = ZV_AlphaFlagIsCmyk(alpha_flag);
  ICodec_IccModule* icc = ZV_GetIccModule(transform);
  if (!icc && !cmyk) {
    argb = colour;
    return;
  }
  const uint32_t alpha = cmyk ? static_cast<uint32_t>(ZV_AlphaFlagAlpha(alpha_flag)) : colour >> 24;
  uint8_t r, g, b;
  if (icc) {
    // CMYK as C, M, Y, K; RGB as it lies in memory, B, G, R.
    const uint32_t pixel = cmyk ? __builtin_bswap32(colour) : colour;
    uint8_t in[4];
    std::memcpy(in, &pixel, 4);
    // A transform that writes more than B, G, R would overrun the pixel.
    if (transform->output_channels != 3) return;
    uint8_t out[3];
    icc->TranslateScanline(transform, out, in, 1);
    b = out[0];
    g = out[1];
    r = out[2];
  } else {
    Codec_CmykToRgb(static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour >> 16),
                    static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour), r, g, b);
  }
  argb = alpha << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}
