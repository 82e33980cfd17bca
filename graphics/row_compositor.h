// The scanline compositor: composites one row of a source (colour, palette or
// mask) onto one row of a destination bitmap with a blend mode, an optional
// clip row and optional separate alpha rows. Set up once per bitmap
// operation for a pair of formats; alpha is straight throughout, with no
// knockout and no isolation.
#pragma once

#include <cstdint>

class ICodec_IccModule;
struct IccTransform;

class CZV_RowCompositor {
 public:
  CZV_RowCompositor() = default;
  CZV_RowCompositor(const CZV_RowCompositor&) = delete;
  CZV_RowCompositor& operator=(const CZV_RowCompositor&) = delete;
  // Frees the converted palette and the row cache.
  ~CZV_RowCompositor();

  // Settles the type code, the converted palette (1- and 8-bit sources) or
  // the fill colour in the destination's space (mask sources: `fill_colour`
  // is an ARGB word, or a CMYK word when bits 8-15 of `alpha_flag` are set,
  // whose bits 0-7 then give the fill alpha). The transform, used only when
  // the graphics module reaches an ICC module, turns source pixels into the
  // destination's layout (grey, B, G, R, or C, M, Y, K). False for a 1-bit
  // destination, an unknown format, an RGB source or fill onto CMYK without a
  // transform, a transform whose channels do not fit the formats, or
  // exhausted memory.
  bool Init(int32_t dest_format, int32_t src_format, const uint32_t* src_palette, uint32_t fill_colour,
            int32_t blend_type, bool clip, int32_t byte_order, uint32_t alpha_flag, IccTransform* transform);

  // Makes the row cache hold a row of `pixel_count` pixels when the set-up
  // converts or translates source rows; false when it cannot be had (rows
  // that need it then leave the destination unchanged). Called before the
  // first row so that no row allocates.
  bool ReserveRowCache(int32_t pixel_count);

  // Rows: the destination at its first pixel to change, the source at its
  // first pixel (1-bit rows: row start plus a bit offset) and rows of the
  // same length, any of them null when absent: clip (coverage, 255 opaque),
  // the source's separate alpha and the destination's separate alpha.
  // Sources of more than 8 bits per pixel that are not CMYK.
  void ComposeRgbRow(uint8_t* dest, const uint8_t* src, int32_t pixel_count, const uint8_t* clip,
                     const uint8_t* src_alpha = nullptr, uint8_t* dest_alpha = nullptr);
  // ComposeRgbRow onto ZV_FMT_RGB32 without a clip or separate alphas, each
  // pixel's unused byte then 0 (as a blit of the row leaves it), in the same
  // pass; false, and nothing done, for set-ups whose rows go another way.
  bool ComposeRgbRowClearingUnused(uint8_t* dest, const uint8_t* src, int32_t pixel_count);
  // CMYK sources of 32 bits per pixel.
  void ComposeCmykRow(uint8_t* dest, const uint8_t* src, int32_t pixel_count, const uint8_t* clip,
                      const uint8_t* src_alpha = nullptr, uint8_t* dest_alpha = nullptr);
  // 1- and 8-bit sources.
  void ComposePaletteRow(uint8_t* dest, const uint8_t* src, int32_t src_bit_offset, int32_t pixel_count,
                         const uint8_t* clip, const uint8_t* src_alpha = nullptr, uint8_t* dest_alpha = nullptr);
  // ZV_FMT_MASK8 sources.
  void ComposeByteMaskRow(uint8_t* dest, const uint8_t* mask, int32_t pixel_count, const uint8_t* clip,
                          uint8_t* dest_alpha = nullptr);
  // ZV_FMT_MASK1 sources.
  void ComposeBitMaskRow(uint8_t* dest, const uint8_t* mask, int32_t mask_bit_offset, int32_t pixel_count,
                         const uint8_t* clip, uint8_t* dest_alpha = nullptr);

  // Colour sources: bits 1 source without alpha, 2 destination without
  // alpha, 4 Normal, 8 clip, 16 CMYK source, 32 CMYK destination, 64
  // transform. Palette sources: 8 for 1 bit, plus 1 onto ZV_FMT_ARGB32, 2
  // onto a destination with alpha, 4 onto CMYK.
  int32_t GetTypeCode() const { return type_code_; }
  int32_t GetFillAlpha() const { return fill_alpha_; }

 private:
  bool SetUpFill(uint32_t fill_colour, uint32_t alpha_flag);
  bool SetUpPalette(const uint32_t* src_palette);
  bool TransformFits() const;
  // One source pixel (or fill colour) through the transform into `out`, four
  // bytes zeroed first.
  void TranslatePixel(const uint8_t* in, uint8_t out[4]) const;
  // The cache for `pixel_count` pixels, grown when short; null when it cannot be.
  uint8_t* RowCache(int32_t pixel_count);
  // The colour rows of a source translated into the cache: 3 bytes for RGB
  // sources, 4 for CMYK.
  const uint8_t* TranslateRow(const uint8_t* src, int32_t src_bytes, int32_t pixel_count);
  // Both mask rows: a 1- or 8-bit mask.
  void ComposeMask(uint8_t* dest, const uint8_t* mask, int32_t bit_offset, int32_t mask_bpp, int32_t pixel_count,
                   const uint8_t* clip, uint8_t* dest_alpha);

  int32_t type_code_ = 0;
  int32_t src_format_ = 0;
  int32_t dest_format_ = 0;
  // Palette sources: one level per entry onto 8-bit destinations, else one
  // 4-byte entry in destination memory order (B, G, R, unused or C, M, Y, K).
  void* palette_ = nullptr;
  int32_t fill_alpha_ = 0;
  int32_t fill_[4] = {0, 0, 0, 0};  // R, G, B; C, M, Y, K; or the level
  int32_t blend_type_ = 0;
  IccTransform* transform_ = nullptr;
  uint8_t* cache_ = nullptr;
  int32_t cache_size_ = 0;
  int32_t byte_order_ = 0;

  ICodec_IccModule* icc_ = nullptr;
  bool ready_ = false;  // Init succeeded
  bool uses_cache_ = false;
  uint8_t fill_pixel_[4] = {0, 0, 0, 0};  // the fill in source order: B, G, R or C, M, Y, K
};

// Premultiplied B, G, R, A pixels (colours at most alpha, as a stretcher's
// premultiplied rows are) over ZV_FMT_RGB32 pixels, Normal: each colour
// Cs + Cb * (255 - a) / 255, rounded to the nearest, and the unused byte 0.
void ZV_PremultipliedOverRgb32(uint8_t* dest, const uint8_t* src, int32_t pixel_count);
