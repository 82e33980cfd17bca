// CompositeBitmap and CompositeMask with fuzzed formats, sizes, windows,
// offsets, blend types and clip regions (plain, with a coverage mask of any
// size, or asking for a mask it lacks). Beside surviving the sanitizers:
// nothing outside the window, cut to both bitmaps and the clip box, ever
// changes; a refused call changes nothing; and the window composited whole
// equals it composited in two pieces side by side (so every row input is
// read at the right offset).
// Input: 32 bytes of parameters, then bytes that fill the pixels, palettes
// and masks in turn (repeated as needed).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "graphics/clip_region.h"
#include "graphics/dib.h"

namespace {

// Names the check that broke, for the crash report.
void Check(bool ok, const char* what, int line) {
  if (ok) return;
  std::fprintf(stderr, "composite_fuzzer: %s (line %d)\n", what, line);
  std::abort();
}
#define Require(ok) Check((ok), #ok, __LINE__)

const int32_t kFormats[] = {ZV_FMT_RGB1,  ZV_FMT_RGB8,   ZV_FMT_RGB24, ZV_FMT_RGB32,  ZV_FMT_MASK1,
                            ZV_FMT_MASK8, ZV_FMT_RGB8A,  ZV_FMT_RGB24A, ZV_FMT_ARGB32, ZV_FMT_CMYK1,
                            ZV_FMT_CMYK8, ZV_FMT_CMYK32, ZV_FMT_CMYK8A, ZV_FMT_CMYK32A};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
  uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | static_cast<uint32_t>(Byte()) << 24; }
};

// Cycles through the bytes after the parameters.
struct Filler {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  void Fill(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      p[i] = size ? data[at] : static_cast<uint8_t>(i * 37);
      if (size && ++at == size) at = 0;
    }
  }
  void Fill(CZV_DIBitmap* bitmap) {
    if (!bitmap || !bitmap->GetPixelBuffer()) return;
    Fill(bitmap->GetPixelBuffer(), static_cast<size_t>(bitmap->GetPitch()) * bitmap->GetHeight());
  }
};

struct BitmapDeleter {
  void operator()(CZV_DIBitmap* bitmap) const { delete bitmap; }
};
using Bitmap = std::unique_ptr<CZV_DIBitmap, BitmapDeleter>;

Bitmap Make(int32_t width, int32_t height, int32_t format, Filler& filler, bool palette) {
  Bitmap bitmap(new CZV_DIBitmap);
  Require(bitmap->Create(width, height, format));
  filler.Fill(bitmap.get());
  filler.Fill(bitmap->GetAlphaMask());
  const int32_t bpp = bitmap->GetBPP();
  if (palette && bpp <= 8 && !bitmap->IsAlphaMask()) {
    uint32_t entries[256];
    filler.Fill(reinterpret_cast<uint8_t*>(entries), sizeof(entries));
    bitmap->CopyPalette(entries, 256);
  }
  return bitmap;
}

Bitmap Copy(const CZV_DIBitmap& bitmap) {
  Bitmap copy(bitmap.Clone());
  Require(copy != nullptr);
  return copy;
}

// The bytes of every row that hold pixels (not the padding, which copies
// leave out), and the alpha mask's.
bool Same(const CZV_DIBitmap& a, const CZV_DIBitmap& b) {
  const size_t row = (static_cast<size_t>(a.GetWidth()) * a.GetBPP() + 7) / 8;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), row) != 0) return false;
  if (!a.GetAlphaMask()) return true;
  return Same(*a.GetAlphaMask(), *b.GetAlphaMask());
}

// Whether the pixel (x, y) of `a` and `b`, and its alpha byte, are alike.
bool SamePixel(const CZV_DIBitmap& a, const CZV_DIBitmap& b, int32_t x, int32_t y) {
  const int32_t bpp = a.GetBPP();
  const uint8_t* pa = a.GetScanline(y);
  const uint8_t* pb = b.GetScanline(y);
  if (bpp == 1) {
    if ((pa[x / 8] ^ pb[x / 8]) >> (7 - x % 8) & 1) return false;
  } else {
    const int32_t bytes = bpp / 8;
    if (std::memcmp(pa + x * bytes, pb + x * bytes, static_cast<size_t>(bytes)) != 0) return false;
  }
  if (!a.GetAlphaMask()) return true;
  return a.GetAlphaMask()->GetScanline(y)[x] == b.GetAlphaMask()->GetScanline(y)[x];
}

struct Window {
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // in the destination
  int64_t dx = 0, dy = 0;                             // destination minus source
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The window a call may touch, worked out apart from the bitmap code: the
// source window (a negative size counts backwards) cut to the source, moved
// to the destination, cut to it and to the clip box.
Window Expected(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height, const CZV_DIBitmap& dest,
                const CZV_DIBitmap& src, int32_t src_left, int32_t src_top, const CZV_ClipRgn* clip) {
  Window w;
  if (width == 0 || height == 0 || dest_left > dest.GetWidth() || dest_top > dest.GetHeight()) return w;
  int64_t l = src_left, t = src_top, r = static_cast<int64_t>(src_left) + width,
          b = static_cast<int64_t>(src_top) + height;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, src.GetWidth());
  b = std::min<int64_t>(b, src.GetHeight());
  w.dx = static_cast<int64_t>(dest_left) - src_left;
  w.dy = static_cast<int64_t>(dest_top) - src_top;
  w.left = std::max<int64_t>(l + w.dx, 0);
  w.top = std::max<int64_t>(t + w.dy, 0);
  w.right = std::min<int64_t>(r + w.dx, dest.GetWidth());
  w.bottom = std::min<int64_t>(b + w.dy, dest.GetHeight());
  if (clip) {
    const CZV_IntRect& box = clip->GetBox();
    w.left = std::max<int64_t>(w.left, box.left);
    w.top = std::max<int64_t>(w.top, box.top);
    w.right = std::min<int64_t>(w.right, box.right);
    w.bottom = std::min<int64_t>(w.bottom, box.bottom);
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t dest_format = kFormats[in.Byte() % 14];
  const int32_t src_format = kFormats[in.Byte() % 14];
  const int32_t dest_width = 1 + in.Byte() % 48, dest_height = 1 + in.Byte() % 24;
  const int32_t src_width = 1 + in.Byte() % 48, src_height = 1 + in.Byte() % 24;
  const uint8_t flags = in.Byte();
  const bool extreme = flags & 1, use_mask_call = flags & 2, palette = flags & 4;
  const int32_t byte_order = flags >> 3 & 1;
  const int32_t clip_kind = flags >> 4 & 3;  // none, rectangle, with a mask, asking for one it lacks
  const int32_t blend_type = static_cast<int8_t>(in.Byte());
  int32_t dest_left = in.Int16(), dest_top = in.Int16(), width = in.Int16(), height = in.Int16();
  int32_t src_left = in.Int16(), src_top = in.Int16();
  if (extreme) {
    // Values at the edges of the int32 range, one picked per bit.
    const uint8_t pick = in.Byte();
    int32_t* values[] = {&dest_left, &dest_top, &width, &height, &src_left, &src_top};
    for (int i = 0; i < 6; ++i)
      if (pick >> i & 1) *values[i] = *values[i] < 0 ? INT_MIN + (*values[i] & 7) : INT_MAX - (*values[i] & 7);
  }
  const CZV_IntRect box{in.Int16() % 64, in.Int16() % 64, in.Int16() % 64, in.Int16() % 64};
  const int32_t mask_width = 1 + in.Byte() % 64, mask_height = 1 + in.Byte() % 32;
  const uint32_t colour = in.Word();
  const uint32_t alpha_flag = in.Byte() & 1 ? ZV_AlphaFlag(in.Byte(), true, 0, true) : 0;
  Filler filler{data + in.at, size - std::min(size, in.at)};

  Bitmap dest = Make(dest_width, dest_height, dest_format, filler, palette);
  Bitmap src = Make(src_width, src_height, src_format, filler, palette);
  CZV_ClipRgn clip_region;
  const CZV_ClipRgn* clip = nullptr;
  if (clip_kind == 1) {
    clip_region.SetRect(box);
    clip = &clip_region;
  } else if (clip_kind == 2) {
    CZV_SharedMask* coverage = CZV_SharedMask::Create(mask_width, mask_height);
    Require(coverage != nullptr);
    filler.Fill(coverage);
    clip_region.SetMask(box, coverage);
    coverage->Release();
    clip = &clip_region;
  } else if (clip_kind == 3) {
    clip_region.Set(ZV_CLIP_MASK, box, nullptr);
    clip = &clip_region;
  }

  const auto run = [&](CZV_DIBitmap& target, int32_t dl, int32_t dt, int32_t w, int32_t h, int32_t sl, int32_t st) {
    if (use_mask_call)
      return target.CompositeMask(dl, dt, w, h, src.get(), colour, sl, st, blend_type, clip, byte_order, alpha_flag,
                                  nullptr);
    return target.CompositeBitmap(dl, dt, w, h, src.get(), sl, st, blend_type, clip, byte_order, nullptr);
  };

  const Bitmap before = Copy(*dest);
  const bool done = run(*dest, dest_left, dest_top, width, height, src_left, src_top);
  if (!done) {
    Require(Same(*before, *dest));
    return 0;
  }
  const Window window = Expected(dest_left, dest_top, width, height, *before, *src, src_left, src_top, clip);
  for (int32_t y = 0; y < dest_height; ++y)
    for (int32_t x = 0; x < dest_width; ++x)
      if (window.Empty() || !window.Contains(x, y)) Require(SamePixel(*before, *dest, x, y));
  if (window.Empty()) return 0;

  // The same window in two pieces, split at a column the input picks.
  const int32_t w = static_cast<int32_t>(window.right - window.left);
  const int32_t h = static_cast<int32_t>(window.bottom - window.top);
  const int32_t left = static_cast<int32_t>(window.left), top = static_cast<int32_t>(window.top);
  const int32_t sl = static_cast<int32_t>(window.left - window.dx), st = static_cast<int32_t>(window.top - window.dy);
  const int32_t split = w > 1 ? 1 + static_cast<int32_t>(colour % static_cast<uint32_t>(w - 1)) : w;
  Bitmap pieces = Copy(*before);
  Require(run(*pieces, left, top, split, h, sl, st));
  if (split < w) Require(run(*pieces, left + split, top, w - split, h, sl + split, st));
  Require(Same(*dest, *pieces));
  return 0;
}
