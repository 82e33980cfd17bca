/*
 * Composites one row of a source bitmap onto a destination row, for colour, CMYK, palette and mask
 * sources, and leaves the blending itself to the zv_composite row routines. Init must run first:
 * it records the formats, blend type and byte order, then prepares what the source kind needs.
 * Mask sources get a fill colour, sources of 8 bits or fewer get a palette of grey levels or
 * 4-byte words, and colour sources get a type code of bit flags. It sets ready_ only when that
 * setup succeeds, and each Compose call returns at once unless ready_ is set and the source kind
 * matches. With an ICC transform, or with CMYK shown as RGB, colours are first converted into a
 * row cache that grows on demand and is reused between rows.
 */
#include "graphics/row_compositor.h"

#include <cstring>

#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "core/memory.h"
#include "graphics/blend.h"
#include "graphics/composite_rows.h"
#include "graphics/composite_simd.h"
#include "graphics/convert.h"
#include "graphics/dib_format.h"
#include "graphics/dib_memory.h"

using zv_composite::GreySource;
using zv_composite::GreyTarget;
using zv_composite::Layout;
using zv_composite::Target;

namespace {

// These are the only formats Init accepts; any other source or destination format makes it return
// false with ready_ still cleared.
bool KnownFormat(int32_t format) {
  switch (format) {
    case ZV_FMT_RGB1:
    case ZV_FMT_RGB8:
    case ZV_FMT_RGB24:
    case ZV_FMT_RGB32:
    case ZV_FMT_MASK1:
    case ZV_FMT_MASK8:
    case ZV_FMT_RGB8A:
    case ZV_FMT_RGB24A:
    case ZV_FMT_ARGB32:
    case ZV_FMT_CMYK1:
    case ZV_FMT_CMYK8:
    case ZV_FMT_CMYK32:
    case ZV_FMT_CMYK8A:
    case ZV_FMT_CMYK32A:
      return true;
    default:
      return false;
  }
}

// The only destinations for which rgb_order can stay set: ColourTarget clears it for every other
// format.
bool IsRgbRow(int32_t format) { return format == ZV_FMT_RGB24 || format == ZV_FMT_RGB32 || format == ZV_FMT_ARGB32; }

// Destinations with a separate alpha row: the row when one is given.
uint8_t* SeparateAlpha(int32_t format, uint8_t* row) {
  // ARGB32 keeps alpha in its fourth byte, so it never gets a separate alpha row, even when the
  // caller passes one.
  return ZV_FormatHasAlpha(format) && format != ZV_FMT_ARGB32 ? row : nullptr;
}

// A colour destination of more than 8 bits per pixel. A separate alpha row
// that is absent counts as opaque, which is the layout without alpha.
Target ColourTarget(int32_t format, uint8_t* dest, int32_t count, const uint8_t* clip, uint8_t* dest_alpha,
                    bool rgb_order) {
  uint8_t* alpha = SeparateAlpha(format, dest_alpha);
  Layout layout = Layout::kRgb24;
  switch (format) {
    case ZV_FMT_RGB32:
      layout = Layout::kRgb32;
      break;
    case ZV_FMT_ARGB32:
      layout = Layout::kArgb32;
      break;
    case ZV_FMT_RGB24A:
      // RGB24A and CMYK32A fall back to their layouts without alpha when no alpha row is given, so
      // the row is then treated as opaque.
      layout = alpha ? Layout::kRgb24Row : Layout::kRgb24;
      break;
    case ZV_FMT_CMYK32:
      layout = Layout::kCmyk32;
      break;
    case ZV_FMT_CMYK32A:
      layout = alpha ? Layout::kCmyk32Row : Layout::kCmyk32;
      break;
    default:
      break;
  }
  // rgb_order survives only for RGB24, RGB32 and ARGB32 targets.
  return Target{dest, alpha, layout, rgb_order && IsRgbRow(format), count, clip};
}

// Where a colour source's alpha lives: the fourth byte of ZV_FMT_ARGB32, the
// separate alpha row of other formats with alpha, or nowhere.
void SourceAlpha(int32_t format, const uint8_t* src, const uint8_t* src_alpha, const uint8_t*& alpha,
                 int32_t& stride) {
  alpha = nullptr;
  stride = 1;
  // For ARGB32 the alpha pointer walks the colour row itself, starting at byte 3 of the first
  // pixel and stepping 4; a separate alpha row is read one byte per pixel.
  if (format == ZV_FMT_ARGB32) {
    alpha = src + 3;
    stride = 4;
  } else if (ZV_FormatHasAlpha(format)) {
    alpha = src_alpha;
  }
}

uint8_t GreyOfCmykWord(uint32_t word) {
  uint8_t r, g, b;
  // The word holds C, M, Y, K from its high byte down to its low byte.
  Codec_CmykToRgb(static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                  static_cast<uint8_t>(word), r, g, b);
  return static_cast<uint8_t>(ZV_Grey(r, g, b));
}

uint32_t RgbOfCmykWord(uint32_t word) {
  uint8_t r, g, b;
  Codec_CmykToRgb(static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                  static_cast<uint8_t>(word), r, g, b);
  return ZV_ArgbEncode(255, r, g, b);
}

// The bytes a transform reads for a palette word: C, M, Y, K for CMYK words,
// the word's memory bytes B, G, R, A for ARGB words.
void WordPixel(uint32_t word, bool cmyk, uint8_t pixel[4]) {
  if (cmyk) {
    pixel[0] = static_cast<uint8_t>(word >> 24);
    pixel[1] = static_cast<uint8_t>(word >> 16);
    pixel[2] = static_cast<uint8_t>(word >> 8);
    pixel[3] = static_cast<uint8_t>(word);
  } else {
    std::memcpy(pixel, &word, 4);
  }
}

// The default palette words (2 or 256 entries).
uint32_t DefaultEntry(bool cmyk, int32_t entries, int32_t i) {
  // Two-entry defaults: CMYK entry 0 is 0x000000FF, with K in the low byte full, and entry 1 is
  // zero; RGB entry 0 is opaque black and entry 1 opaque white.
  if (entries == 2) {
    if (cmyk) return i == 0 ? 0x000000FFu : 0u;
    return i == 0 ? 0xFF000000u : 0xFFFFFFFFu;
  }
  // 256-entry defaults are grey ramps. CMYK entry i puts 255 - i in K, so entry 0 is black as in
  // RGB, where entry i is opaque grey i in every channel; i = 0x40 gives 0xFF404040.
  return cmyk ? static_cast<uint32_t>(255 - i) : 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u;
}

// A GCC/Clang builtin, used to put CMYK palette words into memory as C, M, Y, K.
uint32_t ByteSwap(uint32_t word) { return __builtin_bswap32(word); }

}  // namespace

CZV_RowCompositor::~CZV_RowCompositor() {
  ZV_Release(palette_, 0);
  ZV_Release(cache_, 0);
}

bool CZV_RowCompositor::Init(int32_t dest_format, int32_t src_format, const uint32_t* src_palette,
                             uint32_t fill_colour, int32_t blend_type, bool clip, int32_t byte_order,
                             uint32_t alpha_flag, IccTransform* transform) {
  // Each call starts not ready and frees the previous palette, so a failed re-Init leaves the
  // compositor refusing every row. The row cache is kept across calls and only grows.
  ready_ = false;
  ZV_Release(palette_, 0);
  palette_ = nullptr;
  type_code_ = 0;
  src_format_ = src_format;
  dest_format_ = dest_format;
  blend_type_ = blend_type;
  byte_order_ = byte_order;
  // The transform is kept only when an ICC module is found for it; otherwise the compositor works
  // as if none had been given.
  icc_ = ZV_GetIccModule(transform);
  transform_ = icc_ ? transform : nullptr;
  uses_cache_ = false;
  if (!KnownFormat(dest_format) || !KnownFormat(src_format)) return false;
  // 1-bit destinations are refused.
  if (ZV_FormatBpp(dest_format) == 1) return false;
  // Mask sources take only the fill path, so the palette and the type code stay unset.
  if (ZV_FormatIsMask(src_format)) return ready_ = SetUpFill(fill_colour, alpha_flag);
  const bool src_cmyk = ZV_FormatIsCmyk(src_format);
  const bool dest_cmyk = ZV_FormatIsCmyk(dest_format);
  // Without a transform there is no rule from RGB or palette colours into CMYK, so such a
  // destination is refused.
  if (!transform_ && !src_cmyk && dest_cmyk) return false;
  const int32_t src_bpp = ZV_FormatBpp(src_format);
  if (src_bpp <= 8) {
    // An 8-bit mask destination takes only coverage from a palette source, so no palette is built.
    if (dest_format == ZV_FMT_MASK8) return ready_ = true;
    if (!SetUpPalette(src_palette)) return false;
    // Palette type code bits: 8 for 1-bit sources, 1 for an ARGB32 destination, 2 for a
    // destination with alpha, 4 for CMYK. For example, a 1-bit source onto ARGB32, which has
    // alpha, gives 8 | 1 | 2 = 11.
    type_code_ = (src_bpp == 1 ? 8 : 0) | (dest_format == ZV_FMT_ARGB32 ? 1 : 0) |
                 (ZV_FormatHasAlpha(dest_format) ? 2 : 0) | (dest_cmyk ? 4 : 0);
    return ready_ = true;
  }
  if (dest_format != ZV_FMT_MASK8 && !TransformFits()) return false;
  // Colour-source bits: 1 no source alpha, 2 no destination alpha, 4 normal blend, 8 clip, 16 CMYK
  // source, 32 CMYK destination, 64 transform. The Compose methods test ranges of this code, so
  // values below 16 mean RGB onto RGB with no transform. An RGB24 source onto ARGB32 with normal
  // blend and no clip gives 1 | 4 = 5.
  type_code_ = (ZV_FormatHasAlpha(src_format) ? 0 : 1) | (ZV_FormatHasAlpha(dest_format) ? 0 : 2) |
               (blend_type == ZV_BLEND_NORMAL ? 4 : 0) | (clip ? 8 : 0) | (src_cmyk ? 16 : 0) | (dest_cmyk ? 32 : 0) |
               (transform_ ? 64 : 0);
  // Only these paths read the row cache, so ReserveRowCache has something to allocate only for
  // them.
  uses_cache_ = dest_format != ZV_FMT_MASK8 && (transform_ || (src_cmyk && !dest_cmyk));
  return ready_ = true;
}

bool CZV_RowCompositor::TransformFits() const {
  if (!transform_) return true;
  const IccTransform& t = *transform_;
  // Lab input, and channel counts outside 1..4, are refused for every source.
  if (t.lab_input || t.input_channels < 1 || t.input_channels > 4 || t.output_channels < 1 ||
      t.output_channels > 4)
    return false;
  if (ZV_FormatBpp(src_format_) <= 8) return true;  // palettes and fills go through 4-byte scratch pixels
  // Colour rows are translated straight from the source row into the row
  // cache: the transform must read a source pixel and write a destination one.
  const int32_t in = ZV_FormatIsCmyk(src_format_) ? 4 : 3;
  // A CMYK source must have 4 input channels, any other source 3, since TranslateRow cuts 4-byte
  // RGB pixels to B, G, R. Output must be 1 channel for 8-bit destinations, 4 for CMYK and 3 for
  // RGB.
  const int32_t out = ZV_FormatBpp(dest_format_) == 8 ? 1 : ZV_FormatIsCmyk(dest_format_) ? 4 : 3;
  return t.input_channels == in && t.output_channels == out;
}

void CZV_RowCompositor::TranslatePixel(const uint8_t* in, uint8_t out[4]) const {
  // The output is zeroed first, so any byte the transform does not write reads as 0.
  std::memset(out, 0, 4);
  icc_->TranslateScanline(transform_, out, in, 1);
}

bool CZV_RowCompositor::SetUpFill(uint32_t fill_colour, uint32_t alpha_flag) {
  const bool cmyk_fill = ZV_AlphaFlagIsCmyk(alpha_flag);
  // A CMYK fill has C, M, Y, K in the colour word (high byte first) and its alpha in the low byte
  // of alpha_flag. An RGB fill holds alpha in the top byte and R, G, B below it, so fill_ holds R,
  // G, B in that order with fill_[3] zero.
  if (cmyk_fill) {
    fill_alpha_ = static_cast<int32_t>(alpha_flag & 0xFF);
    for (int i = 0; i < 4; ++i) fill_[i] = static_cast<int32_t>(fill_colour >> (24 - 8 * i) & 0xFF);
  } else {
    fill_alpha_ = static_cast<int32_t>(fill_colour >> 24);
    for (int i = 0; i < 3; ++i) fill_[i] = static_cast<int32_t>(fill_colour >> (16 - 8 * i) & 0xFF);
    fill_[3] = 0;
  }
  if (dest_format_ == ZV_FMT_MASK8) return true;
  if (!TransformFits()) return false;
  uint8_t pixel[4];
  WordPixel(fill_colour, cmyk_fill, pixel);
  uint8_t translated[4] = {0, 0, 0, 0};
  if (transform_) TranslatePixel(pixel, translated);
  // 8-bit destinations keep one level in fill_[0]: the transform's first output byte, or the grey
  // of the CMYK or RGB fill. CMYK destinations hold black amounts, so grey 200 is stored there as
  // 55.
  if (ZV_FormatBpp(dest_format_) == 8) {
    int32_t level;
    if (transform_)
      level = translated[0];
    else if (cmyk_fill)
      level = GreyOfCmykWord(fill_colour);
    else
      level = ZV_Grey(fill_[0], fill_[1], fill_[2]);
    fill_[0] = ZV_FormatIsCmyk(dest_format_) ? 255 - level : level;
    return true;
  }
  if (ZV_FormatIsCmyk(dest_format_)) {
    if (transform_) {
      for (int i = 0; i < 4; ++i) fill_[i] = translated[i];
    } else if (!cmyk_fill) {
      // An RGB fill cannot be turned into CMYK without a transform, so Init fails.
      return false;
    }
    for (int i = 0; i < 4; ++i) fill_pixel_[i] = static_cast<uint8_t>(fill_[i]);
    return true;
  }
  if (transform_) {
    // Transform output lies as B, G, R in memory, so it is reversed into fill_'s R, G, B order.
    fill_[0] = translated[2];
    fill_[1] = translated[1];
    fill_[2] = translated[0];
  } else if (cmyk_fill) {
    const uint32_t rgb = RgbOfCmykWord(fill_colour);
    fill_[0] = static_cast<int32_t>(rgb >> 16 & 0xFF);
    fill_[1] = static_cast<int32_t>(rgb >> 8 & 0xFF);
    fill_[2] = static_cast<int32_t>(rgb & 0xFF);
  }
  fill_[3] = 0;
  // fill_pixel_ is the destination's memory order, B, G, R, with the fourth byte zero.
  fill_pixel_[0] = static_cast<uint8_t>(fill_[2]);
  fill_pixel_[1] = static_cast<uint8_t>(fill_[1]);
  fill_pixel_[2] = static_cast<uint8_t>(fill_[0]);
  fill_pixel_[3] = 0;
  return true;
}

bool CZV_RowCompositor::SetUpPalette(const uint32_t* src_palette) {
  // One entry per possible index: 2 for 1-bit sources, 256 otherwise.
  const int32_t entries = ZV_FormatBpp(src_format_) == 1 ? 2 : 256;
  const bool src_cmyk = ZV_FormatIsCmyk(src_format_);
  const bool dest_cmyk = ZV_FormatIsCmyk(dest_format_);
  if (transform_ && !TransformFits()) return false;
  // Without a source palette, DefaultEntry's words are used instead, so a source without a palette
  // still maps.
  const auto word_of = [&](int32_t i) { return src_palette ? src_palette[i] : DefaultEntry(src_cmyk, entries, i); };
  // The ramp a palette-less source is translated from: 0 and 255, or i.
  const auto ramp = [&](int32_t i) { return static_cast<uint8_t>(entries == 2 ? i * 255 : i); };
  if (ZV_FormatBpp(dest_format_) == 8) {
    uint8_t* levels = static_cast<uint8_t*>(ZV_Allocate(entries, 1, ZV_ALLOC_MAY_FAIL));
    if (!levels) return false;
    palette_ = levels;
    // Grey-level tables come one of four ways: each palette word translated on its own, the index
    // ramp translated in one call, palette words turned to grey directly, or the ramp itself used
    // as the levels.
    if (transform_ && src_palette) {
      for (int32_t i = 0; i < entries; ++i) {
        uint8_t pixel[4], out[4];
        WordPixel(src_palette[i], src_cmyk, pixel);
        TranslatePixel(pixel, out);
        levels[i] = out[0];
      }
    } else if (transform_) {
      // One call over the ramp of one-byte pixels. The scratch rows hold four
      // bytes a pixel, whatever the transform reads and writes.
      uint8_t in[256 * 4] = {};
      uint8_t out[256 * 4] = {};
      for (int32_t i = 0; i < entries; ++i) in[i] = ramp(i);
      icc_->TranslateScanline(transform_, out, in, entries);
      // The levels are the first `entries` output bytes, one per pixel.
      std::memcpy(levels, out, static_cast<size_t>(entries));
    } else if (src_palette) {
      for (int32_t i = 0; i < entries; ++i) {
        const uint32_t word = src_palette[i];
        // ZV_Grey takes R, G, B from bits 16..23, 8..15 and 0..7 of the ARGB word.
        levels[i] = src_cmyk ? GreyOfCmykWord(word)
                             : static_cast<uint8_t>(ZV_Grey(word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF));
      }
    } else {
      for (int32_t i = 0; i < entries; ++i) levels[i] = ramp(i);
    }
    return true;
  }
  // Colour destinations get one 32-bit word per entry, laid out as the destination pixel is.
  uint32_t* words = static_cast<uint32_t*>(ZV_Allocate(entries, sizeof(uint32_t), ZV_ALLOC_MAY_FAIL));
  if (!words) return false;
  palette_ = words;
  for (int32_t i = 0; i < entries; ++i) {
    if (transform_) {
      // Into four bytes: B, G, R (and an unused byte) or C, M, Y, K, which
      // is the entry's memory order.
      uint8_t pixel[4] = {ramp(i), 0, 0, 0};
      // A source without a palette is translated from its ramp value in the first byte; a palette
      // entry overwrites all four bytes.
      if (src_palette) WordPixel(src_palette[i], src_cmyk, pixel);
      uint8_t out[4];
      TranslatePixel(pixel, out);
      std::memcpy(&words[i], out, 4);
      continue;
    }
    uint32_t word = word_of(i);
    // A CMYK palette shown as RGB is converted here once per entry instead of once per pixel.
    if (src_cmyk && !dest_cmyk) word = RgbOfCmykWord(word);
    // ARGB words lie in memory as B, G, R, A; CMYK words go in as C, M, Y, K.
    words[i] = dest_cmyk ? ByteSwap(word) : word;
  }
  return true;
}

uint8_t* CZV_RowCompositor::RowCache(int32_t pixel_count) {
  // Four spare bytes beyond the pixels, sized by destination bytes per pixel: 100 pixels of a
  // 24-bit destination need 304 bytes. A smaller request reuses the buffer, and the old buffer is
  // released only after a new one is obtained, so a failed grow keeps the previous cache.
  if (pixel_count <= 0) return nullptr;
  const int64_t need = static_cast<int64_t>(pixel_count) * (ZV_FormatBpp(dest_format_) / 8) + 4;
  if (need <= cache_size_) return cache_;
  // cache_size_ is 32-bit, so larger requests fail.
  if (need > INT32_MAX) return nullptr;
  uint8_t* cache = ZV_AllocateBitmapBuffer(static_cast<size_t>(need));
  if (!cache) return nullptr;
  ZV_Release(cache_, 0);
  cache_ = cache;
  cache_size_ = static_cast<int32_t>(need);
  return cache_;
}

bool CZV_RowCompositor::ReserveRowCache(int32_t pixel_count) {
  // True whenever no cache will be used, so callers can reserve before knowing the path; false
  // only when an allocation the rows need fails.
  return !ready_ || !uses_cache_ || pixel_count <= 0 || RowCache(pixel_count);
}

const uint8_t* CZV_RowCompositor::TranslateRow(const uint8_t* src, int32_t src_bytes, int32_t pixel_count) {
  uint8_t* cache = RowCache(pixel_count);
  if (!cache) return nullptr;
  // 3-byte RGB and CMYK rows go to the transform whole, since their pixel size is the one
  // TransformFits checked.
  if (src_bytes == 3 || ZV_FormatIsCmyk(src_format_)) {
    icc_->TranslateScanline(transform_, cache, src, pixel_count);
    return cache;
  }
  // 4-byte RGB pixels: their B, G, R gathered a block at a time, so that
  // the fourth byte never reaches the transform.
  const int32_t out_bytes = transform_->output_channels;
  // Up to 256 pixels are packed at a time into a 768-byte stack block, and the output advances by
  // the transform's output channels per pixel; 600 pixels go as 256, 256 and 88.
  constexpr int32_t kBlock = 256;
  uint8_t block[kBlock * 3];
  for (int32_t done = 0; done < pixel_count;) {
    const int32_t n = pixel_count - done < kBlock ? pixel_count - done : kBlock;
    const uint8_t* s = src + static_cast<ptrdiff_t>(done) * 4;
    for (int32_t i = 0; i < n; ++i, s += 4) std::memcpy(block + 3 * i, s, 3);
    icc_->TranslateScanline(transform_, cache + static_cast<ptrdiff_t>(done) * out_bytes, block, n);
    done += n;
  }
  return cache;
}

void CZV_RowCompositor::ComposeRgbRow(uint8_t* dest, const uint8_t* src, int32_t pixel_count, const uint8_t* clip,
                                      const uint8_t* src_alpha, uint8_t* dest_alpha) {
  // Besides doing nothing when not ready or given empty input, this method ignores palette and
  // CMYK sources, which have their own methods.
  if (!ready_ || !dest || !src || pixel_count <= 0) return;
  if (ZV_FormatBpp(src_format_) <= 8 || ZV_FormatIsCmyk(src_format_)) return;
  const int32_t src_bytes = ZV_FormatBpp(src_format_) / 8;
  const uint8_t* alpha;
  int32_t alpha_stride;
  SourceAlpha(src_format_, src, src_alpha, alpha, alpha_stride);
  // With a non-zero byte order only RGB-to-RGB codes without a transform are drawn, and only onto
  // RGB24, RGB32 or ARGB32; no destination alpha row is passed. Any other case leaves the row
  // untouched.
  if (byte_order_) {
    if (type_code_ < 16 && IsRgbRow(dest_format_))
      zv_composite::ColourRow(ColourTarget(dest_format_, dest, pixel_count, clip, nullptr, true), src, src_bytes,
                              alpha, alpha_stride, blend_type_);
    return;
  }
  // Mask destinations take only the source's coverage (its alpha); colours are not read.
  if (dest_format_ == ZV_FMT_MASK8) return zv_composite::CoverageRow(dest, pixel_count, clip, alpha, alpha_stride);
  if (ZV_FormatBpp(dest_format_) == 8) {
    const GreyTarget target{dest, SeparateAlpha(dest_format_, dest_alpha), ZV_FormatIsCmyk(dest_format_),
                            pixel_count, clip};
    // Without a transform GreyColourRow turns B, G, R into grey itself. With one, the one-byte
    // levels come from the row cache, and a failed cache allocation skips the row.
    if (!transform_)
      return zv_composite::GreyColourRow(target, GreySource::kBgr, src, src_bytes, alpha, alpha_stride,
                                         blend_type_);
    const uint8_t* levels = TranslateRow(src, src_bytes, pixel_count);
    if (levels)
      zv_composite::GreyColourRow(target, GreySource::kLevels, levels, 1, alpha, alpha_stride, blend_type_);
    return;
  }
  const Target target = ColourTarget(dest_format_, dest, pixel_count, clip, dest_alpha, false);
  // Codes below 16 have no CMYK side and no transform, so the row is composited directly.
  if (type_code_ < 16) return zv_composite::ColourRow(target, src, src_bytes, alpha, alpha_stride, blend_type_);
  // These ranges select a transform (bit 64) with an RGB source (bit 16 clear), onto an RGB
  // destination (64..79) or a CMYK one (96..111).
  if ((type_code_ >= 64 && type_code_ < 80) || (type_code_ >= 96 && type_code_ < 112)) {
    const uint8_t* colours = TranslateRow(src, src_bytes, pixel_count);
    if (colours)
      zv_composite::ColourRow(target, colours, transform_->output_channels, alpha, alpha_stride, blend_type_);
  }
}

bool CZV_RowCompositor::ComposeRgbRowClearingUnused(uint8_t* dest, const uint8_t* src, int32_t pixel_count) {
  // Only RGB32 destinations on the plain RGB path qualify: no transform, no CMYK and the default
  // byte order. False means nothing was written.
  if (!ready_ || !dest || !src || pixel_count <= 0 || dest_format_ != ZV_FMT_RGB32 || byte_order_ ||
      type_code_ >= 16 || ZV_FormatBpp(src_format_) <= 8 || ZV_FormatIsCmyk(src_format_))
    return false;
  const uint8_t* alpha;
  int32_t alpha_stride;
  // Only the source's inline alpha counts here; no separate alpha row is passed.
  SourceAlpha(src_format_, src, nullptr, alpha, alpha_stride);
  Target target = ColourTarget(dest_format_, dest, pixel_count, nullptr, nullptr, false);
  target.clear_unused = true;
  zv_composite::ColourRow(target, src, ZV_FormatBpp(src_format_) / 8, alpha, alpha_stride, blend_type_);
  return true;
}

void CZV_RowCompositor::ComposeCmykRow(uint8_t* dest, const uint8_t* src, int32_t pixel_count, const uint8_t* clip,
                                       const uint8_t* src_alpha, uint8_t* dest_alpha) {
  if (!ready_ || !dest || !src || pixel_count <= 0) return;
  if (!ZV_FormatIsCmyk(src_format_) || ZV_FormatBpp(src_format_) != 32) return;
  // CMYK sources carry alpha only in a separate row, read with stride 1.
  const uint8_t* alpha = ZV_FormatHasAlpha(src_format_) ? src_alpha : nullptr;
  if (dest_format_ == ZV_FMT_MASK8) return zv_composite::CoverageRow(dest, pixel_count, clip, alpha, 1);
  if (ZV_FormatBpp(dest_format_) == 8) {
    // The source's alpha and the destination's alpha each go where they
    // belong, whichever of them is present.
    const GreyTarget target{dest, SeparateAlpha(dest_format_, dest_alpha), ZV_FormatIsCmyk(dest_format_),
                            pixel_count, clip};
    if (!transform_)
      return zv_composite::GreyColourRow(target, GreySource::kCmyk, src, 4, alpha, 1, blend_type_);
    const uint8_t* levels = TranslateRow(src, 4, pixel_count);
    if (levels) zv_composite::GreyColourRow(target, GreySource::kLevels, levels, 1, alpha, 1, blend_type_);
    return;
  }
  // RGB destinations stored R, G, B receive the converted colours in that order.
  const Target target = ColourTarget(dest_format_, dest, pixel_count, clip, dest_alpha, byte_order_ != 0);
  // CMYK onto CMYK without a transform (bits 16 and 32 set, 64 clear) is composited directly.
  if (type_code_ >= 48 && type_code_ < 64) return zv_composite::ColourRow(target, src, 4, alpha, 1, blend_type_);
  if (type_code_ >= 16 && type_code_ < 32) {
    uint8_t* cache = RowCache(pixel_count);
    if (!cache) return;
    const uint8_t* s = src;
    uint8_t* c = cache;
    // R, G, B go into c[2], c[1], c[0], so the cache holds 3-byte B, G, R pixels, the layout
    // passed to ColourRow.
    for (int32_t i = 0; i < pixel_count; ++i, s += 4, c += 3) Codec_CmykToRgb(s[0], s[1], s[2], s[3], c[2], c[1], c[0]);
    return zv_composite::ColourRow(target, cache, 3, alpha, 1, blend_type_);
  }
  // With a transform, 80..95 is CMYK onto RGB and 112..127 is CMYK onto CMYK.
  if ((type_code_ >= 80 && type_code_ < 96) || (type_code_ >= 112 && type_code_ < 128)) {
    const uint8_t* colours = TranslateRow(src, 4, pixel_count);
    if (colours) zv_composite::ColourRow(target, colours, transform_->output_channels, alpha, 1, blend_type_);
  }
}

void CZV_RowCompositor::ComposePaletteRow(uint8_t* dest, const uint8_t* src, int32_t src_bit_offset,
                                          int32_t pixel_count, const uint8_t* clip, const uint8_t* src_alpha,
                                          uint8_t* dest_alpha) {
  if (!ready_ || !dest || !src || pixel_count <= 0) return;
  const int32_t bpp = ZV_FormatBpp(src_format_);
  if (bpp > 8 || ZV_FormatIsMask(src_format_)) return;
  // 8-bit sources start each row on a byte, so the bit offset is ignored; 1-bit sources need a
  // non-negative offset.
  if (bpp == 8)
    src_bit_offset = 0;
  else if (src_bit_offset < 0)
    return;
  // Only 8-bit palette sources supply an alpha row.
  const uint8_t* alpha = bpp == 8 && ZV_FormatHasAlpha(src_format_) ? src_alpha : nullptr;
  // palette_ holds words or levels depending on the destination; the 8-bit path below reads it as
  // bytes instead.
  const uint32_t* words = static_cast<const uint32_t*>(palette_);
  if (byte_order_) {
    // Normal with a = c: the source's alpha row is not read.
    if (IsRgbRow(dest_format_))
      zv_composite::PaletteRow(ColourTarget(dest_format_, dest, pixel_count, clip, nullptr, true), src,
                               src_bit_offset, bpp, words, nullptr);
    return;
  }
  // Init built no palette for an 8-bit mask destination, so only coverage is written.
  if (dest_format_ == ZV_FMT_MASK8)
    return zv_composite::CoverageRow(dest, pixel_count, clip, ZV_FormatIsCmyk(src_format_) ? alpha : nullptr, 1);
  if (ZV_FormatBpp(dest_format_) == 8) {
    // 8-bit CMYK destinations hold black levels: the grey palette is blended
    // on their complements, as colour sources are.
    const GreyTarget target{dest, SeparateAlpha(dest_format_, dest_alpha), ZV_FormatIsCmyk(dest_format_),
                            pixel_count, clip};
    return zv_composite::GreyPaletteRow(target, src, src_bit_offset, bpp, static_cast<const uint8_t*>(palette_),
                                        alpha, blend_type_);
  }
  zv_composite::PaletteRow(ColourTarget(dest_format_, dest, pixel_count, clip, dest_alpha, false), src,
                           src_bit_offset, bpp, words, alpha);
}

void CZV_RowCompositor::ComposeMask(uint8_t* dest, const uint8_t* mask, int32_t bit_offset, int32_t mask_bpp,
                                    int32_t pixel_count, const uint8_t* clip, uint8_t* dest_alpha) {
  // ComposeMask does not check ready_ itself; the two public mask methods check it before calling.
  const uint32_t fill_alpha = static_cast<uint32_t>(fill_alpha_);
  if (dest_format_ == ZV_FMT_MASK8)
    return zv_composite::CoverageFillRow(dest, pixel_count, clip, mask, bit_offset, mask_bpp, fill_alpha);
  if (ZV_FormatBpp(dest_format_) == 8) {
    // The target is marked not CMYK even for 8-bit CMYK destinations, because SetUpFill already
    // stored 255 - level there.
    const GreyTarget target{dest, SeparateAlpha(dest_format_, dest_alpha), false, pixel_count, clip};
    return zv_composite::GreyFillRow(target, static_cast<uint32_t>(fill_[0]), mask, bit_offset, mask_bpp,
                                     fill_alpha);
  }
  // A non-zero byte order applies only to RGB rows; other colour destinations are skipped.
  if (byte_order_ && !IsRgbRow(dest_format_)) return;
  zv_composite::FillRow(ColourTarget(dest_format_, dest, pixel_count, clip, dest_alpha, byte_order_ != 0),
                        fill_pixel_, mask, bit_offset, mask_bpp, fill_alpha, blend_type_);
}

void CZV_RowCompositor::ComposeByteMaskRow(uint8_t* dest, const uint8_t* mask, int32_t pixel_count,
                                           const uint8_t* clip, uint8_t* dest_alpha) {
  if (!ready_ || !dest || !mask || pixel_count <= 0 || src_format_ != ZV_FMT_MASK8) return;
  // Byte masks start on a byte and have 8 bits per sample.
  ComposeMask(dest, mask, 0, 8, pixel_count, clip, dest_alpha);
}

void CZV_RowCompositor::ComposeBitMaskRow(uint8_t* dest, const uint8_t* mask, int32_t mask_bit_offset,
                                          int32_t pixel_count, const uint8_t* clip, uint8_t* dest_alpha) {
  if (!ready_ || !dest || !mask || pixel_count <= 0 || src_format_ != ZV_FMT_MASK1 || mask_bit_offset < 0) return;
  ComposeMask(dest, mask, mask_bit_offset, 1, pixel_count, clip, dest_alpha);
}

// For premultiplied B, G, R, A source pixels over an RGB32 row, each colour becomes s + d * (255 -
// a) / 255, clamped to 255, and the fourth byte is set to 0. The vector routine does a prefix, and
// the loop finishes from where it stopped.
void ZV_PremultipliedOverRgb32(uint8_t* dest, const uint8_t* src, int32_t pixel_count) {
  for (int32_t i = zv_composite::PremultipliedOverRowSimd(dest, src, pixel_count); i < pixel_count; ++i) {
    const uint8_t* s = src + 4 * static_cast<size_t>(i);
    uint8_t* d = dest + 4 * static_cast<size_t>(i);
    for (int k = 0; k < 3; ++k) {
      // Adding 128 and then computing (x + (x >> 8)) >> 8 gives a rounded division by 255. For d =
      // 200 and a = 128, x = 25528, (25528 + 99) >> 8 = 100, and the result is 100 + s.
      const uint32_t x = d[k] * (255u - s[3]) + 128u;
      const uint32_t value = s[k] + ((x + (x >> 8)) >> 8);
      d[k] = static_cast<uint8_t>(value > 255 ? 255 : value);
    }
    d[3] = 0;
  }
}
