// Part of graphics_bench: stretching and the quarter turn beside pixman on
// the same pixels.
//   Stretch{Nearest,Bilinear}: a 1024 x 1024 RGB24 image to 3000 x 3000
//     (quick mode 0x04 and bilinear 0x20), against pixman's scaled composite
//     (r8g8b8, nearest and bilinear filters, edges padded);
//   StretchArea: 4096 x 4096 RGB24 to 1000 x 1000 by area averaging, against
//     pixman's separable convolution with box kernels;
//   SwapXY: an 8000 x 6000 8-bit image turned a quarter (one flip), against
//     pixman's composite of a8 under a 90-degree rotation.
// Our stretches run the scaler into a bitmap made beforehand, as pixman's
// composites write into theirs. SwapXY makes its bitmap, as its callers get
// it, so pixman's turn makes a new image too: fresh memory is expensive on a
// virtual machine (its first touch faults each page in), and both pay it.
// The ...Ratio entries run through the shared pairing and give ours over
// pixman's as `ratio`; before the clock runs, the two pictures are compared:
// the quarter turn byte for byte, the stretches by their mean difference
// (`mean_difference`, levels a byte: the two place and weigh samples by their
// own rules, nearest sampling a source pixel apart here and there on this
// noise), which must stay below 8.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_pair.h"
#include "graphics/bitmap_storer.h"
#include "graphics/dib.h"
#include "graphics/image_scaler.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

Bitmap NoiseBitmap(int32_t width, int32_t height, int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  if (!bitmap->Create(width, height, format)) return nullptr;
  uint32_t state = 11;
  uint8_t* p = bitmap->GetPixelBuffer();
  const size_t size = static_cast<size_t>(bitmap->GetPitch()) * height;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    // Smooth ramps with some noise: neither flat nor pure noise.
    p[i] = static_cast<uint8_t>((i / 3 % 251) + (state >> 29));
  }
  return bitmap;
}

// Rows into a bitmap made beforehand.
class RowsInto : public IZV_ScanlineComposer {
 public:
  explicit RowsInto(CZV_DIBitmap* bitmap) : bitmap_(bitmap) {}
  bool BeginImage(int32_t width, int32_t height, int32_t format, const uint32_t*) override {
    return width == bitmap_->GetWidth() && height == bitmap_->GetHeight() && format == bitmap_->GetFormat();
  }
  void ComposeScanline(int32_t row, const uint8_t* pixels, const uint8_t*) override {
    std::memcpy(bitmap_->GetWritableScanline(row), pixels, bitmap_->GetPitch());
  }

 private:
  CZV_DIBitmap* bitmap_;
};

pixman_image_t* PixmanImage(pixman_format_code_t format, CZV_DIBitmap& bitmap) {
  return pixman_image_create_bits(format, bitmap.GetWidth(), bitmap.GetHeight(),
                                  reinterpret_cast<uint32_t*>(bitmap.GetPixelBuffer()), bitmap.GetPitch());
}

// One case: our run and pixman's over the same source and destination sizes.
struct Case {
  Bitmap source;
  Bitmap dest;
  Bitmap peer_dest;  // pixman's
  pixman_image_t* src_image = nullptr;
  pixman_image_t* dst_image = nullptr;
  pixman_fixed_t* params = nullptr;
  std::function<bool()> ours;
  std::function<void()> pixman;  // when set, in place of the composite into peer_dest
  // Whether the outputs of the last runs agree.
  std::function<bool(benchmark::State&)> same;

  ~Case() {
    if (src_image) pixman_image_unref(src_image);
    if (dst_image) pixman_image_unref(dst_image);
    free(params);
  }
  bool Ready() const { return src_image && dst_image; }
  void Pixman() {
    if (pixman) return pixman();
    pixman_image_composite32(PIXMAN_OP_SRC, src_image, nullptr, dst_image, 0, 0, 0, 0, 0, 0, dest->GetWidth(),
                             dest->GetHeight());
    benchmark::DoNotOptimize(peer_dest->GetPixelBuffer());
  }
};

// A stretch of an RGB24 image with the flags, and pixman's with the filter.
Case* MakeStretch(int32_t src_size, int32_t dest_size, int32_t flags, pixman_filter_t filter) {
  Case* c = new Case;
  c->source = NoiseBitmap(src_size, src_size, ZV_FMT_RGB24);
  c->dest.reset(new CZV_DIBitmap);
  c->peer_dest.reset(new CZV_DIBitmap);
  if (!c->source || !c->dest->Create(dest_size, dest_size, ZV_FMT_RGB24) ||
      !c->peer_dest->Create(dest_size, dest_size, ZV_FMT_RGB24)) {
    return c;
  }
  c->src_image = PixmanImage(PIXMAN_r8g8b8, *c->source);
  c->dst_image = PixmanImage(PIXMAN_r8g8b8, *c->peer_dest);
  pixman_transform_t scale;
  const pixman_fixed_t factor = pixman_double_to_fixed(static_cast<double>(src_size) / dest_size);
  pixman_transform_init_scale(&scale, factor, factor);
  pixman_image_set_transform(c->src_image, &scale);
  pixman_image_set_repeat(c->src_image, PIXMAN_REPEAT_PAD);
  if (filter == PIXMAN_FILTER_SEPARABLE_CONVOLUTION) {
    int n = 0;
    c->params = pixman_filter_create_separable_convolution(&n, factor, factor, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                                                           PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(c->src_image, filter, c->params, n);
  } else {
    pixman_image_set_filter(c->src_image, filter, nullptr, 0);
  }
  const CZV_DIBitmap* source = c->source.get();
  CZV_DIBitmap* dest = c->dest.get();
  c->ours = [source, dest, dest_size, flags]() {
    RowsInto rows(dest);
    CZV_ImageScaler scaler;
    if (scaler.Start(&rows, source, dest_size, dest_size, CZV_IntRect{0, 0, dest_size, dest_size}, flags))
      scaler.Continue(nullptr);
    benchmark::DoNotOptimize(dest->GetPixelBuffer());
    return !scaler.Failed();
  };
  const CZV_DIBitmap* peer_dest = c->peer_dest.get();
  c->same = [dest, peer_dest, dest_size](benchmark::State& state) {
    double total = 0;
    const size_t row = static_cast<size_t>(dest_size) * 3;
    for (int32_t y = 0; y < dest_size; ++y) {
      const uint8_t* a = dest->GetScanline(y);
      const uint8_t* b = peer_dest->GetScanline(y);
      for (size_t i = 0; i < row; ++i) total += std::abs(int{a[i]} - int{b[i]});
    }
    const double mean = total / (static_cast<double>(row) * dest_size);
    state.counters["mean_difference"] = mean;
    return mean < 8;
  };
  return c;
}

Case* StretchNearest() {
  static std::unique_ptr<Case> c(MakeStretch(1024, 3000, 0x04, PIXMAN_FILTER_NEAREST));
  return c.get();
}

Case* StretchBilinear() {
  static std::unique_ptr<Case> c(MakeStretch(1024, 3000, 0x20, PIXMAN_FILTER_BILINEAR));
  return c.get();
}

Case* StretchArea() {
  static std::unique_ptr<Case> c(MakeStretch(4096, 1000, 0, PIXMAN_FILTER_SEPARABLE_CONVOLUTION));
  return c.get();
}

Case* QuarterTurn() {
  static std::unique_ptr<Case> c([] {
    Case* turn = new Case;
    turn->source = NoiseBitmap(8000, 6000, ZV_FMT_MASK8);
    turn->dest.reset(new CZV_DIBitmap);
    if (!turn->source || !turn->dest->Create(6000, 8000, ZV_FMT_MASK8)) return turn;
    turn->src_image = PixmanImage(PIXMAN_a8, *turn->source);
    turn->dst_image = PixmanImage(PIXMAN_a8, *turn->dest);
    // The first run of each keeps its picture for the comparison.
    static Bitmap ours_kept;
    static std::vector<uint8_t> pixman_kept;
    // Destination (x, y) reads source (y, 6000 - x): SwapXY with flip x.
    pixman_transform_t rotate;
    pixman_transform_init_identity(&rotate);
    rotate.matrix[0][0] = 0;
    rotate.matrix[0][1] = pixman_fixed_1;
    rotate.matrix[1][0] = -pixman_fixed_1;
    rotate.matrix[1][1] = 0;
    rotate.matrix[1][2] = pixman_int_to_fixed(6000);
    pixman_image_set_transform(turn->src_image, &rotate);
    pixman_image_set_filter(turn->src_image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_t* src_image = turn->src_image;
    turn->pixman = [src_image]() {
      pixman_image_t* fresh = pixman_image_create_bits(PIXMAN_a8, 6000, 8000, nullptr, 0);
      pixman_image_composite32(PIXMAN_OP_SRC, src_image, nullptr, fresh, 0, 0, 0, 0, 0, 0, 6000, 8000);
      benchmark::DoNotOptimize(pixman_image_get_data(fresh));
      if (pixman_kept.empty()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(pixman_image_get_data(fresh));
        pixman_kept.assign(bytes, bytes + static_cast<size_t>(pixman_image_get_stride(fresh)) * 8000);
      }
      pixman_image_unref(fresh);
    };
    const CZV_DIBitmap* source = turn->source.get();
    turn->ours = [source]() {
      Bitmap turned(source->SwapXY(true, false));
      benchmark::DoNotOptimize(turned.get());
      const bool ok = turned != nullptr;
      if (!ours_kept) ours_kept = std::move(turned);
      return ok;
    };
    turn->same = [](benchmark::State&) {
      if (!ours_kept || ours_kept->GetWidth() != 6000 || ours_kept->GetHeight() != 8000) return false;
      const size_t stride = pixman_kept.size() / 8000;
      for (int32_t y = 0; y < 8000; ++y) {
        if (std::memcmp(ours_kept->GetScanline(y), &pixman_kept[stride * y], 6000) != 0) return false;
      }
      return true;
    };
    return turn;
  }());
  return c.get();
}

void RunOurs(benchmark::State& state, Case* c) {
  if (!c->Ready()) return state.SkipWithError("could not make the bitmaps");
  for (auto _ : state) {
    if (!c->ours()) return state.SkipWithError("ours failed");
  }
}

void RunPixman(benchmark::State& state, Case* c) {
  if (!c->Ready()) return state.SkipWithError("could not make the bitmaps");
  for (auto _ : state) c->Pixman();
}

void RunBoth(benchmark::State& state, Case* c) {
  if (!c->Ready()) return state.SkipWithError("could not make the bitmaps");
  bool done = true;
  PairOptions options;
  options.same = [&] { return done && c->same(state); };
  RunPair(state, PairSide{"ours", [&] { done = c->ours() && done; }}, PairSide{"pixman", [&] { c->Pixman(); }},
          options);
}

#define ZV_STRETCH_BENCH(name, make)                                               \
  void BM_##name(benchmark::State& state) { RunOurs(state, make()); }              \
  void BM_##name##Pixman(benchmark::State& state) { RunPixman(state, make()); }    \
  void BM_##name##Ratio(benchmark::State& state) { RunBoth(state, make()); }       \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond);                             \
  BENCHMARK(BM_##name##Pixman)->Unit(benchmark::kMillisecond);                     \
  BENCHMARK(BM_##name##Ratio)->Unit(benchmark::kMillisecond)

ZV_STRETCH_BENCH(StretchNearest, StretchNearest);
ZV_STRETCH_BENCH(StretchBilinear, StretchBilinear);
ZV_STRETCH_BENCH(StretchArea, StretchArea);
ZV_STRETCH_BENCH(SwapXY, QuarterTurn);

}  // namespace
