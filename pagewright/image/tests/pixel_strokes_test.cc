#include "pagewright/image/pixel_strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <random>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/tests/pixel_oracle.h"

namespace pagewright {
namespace {

// Working image, stroke base, stroke buffer and history of one size, and a
// square mask of W x W with every flag set and the given value.
struct Canvas {
  int32_t w, h, pitch;
  std::vector<uint8_t> working, base, buffer, history;
  std::vector<uint8_t> flags, values;
  StrokeMeter meter;

  Canvas(int32_t w_, int32_t h_, uint8_t fill, int32_t mask, uint8_t value)
      : w(w_), h(h_), pitch(3 * w_ + 2) {
    working.assign(static_cast<size_t>(pitch) * h, fill);
    base = buffer = history = working;
    flags.assign(static_cast<size_t>(mask) * mask, 1);
    values.assign(flags.size(), value);
    meter.width = meter.height = mask;
    meter.flags = flags.data();
    meter.values = values.data();
  }
  StrokeImages Images(const SelectionView* sel = nullptr) {
    return StrokeImages{BitmapView{kImageFormatRgb24, w, h, pitch, working.data()},
                        BitmapView{kImageFormatRgb24, w, h, pitch, base.data()},
                        BitmapView{kImageFormatRgb24, w, h, pitch, buffer.data()},
                        BitmapView{kImageFormatRgb24, w, h, pitch, history.data()}, sel};
  }
  uint8_t Buf(int32_t x, int32_t y) const { return buffer[static_cast<size_t>(pitch) * y + 3 * x]; }
  uint8_t Work(int32_t x, int32_t y) const { return working[static_cast<size_t>(pitch) * y + 3 * x]; }
};

const StrokeTarget kWhiteBrush{StrokeTool::kBrush, 0xFFFFFF, false, 0, 0};

TEST(PixelStrokesTest, StraightSegmentsOfAFreshMeterWeighNothingUntilASlopedOne) {
  Canvas c(20, 20, 0, 2, 255);  // W = 2: single-pixel dabs weighing the flow
  c.meter.flow = 200;
  auto im = c.Images();
  StrokeTo(im, c.meter, kWhiteBrush, 2, 5, 9, 5);  // horizontal
  StrokeTo(im, c.meter, kWhiteBrush, 3, 8, 3, 12);  // vertical
  for (uint8_t b : c.buffer) ASSERT_EQ(b, 0);
  // The mouse-down dab lays colour at the flow.
  StrokeDabAt(im, c.meter, kWhiteBrush, 15, 15);
  EXPECT_EQ(c.Buf(15, 15), 200);
  // A diagonal segment stores 0.75 for the next straight ones.
  StrokeTo(im, c.meter, kWhiteBrush, 10, 0, 13, 3);
  EXPECT_DOUBLE_EQ(c.meter.weight_scale, 0.75);
  StrokeTo(im, c.meter, kWhiteBrush, 0, 18, 4, 18);
  EXPECT_EQ(c.Buf(0, 18), 150);  // 200 x 0.75
  // Steep slope 3: 1 - 1/12; gentle slope 1/2: 1 - 1/8.
  StrokeTo(im, c.meter, kWhiteBrush, 0, 0, 1, 3);
  EXPECT_DOUBLE_EQ(c.meter.weight_scale, 1.0 - 1.0 / 12.0);
  StrokeTo(im, c.meter, kWhiteBrush, 0, 0, 4, 2);
  EXPECT_DOUBLE_EQ(c.meter.weight_scale, 0.875);
}

TEST(PixelStrokesTest, VerticalMovesStampOneDabPerRowFromThePreviousPoint) {
  Canvas c(10, 10, 0, 2, 255);
  c.meter.weight_scale = 1.0;
  auto im = c.Images();
  EXPECT_TRUE(StrokeTo(im, c.meter, kWhiteBrush, 4, 4, 4, 4).Empty());
  EXPECT_EQ(c.meter.last_vertical, kLastVertical);
  EXPECT_EQ(StrokeTo(im, c.meter, kWhiteBrush, 4, 6, 4, 3), (PixelRect{4, 4, 5, 7}));
}

TEST(PixelStrokesTest, SteepSinglePixelPairsAddUpToAtMostTheFlow) {
  Canvas c(30, 30, 0, 2, 255);
  c.meter.flow = 180;
  auto im = c.Images();
  StrokeTo(im, c.meter, kWhiteBrush, 3, 2, 8, 27);  // slope 5
  for (int32_t y = 2; y < 27; ++y) {
    int32_t sum = 0, painted = 0;
    for (int32_t x = 0; x < 30; ++x) {
      sum += c.Buf(x, y);
      painted += c.Buf(x, y) != 0;
    }
    EXPECT_LE(sum, 180) << y;
    EXPECT_GE(sum, 178) << y;
    EXPECT_LE(painted, 2) << y;
  }
  for (int32_t x = 0; x < 30; ++x) EXPECT_EQ(c.Buf(x, 27), 0);  // B's row excluded
}

TEST(PixelStrokesTest, AnExtraStepAfterAVerticalSegmentWhenMovingLeft) {
  Canvas c(20, 20, 0, 2, 255);
  auto im = c.Images();
  StrokeTo(im, c.meter, kWhiteBrush, 5, 5, 5, 9);
  ASSERT_EQ(c.meter.last_vertical, kLastVertical);
  // Right to left, gentle: columns 2..9 and, one step more, B's column 10.
  const PixelRect r = StrokeTo(im, c.meter, kWhiteBrush, 10, 12, 2, 10);
  EXPECT_EQ(c.meter.last_vertical, 0);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 11);
}

TEST(PixelStrokesTest, CloneSourcesOutsideTheImageLeaveTheDestination) {
  Canvas c(12, 12, 50, 5, 255);
  auto im = c.Images();
  const StrokeTarget clone{StrokeTool::kClone, 0, false, 4, 0};  // source 4 to the left
  const PixelRect r = StrokeDabAt(im, c.meter, clone, 2, 6);      // dab columns 0..4
  EXPECT_EQ(r, (PixelRect{4, 4, 5, 9}));
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(c.Work(x, 6), 50);
}

TEST(PixelStrokesTest, EraserMixesTheColourBy256AndTheHistoryBy255) {
  for (const bool history : {false, true}) {
    Canvas c(3, 3, 0, 2, 255);
    std::fill(c.history.begin(), c.history.end(), 255);
    c.meter.mode = 2;
    auto im = c.Images();
    StrokeDabAt(im, c.meter, StrokeTarget{StrokeTool::kEraser, 0xFFFFFF, history, 0, 0}, 1, 1);
    EXPECT_EQ(c.Buf(1, 1), history ? 255 : 254);
  }
}

TEST(PixelStrokesTest, DodgeHighlightsTurnsChannelsAbove128White) {
  Canvas c(9, 9, 0, 5, 17);
  for (size_t i = 0; i < c.base.size(); ++i) c.base[i] = static_cast<uint8_t>(i * 37);
  c.working = c.base;
  c.meter.range = 2;
  c.meter.tool = 12;
  auto im = c.Images();
  StrokeDabAt(im, c.meter, StrokeTarget{StrokeTool::kDodgeBurn, 0xFFFFFF, false, 0, 0}, 4, 4);
  for (int32_t y = 2; y < 7; ++y) {
    for (int32_t x = 2; x < 7; ++x) {
      for (int k = 0; k < 3; ++k) {
        const size_t i = static_cast<size_t>(c.pitch) * y + 3 * x + k;
        if (c.base[i] > 128) {
          EXPECT_EQ(c.working[i], 255);
        }
      }
    }
  }
}

TEST(PixelStrokesTest, BlockSquaresAre16AtMouseDownAnd17AlongADrag) {
  Canvas c(60, 60, 0, 2, 255);
  auto im = c.Images();
  EXPECT_EQ(EraseBlockAt(im, 0xFFFFFF, false, 20, 20, 8), (PixelRect{12, 12, 28, 28}));
  EXPECT_EQ(EraseBlockStrokeTo(im, 0xFFFFFF, false, 30, 30, 30, 30, 8), (PixelRect{22, 22, 39, 39}));
  // A sloped drag: squares around each of the walk's |major| + 1 points.
  EXPECT_EQ(EraseBlockStrokeTo(im, 0xFFFFFF, false, 40, 40, 43, 41, 8), (PixelRect{32, 32, 52, 50}));
}

TEST(PixelStrokesTest, SpacedStrokeStampsAtTheSpacingAndStopsOnAZeroSpacing) {
  Canvas c(80, 80, 0, 13, 255);
  c.meter.step_spacing = 10.0;
  auto im = c.Images();
  StrokeStart(im, c.meter, kWhiteBrush, 10, 40);
  StrokePoint last{10, 40, 10.0, 40.0};
  PixelRect changed;
  EXPECT_EQ(StrokeSpaced(im, c.meter, kWhiteBrush, &last, StrokePoint{15, 40, 15.0, 40.0}, StraightStep,
                         &changed), 1);
  EXPECT_TRUE(changed.Empty());
  EXPECT_DOUBLE_EQ(c.meter.stroke_offset, 5.0);
  StrokeSpaced(im, c.meter, kWhiteBrush, &last, StrokePoint{47, 40, 47.0, 40.0}, StraightStep, &changed);
  EXPECT_EQ(last.x, 40);  // centres at 20, 30, 40
  EXPECT_DOUBLE_EQ(c.meter.stroke_offset, 7.0);
  EXPECT_EQ(changed, (PixelRect{20 - 6, 40 - 6, 40 + 7, 40 + 7}));
  // A spacing of 0 never reaches the target: nothing, the stroke point kept.
  c.meter.step_spacing = 0.0;
  const size_t points = c.meter.points.size();
  EXPECT_EQ(StrokeSpaced(im, c.meter, kWhiteBrush, &last, StrokePoint{70, 40, 70.0, 40.0}, StraightStep,
                         &changed), 1);
  EXPECT_TRUE(changed.Empty());
  EXPECT_EQ(c.meter.points.size(), points);
  c.meter.points.clear();
  EXPECT_EQ(StrokeSpaced(im, c.meter, kWhiteBrush, &last, StrokePoint{70, 40, 70.0, 40.0}, StraightStep,
                         &changed), 0);
}

TEST(PixelStrokesTest, ImagesNot24BitAreLeftAlone) {
  Canvas c(8, 8, 9, 3, 255);
  auto im = c.Images();
  im.working.format = kImageFormatArgb32;
  c.meter.weight_scale = 1;
  EXPECT_TRUE(StrokeDabAt(im, c.meter, kWhiteBrush, 4, 4).Empty());
  EXPECT_TRUE(StrokeTo(im, c.meter, kWhiteBrush, 0, 0, 7, 3).Empty());
  EXPECT_TRUE(EraseBlockAt(im, 0, false, 4, 4, 8).Empty());
  EXPECT_EQ(c.working, std::vector<uint8_t>(c.working.size(), 9));
}

// Random strokes of every tool within a lasso: nothing outside the image or
// the selection changes, and every changed byte lies in the changed rectangle.
TEST(PixelStrokesTest, StrokesStayInsideTheSelectionAndReportWhatTheyChanged) {
  std::mt19937 rng(12);
  for (int round = 0; round < 200; ++round) {
    const int32_t w = 1 + rng() % 24, h = 1 + rng() % 24;
    const int32_t mask_size = 1 + rng() % 15;
    Canvas c(w, h, 0, mask_size, 0);
    for (auto& b : c.base) b = static_cast<uint8_t>(rng());
    c.working = c.base;
    for (auto& v : c.values) v = static_cast<uint8_t>(rng());
    for (auto& f : c.flags) f = rng() % 4 != 0;
    for (auto& b : c.history) b = static_cast<uint8_t>(rng());
    c.meter.flow = rng() % 256;
    c.meter.opacity = rng() % 256;
    c.meter.weight_scale = (rng() % 5) * 0.25;
    c.meter.step_spacing = 1 + rng() % 6;
    std::vector<uint8_t> sel_mask(static_cast<size_t>(w) * h);
    for (auto& m : sel_mask) m = rng() % 3 != 0;
    SelectionView sel{true, kSelectionLasso, 0, 0, w, h, MaskView{sel_mask.data(), w, h, w}};
    auto im = c.Images(&sel);
    const std::vector<uint8_t> before = c.working;
    const StrokeTool tools[] = {StrokeTool::kBrush, StrokeTool::kEraser, StrokeTool::kClone,
                                StrokeTool::kSpotHeal, StrokeTool::kDodgeBurn};
    const StrokeTarget t{tools[rng() % 5], static_cast<uint32_t>(rng() & 0xFFFFFF), rng() % 2 == 0,
                         static_cast<int32_t>(rng() % 9) - 4, static_cast<int32_t>(rng() % 9) - 4};
    c.meter.mode = t.tool == StrokeTool::kEraser ? 1 + rng() % 2 : rng() % 24;
    c.meter.tool = 12 + rng() % 2;
    c.meter.range = (rng() % 2) * 2;
    const auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (n + 8)) - 4; };
    PixelRect changed;
    switch (rng() % 4) {
      case 0:
        changed = StrokeDabAt(im, c.meter, t, coord(w), coord(h));
        break;
      case 1:
        changed = StrokeTo(im, c.meter, t, coord(w), coord(h), coord(w), coord(h));
        break;
      case 2: {
        StrokeStart(im, c.meter, t, coord(w), coord(h));
        c.working = before;
        StrokePoint last;
        const int32_t x = coord(w), y = coord(h);
        StrokeSpaced(im, c.meter, t, &last, StrokePoint{x, y, double(x), double(y)}, StraightStep, &changed);
        break;
      }
      default:
        changed = EraseBlockStrokeTo(im, t.colour, t.history, coord(w), coord(h), coord(w), coord(h),
                                     rng() % 9);
    }
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(c.pitch) * y + 3 * x;
        const bool differs = std::memcmp(&c.working[i], &before[i], 3) != 0;
        if (!differs) continue;
        ASSERT_TRUE(sel_mask[y * w + x]) << "round " << round << " at " << x << "," << y;
        ASSERT_TRUE(x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom)
            << "round " << round << " at " << x << "," << y;
      }
    }
    // The row padding is never written.
    for (int32_t y = 0; y < h; ++y) {
      const size_t end = static_cast<size_t>(c.pitch) * y + 3 * w;
      EXPECT_EQ(c.working[end], before[end]);
    }
  }
}

}  // namespace
}  // namespace pagewright

namespace pagewright {
namespace {

using pixel_test::Ints;
using pixel_test::RunOracle;

struct PathCase {
  const char* tool;  // as the oracle names it
  int32_t mask;      // W (= H)
  int32_t mode;      // blend code, or the Eraser's mode
  bool history;
  int32_t range;
  bool selection;
};

// Fixed mouse paths per tool and mode over a 64 x 64 gradient: the dab at the
// first point and a walk to each next one equal a plain transcription of the
// dab, walk and pixel rules (pixel_oracle.py), pixels, stroke buffer and the
// changed rectangle of every call.
TEST(PixelStrokesTest, MousePathsEqualTheTranscription) {
  PIXEL_NEED_NUMPY();
  const std::vector<std::pair<int32_t, int32_t>> path = {
      {5, 5}, {20, 5}, {20, 30}, {10, 40}, {40, 45}, {41, 60}, {30, 20}, {30, 10},
      {2, 12}, {12, 2}, {12, 2}, {70, 63}, {-5, 30}, {33, 31}, {33, 50}, {25, 58}};
  const PathCase cases[] = {
      {"brush", 2, 0, false, 0, false},   {"brush", 7, 0, false, 0, false},
      {"brush", 13, 0, false, 0, false},  {"brush", 15, 0, false, 0, false},
      {"brush", 7, 2, false, 0, false},
      {"brush", 7, 11, false, 0, true},   {"brush", 2, 9, false, 0, true},
      {"eraser", 7, 2, false, 0, false},  {"eraser", 2, 2, true, 0, false},
      {"eraser", 5, 1, false, 0, false},  {"eraser", 5, 1, true, 0, true},
      {"clone", 7, 0, false, 0, false},   {"clone", 2, 16, false, 0, true},
      {"spotheal", 6, 0, false, 0, false}, {"dodge", 7, 0, false, 2, false},
      {"dodge", 2, 0, false, 0, false},   {"burn", 7, 0, false, 0, false},
      {"burn", 2, 0, false, 2, true},     {"block", 2, 0, false, 0, false},
      {"block", 2, 0, true, 0, true},
  };
  const int32_t w = 64, h = 64, pitch = 3 * w + 2;  // as Canvas lays its rows
  std::vector<uint8_t> gradient(static_cast<size_t>(pitch) * h), history(gradient.size());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &gradient[static_cast<size_t>(pitch) * y + 3 * x];
      p[0] = static_cast<uint8_t>(4 * x), p[1] = static_cast<uint8_t>(4 * y), p[2] = static_cast<uint8_t>(2 * (x + y));
      uint8_t* q = &history[static_cast<size_t>(pitch) * y + 3 * x];
      q[0] = static_cast<uint8_t>(255 - 4 * y), q[1] = 128, q[2] = static_cast<uint8_t>(3 * x);
    }
  }
  std::vector<uint8_t> sel_mask(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) sel_mask[y * w + x] = (x - 30) * (x - 30) + (y - 30) * (y - 30) < 600;
  }
  std::string json;
  std::vector<std::vector<uint8_t>> inputs;
  std::vector<std::vector<uint8_t>> flag_sets, value_sets;
  std::string path_json = "[";
  for (size_t i = 0; i < path.size(); ++i) {
    path_json += (i ? ",[" : "[") + std::to_string(path[i].first) + "," + std::to_string(path[i].second) + "]";
  }
  path_json += "]";
  for (const PathCase& c : cases) {
    std::vector<uint8_t> flags(static_cast<size_t>(c.mask) * c.mask), values(flags.size());
    for (int32_t r = 0; r < c.mask; ++r) {
      for (int32_t k = 0; k < c.mask; ++k) {
        const double d = std::hypot(k - c.mask * 0.5, r - c.mask * 0.5);
        // Mask 15 is a ring: the rows through its hole hold two runs.
        flags[r * c.mask + k] = c.mask <= 2 || (d < c.mask / 2.0 && (c.mask != 15 || d >= 3.5));
        values[r * c.mask + k] =
            static_cast<uint8_t>(c.mask <= 2 ? 200 - 40 * (r * c.mask + k) : std::max(0.0, 255 - 30 * d));
      }
    }
    flag_sets.push_back(flags);
    value_sets.push_back(values);
    const bool dodge_burn = std::string(c.tool) == "dodge" || std::string(c.tool) == "burn";
    const uint32_t colour = std::string(c.tool) == "burn" ? 0 : dodge_burn ? 0xFFFFFF : 0x3366CC;
    char head[512];
    std::snprintf(head, sizeof head,
                  "{\"tool\":\"%s\",\"w\":%d,\"h\":%d,\"pitch\":%d,\"mask\":%d,\"mode\":%d,\"code\":%d,"
                  "\"history\":%s,\"range\":%d,\"strength\":17,\"flow\":180,\"opacity\":220,"
                  "\"colour\":%u,\"dx\":7,\"dy\":-5,\"half\":3,\"sel\":%s,\"path\":",
                  c.tool, w, h, pitch, c.mask, c.mode, c.mode, c.history ? "true" : "false", c.range, colour,
                  c.selection ? "true" : "false");
    json += (json.empty() ? "" : ",") + std::string(head) + path_json + "}";
    inputs.insert(inputs.end(), {gradient, gradient, gradient, history, flags, values});
    if (c.selection) inputs.push_back(sel_mask);
  }
  const auto want = RunOracle("strokes", "{\"cases\":[" + json + "]}", inputs);
  const size_t n = gradient.size();
  size_t at = 0;
  for (size_t ci = 0; ci < std::size(cases); ++ci) {
    const PathCase& c = cases[ci];
    const std::string tool = c.tool;
    ASSERT_GE(want.size(), at + 2 * n + 16 * path.size()) << tool;
    Canvas canvas(w, h, 0, c.mask, 0);
    canvas.working = canvas.base = canvas.buffer = gradient;
    canvas.history = history;
    canvas.meter.flags = flag_sets[ci].data();
    canvas.meter.values = value_sets[ci].data();
    canvas.meter.flow = 180;
    canvas.meter.opacity = 220;
    canvas.meter.mode = c.mode;
    canvas.meter.range = c.range;
    canvas.meter.strength = 17;
    canvas.meter.tool = tool == "burn" ? 13 : 12;
    SelectionView sel{true, kSelectionLasso, 0, 0, w, h, MaskView{sel_mask.data(), w, h, w}};
    const StrokeImages im = canvas.Images(c.selection ? &sel : nullptr);
    const bool dodge_burn = tool == "dodge" || tool == "burn";
    const StrokeTool kind = tool == "brush" ? StrokeTool::kBrush
                            : tool == "clone" ? StrokeTool::kClone
                            : tool == "spotheal" ? StrokeTool::kSpotHeal
                            : dodge_burn ? StrokeTool::kDodgeBurn
                                         : StrokeTool::kEraser;
    const uint32_t colour = tool == "burn" ? 0 : dodge_burn ? 0xFFFFFF : 0x3366CC;
    const StrokeTarget target{kind, colour, c.history, 7, -5};
    const auto rects = Ints(want, at + 2 * n, 4 * path.size());
    for (size_t i = 0; i < path.size(); ++i) {
      const auto [x, y] = path[i];
      PixelRect r;
      if (tool == "block") {
        r = i == 0 ? EraseBlockAt(im, colour, c.history, x, y, 3)
                   : EraseBlockStrokeTo(im, colour, c.history, path[i - 1].first, path[i - 1].second, x, y, 3);
      } else {
        r = i == 0 ? StrokeDabAt(im, canvas.meter, target, x, y)
                   : StrokeTo(im, canvas.meter, target, path[i - 1].first, path[i - 1].second, x, y);
      }
      EXPECT_EQ(r, (PixelRect{rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3]}))
          << tool << " mask " << c.mask << " call " << i;
    }
    for (size_t i = 0; i < n; ++i) {
      if (canvas.working[i] != want[at + i]) {
        ADD_FAILURE() << tool << " mask " << c.mask << " mode " << c.mode << " first difference at byte " << i
                      << " (x " << (i % pitch) / 3 << ", y " << i / pitch << "): " << int(canvas.working[i])
                      << " against " << int(want[at + i]);
        break;
      }
    }
    EXPECT_TRUE(std::equal(canvas.buffer.begin(), canvas.buffer.end(), want.begin() + at + n))
        << tool << " mask " << c.mask << " mode " << c.mode;
    at += 2 * n + 16 * path.size();
  }
}

// The Brush's vectorised dab against the portable one and both against the
// plain rule cell by cell, dab after dab: round and square
// masks of odd sizes, speckled ones whose rows hold many runs, short and
// long, dabs cut by every edge, opacities from 0 to 255, noise in all three
// images; single dabs, and walks that lay a dab at every step (the working
// pixels they share composed once, at the walk's end), along rows, columns
// and diagonals, overlapping what earlier calls laid.
TEST(PixelStrokesTest, VectorisedBrushDabsEqualThePortableOnes) {
  struct Walk {
    int32_t x0, y0, x1, y1;
  };
  static constexpr std::pair<int32_t, int32_t> kDabs[] = {{45, 30}, {0, 0}, {89, 59}, {-5, 30},
                                                          {93, 10}, {40, -3}, {40, 62}};
  // Straight walks weigh the cells by the meter's scale (1 here) until a
  // diagonal, which lays whole dabs, sets it; a row walk clears the mark a
  // column walk leaves, which would add a step to a leftward diagonal.
  static constexpr Walk kWalks[] = {{10, 20, 70, 20}, {60, 50, 5, 50}, {30, 2, 30, 57}, {80, 55, 80, 8},
                                    {5, 30, 60, 30},  {20, 10, 60, 50}, {85, 5, 50, 40}};
  std::mt19937 rng(13);
  for (const int32_t size : {1, 3, 10, 11, 12, 21, 22, 23, 37, 53, 70, -12, -37, -53, -70}) {
    const bool speckled = size < 0;
    const int32_t n = std::abs(size);
    Canvas c(90, 60, 0, n, 0);
    const auto noise = [&] { return pixel_test::RandomBytes(c.working.size(), rng); };
    c.working = noise(), c.base = noise(), c.buffer = noise();
    c.values = pixel_test::RandomBytes(c.values.size(), rng);
    c.meter.values = c.values.data();
    const bool round = n % 2 == 1;
    for (int32_t r = 0; r < n; ++r) {
      for (int32_t col = 0; col < n; ++col) {
        const double d = std::hypot(col - n * 0.5, r - n * 0.5);
        c.flags[static_cast<size_t>(r) * n + col] = !round || d < n / 2.0;
      }
      // Speckled rows: runs of 1 to 24 cells between gaps of 1 to 3.
      if (speckled) {
        uint8_t* row = &c.flags[static_cast<size_t>(r) * n];
        std::fill(row, row + n, 0);
        for (int32_t col = static_cast<int32_t>(rng() % 4); col < n; col += 1 + static_cast<int32_t>(rng() % 3)) {
          const int32_t end = std::min<int32_t>(n, col + 1 + static_cast<int32_t>(rng() % 24));
          std::fill(row + col, row + end, 1);
          col = end;
        }
      }
    }
    const std::vector<uint8_t> start[3] = {c.working, c.base, c.buffer};
    for (const uint8_t opacity : {255, 200, 1, 0}) {
      c.meter.opacity = opacity;
      c.meter.weight_scale = 1.0;
      // New weights, or a row of flags cleared, in the same place, as a
      // meter's mask changes under its pointer: no operation may lay the
      // mask an earlier one read.
      if (opacity % 2 == 1) {
        for (uint8_t& v : c.values) v = static_cast<uint8_t>(rng());
      } else {
        std::fill_n(c.flags.begin() + static_cast<ptrdiff_t>(rng() % n) * n, n, uint8_t{0});
      }
      const StrokeTarget target{StrokeTool::kBrush, static_cast<uint32_t>(rng() & 0xFFFFFF), false, 0, 0};
      const StrokeMeter meter = c.meter;
      const auto dabs = [&] {
        c.working = start[0], c.base = start[1], c.buffer = start[2];
        c.meter = meter;
        std::vector<PixelRect> changed;
        for (const auto& at : kDabs) changed.push_back(StrokeDabAt(c.Images(), c.meter, target, at.first, at.second));
        for (const Walk& walk : kWalks) {
          changed.push_back(StrokeTo(c.Images(), c.meter, target, walk.x0, walk.y0, walk.x1, walk.y1));
        }
        return std::make_tuple(c.working, c.buffer, changed);
      };
      const auto outcome = pixel_test::BothPaths(dabs);
      // And the 128-bit paths, which wider ones otherwise leave to short runs.
      {
        pixel_test::Narrow128Paths only128;
        ASSERT_TRUE(dabs() == outcome.second) << "128-bit paths, size " << size << " opacity " << int{opacity};
      }
      // And the plain rule, cell by cell, from the same start.
      c.working = start[0], c.base = start[1], c.buffer = start[2];
      const int32_t colour[3] = {ColourChannel(target.colour, 0), ColourChannel(target.colour, 1),
                                 ColourChannel(target.colour, 2)};
      // Dab centres in order: the single dabs, then each walk's steps (from
      // the end with the smaller x, or the smaller y on a column; the far
      // end's own dab is the next walk's).
      std::vector<std::pair<int32_t, int32_t>> centres(std::begin(kDabs), std::end(kDabs));
      size_t first_whole = SIZE_MAX;  // the first of the diagonals' whole dabs
      for (const Walk& walk : kWalks) {
        const bool swap = walk.x1 < walk.x0;
        const int32_t ax = swap ? walk.x1 : walk.x0, ay = swap ? walk.y1 : walk.y0;
        const int32_t bx = swap ? walk.x0 : walk.x1, by = swap ? walk.y0 : walk.y1;
        const int32_t steps = std::max(bx - ax, std::abs(by - ay));
        if (bx != ax && by != ay) first_whole = std::min(first_whole, centres.size());
        for (int32_t k = 0; k < steps; ++k) {
          centres.push_back({ax + (bx > ax ? k : 0), ay + (by > ay ? k : by < ay ? -k : 0)});
        }
      }
      for (size_t i = 0; i < centres.size(); ++i) {
        const auto& at = centres[i];
        // A single-pixel dab weighs the flow, but the whole dabs of a diagonal.
        const bool flow = n == 1 && i < first_whole;
        for (int32_t r = 0; r < n; ++r) {
          for (int32_t col = 0; col < n; ++col) {
            const int32_t x = at.first - n / 2 + col, y = at.second - n / 2 + r;
            if (c.flags[static_cast<size_t>(r) * n + col] == 0 || x < 0 || y < 0 || x >= c.w || y >= c.h) continue;
            const int32_t weight = flow ? meter.flow : c.values[static_cast<size_t>(r) * n + col];
            DabChannelsWith<kBlendNormal>(c.working.data(), c.base.data(), c.buffer.data(),
                                          static_cast<ptrdiff_t>(c.pitch) * y + 3 * x, opacity, weight, colour);
          }
        }
      }
      ASSERT_EQ(std::get<0>(outcome.first), c.working) << "size " << size << " opacity " << int{opacity};
      ASSERT_EQ(std::get<1>(outcome.first), c.buffer) << "size " << size << " opacity " << int{opacity};
      ASSERT_EQ(std::get<0>(outcome.first), std::get<0>(outcome.second)) << "size " << size << " opacity " << int{opacity};
      ASSERT_EQ(std::get<1>(outcome.first), std::get<1>(outcome.second)) << "size " << size << " opacity " << int{opacity};
      ASSERT_TRUE(std::get<2>(outcome.first) == std::get<2>(outcome.second)) << "size " << size;
    }
  }
}

}  // namespace
}  // namespace pagewright
