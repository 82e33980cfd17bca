/*
 * Checks the magic-wand selection, bucket fill, colour picking, flips and selection lifting and
 * filling on 24-bit images. Results are compared against OpenCV's floodFill, inRange and flip,
 * against hand-built expectations, and against the portable path through pixel_test::BothPaths.
 * Image builds random images whose channels take only a few values, so equal-colour areas form.
 * MaskFromCv turns OpenCV masks into row-major 0/1 vectors, and Border derives the region points a
 * selection should report from such a mask. Each test seeds its own mt19937, so a failing round
 * repeats with the same images.
 */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_bucket.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/tests/pixel_oracle.h"

namespace pagewright {
namespace {

// A 24-bit image of few colours (so areas form), rows with padding.
struct Image {
  // Rows are one byte longer than their pixels (pitch = 3 * w + 1), so any code under test has to
  // step rows by pitch rather than by 3 * w.
  int32_t w, h, pitch;
  std::vector<uint8_t> px;
  Image(int32_t w_, int32_t h_, std::mt19937& rng, int levels = 3) : w(w_), h(h_), pitch(3 * w_ + 1) {
    px.resize(static_cast<size_t>(pitch) * h);
    // The modulo binds before the multiply, so every byte, padding included, is a multiple of 40
    // below levels * 40; with the default 3 levels a channel is 0, 40 or 80.
    for (auto& b : px) b = static_cast<uint8_t>(rng() % levels * 40);
  }
  BitmapView View() { return BitmapView{kImageFormatRgb24, w, h, pitch, px.data()}; }
  // A cv::Mat built on external data does not copy it, so OpenCV reads and writes the same bytes
  // as View(), skipping each row's padding byte through the step argument.
  cv::Mat Mat() { return cv::Mat(h, w, CV_8UC3, px.data(), pitch); }
};

// Copies the w x h window starting at (x0, y0) of an 8-bit Mat into a row-major 0/1 vector.
// floodFill masks are one pixel larger on each side, so callers pass x0 = y0 = 1 for them.
std::vector<uint8_t> MaskFromCv(const cv::Mat& m, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) out[y * w + x] = m.at<uint8_t>(y + y0, x + x0) ? 1 : 0;
  }
  return out;
}

// The region points: selected pixels with a 4-neighbour outside or unselected.
std::vector<PixelPoint> Border(const std::vector<uint8_t>& mask, int32_t w, int32_t h) {
  std::vector<PixelPoint> out;
  // Coordinates outside the image count as unselected, so every selected pixel on the image's edge
  // is a border point.
  const auto in = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < w && y < h && mask[y * w + x]; };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // A pixel is left out only when all four 4-neighbours are selected; a fully selected 3 x 3
      // mask yields its 8 outer pixels and drops only (1, 1).
      if (in(x, y) && !(in(x, y - 1) && in(x + 1, y) && in(x, y + 1) && in(x - 1, y))) out.push_back({x, y});
    }
  }
  return out;
}

TEST(PixelWandTest, GlobalEqualsInRangeAndContiguousEqualsFloodFill) {
  std::mt19937 rng(4);
  for (int round = 0; round < 40; ++round) {
    // Widths 1 to 40 and heights 1 to 30, so single rows and single columns also occur.
    Image img(1 + rng() % 40, 1 + rng() % 30, rng);
    const int32_t x = rng() % img.w, y = rng() % img.h;
    // The tolerance is 0, 40 or 80, with 256 added half the time; 296, for example, must behave
    // like 40, which t keeps for the OpenCV side.
    const int32_t tolerance = (rng() % 3) * 40 + (rng() % 2 ? 256 : 0);  // only the low byte counts
    const int32_t t = tolerance & 0xFF;
    for (const bool contiguous : {false, true}) {
      std::vector<uint8_t> mask(static_cast<size_t>(img.w) * img.h, 0);
      std::vector<PixelPoint> region;
      MagicWandSelect(img.View(), MaskView{mask.data(), img.w, img.h, img.w}, x, y, tolerance,
                      contiguous, &region);
      const cv::Vec3b seed = img.Mat().at<cv::Vec3b>(y, x);
      std::vector<uint8_t> want;
      if (!contiguous) {
        cv::Mat in;
        // The bounds are clamped to 0..255. With a seed channel of 40 and t = 80, the range is 0
        // to 120.
        cv::Scalar lo(std::max(seed[0] - t, 0), std::max(seed[1] - t, 0), std::max(seed[2] - t, 0));
        cv::Scalar hi(std::min(seed[0] + t, 255), std::min(seed[1] + t, 255), std::min(seed[2] + t, 255));
        cv::inRange(img.Mat(), lo, hi, in);
        want = MaskFromCv(in, 0, 0, img.w, img.h);
      } else {
        cv::Mat ff = cv::Mat::zeros(img.h + 2, img.w + 2, CV_8U);
        cv::Mat copy = img.Mat().clone();
        // The mask is two pixels larger than the image, as floodFill requires. 4 selects
        // 4-connectivity, and FIXED_RANGE compares each pixel with the seed rather than with its
        // neighbour. MASK_ONLY leaves copy unpainted, and 1 << 8 makes the fill write 1 into the
        // mask.
        cv::floodFill(copy, ff, cv::Point(x, y), cv::Scalar(), nullptr, cv::Scalar(t, t, t),
                      cv::Scalar(t, t, t), 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
        want = MaskFromCv(ff, 1, 1, img.w, img.h);
      }
      ASSERT_EQ(mask, want) << "round " << round << " contiguous " << contiguous;
      std::sort(region.begin(), region.end());
      // The region is sorted before comparing, so only the set of points counts, not the order
      // MagicWandSelect produced them in.
      EXPECT_EQ(region, Border(want, img.w, img.h)) << "round " << round;
    }
  }
}

TEST(PixelWandTest, ToleranceCasesAndAFlatLargeImageRunWithoutDeepRecursion) {
  std::mt19937 rng(1);
  // Five levels give channels from 0 to 160, so no channel difference exceeds 160.
  Image img(30, 20, rng, 5);
  std::vector<uint8_t> mask(600, 0);
  std::vector<PixelPoint> region;
  // With tolerance 255 every pixel is within range of the seed, so the whole 600-pixel image is
  // selected.
  MagicWandSelect(img.View(), MaskView{mask.data(), 30, 20, 30}, 3, 4, 255, true, &region);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 600);
  // The points are 30 on the top row, 30 on the bottom row, and 18 on each side for the rows in
  // between: 96.
  EXPECT_EQ(region.size(), 2u * 30 + 2u * 18);  // the outer edge
  // A one-pixel island far from its surroundings is a region of one point.
  Image island(5, 5, rng, 1);
  // With one level every byte is 0; pitch is 16, so byte 2 * 16 + 6 is the blue channel of pixel
  // (2, 2), now 255 apart from its neighbours against a tolerance of 10.
  island.px[2 * island.pitch + 6] = 255;
  std::fill(mask.begin(), mask.end(), 0);
  region.clear();
  MagicWandSelect(island.View(), MaskView{mask.data(), 5, 5, 5}, 2, 2, 10, true, &region);
  EXPECT_EQ(region, (std::vector<PixelPoint>{{2, 2}}));
  // Outside the image nothing happens.
  region.clear();
  // x = 5 equals the width, one column past the image; only the region is checked here.
  MagicWandSelect(island.View(), MaskView{mask.data(), 5, 5, 5}, 5, 0, 10, true, &region);
  EXPECT_TRUE(region.empty());
  // 4000 x 4000 of one colour: 16 million pixels deep for a recursive fill.
  std::vector<uint8_t> flat(static_cast<size_t>(4000) * 12000, 9);
  std::vector<uint8_t> big(static_cast<size_t>(4000) * 4000, 0);
  MagicWandSelect(BitmapView{kImageFormatRgb24, 4000, 4000, 12000, flat.data()},
                  MaskView{big.data(), 4000, 4000, 4000}, 1999, 1999, 0, true, &region);
  EXPECT_EQ(std::count(big.begin(), big.end(), 1), 4000 * 4000);
}

TEST(PixelBucketTest, FillsEqualFloodFillAndTheGlobalMatch) {
  std::mt19937 rng(8);
  for (int round = 0; round < 40; ++round) {
    Image img(1 + rng() % 40, 1 + rng() % 30, rng);
    const int32_t x = rng() % img.w, y = rng() % img.h;
    // Unlike the wand test, no 256 is added here, so t is the tolerance as given.
    const int32_t t = (rng() % 3) * 40;
    for (const bool contiguous : {false, true}) {
      // BucketFill paints in place, so each pass works on a copy and img stays the source for
      // OpenCV and for the changed box.
      Image ours = img;
      std::vector<uint8_t> mask(static_cast<size_t>(img.w) * img.h, 0);
      // Its first field is false, unlike the lasso selections later, and it carries a zeroed mask
      // the size of the image.
      SelectionView none{false, -1, 0, 0, 0, 0, MaskView{mask.data(), img.w, img.h, img.w}};
      PixelRect changed;
      const uint32_t colour = 0x0A0B0C;  // no channel a multiple of 40: painted pixels show
      // The settings are colour, code 0, opacity 255, tolerance t and the contiguous flag, in the
      // order BucketPixel's arguments use them later.
      ASSERT_TRUE(BucketFill(ours.View(), &none, BucketSettings{colour, 0, 255, t, contiguous}, x, y, &changed));
      cv::Mat theirs = img.Mat().clone();
      const cv::Vec3b seed = img.Mat().at<cv::Vec3b>(y, x);
      if (contiguous) {
        cv::floodFill(theirs, cv::Point(x, y), cv::Scalar(0x0A, 0x0B, 0x0C), nullptr, cv::Scalar(t, t, t),
                      cv::Scalar(t, t, t), 4 | cv::FLOODFILL_FIXED_RANGE);
      } else {
        cv::Mat in;
        cv::inRange(img.Mat(), cv::Scalar(seed[0] - t, seed[1] - t, seed[2] - t),
                    cv::Scalar(seed[0] + t, seed[1] + t, seed[2] + t), in);
        // The scalar lists the colour's three bytes in storage order, 0x0A first, as they are
        // written to each pixel.
        theirs.setTo(cv::Scalar(0x0A, 0x0B, 0x0C), in);
      }
      // box grows over every pixel whose bytes differ from the source. Since the paint colour
      // never equals a source pixel, this is the bounding box of the painted pixels, which changed
      // must match.
      PixelRect box;
      for (int32_t j = 0; j < img.h; ++j) {
        for (int32_t i = 0; i < img.w; ++i) {
          ASSERT_EQ(0, std::memcmp(ours.View().Pixel(i, j), theirs.ptr(j) + 3 * i, 3))
              << "round " << round << " at " << i << "," << j;
          if (std::memcmp(img.View().Pixel(i, j), theirs.ptr(j) + 3 * i, 3) != 0) box.AddPixel(i, j);
        }
      }
      EXPECT_EQ(changed, box) << "round " << round;
    }
  }
}

// The contiguous fill keeps its visited marks in the selection's mask, or
// without one (and within an active selection's box) in a map of its own:
// every way paints floodFill's region of the eligible box, whatever the code
// and opacity, on widths around the 16-pixel steps and padded rows.
TEST(PixelBucketTest, ContiguousFillIsTheSameWithEveryVisitedMap) {
  std::mt19937 rng(11);
  // 0 appears twice, so code 0 is drawn one time in three.
  const int32_t codes[] = {0, 0, 1, 2, 9, 23};
  for (int round = 0; round < 120; ++round) {
    // Widths 1 to 90 cross several 16-pixel steps, and 2 or 3 levels give large equal-colour
    // areas.
    Image img(1 + rng() % 90, 1 + rng() % 24, rng, 2 + rng() % 2);
    const int32_t t = (rng() % 2) * 40;
    // Opacity is 255 when rng() % 3 is nonzero (two rounds in three), otherwise a random 0 to 255.
    const BucketSettings st{0x0A0B0C, codes[rng() % 6], rng() % 3 ? 255 : int32_t(rng() % 256), t, true};
    // The eligible box: the whole image, or a part of it with every pixel selected.
    PixelRect box{0, 0, img.w, img.h};
    // Every third round uses a random box: left and top inside the image, then right and bottom
    // chosen so the box holds at least one pixel and ends within the image.
    if (round % 3 == 2) box = PixelRect{int32_t(rng() % img.w), int32_t(rng() % img.h), 0, 0};
    if (round % 3 == 2) box.right = box.left + 1 + rng() % (img.w - box.left);
    if (round % 3 == 2) box.bottom = box.top + 1 + rng() % (img.h - box.top);
    // The seed always lies inside the box.
    const int32_t x = box.left + rng() % (box.right - box.left), y = box.top + rng() % (box.bottom - box.top);
    cv::Mat roi = img.Mat()(cv::Rect(box.left, box.top, box.right - box.left, box.bottom - box.top));
    cv::Mat ff = cv::Mat::zeros(roi.rows + 2, roi.cols + 2, CV_8U);
    // Filling only the box's view keeps OpenCV from reaching past the box, which is the limit the
    // fill must respect.
    cv::floodFill(roi.clone(), ff, cv::Point(x - box.left, y - box.top), cv::Scalar(), nullptr, cv::Scalar(t, t, t),
                  cv::Scalar(t, t, t), 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
    Image want = img;
    PixelRect want_changed;
    for (int32_t j = box.top; j < box.bottom; ++j) {
      for (int32_t i = box.left; i < box.right; ++i) {
        // ff is offset by one pixel, so image pixel (i, j) sits at (j - top + 1, i - left + 1).
        if (ff.at<uint8_t>(j - box.top + 1, i - box.left + 1) == 0) continue;
        // The expected image is built with the same BucketPixel per pixel, so this test checks
        // which pixels get painted, not how code and opacity blend.
        BucketPixel(want.View().Pixel(i, j), st.colour, st.code, st.opacity);
        want_changed.AddPixel(i, j);
      }
    }
    // ones selects every pixel, so in the boxed case only the selection's box limits the fill.
    std::vector<uint8_t> mask(static_cast<size_t>(img.w) * img.h, 0), ones(mask.size(), 1);
    const SelectionView none{false, -1, 0, 0, 0, 0, MaskView{mask.data(), img.w, img.h, img.w}};
    const SelectionView boxed{true, kSelectionLasso, box.left, box.top, box.right - box.left, box.bottom - box.top,
                              MaskView{ones.data(), img.w, img.h, img.w}};
    const std::vector<const SelectionView*> ways =
        round % 3 != 2 ? std::vector<const SelectionView*>{&none, nullptr} : std::vector<const SelectionView*>{&boxed};
    for (const SelectionView* sel : ways) {
      Image ours = img;
      PixelRect changed;
      ASSERT_TRUE(BucketFill(ours.View(), sel, st, x, y, &changed));
      ASSERT_EQ(ours.px, want.px) << "round " << round << " selection " << (sel != nullptr);
      EXPECT_EQ(changed, want_changed) << "round " << round;
    }
  }
}

TEST(PixelBucketTest, SelectionLimitsTheFillAndAClickOutsideChangesNothing) {
  std::mt19937 rng(2);
  // One level makes every byte 0, so the whole image is one colour and tolerance 0 matches
  // everywhere.
  Image img(12, 10, rng, 1);  // one colour
  std::vector<uint8_t> mask(120, 0);
  for (int32_t y = 2; y < 6; ++y) {
    // Inside the box (x 3 to 8, y 2 to 5), pixels where (x + y) % 5 == 0 are unselected. These
    // holes can cut contiguous areas, so only the global fill is checked for painting every
    // eligible pixel.
    for (int32_t x = 3; x < 9; ++x) mask[y * 12 + x] = (x + y) % 5 != 0;
  }
  mask[0] = 1;  // selected, but outside the box: not eligible
  // The box is left 3, top 2, width 6, height 4, the same range the eligible test below uses.
  SelectionView sel{true, kSelectionLasso, 3, 2, 6, 4, MaskView{mask.data(), 12, 10, 12}};
  for (const bool contiguous : {false, true}) {
    Image ours = img;
    // changed starts non-empty, so the refused click is seen to leave it untouched.
    PixelRect changed{1, 1, 2, 2};
    // (3, 2) has (x + y) % 5 == 0: unselected, nothing happens.
    EXPECT_FALSE(BucketFill(ours.View(), &sel, BucketSettings{0xFFFFFF, 0, 255, 0, contiguous}, 3, 2, &changed));
    EXPECT_EQ(changed, (PixelRect{1, 1, 2, 2}));
    EXPECT_EQ(ours.px, img.px);
    // (4, 2) gives 6 % 5 == 1, so it is selected.
    ASSERT_TRUE(BucketFill(ours.View(), &sel, BucketSettings{0xFFFFFF, 0, 255, 0, contiguous}, 4, 2, &changed));
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 12; ++x) {
        // Sources are all 0 and the paint is white, so a blue byte of 255 marks a painted pixel.
        const bool painted = ours.View().Pixel(x, y)[0] == 255;
        const bool eligible = x >= 3 && x < 9 && y >= 2 && y < 6 && mask[y * 12 + x];
        if (!eligible) {
          EXPECT_FALSE(painted) << x << "," << y;
        } else if (!contiguous) {
          EXPECT_TRUE(painted) << x << "," << y;
        }
      }
    }
  }
}

TEST(PixelBucketTest, DiagonalNeighboursAreNotContiguous) {
  std::vector<uint8_t> px(3 * 9, 0);  // 3 x 3, black
  std::fill_n(&px[0], 3, 200);        // (0, 0)
  // Pitch is 9, so byte 12 starts pixel (1, 1), diagonal to (0, 0).
  std::fill_n(&px[12], 3, 200);       // (1, 1)
  PixelRect changed;
  ASSERT_TRUE(BucketFill(BitmapView{kImageFormatRgb24, 3, 3, 9, px.data()}, nullptr,
                         BucketSettings{0x000000, 0, 255, 0, true}, 0, 0, &changed));
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[12], 200);
  // The rect holds right and bottom one past the pixel, so a single pixel at (0, 0) is {0, 0, 1,
  // 1}.
  EXPECT_EQ(changed, (PixelRect{0, 0, 1, 1}));
}

TEST(PixelBucketTest, PickColorAveragesWithOutsidePixelsBlack) {
  std::vector<uint8_t> px(3 * 16);
  // 48 bytes times 5 reach 235, so no byte wraps.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 5);
  const BitmapView v{kImageFormatRgb24, 4, 4, 12, px.data()};
  EXPECT_EQ(PickColor(v, 4, 0, 1), 0xC0C0C0u);
  // Radius 0 returns the pixel itself, packed red in the low byte and blue in the high byte, from
  // storage bytes blue, green, red; byte 27 starts pixel (1, 2).
  EXPECT_EQ(PickColor(v, 1, 2, 0), uint32_t{px[27 + 2]} | px[27 + 1] << 8 | px[27] << 16);
  // The corner's 3 x 3 window holds four pixels, divided by 9.
  const int blue = (px[0] + px[3] + px[12] + px[15]) / 9;
  // For example, blue is (0 + 15 + 60 + 75) / 9 = 16, the five outside pixels counting as zero.
  const int green = (px[1] + px[4] + px[13] + px[16]) / 9;
  const int red = (px[2] + px[5] + px[14] + px[17]) / 9;
  EXPECT_EQ(PickColor(v, 0, 0, 1), uint32_t(red | green << 8 | blue << 16));
}

TEST(PixelFlipTest, WholeImageFlipsEqualOpenCvAndTheSoftMaskFollows) {
  std::mt19937 rng(6);
  for (const auto& [w, h] : {std::pair{7, 5}, std::pair{1, 6}, std::pair{6, 1}, std::pair{8, 4}}) {
    Image img(w, h, rng, 7);
    std::vector<uint8_t> soft(static_cast<size_t>(w) * h);
    for (auto& b : soft) b = static_cast<uint8_t>(rng());
    // In cv::flip, code 0 swaps rows and code 1 swaps columns, matching FlipVertical and
    // FlipHorizontal.
    for (const int axis : {0, 1}) {
      Image ours = img;
      std::vector<uint8_t> ours_soft = soft;
      MaskView sm{ours_soft.data(), w, h, w};
      // With no selection the whole image flips, so the returned rect is the full image.
      const PixelRect r = axis == 0 ? FlipVertical(ours.View(), &sm, nullptr)
                                    : FlipHorizontal(ours.View(), &sm, nullptr);
      EXPECT_EQ(r, (PixelRect{0, 0, w, h}));
      cv::Mat theirs, theirs_soft;
      cv::flip(img.Mat(), theirs, axis);
      cv::flip(cv::Mat(h, w, CV_8U, soft.data()), theirs_soft, axis);
      for (int32_t y = 0; y < h; ++y) {
        // Only the 3 * w pixel bytes of each row are compared, not the padding byte.
        EXPECT_EQ(0, std::memcmp(ours.View().Row(y), theirs.ptr(y), 3 * w)) << axis << " row " << y;
        EXPECT_EQ(0, std::memcmp(&ours_soft[y * w], theirs_soft.ptr(y), w)) << axis << " row " << y;
      }
    }
  }
}

TEST(PixelFlipTest, SelectedPixelsMoveToTheirMirrorAndLeaveWhite) {
  // 1 x 4 column, selection box rows 0-3, rows 0 and 1 selected.
  std::vector<uint8_t> px = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  // A 1 x 4 image with pitch 3; pixels 0 and 1 are selected.
  std::vector<uint8_t> mask = {1, 1, 0, 0};
  SelectionView sel{true, kSelectionLasso, 0, 0, 1, 4, MaskView{mask.data(), 1, 4, 1}};
  const PixelRect r = FlipVertical(BitmapView{kImageFormatRgb24, 1, 4, 3, px.data()}, nullptr, &sel);
  EXPECT_EQ(r, (PixelRect{0, 0, 1, 4}));
  // Within box rows 0 to 3, row 0 goes to row 3 and row 1 to row 2. The vacated rows 0 and 1
  // become white, and the unselected rows 2 and 3 are overwritten.
  EXPECT_EQ(px, (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 2, 2, 2, 1, 1, 1}));
}

TEST(PixelLiftFillTest, LiftTakesTheShapeAndFillPaintsIt) {
  std::mt19937 rng(3);
  Image img(6, 5, rng, 6);
  std::vector<uint8_t> mask(30, 0);
  // Only (2, 1) and (3, 2) are selected.
  mask[1 * 6 + 2] = mask[2 * 6 + 3] = 1;
  for (const int32_t kind : {kSelectionLasso, kSelectionRectangle}) {
    Image work = img;
    // The box's right edge, 2 + 6 = 8, passes the width of 6, so LiftBox must clip it to {2, 1, 6,
    // 4}.
    SelectionView sel{true, kind, 2, 1, 6, 3, MaskView{mask.data(), 6, 5, 6}};  // box reaches past
    const PixelRect box = LiftBox(work.View(), &sel);
    ASSERT_EQ(box, (PixelRect{2, 1, 6, 4}));
    std::vector<uint8_t> floating(4 * 4 * 3);
    // The 4 x 3 floating image has pitch 16, four bytes per pixel, the fourth holding alpha.
    LiftPixels(work.View(), sel, box, 0x010203, true, BitmapView{kImageFormatArgb32, 4, 3, 16, floating.data()});
    for (int32_t y = 1; y < 4; ++y) {
      for (int32_t x = 2; x < 6; ++x) {
        const uint8_t* f = &floating[(y - 1) * 16 + (x - 2) * 4];
        // A rectangle selection takes every pixel of the box regardless of the mask; a lasso takes
        // only masked pixels.
        const bool taken = kind == kSelectionRectangle || mask[y * 6 + x];
        if (taken) {
          EXPECT_EQ(0, std::memcmp(f, img.View().Pixel(x, y), 3));
          EXPECT_EQ(f[3], 255);
          EXPECT_EQ(work.View().Pixel(x, y)[0], 1);  // cut: blue of 0x010203
        } else {
          // Pixels not taken come out white with alpha 0.
          EXPECT_EQ(f[0] & f[1] & f[2], 255);
          EXPECT_EQ(f[3], 0);
        }
      }
    }
    PixelRect changed;
    // FillSelection reports 1 and the clipped box as changed.
    EXPECT_EQ(FillSelection(work.View(), &sel, 0xFFFFFF, &changed), 1);
    EXPECT_EQ(changed, box);
  }
  // The box starts at x = 6, the image's width, so no part of it lies in the image.
  SelectionView outside{true, kSelectionLasso, 6, 0, 3, 3, MaskView{mask.data(), 6, 5, 6}};
  // changed starts non-empty, so FillSelection is seen to clear it.
  PixelRect changed{0, 0, 1, 1};
  EXPECT_TRUE(LiftBox(img.View(), &outside).Empty());
  EXPECT_EQ(FillSelection(img.View(), &outside, 0, &changed), 0);
  EXPECT_TRUE(changed.Empty());
}

// The global wand's vectorised pass against the portable one, over widths
// about the 32- and 64-pixel steps, padded rows, and masks that already hold
// marks: the same mask and the same points in the same order.
TEST(PixelWandTest, VectorisedGlobalWandEqualsThePortableOne) {
  std::mt19937 rng(12);
  // Widths sit just below, on and above multiples of 32 and 64, plus small and uneven ones.
  const int32_t widths[] = {1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 97, 128, 150, 257};
  for (const int32_t w : widths) {
    for (int round = 0; round < 4; ++round) {
      Image img(w, 1 + static_cast<int32_t>(rng() % 9), rng, 2 + round);
      // The mask's pitch is its own, seven bytes past the width, independent of the image's.
      const int32_t pitch = w + 7;
      std::vector<uint8_t> marks(static_cast<size_t>(pitch) * img.h, 0);
      if (round % 2 == 1) {
        // On odd rounds one mask byte in five, padding included, already holds 3 before the wand
        // runs.
        for (auto& m : marks) m = rng() % 5 == 0 ? 3 : 0;
      }
      const int32_t x = static_cast<int32_t>(rng() % img.w), y = static_cast<int32_t>(rng() % img.h);
      const int32_t tolerance = static_cast<int32_t>(rng() % 3) * 40;
      // Each call starts from a fresh copy of marks and a region already holding (-1, -1), so both
      // paths begin alike; the mask and region they leave are compared as outcome.first and
      // outcome.second.
      const auto outcome = pixel_test::BothPaths([&] {
        std::vector<uint8_t> mask = marks;
        std::vector<PixelPoint> region{{-1, -1}};
        MagicWandSelect(img.View(), MaskView{mask.data(), img.w, img.h, pitch}, x, y, tolerance, false, &region);
        return std::make_pair(mask, region);
      });
      ASSERT_EQ(outcome.first.first, outcome.second.first) << "w " << w << " round " << round;
      ASSERT_EQ(outcome.first.second, outcome.second.second) << "w " << w << " round " << round;
    }
  }
}

}  // namespace
}  // namespace pagewright
