// The image editor's pixel operations beside pixman and OpenCV on the same
// pixels, one thread each. The ...Ratio rows run both sides in every
// iteration and give ours over theirs as `ratio`.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "bench/bench_clock.h"
#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_bucket.h"
#include "pagewright/image/pixel_filters.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_strokes.h"

namespace pagewright {
namespace {

// Reads through a buffer larger than the last-level cache, so that neither
// side finds its bytes there nor pays for writing back what the other left.
void Chill() {
  static std::vector<uint8_t> cold(96u << 20, 1);
  uint64_t sum = 0;
  for (size_t i = 0; i < cold.size(); i += 64) sum += cold[i];
  benchmark::DoNotOptimize(sum);
}

// Runs restore (untimed), ours and theirs in every iteration, after one
// untimed round so that neither side's first touch of its buffers (a page
// fault each, costly in a virtual machine) falls in the timing, in turns
// first and second, as each may leave the cache in a state that helps or
// burdens the other. With `cold`, each side starts with the cache holding
// none of its bytes, as an editor's picture waits in memory.
void RunRatio(benchmark::State& state, const std::function<void()>& restore,
              const std::function<void()>& ours, const std::function<void()>& theirs, bool cold = false) {
  cv::setNumThreads(1);
  restore();
  ours();
  theirs();
  double seconds[2] = {0, 0};
  const std::function<void()>* sides[2] = {&ours, &theirs};
  int first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    for (int k = 0; k < 2; ++k) {
      const int side = first ^ k;
      if (cold) {
        state.PauseTiming();
        Chill();
        state.ResumeTiming();
      }
      const double start = BenchThreadSeconds();
      (*sides[side])();
      seconds[side] += BenchThreadSeconds() - start;
    }
    first ^= 1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = seconds[0] * 1e3 / n;
  state.counters["peer_ms"] = seconds[1] * 1e3 / n;
  state.counters["ratio"] = seconds[0] / seconds[1];
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// A floating selection of 2000 x 2000 over a 24-bit base, every pixel inside
// the mask; pixman composites the same bytes as a8r8g8b8. Their alpha bytes
// are not all 255 (ours does not read them): an opaque source would let
// pixman's OVER copy instead of blend, while ours blends at any fill and
// opacity.
void Composite(benchmark::State& state, int32_t code, pixman_op_t op) {
  const int32_t n = 2000;
  const auto floating0 = Noise(static_cast<size_t>(n) * n * 4, 1);
  const auto base = Noise(static_cast<size_t>(n) * n * 3, 2);
  std::vector<uint8_t> floating = floating0, dest = base, mask(static_cast<size_t>(n) * n, 255);
  std::vector<uint32_t> src32(static_cast<size_t>(n) * n), dst32(src32.size()), dst0(src32.size());
  for (size_t i = 0; i < src32.size(); ++i) {
    std::memcpy(&src32[i], &floating0[4 * i], 4);
    dst0[i] = 0xFF000000u | base[3 * i] | base[3 * i + 1] << 8 | base[3 * i + 2] << 16;
  }
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, src32.data(), 4 * n);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, dst32.data(), 4 * n);
  RunRatio(
      state, [&] { dst32 = dst0; },
      [&] {
        PixelRect changed;
        CompositeFloating(PixelRect{0, 0, n, n}, BitmapView{24, n, n, 3 * n, const_cast<uint8_t*>(base.data())},
                          BitmapView{544, n, n, 4 * n, floating.data()}, MaskView{mask.data(), n, n, n}, 0, 0,
                          LayerMix{255, 255, code}, BitmapView{24, n, n, 3 * n, dest.data()}, &changed);
        benchmark::DoNotOptimize(dest.data());
      },
      [&] { pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, n, n); });
  pixman_image_unref(s);
  pixman_image_unref(d);
}

void BM_CompositeNormalRatio(benchmark::State& state) { Composite(state, 0, PIXMAN_OP_OVER); }
void BM_CompositeMultiplyRatio(benchmark::State& state) { Composite(state, 1, PIXMAN_OP_MULTIPLY); }
void BM_CompositeScreenRatio(benchmark::State& state) { Composite(state, 2, PIXMAN_OP_SCREEN); }

// 100 Brush dabs of diameter 50 (a 53 x 53 soft mask) along a diagonal of a
// 1000 x 1000 image; pixman lays a solid colour OVER through the same mask as
// a8 at the same places. The peer does less: one blend into one image, where
// a Brush dab blends twice (the stroke buffer, then the working image over
// the stroke base at the opacity), reading three images and writing two.
void BM_BrushStrokeRatio(benchmark::State& state) {
  const int32_t n = 1000, size = 53;
  std::vector<uint8_t> flags(size * size), values(size * size);
  for (int32_t r = 0; r < size; ++r) {
    for (int32_t c = 0; c < size; ++c) {
      const double d = std::hypot(c - size * 0.5, r - size * 0.5);
      flags[r * size + c] = d < size / 2;
      values[r * size + c] = d < size / 2 ? static_cast<uint8_t>(255 * (1 + std::cos(M_PI * d / (size / 2))) / 2) : 0;
    }
  }
  const auto start = Noise(static_cast<size_t>(n) * n * 3, 3);
  std::vector<uint8_t> working = start, base = start, buffer = start;
  StrokeMeter meter;
  meter.width = meter.height = size;
  meter.flags = flags.data();
  meter.values = values.data();
  meter.opacity = 200;
  const StrokeImages im{BitmapView{24, n, n, 3 * n, working.data()}, BitmapView{24, n, n, 3 * n, base.data()},
                        BitmapView{24, n, n, 3 * n, buffer.data()}, BitmapView{}, nullptr};
  std::vector<uint32_t> dst(static_cast<size_t>(n) * n, 0xFF808080u);
  std::vector<uint8_t> a8(static_cast<size_t>(size) * 56);
  for (int32_t r = 0; r < size; ++r) std::memcpy(&a8[r * 56], &values[r * size], size);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, n, n, dst.data(), 4 * n);
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, size, size, reinterpret_cast<uint32_t*>(a8.data()), 56);
  const pixman_color_t colour{0x2000, 0x8000, 0xF000, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  RunRatio(
      state, [&] { working = start, buffer = start; },
      [&] {
        for (int32_t k = 0; k < 100; ++k) {
          StrokeDabAt(im, meter, StrokeTarget{StrokeTool::kBrush, 0xF08020, false, 0, 0}, 50 + 9 * k, 50 + 9 * k);
        }
        benchmark::DoNotOptimize(working.data());
      },
      [&] {
        for (int32_t k = 0; k < 100; ++k) {
          const int32_t at = 50 + 9 * k - size / 2;
          pixman_image_composite32(PIXMAN_OP_OVER, solid, m, d, 0, 0, 0, 0, at, at, size, size);
        }
      });
  pixman_image_unref(solid);
  pixman_image_unref(m);
  pixman_image_unref(d);
}

// An A4 page at 300 dpi.
constexpr int32_t kPageW = 2480, kPageH = 3508;

struct Page {
  std::vector<uint8_t> start = Noise(static_cast<size_t>(kPageW) * kPageH * 3, 4);
  std::vector<uint8_t> ours = start;
  cv::Mat theirs = cv::Mat(kPageH, kPageW, CV_8UC3, start.data()).clone();
  cv::Mat out;
  BitmapView View() { return BitmapView{24, kPageW, kPageH, 3 * kPageW, ours.data()}; }
  void Restore() { ours = start; }
};

void BM_OppositeRatio(benchmark::State& state) {
  Page p;
  RunRatio(state, [&] { p.Restore(); }, [&] { FilterOpposite(p.View(), nullptr); },
           [&] { cv::bitwise_not(p.theirs, p.out); }, true);
}

// Greyen gives a 24-bit picture whose three bytes are the grey; OpenCV makes
// that picture in two steps, the grey plane and its bytes spread back to
// three (its weights are 0.299, 0.587 and 0.114 rounded, ours 0.30, 0.59 and
// 0.11 truncated). The grey plane alone would be less work than ours: it
// writes a third of the bytes, where both sides run at the memory's pace.
void BM_GreyenRatio(benchmark::State& state) {
  Page p;
  cv::Mat grey;
  RunRatio(state, [&] { p.Restore(); }, [&] { FilterGreyen(p.View(), nullptr); },
           [&] {
             cv::cvtColor(p.theirs, grey, cv::COLOR_BGR2GRAY);
             cv::cvtColor(grey, p.out, cv::COLOR_GRAY2BGR);
           },
           true);
}

void BM_DodgeRatio(benchmark::State& state) {
  Page p;
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) table.at<uint8_t>(v) = static_cast<uint8_t>(255.0 * std::pow(v / 255.0, 1 / 2.2));
  RunRatio(state, [&] { p.Restore(); }, [&] { FilterDodge(p.View(), 2.2, nullptr); },
           [&] { cv::LUT(p.theirs, table, p.out); }, true);
}

// blur averages each pixel's block as it was; Softness works in place, each
// mean taking the pixels averaged before it along the row and above, so its
// means form a chain. The same reads and writes, a different order.
void BM_SoftnessRatio(benchmark::State& state) {
  Page p;
  RunRatio(state, [&] { p.Restore(); }, [&] { FilterSoftness(p.View(), nullptr); },
           [&] { cv::blur(p.theirs, p.out, cv::Size(3, 3)); }, true);
}

// 6000 x 4000 (24 MP) of one colour: the whole image is one area.
struct Flat {
  static constexpr int32_t kW = 6000, kH = 4000;
  std::vector<uint8_t> ours = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3, 90);
  cv::Mat theirs = cv::Mat(kH, kW, CV_8UC3, cv::Scalar(90, 90, 90));
  std::vector<uint8_t> mask = std::vector<uint8_t>(static_cast<size_t>(kW) * kH, 0);
  BitmapView View() { return BitmapView{24, kW, kH, 3 * kW, ours.data()}; }
};

void BM_BucketFillRatio(benchmark::State& state) {
  Flat f;
  RunRatio(
      state,
      [&] {
        std::fill(f.ours.begin(), f.ours.end(), 90);
        f.theirs.setTo(cv::Scalar(90, 90, 90));
      },
      [&] {
        PixelRect changed;
        BucketFill(f.View(), nullptr, BucketSettings{0x102030, 0, 255, 8, true}, 3000, 2000, &changed);
      },
      [&] {
        cv::floodFill(f.theirs, cv::Point(3000, 2000), cv::Scalar(0x30, 0x20, 0x10), nullptr,
                      cv::Scalar(8, 8, 8), cv::Scalar(8, 8, 8), 4 | cv::FLOODFILL_FIXED_RANGE);
      });
}

// inRange gives the mask only; the wand also lists the border points of
// what it selected (about 2.4 million on this noise), so the peer does less.
void BM_GlobalWandRatio(benchmark::State& state) {
  Flat f;
  const auto noise = Noise(f.ours.size(), 5);
  f.ours = noise;
  f.theirs = cv::Mat(Flat::kH, Flat::kW, CV_8UC3, f.ours.data());
  cv::Mat in;
  std::vector<PixelPoint> region;
  RunRatio(
      state,
      [&] {
        std::fill(f.mask.begin(), f.mask.end(), 0);
        region.clear();
      },
      [&] {
        MagicWandSelect(f.View(), MaskView{f.mask.data(), Flat::kW, Flat::kH, Flat::kW}, 3000, 2000, 60, false,
                        &region);
      },
      [&] {
        const cv::Vec3b s = f.theirs.at<cv::Vec3b>(2000, 3000);
        cv::inRange(f.theirs, cv::Scalar(s[0] - 60, s[1] - 60, s[2] - 60), cv::Scalar(s[0] + 60, s[1] + 60, s[2] + 60),
                    in);
      });
}

BENCHMARK(BM_CompositeNormalRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeMultiplyRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeScreenRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStrokeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OppositeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyenRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DodgeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftnessRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BucketFillRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalWandRatio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pagewright

BENCHMARK_MAIN();
