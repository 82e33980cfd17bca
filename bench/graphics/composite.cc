// Compositing beside pixman: each Composite... entry composites a 2048 x 2048
// window with CZV_DIBitmap::CompositeBitmap or CompositeMask and then the
// same pixels with pixman_image_composite32 (straight sources premultiplied
// into a copy for pixman beforehand) through the shared pairing, with ours
// over pixman's as `ratio`. Both start from the same destination every pass,
// and their results agree (to the rounding) before the clock runs. Part of
// graphics_bench.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_pair.h"
#include "graphics/blend.h"
#include "graphics/clip_region.h"
#include "graphics/dib.h"

namespace {

constexpr int32_t kSize = 2048;

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

Bitmap RandomBitmap(int32_t format, uint32_t seed) {
  Bitmap bitmap(new CZV_DIBitmap);
  if (!bitmap->Create(kSize, kSize, format)) return nullptr;
  uint8_t* p = bitmap->GetPixelBuffer();
  const size_t size = static_cast<size_t>(bitmap->GetPitch()) * kSize;
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(Next(seed));
  return bitmap;
}

pixman_image_t* Image(pixman_format_code_t format, const CZV_DIBitmap& bitmap) {
  return pixman_image_create_bits(format, kSize, kSize, reinterpret_cast<uint32_t*>(bitmap.GetPixelBuffer()),
                                  bitmap.GetPitch());
}

// A premultiplied copy of a straight ARGB32 bitmap.
Bitmap Premultiplied(const CZV_DIBitmap& straight) {
  Bitmap copy(straight.Clone());
  if (!copy) return nullptr;
  uint8_t* p = copy->GetPixelBuffer();
  for (size_t i = 0; i < static_cast<size_t>(kSize) * kSize; ++i, p += 4)
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
  return copy;
}

// One case: our operation and pixman's on destinations that start equal.
struct Case {
  Bitmap dest;          // ours, restored from `backdrop` before each pass
  Bitmap pixman_dest;   // pixman's
  Bitmap backdrop;
  Bitmap pixman_backdrop;  // premultiplied for ARGB32 destinations
  std::function<bool()> ours;
  pixman_op_t op = PIXMAN_OP_OVER;
  pixman_image_t* src = nullptr;
  pixman_image_t* mask = nullptr;
  pixman_image_t* dst = nullptr;
  std::vector<Bitmap> keep;  // bitmaps pixman's images point into
  CZV_ClipRgn clip;

  ~Case() {
    for (pixman_image_t* image : {src, mask, dst})
      if (image) pixman_image_unref(image);
  }
  bool Ready() const { return dest && pixman_dest && src && dst && ours; }
  void RestoreOurs() {
    std::memcpy(dest->GetPixelBuffer(), backdrop->GetPixelBuffer(), static_cast<size_t>(dest->GetPitch()) * kSize);
  }
  void RestorePixman() {
    std::memcpy(pixman_dest->GetPixelBuffer(), pixman_backdrop->GetPixelBuffer(),
                static_cast<size_t>(pixman_dest->GetPitch()) * kSize);
  }
  // The largest difference of a colour byte (premultiplied, as pixman keeps
  // them, where the destination has alpha) and of an alpha byte.
  int LargestDifference() const {
    const bool alpha = dest->GetFormat() == ZV_FMT_ARGB32;
    int most = 0;
    for (int32_t y = 0; y < kSize; ++y) {
      const uint8_t* a = dest->GetScanline(y);
      const uint8_t* b = pixman_dest->GetScanline(y);
      for (int32_t x = 0; x < kSize; ++x, a += 4, b += 4) {
        for (int k = 0; k < (alpha ? 4 : 3); ++k) {
          const int ours = alpha && k < 3 ? (a[k] * a[3] + 127) / 255 : a[k];
          most = std::max(most, std::abs(ours - b[k]));
        }
      }
    }
    return most;
  }
  void Pixman() {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::DoNotOptimize(pixman_dest->GetPixelBuffer());
  }
};

// A destination (ours and pixman's) over a random backdrop; ARGB32
// backdrops get pixman's premultiplied form too.
void MakeDest(Case& c, int32_t format, pixman_format_code_t pixman_format) {
  c.backdrop = RandomBitmap(format, 99);
  if (!c.backdrop) return;
  c.pixman_backdrop = format == ZV_FMT_ARGB32 ? Premultiplied(*c.backdrop) : Bitmap(c.backdrop->Clone());
  c.dest.reset(c.backdrop->Clone());
  if (c.pixman_backdrop) c.pixman_dest.reset(c.pixman_backdrop->Clone());
  if (c.pixman_dest) c.dst = Image(pixman_format, *c.pixman_dest);
}

// A straight ARGB32 source and pixman's premultiplied copy of it.
void ArgbSource(Case& c, int32_t blend) {
  Bitmap source = RandomBitmap(ZV_FMT_ARGB32, 7);
  if (!source) return;
  Bitmap premultiplied = Premultiplied(*source);
  if (!premultiplied) return;
  c.src = Image(PIXMAN_a8r8g8b8, *premultiplied);
  const CZV_DIBitmap* s = source.get();
  CZV_DIBitmap* d = c.dest.get();
  c.ours = [=] { return d->CompositeBitmap(0, 0, kSize, kSize, s, 0, 0, blend, nullptr, 0, nullptr); };
  c.keep.push_back(std::move(source));
  c.keep.push_back(std::move(premultiplied));
}

Case* ArgbOntoRgb32() {
  static Case c;
  if (!c.dest) {
    MakeDest(c, ZV_FMT_RGB32, PIXMAN_x8r8g8b8);
    ArgbSource(c, ZV_BLEND_NORMAL);
  }
  return &c;
}

Case* ArgbOntoArgb32() {
  static Case c;
  if (!c.dest) {
    MakeDest(c, ZV_FMT_ARGB32, PIXMAN_a8r8g8b8);
    ArgbSource(c, ZV_BLEND_NORMAL);
  }
  return &c;
}

Case* ArgbMultiplyOntoRgb32() {
  static Case c;
  if (!c.dest) {
    MakeDest(c, ZV_FMT_RGB32, PIXMAN_x8r8g8b8);
    ArgbSource(c, ZV_BLEND_MULTIPLY);
    c.op = PIXMAN_OP_MULTIPLY;
  }
  return &c;
}

// A clip region of random coverage over the whole window, and pixman's a8
// mask over the same bytes.
bool RandomClip(Case& c) {
  CZV_SharedMask* coverage = CZV_SharedMask::Create(kSize, kSize);
  if (!coverage) return false;
  uint32_t seed = 5;
  uint8_t* p = coverage->GetPixelBuffer();
  for (size_t i = 0; i < static_cast<size_t>(coverage->GetPitch()) * kSize; ++i)
    p[i] = static_cast<uint8_t>(Next(seed));
  c.clip.SetMask({0, 0, kSize, kSize}, coverage);
  c.mask = Image(PIXMAN_a8, *coverage);
  coverage->Release();
  return true;
}

Case* Rgb24ClipOntoRgb32() {
  static Case c;
  if (!c.dest) {
    MakeDest(c, ZV_FMT_RGB32, PIXMAN_x8r8g8b8);
    Bitmap source = RandomBitmap(ZV_FMT_RGB24, 7);
    if (!source || !RandomClip(c)) return &c;
    c.src = Image(PIXMAN_r8g8b8, *source);
    const CZV_DIBitmap* s = source.get();
    CZV_DIBitmap* d = c.dest.get();
    const CZV_ClipRgn* clip = &c.clip;
    c.ours = [=] { return d->CompositeBitmap(0, 0, kSize, kSize, s, 0, 0, ZV_BLEND_NORMAL, clip, 0, nullptr); };
    c.keep.push_back(std::move(source));
  }
  return &c;
}

Case* Palette8OntoRgb32() {
  static Case c;
  static pixman_indexed_t colours;
  if (!c.dest) {
    MakeDest(c, ZV_FMT_RGB32, PIXMAN_x8r8g8b8);
    Bitmap source = RandomBitmap(ZV_FMT_RGB8, 7);
    if (!source) return &c;
    uint32_t seed = 3;
    for (int32_t i = 0; i < 256; ++i) {
      source->SetPaletteColour(i, 0xFF000000u | Next(seed));
      colours.rgba[i] = source->GetPaletteColour(i);
    }
    c.src = Image(PIXMAN_c8, *source);
    pixman_image_set_indexed(c.src, &colours);
    const CZV_DIBitmap* s = source.get();
    CZV_DIBitmap* d = c.dest.get();
    c.ours = [=] { return d->CompositeBitmap(0, 0, kSize, kSize, s, 0, 0, ZV_BLEND_NORMAL, nullptr, 0, nullptr); };
    c.keep.push_back(std::move(source));
  }
  return &c;
}

// A solid colour through a random mask of 8 or 1 bits.
Case* MaskOntoRgb32(int32_t mask_format) {
  static Case cases[2];
  Case& c = cases[mask_format == ZV_FMT_MASK1 ? 1 : 0];
  if (!c.dest) {
    MakeDest(c, ZV_FMT_RGB32, PIXMAN_x8r8g8b8);
    Bitmap mask = RandomBitmap(mask_format, 11);
    if (!mask) return &c;
    constexpr uint32_t kColour = 0xFF3070C0u;
    const pixman_color_t solid{0x3030, 0x7070, 0xC0C0, 0xFFFF};
    c.src = pixman_image_create_solid_fill(&solid);
    if (mask_format == ZV_FMT_MASK1) {
      // pixman reads a1 bits least significant first on little-endian
      // machines: its mask is a bit-reversed copy.
      Bitmap reversed(mask->Clone());
      if (!reversed) return &c;
      uint8_t* p = reversed->GetPixelBuffer();
      for (size_t i = 0; i < static_cast<size_t>(reversed->GetPitch()) * kSize; ++i) {
        uint8_t v = p[i], r = 0;
        for (int b = 0; b < 8; ++b) r = static_cast<uint8_t>(r << 1 | (v >> b & 1));
        p[i] = r;
      }
      c.mask = Image(PIXMAN_a1, *reversed);
      c.keep.push_back(std::move(reversed));
    } else {
      c.mask = Image(PIXMAN_a8, *mask);
    }
    const CZV_DIBitmap* m = mask.get();
    CZV_DIBitmap* d = c.dest.get();
    c.ours = [=] {
      return d->CompositeMask(0, 0, kSize, kSize, m, kColour, 0, 0, ZV_BLEND_NORMAL, nullptr, 0, 0, nullptr);
    };
    c.keep.push_back(std::move(mask));
  }
  return &c;
}

void RunRatio(benchmark::State& state, Case* c) {
  if (!c->Ready()) return state.SkipWithError("could not make the bitmaps");
  bool composited = true;
  PairOptions options;
  // Ours divides by 255 where pixman rounds in steps of its own.
  options.same = [&] {
    const int most = c->LargestDifference();
    state.counters["max_difference"] = most;
    return composited && most <= 2;
  };
  RunPair(
      state,
      PairSide{"ours",
               [&] {
                 composited = c->ours() && composited;
                 benchmark::DoNotOptimize(c->dest->GetPixelBuffer());
               },
               [&] { c->RestoreOurs(); }},
      PairSide{"pixman", [&] { c->Pixman(); }, [&] { c->RestorePixman(); }}, options);
}

void BM_CompositeArgbOntoRgb32(benchmark::State& state) { RunRatio(state, ArgbOntoRgb32()); }
void BM_CompositeArgbOntoArgb32(benchmark::State& state) { RunRatio(state, ArgbOntoArgb32()); }
void BM_CompositeRgb24ClipOntoRgb32(benchmark::State& state) { RunRatio(state, Rgb24ClipOntoRgb32()); }
void BM_CompositeMask8OntoRgb32(benchmark::State& state) { RunRatio(state, MaskOntoRgb32(ZV_FMT_MASK8)); }
void BM_CompositeMask1OntoRgb32(benchmark::State& state) { RunRatio(state, MaskOntoRgb32(ZV_FMT_MASK1)); }
void BM_CompositePalette8OntoRgb32(benchmark::State& state) { RunRatio(state, Palette8OntoRgb32()); }
void BM_CompositeArgbMultiplyOntoRgb32(benchmark::State& state) { RunRatio(state, ArgbMultiplyOntoRgb32()); }

BENCHMARK(BM_CompositeArgbOntoRgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeArgbOntoArgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeRgb24ClipOntoRgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeMask8OntoRgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeMask1OntoRgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositePalette8OntoRgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeArgbMultiplyOntoRgb32)->Unit(benchmark::kMillisecond);

}  // namespace
