// Bitmap format codes, channel numbers and the 32-bit colour words that pass
// to and from bitmaps.
#pragma once

#include <cstdint>

// A format is flags << 8 | bits per pixel.
enum : int32_t {
  ZV_FMT_FLAG_MASK = 0x01,
  ZV_FMT_FLAG_ALPHA = 0x02,  // a separate 8-bit mask, except ZV_FMT_ARGB32 (inline)
  ZV_FMT_FLAG_CMYK = 0x04,
};

enum : int32_t {
  ZV_FMT_INVALID = 0,
  ZV_FMT_RGB1 = 0x001,    // palette index bits, leftmost pixel in the top bit
  ZV_FMT_RGB8 = 0x008,    // palette index, or grey without a palette
  ZV_FMT_RGB24 = 0x018,   // B, G, R
  ZV_FMT_RGB32 = 0x020,   // B, G, R, unused
  ZV_FMT_MASK1 = 0x101,   // coverage bit
  ZV_FMT_MASK8 = 0x108,   // coverage 0-255
  ZV_FMT_RGB8A = 0x208,
  ZV_FMT_RGB24A = 0x218,
  ZV_FMT_ARGB32 = 0x220,  // B, G, R, A
  ZV_FMT_CMYK1 = 0x401,
  ZV_FMT_CMYK8 = 0x408,   // palette index, or 255 - black without a palette
  ZV_FMT_CMYK32 = 0x420,  // C, M, Y, K
  ZV_FMT_CMYK8A = 0x608,
  ZV_FMT_CMYK32A = 0x620,
};

constexpr int32_t ZV_FormatBpp(int32_t format) { return format & 0xFF; }
constexpr int32_t ZV_FormatFlags(int32_t format) { return format >> 8; }
constexpr int32_t ZV_MakeFormat(int32_t bpp, int32_t flags) { return flags << 8 | bpp; }
constexpr bool ZV_FormatIsCmyk(int32_t format) { return (format & (ZV_FMT_FLAG_CMYK << 8)) != 0; }
constexpr bool ZV_FormatHasAlpha(int32_t format) { return (format & (ZV_FMT_FLAG_ALPHA << 8)) != 0; }
constexpr bool ZV_FormatIsMask(int32_t format) { return (format & (ZV_FMT_FLAG_MASK << 8)) != 0; }

// Channels of LoadChannel and FillChannel; the byte offset inside a pixel is
// ZV_ChannelOffset.
enum ZV_DibChannel : int32_t {
  ZV_CHANNEL_RED = 1,
  ZV_CHANNEL_GREEN = 2,
  ZV_CHANNEL_BLUE = 3,
  ZV_CHANNEL_CYAN = 4,
  ZV_CHANNEL_MAGENTA = 5,
  ZV_CHANNEL_YELLOW = 6,
  ZV_CHANNEL_BLACK = 7,
  ZV_CHANNEL_ALPHA = 8,
};
// 2, 1, 0 for red, green, blue; 0 to 3 for cyan to black; 3 for alpha.
int32_t ZV_ChannelOffset(int32_t channel);

// Colour words: ARGB as A << 24 | R << 16 | G << 8 | B, CMYK as
// C << 24 | M << 16 | Y << 8 | K.
constexpr uint32_t ZV_ArgbEncode(int32_t a, int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
constexpr uint32_t ZV_CmykEncode(int32_t c, int32_t m, int32_t y, int32_t k) { return ZV_ArgbEncode(c, m, y, k); }

// The four bytes of a word from the top: A, R, G, B (or C, M, Y, K).
inline void ZV_SplitArgb(uint32_t word, int32_t& a, int32_t& r, int32_t& g, int32_t& b) {
  a = static_cast<int32_t>(word >> 24);
  r = static_cast<int32_t>(word >> 16 & 0xFF);
  g = static_cast<int32_t>(word >> 8 & 0xFF);
  b = static_cast<int32_t>(word & 0xFF);
}

// The alpha byte and a Windows COLORREF 0x00BBGGRR of an ARGB word.
inline void ZV_ArgbToColorRef(uint32_t argb, int32_t& alpha, uint32_t& colorref) {
  alpha = static_cast<int32_t>(argb >> 24);
  colorref = (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF);
}

// The alpha flag word (ZV_AlphaFlag): bits 0-7 fill alpha, bits 8-15 colour
// type (non-zero: the colour word is CMYK), bits 16-23 stroke alpha, bits
// 24-31 non-zero selects the fill alpha, zero the stroke alpha.
constexpr uint32_t ZV_AlphaFlag(int32_t fill_alpha, bool cmyk, int32_t stroke_alpha, bool fill) {
  return static_cast<uint32_t>(fill_alpha & 0xFF) | (cmyk ? 1u << 8 : 0u) |
         static_cast<uint32_t>(stroke_alpha & 0xFF) << 16 | (fill ? 1u << 24 : 0u);
}
constexpr bool ZV_AlphaFlagIsCmyk(uint32_t flag) { return (flag >> 8 & 0xFF) != 0; }
// The fill alpha when the selector is set, else the stroke alpha.
constexpr int32_t ZV_AlphaFlagAlpha(uint32_t flag) {
  return static_cast<int32_t>((flag >> 24) != 0 ? flag & 0xFF : flag >> 16 & 0xFF);
}

// Grey level of an RGB colour, the engine's one weighting.
constexpr int32_t ZV_Grey(int32_t r, int32_t g, int32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }
