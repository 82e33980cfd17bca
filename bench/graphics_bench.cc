// The graphics engine beside pixman: bitmap format conversions of a 4096 x
// 4096 image against pixman_image_composite32 with PIXMAN_OP_SRC on the same
// pixels. The ...Ratio entries run through the shared pairing (both sides in
// every iteration, the order alternating, processor time, the two bitmaps
// compared before the clock) and give ours over pixman's as `ratio`.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "bench/bench_pair.h"
#include "graphics/convert.h"
#include "graphics/dib.h"

namespace {

// Both sides work on square images of this side, so each pass covers 4096 x 4096 = 16,777,216
// pixels.
constexpr int32_t kSize = 4096;

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

// Returns null when the bitmap cannot be created, which leaves the Conversion not Ready.
Bitmap RandomBitmap(int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  if (!bitmap->Create(kSize, kSize, format)) return nullptr;
  // The fixed seed gives the same pixels on every run and for every Conversion built from the same
  // format.
  uint32_t state = 7;
  uint8_t* p = bitmap->GetPixelBuffer();
  // The pitch counts any row padding, so padding bytes are filled as well.
  const size_t size = static_cast<size_t>(bitmap->GetPitch()) * kSize;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    // Only the generator's top byte is kept, since the low bits of a power-of-two linear
    // congruential generator repeat with short periods.
    p[i] = static_cast<uint8_t>(state >> 24);
  }
  if (bitmap->GetBPP() == 8) {
    // Every palette entry gets its top byte set to 0xFF, with the colour bits varying by index.
    for (int32_t i = 0; i < 256; ++i) bitmap->SetPaletteColour(i, 0xFF000000u | static_cast<uint32_t>(i * 0x9E3779u));
  }
  return bitmap;
}

// One conversion: a source, a destination for each side, and pixman's images
// over the source and its destination.
struct Conversion {
  Conversion(int32_t source_format, pixman_format_code_t pixman_source, int32_t target_format,
             pixman_format_code_t pixman_target)
      : target(target_format), source(RandomBitmap(source_format)), dest(new CZV_DIBitmap),
        peer_dest(new CZV_DIBitmap) {
    // On any failure both images stay null, so Ready() is false and every runner skips with an
    // error.
    if (!source || !dest->Create(kSize, kSize, target_format) || !peer_dest->Create(kSize, kSize, target_format)) {
      return;
    }
    // pixman is given the same palette as our source, so a c8 index maps to the same colour on
    // both sides.
    if (source->GetBPP() == 8) {
      for (int32_t i = 0; i < 256; ++i) colours.rgba[i] = source->GetPaletteColour(i);
    }
    // pixman reads the source bitmap's own buffer with its pitch as the stride, so the bitmap must
    // outlive the image.
    src_image = pixman_image_create_bits(pixman_source, kSize, kSize,
                                         reinterpret_cast<uint32_t*>(source->GetPixelBuffer()), source->GetPitch());
    if (source->GetBPP() == 8) pixman_image_set_indexed(src_image, &colours);
    dst_image = pixman_image_create_bits(pixman_target, kSize, kSize,
                                         reinterpret_cast<uint32_t*>(peer_dest->GetPixelBuffer()),
                                         peer_dest->GetPitch());
  }
  // The body runs before the members are destroyed, so the images are released before the bitmaps
  // they point into are freed.
  ~Conversion() {
    if (src_image) pixman_image_unref(src_image);
    if (dst_image) pixman_image_unref(dst_image);
  }
  bool Ready() const { return src_image && dst_image; }

  bool Ours() {
    // The palette pointer is passed to the conversion and then released.
    uint32_t* palette = nullptr;
    const bool ok = ZV_ConvertBuffer(target, dest->GetPixelBuffer(), dest->GetPitch(), kSize, kSize, source.get(),
                                     0, 0, palette, nullptr);
    ZV_Release(palette, 0);
    benchmark::DoNotOptimize(dest->GetPixelBuffer());
    return ok;
  }
  void Pixman() {
    // With PIXMAN_OP_SRC the destination is overwritten rather than blended, so repeated runs give
    // the same peer_dest.
    pixman_image_composite32(PIXMAN_OP_SRC, src_image, nullptr, dst_image, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::DoNotOptimize(peer_dest->GetPixelBuffer());
  }
  // The two destinations hold the same colours. A 32-bit destination's
  // fourth byte is left out: ours keeps the destination's, pixman makes it
  // opaque.
  bool Same() const {
    // Bytes per pixel come from dest, which has the same format as peer_dest.
    const int32_t bytes = dest->GetBPP() / 8;
    for (int32_t y = 0; y < kSize; ++y) {
      const uint8_t* a = dest->GetScanline(y);
      const uint8_t* b = peer_dest->GetScanline(y);
      for (int32_t i = 0; i < kSize * bytes; ++i) {
        // A difference counts only if it is not the fourth byte of a 4-byte pixel. For example, i
        // = 7 is skipped for 32-bit pixels but compared for 24-bit ones.
        if (a[i] != b[i] && (bytes != 4 || i % 4 != 3)) return false;
      }
    }
    return true;
  }

  int32_t target;
  Bitmap source;
  // dest receives our conversion and peer_dest receives pixman's, so neither side overwrites the
  // other's output before Same().
  Bitmap dest;
  Bitmap peer_dest;
  pixman_indexed_t colours{};
  pixman_image_t* src_image = nullptr;
  pixman_image_t* dst_image = nullptr;
};

Conversion* Rgb24ToArgb32() {
  // This function-local static is built once, on the first call, and shared by the plain, Pixman
  // and Ratio benchmarks.
  static Conversion conversion(ZV_FMT_RGB24, PIXMAN_r8g8b8, ZV_FMT_ARGB32, PIXMAN_a8r8g8b8);
  return &conversion;
}

Conversion* Palette8ToRgb24() {
  static Conversion conversion(ZV_FMT_RGB8, PIXMAN_c8, ZV_FMT_RGB24, PIXMAN_r8g8b8);
  return &conversion;
}

void SetPixels(benchmark::State& state) {
  // For example, 10 iterations report 167,772,160 items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

void RunOurs(benchmark::State& state, Conversion* conversion) {
  // Returning here means the timing loop is never entered.
  if (!conversion->Ready()) return state.SkipWithError("could not make the bitmaps");
  for (auto _ : state) {
    if (!conversion->Ours()) return state.SkipWithError("conversion failed");
  }
  SetPixels(state);
}

void RunPixman(benchmark::State& state, Conversion* conversion) {
  if (!conversion->Ready()) return state.SkipWithError("could not make the bitmaps");
  for (auto _ : state) conversion->Pixman();
  SetPixels(state);
}

void RunRatio(benchmark::State& state, Conversion* conversion) {
  if (!conversion->Ready()) return state.SkipWithError("could not make the bitmaps");
  // Once any Ours call fails, converted stays false, because each later result is ANDed with it.
  bool converted = true;
  PairOptions options;
  // A single failed conversion is enough to make the pair report a mismatch, even if the pixels
  // happen to agree.
  options.same = [&] { return converted && conversion->Same(); };
  RunPair(
      state, PairSide{"ours", [&] { converted = conversion->Ours() && converted; }},
      PairSide{"pixman", [&] { conversion->Pixman(); }}, options);
}

void BM_ConvertRgb24ToArgb32(benchmark::State& state) { RunOurs(state, Rgb24ToArgb32()); }
void BM_ConvertRgb24ToArgb32Pixman(benchmark::State& state) { RunPixman(state, Rgb24ToArgb32()); }
void BM_ConvertRgb24ToArgb32Ratio(benchmark::State& state) { RunRatio(state, Rgb24ToArgb32()); }
void BM_ConvertPalette8ToRgb24(benchmark::State& state) { RunOurs(state, Palette8ToRgb24()); }
void BM_ConvertPalette8ToRgb24Pixman(benchmark::State& state) { RunPixman(state, Palette8ToRgb24()); }
void BM_ConvertPalette8ToRgb24Ratio(benchmark::State& state) { RunRatio(state, Palette8ToRgb24()); }

BENCHMARK(BM_ConvertRgb24ToArgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRgb24ToArgb32Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRgb24ToArgb32Ratio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPalette8ToRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPalette8ToRgb24Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPalette8ToRgb24Ratio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
