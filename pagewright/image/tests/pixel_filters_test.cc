/*
 * Tests the filters of pixel_filters.h in several ways: every filter against a numpy transcription
 * run through RunOracle, pinned single-pixel results, one-row and one-column shapes, OpenCV's
 * bitwise_not for inversion, the floating-point grey sum over every colour, and vectorised paths
 * against portable ones through BothPaths. Filters() lists each filter with its name, the extra
 * JSON fields the oracle needs and the C++ call with the same settings. The oracle test first
 * builds one JSON case list and a matching list of input buffers, then runs each filter and walks
 * the oracle's output in the same order.
 */
#include "pagewright/image/pixel_filters.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pagewright/image/tests/pixel_oracle.h"

namespace pagewright {
namespace {

using pixel_test::Ints;
using pixel_test::RandomBytes;
using pixel_test::RunOracle;

struct Filter {
  const char* name;
  // Starts with a comma because it is appended to a JSON object that is already open.
  std::string params;  // extra JSON fields
  std::function<PixelRect(const BitmapView&, const SelectionView*)> run;
};

// scale appears twice with different channel and percent. The vectorised test takes entries 2 and
// 3 as greyen and softness, so the order matters.
std::vector<Filter> Filters() {
  return {
      {"dodge", ",\"gamma\":2.2", [](auto& v, auto* s) { return FilterDodge(v, 2.2, s); }},
      {"vivify", ",\"contrast\":1.5,\"brightness\":20.0",
       [](auto& v, auto* s) { return FilterVivify(v, 1.5, 20.0, s); }},
      {"greyen", "", [](auto& v, auto* s) { return FilterGreyen(v, s); }},
      {"softness", "", [](auto& v, auto* s) { return FilterSoftness(v, s); }},
      {"sharpen", ",\"amount\":0.6", [](auto& v, auto* s) { return FilterSharpen(v, 0.6, s); }},
      {"binarize", "", [](auto& v, auto* s) { return FilterBinarize(v, s); }},
      {"convex", "", [](auto& v, auto* s) { return FilterConvex(v, s); }},
      {"concave", "", [](auto& v, auto* s) { return FilterConcave(v, s); }},
      {"opposite", "", [](auto& v, auto* s) { return FilterOpposite(v, s); }},
      {"deceptive", "", [](auto& v, auto* s) { return FilterDeceptiveColor(v, s); }},
      {"scale", ",\"channel\":2,\"percent\":140",
       [](auto& v, auto* s) { return ScaleChannel(v, 2, 140, s); }},
      {"scale", ",\"channel\":0,\"percent\":35",
       [](auto& v, auto* s) { return ScaleChannel(v, 0, 35, s); }},
  };
}

struct Shape {
  int32_t w, h, bpp;
  bool lasso;
  // ox, oy, bw and bh are used only when lasso is set; for whole-image shapes they are zero.
  int32_t ox, oy, bw, bh;  // selection box at its origin
};

// Every filter over images of several shapes (1 x N and N x 1 among them),
// whole and within a lasso-like selection whose box reaches past the image,
// against the numpy transcription in one run of the oracle.
TEST(PixelFiltersTest, EveryFilterEqualsNumpyWholeAndWithinASelection) {
  PIXEL_NEED_NUMPY();
  // The boxes {-3, -2, 9, 30} and {15, 10, 20, 20} reach past the image's edges, so the filters
  // must clip their selection box.
  const Shape shapes[] = {
      {23, 17, 3, false, 0, 0, 0, 0}, {23, 17, 4, false, 0, 0, 0, 0}, {1, 9, 3, false, 0, 0, 0, 0},
      {9, 1, 3, false, 0, 0, 0, 0},   {2, 2, 4, false, 0, 0, 0, 0},   {23, 17, 3, true, 4, 3, 12, 9},
      {23, 17, 4, true, -3, -2, 9, 30}, {23, 17, 3, true, 15, 10, 20, 20}, {1, 9, 3, true, 0, 2, 1, 5},
      {3, 3, 3, true, 0, 0, 3, 3},
  };
  std::mt19937 rng(5);
  // Each run keeps its image and mask, so the bytes sent to the oracle are the same bytes the
  // filter later changes in place.
  struct Run {
    std::vector<uint8_t> image, mask;
    int32_t pitch;
    Shape shape;
  };
  std::vector<Run> runs;
  std::string cases;
  std::vector<std::vector<uint8_t>> inputs;
  const auto filters = Filters();
  for (const Filter& f : filters) {
    for (const Shape& s : shapes) {
      // Three padding bytes per row, so padding handling is compared too.
      Run run{{}, {}, s.w * s.bpp + 3, s};
      run.image = RandomBytes(static_cast<size_t>(run.pitch) * s.h, rng);
      run.mask = RandomBytes(static_cast<size_t>(s.w) * s.h, rng);
      // Mask bytes below 100 become 0 and the rest 1, so about 156 in 256 pixels are selected.
      for (auto& m : run.mask) m = m < 100 ? 0 : 1;
      char head[256];
      std::snprintf(head, sizeof head, "{\"filter\":\"%s\",\"w\":%d,\"h\":%d,\"pitch\":%d,\"bpp\":%d",
                    f.name, s.w, s.h, run.pitch, s.bpp);
      std::string c = head + f.params;
      if (s.lasso) {
        c += ",\"sel\":{\"x\":" + std::to_string(s.ox) + ",\"y\":" + std::to_string(s.oy) +
             ",\"w\":" + std::to_string(s.bw) + ",\"h\":" + std::to_string(s.bh) + "}";
      }
      // Cases are joined with commas and each gets its closing brace here.
      cases += (cases.empty() ? "" : ",") + c + "}";
      // Image then mask for each case, in the same order as the cases, which is the order the
      // oracle reads them in.
      inputs.push_back(run.image);
      inputs.push_back(run.mask);
      runs.push_back(run);
    }
  }
  // For each case the output holds the filtered buffer's n bytes, then 16 bytes that Ints reads as
  // four values of the changed rect.
  const auto want = RunOracle("filters", "{\"cases\":[" + cases + "]}", inputs);
  size_t at = 0;
  size_t i = 0;
  for (const Filter& f : filters) {
    for (size_t k = 0; k < std::size(shapes); ++k, ++i) {
      Run& run = runs[i];
      const Shape& s = run.shape;
      const size_t n = run.image.size();
      // Stops before reading past the oracle's output if it is shorter than expected.
      ASSERT_GE(want.size(), at + n + 16);
      const BitmapView view{s.bpp == 4 ? kImageFormatArgb32 : kImageFormatRgb24, s.w, s.h, run.pitch,
                            run.image.data()};
      // The mask's pitch is the image's width in pixels, one byte per pixel.
      SelectionView sel{true, kSelectionLasso, s.ox, s.oy, s.bw, s.bh, MaskView{run.mask.data(), s.w, s.h, s.w}};
      const PixelRect changed = f.run(view, s.lasso ? &sel : nullptr);
      const auto rect = Ints(want, at + n, 4);
      // The whole buffer, row padding included, must equal the oracle's bytes.
      EXPECT_TRUE(std::equal(run.image.begin(), run.image.end(), want.begin() + at))
          << f.name << f.params << " shape " << k;
      EXPECT_EQ(changed, (PixelRect{rect[0], rect[1], rect[2], rect[3]})) << f.name << " shape " << k;
      at += n + 16;
    }
  }
}

// Bytes are given in storage order: blue, green, red.
std::vector<uint8_t> Pixel(int b, int g, int r) { return {uint8_t(b), uint8_t(g), uint8_t(r)}; }

// px is taken by value and filtered as packed rows (pitch 3 * w), and the changed copy is
// returned.
std::vector<uint8_t> Apply(std::vector<uint8_t> px, int32_t w, int32_t h,
                           const std::function<PixelRect(const BitmapView&)>& f) {
  f(BitmapView{kImageFormatRgb24, w, h, 3 * w, px.data()});
  return px;
}

TEST(PixelFiltersTest, PinnedCases) {
  const auto one = [](std::vector<uint8_t> p, const std::function<PixelRect(const BitmapView&)>& f) {
    return Apply(std::move(p), 1, 1, f);
  };
  // Raising blue from 127 to 128 flips the result from black to white.
  EXPECT_EQ(one(Pixel(127, 128, 128), [](auto& v) { return FilterBinarize(v, nullptr); }), Pixel(0, 0, 0));
  EXPECT_EQ(one(Pixel(128, 128, 128), [](auto& v) { return FilterBinarize(v, nullptr); }),
            Pixel(255, 255, 255));
  // Red 255 gives 0.30 * 255 = 76.5, truncated to 76; blue 255 gives 0.11 * 255 = 28.05, giving
  // 28.
  EXPECT_EQ(one(Pixel(0, 0, 255), [](auto& v) { return FilterGreyen(v, nullptr); }), Pixel(76, 76, 76));
  EXPECT_EQ(one(Pixel(255, 0, 0), [](auto& v) { return FilterGreyen(v, nullptr); }), Pixel(28, 28, 28));
  EXPECT_EQ(one(Pixel(40, 9, 9), [](auto& v) { return FilterDeceptiveColor(v, nullptr); }),
            Pixel(192, 0x40, 0));
  EXPECT_EQ(one(Pixel(128, 127, 0), [](auto& v) { return FilterDodge(v, 2.2, nullptr); })[0], 186);
  EXPECT_EQ(one(Pixel(127, 0, 255), [](auto& v) { return FilterVivify(v, 1.5, 20.0, nullptr); }),
            Pixel(147, 0, 255));
  // Green 200 at 200 percent would be 400 and is clamped to 255. Percent 0 zeroes red, and percent
  // -1 leaves the pixel unchanged.
  EXPECT_EQ(one(Pixel(9, 200, 10), [](auto& v) { return ScaleChannel(v, 1, 200, nullptr); }),
            Pixel(9, 255, 10));
  EXPECT_EQ(one(Pixel(9, 200, 10), [](auto& v) { return ScaleChannel(v, 2, 0, nullptr); }),
            Pixel(9, 200, 0));
  EXPECT_EQ(one(Pixel(9, 200, 10), [](auto& v) { return ScaleChannel(v, 2, -1, nullptr); }),
            Pixel(9, 200, 10));
  // Sharpen of 250 over a lower-right 100 gives 255, of 10 over 200 gives 0.
  std::vector<uint8_t> two(12, 100);
  two[0] = 250;
  EXPECT_EQ(Apply(two, 2, 2, [](auto& v) { return FilterSharpen(v, 0.6, nullptr); })[0], 255);
  std::fill(two.begin(), two.end(), 200);
  two[0] = 10;
  EXPECT_EQ(Apply(two, 2, 2, [](auto& v) { return FilterSharpen(v, 0.6, nullptr); })[0], 0);
  // Convex of a flat area: 128 everywhere, the copied edges too.
  const auto convex = Apply(std::vector<uint8_t>(3 * 5 * 4, 77), 5, 4,
                            [](auto& v) { return FilterConvex(v, nullptr); });
  EXPECT_EQ(convex, std::vector<uint8_t>(3 * 5 * 4, 128));
}

TEST(PixelFiltersTest, SoftnessOfOneRowOrColumnChangesNothing) {
  std::mt19937 rng(2);
  // A single column, a single row and a single pixel.
  for (const auto& [w, h] : {std::pair{1, 7}, std::pair{7, 1}, std::pair{1, 1}}) {
    const auto px = RandomBytes(3 * static_cast<size_t>(w) * h, rng);
    EXPECT_EQ(Apply(px, w, h, [](auto& v) { return FilterSoftness(v, nullptr); }), px);
  }
}

// One pixel high or wide, the copies of row 1 and column 1 have no source;
// the exact-size buffers let the sanitizer see a read past them.
TEST(PixelFiltersTest, ConvexAndConcaveOfOneRowOrColumnStayInside) {
  std::vector<uint8_t> row = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // 3 x 1
  const auto convex = Apply(row, 3, 1, [](auto& v) { return FilterConvex(v, nullptr); });
  // On one row, convex keeps the first two pixels and gives the last the middle pixel's bytes.
  EXPECT_EQ(convex, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 40, 50, 60}));
  const auto concave = Apply(row, 3, 1, [](auto& v) { return FilterConcave(v, nullptr); });
  // On one row, concave gives the first pixel the middle pixel's bytes and keeps the rest.
  EXPECT_EQ(concave, (std::vector<uint8_t>{40, 50, 60, 40, 50, 60, 70, 80, 90}));
  std::vector<uint8_t> column = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // 1 x 3
  // A 1 x 3 column with pitch 3 holds the same bytes in the same order as the 3 x 1 row, so the
  // same results are expected.
  EXPECT_EQ(Apply(column, 1, 3, [](auto& v) { return FilterConvex(v, nullptr); }),
            (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 40, 50, 60}));
  EXPECT_EQ(Apply(column, 1, 3, [](auto& v) { return FilterConcave(v, nullptr); }),
            (std::vector<uint8_t>{40, 50, 60, 40, 50, 60, 70, 80, 90}));
  std::vector<uint8_t> single = {1, 2, 3};
  EXPECT_EQ(Apply(single, 1, 1, [](auto& v) { return FilterConvex(v, nullptr); }), single);
  EXPECT_EQ(Apply(single, 1, 1, [](auto& v) { return FilterConcave(v, nullptr); }), single);
}

TEST(PixelFiltersTest, OppositeEqualsOpenCvBitwiseNotAndTwiceRestores) {
  std::mt19937 rng(9);
  // One padding byte per row.
  const int32_t w = 31, h = 13, pitch = 3 * w + 1;
  auto px = RandomBytes(static_cast<size_t>(pitch) * h, rng);
  const auto before = px;
  cv::Mat theirs;
  // OpenCV reads the padded rows through the pitch and writes a packed result.
  cv::bitwise_not(cv::Mat(h, w, CV_8UC3, px.data(), pitch), theirs);
  const BitmapView view{kImageFormatRgb24, w, h, pitch, px.data()};
  EXPECT_EQ(FilterOpposite(view, nullptr), (PixelRect{0, 0, w, h}));
  for (int32_t y = 0; y < h; ++y) {
    EXPECT_EQ(0, std::memcmp(view.Row(y), theirs.ptr(y), 3 * w)) << y;
  }
  // The second inversion must restore every byte, padding included, since px is compared whole.
  FilterOpposite(view, nullptr);
  EXPECT_EQ(px, before);
}

// The whole-image inversion runs over rows of bytes, or over the whole
// buffer when rows follow without padding: every colour byte flips, and the
// fourth bytes and the rows' padding stay. The first rounds span many pages
// (the vector loops look pages ahead), the others a few short rows.
TEST(PixelFiltersTest, OppositeOfWholeImagesFlipsOnlyColourBytes) {
  std::mt19937 rng(31);
  for (int round = 0; round < 120; ++round) {
    const bool pages = round < 6;
    // The first six rounds use rows of 1500 to 1699 pixels at 3 or 4 bytes, several kilobytes
    // each.
    const int32_t bpp = round % 2 ? 4 : 3, w = pages ? 1500 + rng() % 200 : 1 + rng() % 100;
    const int32_t h = pages ? 8 + rng() % 8 : 1 + rng() % 5;
    // One round in three has no padding, the case where rows follow each other directly.
    const int32_t pitch = w * bpp + (round % 3 == 0 ? 0 : 1 + rng() % 7);
    const auto before = RandomBytes(static_cast<size_t>(pitch) * h, rng);
    // Pixels from any byte of a cache line: the vectors start at the next one.
    const size_t shift = rng() % 64;
    std::vector<uint8_t> buffer(before.size() + 128);
    // The first term moves to a 64-byte boundary, and shift adds 0 to 63. The buffer's 128 extra
    // bytes cover both.
    uint8_t* px = buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64 + shift;
    std::copy(before.begin(), before.end(), px);
    EXPECT_EQ(FilterOpposite(BitmapView{bpp == 4 ? kImageFormatArgb32 : kImageFormatRgb24, w, h, pitch, px}, nullptr),
              (PixelRect{0, 0, w, h}));
    for (size_t i = 0; i < before.size(); ++i) {
      const size_t x = i % pitch;
      // A byte is colour when it lies within the row's pixel bytes and is not a pixel's fourth
      // byte.
      const bool colour = x < static_cast<size_t>(w * bpp) && x % bpp < 3;
      ASSERT_EQ(px[i], colour ? 255 - before[i] : before[i]) << "round " << round << " byte " << i;
    }
  }
}

TEST(PixelFiltersTest, OneBytePixelsAreLeftAlone) {
  std::vector<uint8_t> px(4, 7);
  // For one-byte pixels the rect is empty and no byte changes.
  EXPECT_TRUE(FilterOpposite(BitmapView{kImageFormat8Bit, 4, 1, 4, px.data()}, nullptr).Empty());
  EXPECT_EQ(px, std::vector<uint8_t>(4, 7));
}

}  // namespace
}  // namespace pagewright

namespace pagewright {
namespace {

// Greyen takes its sum in integer hundredths; over every colour it gives
// the truncated floating-point sum.
TEST(PixelFiltersTest, GreyenEqualsTheFloatingPointSumForEveryColour) {
  // 4096 * 4096 is 2^24, so each 24-bit colour appears exactly once.
  const int32_t w = 4096, h = 4096;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < px.size() / 3; ++i) {
    // Pixel i's low byte is blue, the next green, the top red.
    px[3 * i] = static_cast<uint8_t>(i), px[3 * i + 1] = static_cast<uint8_t>(i >> 8),
    px[3 * i + 2] = static_cast<uint8_t>(i >> 16);
  }
  FilterGreyen(BitmapView{kImageFormatRgb24, w, h, 3 * w, px.data()}, nullptr);
  for (size_t i = 0; i < px.size() / 3; ++i) {
    const double g = 0.30 * static_cast<uint8_t>(i >> 16) + 0.59 * static_cast<uint8_t>(i >> 8) +
                     0.11 * static_cast<uint8_t>(i);
    // Only the first byte is checked here; the next test also checks the three bytes are equal.
    ASSERT_EQ(px[3 * i], static_cast<int>(g)) << i;
  }
}

// Pixels whose weighted sum is whole are the ones the floating-point sum may
// take a step lower; packed together (grey pixels among them) every block of
// the vector forms is full of them. 61 columns: 32-, 16-pixel and single
// steps in each row.
TEST(PixelFiltersTest, GreyenOfColoursWithWholeSumsPackedTogether) {
  std::vector<uint8_t> px;
  for (int32_t c = 0; c < 1 << 24; ++c) {
    const int32_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = c >> 16;
    // The sum is whole when 30r + 59g + 11b is a multiple of 100; a grey pixel (v, v, v) gives
    // 100v, always whole.
    if ((30 * r + 59 * g + 11 * b) % 100 == 0) {
      px.insert(px.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
    }
  }
  // Only the pixels that fill whole 61-pixel rows are kept; resize drops the rest.
  const int32_t w = 61, h = static_cast<int32_t>(px.size() / 3 / w);
  px.resize(static_cast<size_t>(w) * h * 3);
  const std::vector<uint8_t> start = px;
  FilterGreyen(BitmapView{kImageFormatRgb24, w, h, 3 * w, px.data()}, nullptr);
  for (size_t i = 0; i < px.size() / 3; ++i) {
    const double g = 0.30 * start[3 * i + 2] + 0.59 * start[3 * i + 1] + 0.11 * start[3 * i];
    ASSERT_EQ(px[3 * i], static_cast<int>(g)) << i;
    ASSERT_TRUE(px[3 * i + 1] == px[3 * i] && px[3 * i + 2] == px[3 * i]) << i;
  }
}

// The same over wider rows, where the 64-, 32- and 16-pixel steps all run:
// rows all of whole sums, of noise, and half of each, on padded rows.
TEST(PixelFiltersTest, GreyenOfWideRowsMixingWholeSumsAndNoise) {
  std::vector<uint8_t> whole;
  // Every seventh colour is sampled, to keep the list short.
  for (int32_t c = 0; c < 1 << 24; c += 7) {
    const int32_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = c >> 16;
    if ((30 * r + 59 * g + 11 * b) % 100 == 0) {
      whole.insert(whole.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
    }
  }
  std::mt19937 rng(41);
  size_t next = 0;
  for (const int32_t w : {64, 97, 125, 200, 255}) {
    const int32_t h = 30, pitch = 3 * w + 5;
    auto px = RandomBytes(static_cast<size_t>(pitch) * h, rng);
    for (int32_t y = 0; y < h; ++y) {
      // Rows with y % 3 == 0 stay all noise, rows with y % 3 == 1 are all whole sums, and the rest
      // are whole from w / 2 on.
      const int32_t from = y % 3 == 0 ? w : y % 3 == 1 ? 0 : w / 2;  // whole sums from this column on
      // next steps one pixel (three bytes) through whole at a time and wraps at its end.
      for (int32_t x = from; x < w; ++x, next = (next + 3) % whole.size()) {
        std::memcpy(&px[static_cast<size_t>(y) * pitch + 3 * x], &whole[next], 3);
      }
    }
    const auto start = px;
    FilterGreyen(BitmapView{kImageFormatRgb24, w, h, pitch, px.data()}, nullptr);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* s = &start[static_cast<size_t>(y) * pitch + 3 * x];
        const int want = static_cast<int>(0.30 * s[2] + 0.59 * s[1] + 0.11 * s[0]);
        const uint8_t* p = &px[static_cast<size_t>(y) * pitch + 3 * x];
        ASSERT_TRUE(p[0] == want && p[1] == want && p[2] == want) << w << " at " << x << "," << y;
      }
      // The padding after each row must be unchanged.
      ASSERT_TRUE(std::equal(&px[static_cast<size_t>(y) * pitch + 3 * w], &px[static_cast<size_t>(y + 1) * pitch],
                             &start[static_cast<size_t>(y) * pitch + 3 * w]))
          << "padding of row " << y;
    }
  }
}

// Softness's and Greyen's vectorised paths against their portable ones over
// widths about the vector steps, 3 and 4 bytes a pixel, padded rows, noise
// and near-white pixels (the largest block sums), and grey pixels (every
// sum whole).
TEST(PixelFiltersTest, VectorisedSoftnessAndGreyenEqualThePortablePaths) {
  std::mt19937 rng(11);
  std::vector<int32_t> widths = {31, 32, 33, 63, 64, 65, 66, 97, 130, 203};
  // Every width from 3 to 24 is added, covering small rows and the remainders after each vector
  // step.
  for (int32_t w = 3; w <= 24; ++w) widths.push_back(w);
  for (const int32_t w : widths) {
    for (const int32_t bpp : {3, 4}) {
      for (int kind = 0; kind < 3; ++kind) {
        const int32_t h = 3 + static_cast<int32_t>(rng() % 5), pitch = w * bpp + 5;
        std::vector<uint8_t> start = RandomBytes(static_cast<size_t>(pitch) * h, rng);
        for (size_t i = 0; i < start.size(); ++i) {
          // Kind 1 makes bytes 248 to 255. Kind 2 copies into each byte the first byte of its
          // three-byte group in the buffer.
          if (kind == 1) start[i] = static_cast<uint8_t>(255 - start[i] % 8);
          if (kind == 2) start[i] = start[i - i % 3];
        }
        // Entries 2 and 3 of Filters() are greyen and softness.
        for (const auto& filter : {Filters()[2], Filters()[3]}) {
          const auto outcome = pixel_test::BothPaths([&] {
            std::vector<uint8_t> px = start;
            filter.run(BitmapView{bpp == 3 ? kImageFormatRgb24 : 544, w, h, pitch, px.data()}, nullptr);
            return px;
          });
          ASSERT_EQ(outcome.first, outcome.second) << filter.name << " w " << w << " bpp " << bpp << " kind " << kind;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pagewright
