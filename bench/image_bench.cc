// The image editor's pixel operations beside pixman and OpenCV on the same
// pixels, one thread each. The ...Ratio rows run both sides in every
// iteration and give ours over theirs as `ratio`.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "bench/bench_pair.h"
#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_bucket.h"
#include "pagewright/image/pixel_filters.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_strokes.h"

namespace pagewright {
namespace {

// Ours and the peer through the shared pairing, the peer on one thread.
// `restore_ours` and `restore_theirs` put each side's input back, untimed;
// with `cold`, each side starts with none of its bytes in the cache, as an
// editor's picture waits in memory.
void RunRatio(benchmark::State& state, const std::function<void()>& restore_ours, const std::function<void()>& ours,
              const std::function<void()>& restore_theirs, const std::function<void()>& theirs,
              const std::function<bool()>& same, bool cold = false) {
  cv::setNumThreads(1);
  PairOptions options;
  options.same = same;
  options.cold = cold;
  RunPair(state, PairSide{"ours", ours, restore_ours}, PairSide{"peer", theirs, restore_theirs}, options);
}

// The largest difference between two runs of bytes of the same length; 256
// when the lengths differ.
int MaxDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  int most = 0;
  for (size_t i = 0; i < n; ++i) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
  return most;
}

// The largest difference between our 24-bit pixels and pixman's 32-bit ones
// (the fourth byte left out).
int MostApart(const std::vector<uint8_t>& ours, const std::vector<uint32_t>& theirs) {
  int most = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    uint8_t bytes[4];
    std::memcpy(bytes, &theirs[i], 4);
    most = std::max(most, MaxDifference(&ours[3 * i], bytes, 3));
  }
  return most;
}

bool SameBytes(const std::vector<uint8_t>& ours, const cv::Mat& theirs) {
  return theirs.isContinuous() && ours.size() == theirs.total() * theirs.elemSize() &&
         std::memcmp(ours.data(), theirs.data, ours.size()) == 0;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// A floating selection of 2000 x 2000 over a 24-bit base, every pixel inside
// the mask, at `opacity`; pixman composites the same colours as a8r8g8b8 onto
// the base's. Ours does not read the floating's alpha bytes but blends at the
// layer's opacity, so pixman's source carries that opacity as its alpha (its
// colours premultiplied by it): the same blend of the same pixels, which the
// two must agree on, before the clock runs, to the rounding: ours divides by
// 256 where pixman divides by 255 (in two steps for Multiply), so a channel
// may come out up to three levels lower.
void Composite(benchmark::State& state, int32_t code, pixman_op_t op, int32_t opacity) {
  const int32_t n = 2000;
  const auto floating = Noise(static_cast<size_t>(n) * n * 4, 1);
  const auto base = Noise(static_cast<size_t>(n) * n * 3, 2);
  std::vector<uint8_t> dest = base, mask(static_cast<size_t>(n) * n, 255);
  std::vector<uint32_t> src32(static_cast<size_t>(n) * n), dst32(src32.size()), dst0(src32.size());
  for (size_t i = 0; i < src32.size(); ++i) {
    const auto pre = [&](int k) { return static_cast<uint32_t>((floating[4 * i + k] * opacity + 127) / 255); };
    src32[i] = static_cast<uint32_t>(opacity) << 24 | pre(0) | pre(1) << 8 | pre(2) << 16;
    dst0[i] = 0xFF000000u | base[3 * i] | base[3 * i + 1] << 8 | base[3 * i + 2] << 16;
  }
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, src32.data(), 4 * n);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, dst32.data(), 4 * n);
  RunRatio(
      state, nullptr,
      [&] {
        PixelRect changed;
        CompositeFloating(PixelRect{0, 0, n, n}, BitmapView{24, n, n, 3 * n, const_cast<uint8_t*>(base.data())},
                          BitmapView{544, n, n, 4 * n, const_cast<uint8_t*>(floating.data())},
                          MaskView{mask.data(), n, n, n}, 0, 0, LayerMix{opacity, 255, code},
                          BitmapView{24, n, n, 3 * n, dest.data()}, &changed);
        benchmark::DoNotOptimize(dest.data());
      },
      [&] { dst32 = dst0; }, [&] { pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, n, n); },
      [&] {
        const int most = MostApart(dest, dst32);
        state.counters["max_difference"] = most;
        return most <= 3;
      });
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// Normal at full opacity is a copy on our side: the layer blends at 200 of
// 255. Multiply and Screen blend at full opacity too.
void BM_CompositeNormalRatio(benchmark::State& state) { Composite(state, 0, PIXMAN_OP_OVER, 200); }
void BM_CompositeMultiplyRatio(benchmark::State& state) { Composite(state, 1, PIXMAN_OP_MULTIPLY, 255); }
void BM_CompositeScreenRatio(benchmark::State& state) { Composite(state, 2, PIXMAN_OP_SCREEN, 255); }

// A Brush stroke of 100 dabs of diameter 50 (a 53 x 53 soft mask, 9 pixels
// apart along a diagonal of a 1000 x 1000 picture, the editor's way for a dab
// this large: the whole dab at the press, then its spaced walk toward each
// mouse point), the mouse moving `dabs_per_move` dabs' way between events;
// pixman lays a solid colour OVER through the same mask as a8 at the same
// 100 places, one composite a dab. The peer does less: one blend into one
// image, where the Brush lays the stroke buffer and shows the working
// picture as the stroke base with the buffer over it at the opacity, reading
// three images and writing two. The buffer is the same blend of the same dabs as pixman's
// picture, to the rounding: ours divides by 255 rounding down, pixman rounds
// each of its two steps, so a channel may drift a level a dab; the pair
// stops where any lies more than 12 levels apart (a dab left out or laid
// twice moves them by tens).
void BM_BrushStrokeRatio(benchmark::State& state) {
  const int32_t n = 1000, size = 53, per_move = static_cast<int32_t>(state.range(0));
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
  meter.step_spacing = 9 * std::sqrt(2.0);
  const StrokeImages im{BitmapView{24, n, n, 3 * n, working.data()}, BitmapView{24, n, n, 3 * n, base.data()},
                        BitmapView{24, n, n, 3 * n, buffer.data()}, BitmapView{}, nullptr};
  const StrokeTarget brush{StrokeTool::kBrush, 0xF08020, false, 0, 0};
  // The mouse points after the press, each half a step past a dab, so that
  // every move lays `per_move` dabs; the last one a pixel past the last dab.
  std::vector<StrokePoint> moves;
  for (int32_t j = 1; per_move * j < 99; ++j) {
    const int32_t at = 54 + 9 * per_move * j;
    moves.push_back(StrokePoint{at, at, double(at), double(at)});
  }
  moves.push_back(StrokePoint{942, 942, 942.0, 942.0});
  std::vector<StrokePoint> centres;
  const StepWalk walk = [&centres](const StrokePoint& current, const StrokePoint& target, double step,
                                   StrokePoint* next) {
    if (!StraightStep(current, target, step, next)) return false;
    centres.push_back(*next);
    return true;
  };
  const auto stroke = [&] {
    centres.assign(1, StrokePoint{50, 50, 50.0, 50.0});
    StrokeStart(im, meter, brush, 50, 50);
    for (const StrokePoint& to : moves) {
      PixelRect changed;
      StrokeSpaced(im, meter, brush, nullptr, to, walk, &changed);
    }
    benchmark::DoNotOptimize(working.data());
  };
  stroke();
  std::vector<uint32_t> dst0(static_cast<size_t>(n) * n), dst(dst0.size());
  for (size_t i = 0; i < dst0.size(); ++i) {
    dst0[i] = 0xFF000000u | start[3 * i] | start[3 * i + 1] << 8 | start[3 * i + 2] << 16;
  }
  std::vector<uint8_t> a8(static_cast<size_t>(size) * 56);
  for (int32_t r = 0; r < size; ++r) std::memcpy(&a8[r * 56], &values[r * size], size);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, n, n, dst.data(), 4 * n);
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, size, size, reinterpret_cast<uint32_t*>(a8.data()), 56);
  const pixman_color_t colour{0x2000, 0x8000, 0xF000, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  const std::vector<StrokePoint> places = centres;
  RunRatio(
      state, [&] { working = start, buffer = start; }, stroke, [&] { dst = dst0; },
      [&] {
        for (const StrokePoint& at : places) {
          pixman_image_composite32(PIXMAN_OP_OVER, solid, m, d, 0, 0, 0, 0, at.x - size / 2, at.y - size / 2, size,
                                   size);
        }
      },
      [&] {
        const int most = MostApart(buffer, dst);
        state.counters["max_difference"] = most;
        state.counters["dabs"] = static_cast<double>(places.size());
        state.counters["moves"] = static_cast<double>(moves.size());
        return centres.size() == 100 && most <= 12;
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
  BitmapView View() { return BitmapView{24, kPageW, kPageH, 3 * kPageW, ours.data()}; }
  void RestoreOurs() { ours = start; }
  void RestoreTheirs() { std::memcpy(theirs.data, start.data(), start.size()); }
  // Both sides work in place, each on its own copy of the picture.
  void Run(benchmark::State& state, const std::function<void()>& our_filter,
           const std::function<void()>& their_filter, int tolerance = 0) {
    RunRatio(
        state, [&] { RestoreOurs(); }, our_filter, [&] { RestoreTheirs(); }, their_filter,
        [&] { return MaxDifference(ours.data(), theirs.data, ours.size()) <= tolerance; }, true);
  }
};

void BM_OppositeRatio(benchmark::State& state) {
  Page p;
  p.Run(state, [&] { FilterOpposite(p.View(), nullptr); }, [&] { cv::bitwise_not(p.theirs, p.theirs); });
}

// Greyen gives a 24-bit picture whose three bytes are the grey; OpenCV makes
// the same picture in one pass with a 3 x 3 matrix of ours weights (0.30,
// 0.59 and 0.11, truncated: the offset takes its rounding down). Its
// fixed-point sums may land a step off ours where the sum is close to whole.
void BM_GreyenRatio(benchmark::State& state) {
  Page p;
  const cv::Matx34f weights(0.11f, 0.59f, 0.30f, -0.4999f, 0.11f, 0.59f, 0.30f, -0.4999f, 0.11f, 0.59f, 0.30f,
                            -0.4999f);
  p.Run(state, [&] { FilterGreyen(p.View(), nullptr); }, [&] { cv::transform(p.theirs, p.theirs, weights); }, 1);
}

void BM_DodgeRatio(benchmark::State& state) {
  Page p;
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) table.at<uint8_t>(v) = static_cast<uint8_t>(255.0 * std::pow(v / 255.0, 1 / 2.2));
  p.Run(state, [&] { FilterDodge(p.View(), 2.2, nullptr); }, [&] { cv::LUT(p.theirs, table, p.theirs); });
}

// blur averages each pixel's block as it was; Softness works in place, each
// mean taking the pixels averaged before it along the row and above, so its
// means form a chain. The same reads and writes, a different order, and so
// other outputs: only their size and place are the same. Both write over
// their own picture, so that each side's output is the same buffer it read,
// as cold as the other's.
void BM_SoftnessRatio(benchmark::State& state) {
  Page p;
  RunRatio(
      state, [&] { p.RestoreOurs(); }, [&] { FilterSoftness(p.View(), nullptr); }, [&] { p.RestoreTheirs(); },
      [&] { cv::blur(p.theirs, p.theirs, cv::Size(3, 3)); }, nullptr, true);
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
      state, [&] { std::fill(f.ours.begin(), f.ours.end(), 90); },
      [&] {
        PixelRect changed;
        BucketFill(f.View(), nullptr, BucketSettings{0x102030, 0, 255, 8, true}, 3000, 2000, &changed);
      },
      [&] { f.theirs.setTo(cv::Scalar(90, 90, 90)); },
      [&] {
        cv::floodFill(f.theirs, cv::Point(3000, 2000), cv::Scalar(0x10, 0x20, 0x30), nullptr,
                      cv::Scalar(8, 8, 8), cv::Scalar(8, 8, 8), 4 | cv::FLOODFILL_FIXED_RANGE);
      },
      [&] { return SameBytes(f.ours, f.theirs); });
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
      nullptr,
      [&] {
        const cv::Vec3b s = f.theirs.at<cv::Vec3b>(2000, 3000);
        cv::inRange(f.theirs, cv::Scalar(s[0] - 60, s[1] - 60, s[2] - 60), cv::Scalar(s[0] + 60, s[1] + 60, s[2] + 60),
                    in);
      },
      [&] {
        if (!in.isContinuous() || in.total() != f.mask.size()) return false;
        for (size_t i = 0; i < f.mask.size(); ++i) {
          if ((f.mask[i] != 0) != (in.data[i] != 0)) return false;
        }
        return true;
      });
}

BENCHMARK(BM_CompositeNormalRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeMultiplyRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeScreenRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStrokeRatio)->ArgName("dabs_per_move")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OppositeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyenRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DodgeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftnessRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BucketFillRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalWandRatio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pagewright

BENCHMARK_MAIN();
