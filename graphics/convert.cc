/*
 * Converts a window of a source bitmap into a destination buffer of a requested format, one row at
 * a time. ZV_ConvertBuffer checks the window, looks up the ICC module when a transform is given,
 * and maps the format to a Target kind. Indexed targets go to ConvertToIndexed, which writes 8-bit
 * indices and hands out a newly allocated 256-word palette. Every other target goes to
 * SetupDirect, which fills a Converter once, choosing a row routine and building its per-index or
 * per-level table. RunRows then calls that routine for each scanline, and every routine only reads
 * the Converter.
 */
#include "graphics/convert.h"

#include <cstring>
#include <memory>

#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "codec/module_set.h"
#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "graphics/palette_builder.h"

// The routines pack bytes into 32-bit words and unpack them with shifts, so byte 0 in memory must
// be the word's low byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read and written as little-endian words");

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Bits run from the most significant bit of each byte: x = 10 reads row[1] shifted right by 5.
inline int32_t GetBit(const uint8_t* row, int32_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// The layout of a target's pixels, and the bytes of one.
enum class Space { kGrey = 1, kBgr = 3, kCmyk = 4 };

// Declared first because RowFunction takes a Converter and the Converter holds a RowFunction.
struct Converter;
using RowFunction = void (*)(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width);

// A conversion set up once and run on every row: the row routine, its table
// (per index or per black level: a grey byte, B, G, R, or a 32-bit pixel) and
// the colour transform.
struct Converter {
  RowFunction row = nullptr;
  // 256 words cover every 8-bit index or black level; only the 1- and 8-bit and black-level
  // routines read it, after SetupDirect or ConvertToIndexed fills it.
  uint32_t table[256];
  ICodec_IccModule* icc = nullptr;
  IccTransform* transform = nullptr;
  int32_t src_bytes = 0;
  int32_t dst_bytes = 0;      // of the transform's output
  bool gather_rgb32 = false;  // 32-bit RGB source: B, G, R of each pixel packed first
  bool scatter32 = false;     // 32-bit target: output B, G, R into bytes 0-2
};

// 1-bit sources: each pixel takes table[0] or table[1].
void Bits1To8(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  // Each entry is cut to its low byte: a grey level, or the index itself in ConvertToIndexed.
  const uint8_t v[2] = {static_cast<uint8_t>(c.table[0]), static_cast<uint8_t>(c.table[1])};
  for (int32_t i = 0; i < width; ++i) dst[i] = v[GetBit(src, left + i)];
}
void Bits1To24(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  for (int32_t i = 0; i < width; ++i, dst += 3) {
    // The word's low three bytes are B, G, R, as BuildEntryWords and the level table for
    // Space::kBgr build them.
    const uint32_t p = c.table[GetBit(src, left + i)];
    dst[0] = static_cast<uint8_t>(p);
    dst[1] = static_cast<uint8_t>(p >> 8);
    dst[2] = static_cast<uint8_t>(p >> 16);
  }
}
// Used for kRgb32 targets: the destination's fourth byte survives and the table word, whose top
// byte is 0, supplies the rest.
void Bits1To32Keep(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  for (int32_t i = 0; i < width; ++i, dst += 4)
    Store32(dst, (Load32(dst) & 0xFF000000u) | c.table[GetBit(src, left + i)]);
}
// Used for kCmyk32 targets, where the table word is a whole C, M, Y, K pixel.
void Bits1To32(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  for (int32_t i = 0; i < width; ++i, dst += 4) Store32(dst, c.table[GetBit(src, left + i)]);
}

// 8-bit sources through the table.
void Copy8(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  // Used when source bytes are already the wanted values: 8-bit sources without a palette into
  // grey targets, and indices into indexed targets.
  std::memcpy(dst, src + left, width);
}
void Index8To8(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += left;
  for (int32_t i = 0; i < width; ++i) dst[i] = static_cast<uint8_t>(c.table[src[i]]);
}
void Index8To24(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += left;
  const uint32_t* table = c.table;
  int32_t i = 0;
  // Four pixels as three words.
  for (; i + 4 <= width; i += 4, dst += 12) {
    const uint32_t p0 = table[src[i]], p1 = table[src[i + 1]], p2 = table[src[i + 2]], p3 = table[src[i + 3]];
    // Each table word has a zero top byte, so OR-ing p1 << 24 puts p1's B in byte 3 after p0's B,
    // G, R; the next two words carry p1's G, R with p2's B, G and p2's R with p3's B, G, R.
    Store32(dst, p0 | p1 << 24);
    Store32(dst + 4, p1 >> 8 | p2 << 16);
    Store32(dst + 8, p2 >> 16 | p3 << 8);
  }
  // The last 0 to 3 pixels are written byte by byte.
  for (; i < width; ++i, dst += 3) {
    const uint32_t p = table[src[i]];
    dst[0] = static_cast<uint8_t>(p);
    dst[1] = static_cast<uint8_t>(p >> 8);
    dst[2] = static_cast<uint8_t>(p >> 16);
  }
}
void Index8To32Keep(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += left;
  for (int32_t i = 0; i < width; ++i, dst += 4) Store32(dst, (Load32(dst) & 0xFF000000u) | c.table[src[i]]);
}
void Index8To32(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += left;
  for (int32_t i = 0; i < width; ++i, dst += 4) Store32(dst, c.table[src[i]]);
}

// True-colour sources.
void Copy24(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  // 24-bit sources are already B, G, R, so the bytes copy straight through.
  std::memcpy(dst, src + static_cast<size_t>(left) * 3, static_cast<size_t>(width) * 3);
}
// Only chosen for CMYK 32-bit sources into kCmyk32 targets, where the bytes are identical.
void Copy32(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  std::memcpy(dst, src + static_cast<size_t>(left) * 4, static_cast<size_t>(width) * 4);
}
void Rgb32To24(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += static_cast<size_t>(left) * 4;
  int32_t i = 0;
  for (; i + 4 <= width; i += 4, src += 16, dst += 12) {
    // The 0xFFFFFF mask drops each source pixel's fourth byte so the same three-word packing as
    // Index8To24 applies.
    const uint32_t p0 = Load32(src) & 0xFFFFFF, p1 = Load32(src + 4) & 0xFFFFFF;
    const uint32_t p2 = Load32(src + 8) & 0xFFFFFF, p3 = Load32(src + 12) & 0xFFFFFF;
    Store32(dst, p0 | p1 << 24);
    Store32(dst + 4, p1 >> 8 | p2 << 16);
    Store32(dst + 8, p2 >> 16 | p3 << 8);
  }
  for (; i < width; ++i, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}
void Rgb24To32Keep(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += static_cast<size_t>(left) * 3;
  int32_t i = 0;
  // Three source words hold four pixels.
  for (; i + 4 <= width; i += 4, src += 12, dst += 16) {
    // Three loaded words hold four 3-byte pixels: pixel 0 is w0's low three bytes, pixel 1 is w0's
    // top byte plus w1's low two, pixel 2 is w1's top two plus w2's low byte, pixel 3 is w2's top
    // three.
    const uint32_t w0 = Load32(src), w1 = Load32(src + 4), w2 = Load32(src + 8);
    Store32(dst, (Load32(dst) & 0xFF000000u) | (w0 & 0xFFFFFF));
    Store32(dst + 4, (Load32(dst + 4) & 0xFF000000u) | w0 >> 24 | (w1 & 0xFFFF) << 8);
    Store32(dst + 8, (Load32(dst + 8) & 0xFF000000u) | w1 >> 16 | (w2 & 0xFF) << 16);
    Store32(dst + 12, (Load32(dst + 12) & 0xFF000000u) | w2 >> 8);
  }
  for (; i < width; ++i, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}
void Rgb32To32Keep(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += static_cast<size_t>(left) * 4;
  for (int32_t i = 0; i < width; ++i, src += 4, dst += 4)
    Store32(dst, (Load32(dst) & 0xFF000000u) | (Load32(src) & 0xFFFFFF));
}
void GreyOfRgb(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  const int32_t bytes = c.src_bytes;
  src += static_cast<size_t>(left) * bytes;
  // Pixels are B, G, R in memory, so src[2] is red; src_bytes of 3 or 4 lets both depths share the
  // loop.
  for (int32_t i = 0; i < width; ++i, src += bytes) dst[i] = static_cast<uint8_t>(ZV_Grey(src[2], src[1], src[0]));
}
// CMYK to grey without a transform: from the black byte alone.
void GreyOfBlack(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += static_cast<size_t>(left) * 4;
  // The table holds the grey of each black level with C, M and Y at 0, built in SetupDirect, so C,
  // M and Y are ignored.
  for (int32_t i = 0; i < width; ++i, src += 4) dst[i] = static_cast<uint8_t>(c.table[src[3]]);
}
void CmykTo24(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += static_cast<size_t>(left) * 4;
  // The converted R, G, B land in dst[2], dst[1], dst[0], giving B, G, R memory order.
  for (int32_t i = 0; i < width; ++i, src += 4, dst += 3) Codec_CmykToRgb(src[0], src[1], src[2], src[3], dst[2], dst[1], dst[0]);
}
void CmykTo32Keep(const Converter&, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  src += static_cast<size_t>(left) * 4;
  // Only bytes 0 to 2 are written, so the destination's fourth byte is kept.
  for (int32_t i = 0; i < width; ++i, src += 4, dst += 4) Codec_CmykToRgb(src[0], src[1], src[2], src[3], dst[2], dst[1], dst[0]);
}

// Through the transform in chunks: 32-bit RGB pixels are packed to B, G, R
// first, and a 32-bit target takes the B, G, R output into bytes 0-2.
void Translate(const Converter& c, uint8_t* dst, const uint8_t* src, int32_t left, int32_t width) {
  // Chunks of 256 pixels keep both stack buffers at 768 bytes; a width of 600 runs as 256, 256 and
  // 88.
  constexpr int32_t kChunk = 256;
  uint8_t packed[kChunk * 3];
  uint8_t output[kChunk * 3];
  src += static_cast<size_t>(left) * c.src_bytes;
  for (int32_t done = 0; done < width;) {
    const int32_t n = width - done < kChunk ? width - done : kChunk;
    const uint8_t* in = src + static_cast<size_t>(done) * c.src_bytes;
    if (c.gather_rgb32) {
      // Dropping the fourth byte of each 32-bit RGB pixel gives the 3-byte input the transform
      // expects.
      for (int32_t i = 0; i < n; ++i) std::memcpy(packed + 3 * i, in + 4 * i, 3);
      in = packed;
    }
    if (c.scatter32) {
      // The transform writes 3-byte pixels into output, which are then spread into the first three
      // bytes of each 4-byte destination pixel, leaving the fourth untouched.
      c.icc->TranslateScanline(c.transform, output, in, n);
      uint8_t* out = dst + static_cast<size_t>(done) * 4;
      for (int32_t i = 0; i < n; ++i) std::memcpy(out + 4 * i, output + 3 * i, 3);
    } else {
      c.icc->TranslateScanline(c.transform, dst + static_cast<size_t>(done) * c.dst_bytes, in, n);
    }
    done += n;
  }
}

// A transform fits when it reads the source's bytes (3 for RGB, 4 for CMYK)
// and writes the target's; another one would run past the rows.
bool TransformFits(const IccTransform* transform, bool cmyk_source, Space space) {
  // Space's values are the byte counts 1, 3 and 4, so they compare directly with the transform's
  // output channels; Lab input is refused.
  return transform->lab_input == 0 && transform->input_channels == (cmyk_source ? 4 : 3) &&
         transform->output_channels == static_cast<int32_t>(space);
}

// The 2^bpp palette entries of an indexed source in the target's layout:
// grey bytes, B, G, R or C, M, Y, K. False for a CMYK target with RGB
// entries and no transform, or a transform that does not fit.
bool BuildEntryTable(const CZV_DIBSource* source, Space space, ICodec_IccModule* icc, IccTransform* transform,
                     uint8_t* out) {
  const int32_t count = source->GetPaletteSize();
  const bool cmyk = source->IsCmyk();
  if (icc) {
    if (!TransformFits(transform, cmyk, space)) return false;
    uint8_t in[256 * 4];
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t word = source->GetPaletteColour(i);
      if (cmyk) {
        // CMYK palette words hold C in the top byte (see the >> 24 below), so swapping the bytes
        // puts C, M, Y, K at bytes 0 to 3.
        Store32(in + 4 * i, __builtin_bswap32(word));
      } else {
        // RGB palette words give B as their low byte, so the transform reads B, G, R.
        in[3 * i] = static_cast<uint8_t>(word);
        in[3 * i + 1] = static_cast<uint8_t>(word >> 8);
        in[3 * i + 2] = static_cast<uint8_t>(word >> 16);
      }
    }
    icc->TranslateScanline(transform, out, in, count);
    return true;
  }
  // With no transform only CMYK palettes can fill a CMYK table, by reordering their words.
  if (space == Space::kCmyk) {
    if (!cmyk) return false;
    for (int32_t i = 0; i < count; ++i) Store32(out + 4 * i, __builtin_bswap32(source->GetPaletteColour(i)));
    return true;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t word = source->GetPaletteColour(i);
    uint8_t r = static_cast<uint8_t>(word >> 16), g = static_cast<uint8_t>(word >> 8), b = static_cast<uint8_t>(word);
    // For CMYK palettes r, g, b first hold M, Y, K; the call overwrites them with the converted
    // red, green and blue.
    if (cmyk) Codec_CmykToRgb(static_cast<uint8_t>(word >> 24), r, g, b, r, g, b);
    if (space == Space::kGrey) {
      out[i] = static_cast<uint8_t>(ZV_Grey(r, g, b));
    } else {
      // Stored B, G, R to match the routines' memory order.
      out[3 * i] = b;
      out[3 * i + 1] = g;
      out[3 * i + 2] = r;
    }
  }
  return true;
}

// The entry table as the converter's per-index words.
bool BuildEntryWords(const CZV_DIBSource* source, Space space, ICodec_IccModule* icc, IccTransform* transform,
                     uint32_t* table) {
  // Room for 256 entries of up to four bytes, the largest layout BuildEntryTable writes.
  uint8_t entries[256 * 4];
  if (!BuildEntryTable(source, space, icc, transform, entries)) return false;
  const int32_t count = source->GetPaletteSize();
  for (int32_t i = 0; i < count; ++i) {
    switch (space) {
      case Space::kGrey:
        table[i] = entries[i];
        break;
      case Space::kBgr:
        // B becomes the low byte, leaving the top byte 0 for the packing routines.
        table[i] = entries[3 * i] | entries[3 * i + 1] << 8 | static_cast<uint32_t>(entries[3 * i + 2]) << 16;
        break;
      case Space::kCmyk:
        // The word keeps C, M, Y, K in bytes 0 to 3 as a kCmyk32 pixel.
        table[i] = Load32(entries + 4 * i);
        break;
    }
  }
  return true;
}

// Formats with an alpha variant map to the same kind, since the conversion only fills the colour
// or index buffer.
enum class Target { kMask8, kIndexRgb, kRgb24, kRgb32, kIndexCmyk, kCmyk32, kNone };

Target TargetOf(int32_t format) {
  switch (format) {
    case ZV_FMT_MASK8:
      return Target::kMask8;
    case ZV_FMT_RGB8:
    case ZV_FMT_RGB8A:
      return Target::kIndexRgb;
    case ZV_FMT_RGB24:
    case ZV_FMT_RGB24A:
      return Target::kRgb24;
    case ZV_FMT_RGB32:
    case ZV_FMT_ARGB32:
      return Target::kRgb32;
    case ZV_FMT_CMYK8:
    case ZV_FMT_CMYK8A:
      return Target::kIndexCmyk;
    case ZV_FMT_CMYK32:
    case ZV_FMT_CMYK32A:
      return Target::kCmyk32;
    default:
      return Target::kNone;
  }
}

// Sets the converter up to translate true-colour rows.
bool SetupTranslate(Converter& c, const CZV_DIBSource* source, Space space, bool scatter32, ICodec_IccModule* icc,
                    IccTransform* transform) {
  // Only 32-bit CMYK counts, since this is reached just for 24- and 32-bit sources.
  const bool cmyk = source->IsCmyk() && source->GetBPP() == 32;
  // A 32-bit RGB target takes three output bytes per pixel, so the transform must write B, G, R
  // whatever Space was passed.
  if (!TransformFits(transform, cmyk, scatter32 ? Space::kBgr : space)) return false;
  c.row = Translate;
  c.icc = icc;
  c.transform = transform;
  c.src_bytes = source->GetBPP() / 8;
  c.dst_bytes = static_cast<int32_t>(space);
  c.gather_rgb32 = source->GetBPP() == 32 && !cmyk;
  c.scatter32 = scatter32;
  return true;
}

// Row routines for a target whose pixels are not palette indices.
bool SetupDirect(Converter& c, Target target, const CZV_DIBSource* source, ICodec_IccModule* icc,
                 IccTransform* transform) {
  const int32_t bpp = source->GetBPP();
  const bool palette = source->GetPalette() != nullptr;
  const bool cmyk32 = bpp == 32 && source->IsCmyk();
  // kMask8 becomes grey, kCmyk32 CMYK, and the remaining kinds, kRgb24 and kRgb32, B, G, R.
  const Space space = target == Target::kMask8 ? Space::kGrey : target == Target::kCmyk32 ? Space::kCmyk : Space::kBgr;
  if (bpp == 1 || bpp == 8) {
    if (palette) {
      if (!BuildEntryWords(source, space, icc, transform, c.table)) return false;
    } else {
      for (uint32_t i = 0; i < 256; ++i) {
        // Without a palette, a 1-bit source means black or white: index 0 gives 0 and every other
        // index 255.
        const uint32_t level = bpp == 1 ? (i ? 255 : 0) : i;
        switch (space) {
          case Space::kGrey:
            c.table[i] = level;
            break;
          case Space::kBgr:
            // The level repeats in all three bytes: 0x80 gives 0x808080.
            c.table[i] = level * 0x010101u;
            break;
          case Space::kCmyk:
            // Grey becomes black ink alone: level 200 gives K = 55 in the top byte, C, M and Y 0.
            c.table[i] = (255 - level) << 24;
            break;
        }
      }
    }
    if (bpp == 1) {
      // kRgb32 keeps its fourth byte; the last choice serves kCmyk32, which takes whole words.
      c.row = target == Target::kMask8 ? Bits1To8
              : target == Target::kRgb24 ? Bits1To24
              : target == Target::kRgb32 ? Bits1To32Keep
                                         : Bits1To32;
    } else if (target == Target::kMask8) {
      // Grey sources without a palette already hold levels, so they copy.
      c.row = palette ? Index8To8 : Copy8;
    } else {
      c.row = target == Target::kRgb24 ? Index8To24 : target == Target::kRgb32 ? Index8To32Keep : Index8To32;
    }
    return true;
  }
  if (bpp != 24 && bpp != 32) return false;
  const bool scatter32 = target == Target::kRgb32;
  // With a transform every true-colour row goes through Translate, whatever the target.
  if (icc) return SetupTranslate(c, source, space, scatter32, icc, transform);
  c.src_bytes = bpp / 8;
  switch (target) {
    case Target::kMask8:
      if (cmyk32) {
        // One grey value per black level, so GreyOfBlack needs a single lookup per pixel.
        for (int32_t k = 0; k < 256; ++k) {
          uint8_t r, g, b;
          Codec_CmykToRgb(0, 0, 0, static_cast<uint8_t>(k), r, g, b);
          c.table[k] = static_cast<uint32_t>(ZV_Grey(r, g, b));
        }
        c.row = GreyOfBlack;
      } else {
        c.row = GreyOfRgb;
      }
      return true;
    case Target::kRgb24:
      c.row = bpp == 24 ? Copy24 : cmyk32 ? CmykTo24 : Rgb32To24;
      return true;
    case Target::kRgb32:
      c.row = bpp == 24 ? Rgb24To32Keep : cmyk32 ? CmykTo32Keep : Rgb32To32Keep;
      return true;
    case Target::kCmyk32:
      // RGB sources need a transform.
      if (!cmyk32) return false;
      c.row = Copy32;
      return true;
    default:
      return false;
  }
}

bool RunRows(const Converter& c, uint8_t* dest, int32_t dest_pitch, int32_t width, int32_t height,
             const CZV_DIBSource* source, int32_t src_left, int32_t src_top) {
  for (int32_t row = 0; row < height; ++row) {
    // Rows follow dest_pitch apart; a missing scanline stops with false, leaving the rows already
    // written in place.
    const uint8_t* src = source->GetScanline(src_top + row);
    if (!src) return false;
    c.row(c, dest + static_cast<ptrdiff_t>(row) * dest_pitch, src, src_left, width);
  }
  return true;
}

struct PaletteDeleter {
  // Releases the palette from ZV_Allocate on every early return; release() hands it to the caller
  // on success.
  void operator()(uint32_t* palette) const { ZV_Release(palette, 0); }
};
using PaletteOwner = std::unique_ptr<uint32_t, PaletteDeleter>;

// Targets of 8-bit indices: the indices and the palette handed out.
bool ConvertToIndexed(Target target, uint8_t* dest, int32_t dest_pitch, int32_t width, int32_t height,
                      const CZV_DIBSource* source, int32_t src_left, int32_t src_top, uint32_t*& palette_out,
                      ICodec_IccModule* icc, IccTransform* transform) {
  const int32_t bpp = source->GetBPP();
  const bool has_palette = source->GetPalette() != nullptr;
  Converter c;
  // 8-bit sources without a palette copy their levels as indices and hand out no palette;
  // palette_out stays null.
  if (bpp == 8 && !has_palette) {
    c.row = Copy8;
    return RunRows(c, dest, dest_pitch, width, height, source, src_left, src_top);
  }
  PaletteOwner palette(static_cast<uint32_t*>(ZV_Allocate(256, sizeof(uint32_t), 0)));
  if (!palette) return false;
  // Zeroed so entries past the source's palette size read as 0.
  std::memset(palette.get(), 0, 256 * sizeof(uint32_t));
  const bool rgb_target = target == Target::kIndexRgb;
  if ((bpp == 1 || bpp == 8) && has_palette) {
    const int32_t count = source->GetPaletteSize();
    // RGB palette words already have the destination's form, so they copy unchanged.
    if (rgb_target && !source->IsCmyk() && !icc) {
      std::memcpy(palette.get(), source->GetPalette(), count * sizeof(uint32_t));
    } else {
      const Space space = rgb_target ? Space::kBgr : Space::kCmyk;
      if (!BuildEntryWords(source, space, icc, transform, palette.get())) return false;
      // Opaque ARGB words, or CMYK words from C, M, Y, K bytes.
      for (int32_t i = 0; i < count; ++i)
        palette.get()[i] = rgb_target ? 0xFF000000u | palette.get()[i] : __builtin_bswap32(palette.get()[i]);
    }
    // With table 0 and 1, Bits1To8 writes each source bit as index 0 or 1.
    c.table[0] = 0;
    c.table[1] = 1;
    c.row = bpp == 1 ? Bits1To8 : Copy8;
    if (!RunRows(c, dest, dest_pitch, width, height, source, src_left, src_top)) return false;
    palette_out = palette.release();
    return true;
  }
  if (bpp != 24 && bpp != 32) return false;
  CZV_PaletteBuilder builder;
  if (source->IsCmyk()) {
    // Through an RGB copy of the window.
    if (!rgb_target) return false;
    const CZV_IntRect window{src_left, src_top, src_left + width, src_top + height};
    // The copy holds only the window, so the builder reads it from its origin.
    std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter> copy(source->CloneConvert(ZV_FMT_RGB24, &window, transform));
    if (!copy || !builder.Reduce(copy.get(), 0, 0, width, height, dest, dest_pitch)) return false;
    std::memcpy(palette.get(), builder.GetPalette(), 256 * sizeof(uint32_t));
    palette_out = palette.release();
    return true;
  }
  // An indexed CMYK target can only be reached from RGB through a transform.
  if (!rgb_target && !icc) return false;
  const Space space = rgb_target ? Space::kBgr : Space::kCmyk;
  if (icc && !TransformFits(transform, false, space)) return false;
  // Writes the indices into dest and builds the 256-entry palette they refer to.
  if (!builder.Reduce(source, src_left, src_top, width, height, dest, dest_pitch)) return false;
  std::memcpy(palette.get(), builder.GetPalette(), 256 * sizeof(uint32_t));
  if (icc) {
    uint8_t in[256 * 3];
    uint8_t out[256 * 4];
    for (int32_t i = 0; i < 256; ++i) {
      const uint32_t word = palette.get()[i];
      in[3 * i] = static_cast<uint8_t>(word);
      in[3 * i + 1] = static_cast<uint8_t>(word >> 8);
      in[3 * i + 2] = static_cast<uint8_t>(word >> 16);
    }
    icc->TranslateScanline(transform, out, in, 256);
    for (int32_t i = 0; i < 256; ++i) {
      // RGB output is three bytes per entry, made opaque; CMYK output is four bytes, swapped so C
      // is the top byte.
      palette.get()[i] = rgb_target ? 0xFF000000u | out[3 * i] | out[3 * i + 1] << 8 | out[3 * i + 2] << 16
                                    : __builtin_bswap32(Load32(out + 4 * i));
    }
  }
  palette_out = palette.release();
  return true;
}

}  // namespace

ICodec_IccModule* ZV_GetIccModule(const IccTransform* transform) {
  // Null when there is no transform or when the graphics module, codec set or ICC module is
  // absent.
  if (!transform) return nullptr;
  const CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  CCodec_ModuleSet* codecs = module ? module->GetCodecModule() : nullptr;
  return codecs ? codecs->GetIccModule() : nullptr;
}

bool ZV_ConvertBuffer(int32_t dest_format, uint8_t* dest, int32_t dest_pitch, int32_t width, int32_t height,
                      const CZV_DIBSource* source, int32_t src_left, int32_t src_top, uint32_t*& palette_out,
                      IccTransform* transform) {
  palette_out = nullptr;
  // The window is tested as src_left > GetWidth() - width rather than adding, so the check needs
  // no sum of the two coordinates.
  if (!dest || !source || width <= 0 || height <= 0 || src_left < 0 || src_top < 0 ||
      src_left > source->GetWidth() - width || src_top > source->GetHeight() - height)
    return false;
  ICodec_IccModule* icc = ZV_GetIccModule(transform);
  // Without a module the transform is dropped and conversions run without colour management.
  if (!icc) transform = nullptr;
  const Target target = TargetOf(dest_format);
  switch (target) {
    case Target::kNone:
      return false;
    case Target::kIndexRgb:
    case Target::kIndexCmyk:
      return ConvertToIndexed(target, dest, dest_pitch, width, height, source, src_left, src_top, palette_out,
                              icc, transform);
    default:
      break;
  }
  Converter c;
  // SetupDirect returns false for unsupported depths, mismatched transforms and RGB sources into
  // CMYK targets without a transform.
  if (!SetupDirect(c, target, source, icc, transform)) return false;
  return RunRows(c, dest, dest_pitch, width, height, source, src_left, src_top);
}
