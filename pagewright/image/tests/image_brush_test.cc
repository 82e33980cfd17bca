// The Brush in the image editor, as a person uses it: a press, the dab's
// pixels against the plain per-pixel rule, cell by cell, at every opacity
// the working picture's step treats its own way; and long strokes of a
// broad and a narrow brush, every pixel against a plain transcription of the
// walks and the rule (pixel_oracle.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/tests/image_page_fixture.h"
#include "pagewright/image/tests/pixel_oracle.h"
#include "pagewright/image/tool_options.h"

namespace pagewright {
namespace {

using testing::Picture;

constexpr int kSide = 60;

// Each channel its own slope, so neighbouring pixels differ.
constexpr uint32_t Colour(int x, int y) {
  return static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 | static_cast<uint32_t>((x * 5 + y * 29) & 0xFF) << 8 |
         static_cast<uint32_t>((x * y + 40) & 0xFF);
}

// The picture's bytes as the editor holds them: blue, green, red.
std::vector<uint8_t> PictureBytes(int width, int height) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = Colour(x, y);
      uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return bytes;
}

class ImageBrushTest : public testing::ImagePageTest {};

TEST_F(ImageBrushTest, ABroadPressPaintsEachCellByTheRuleAtFullPartAndNoOpacity) {
  for (const int percent : {100, 60, 0}) {
    Load(kSide, kSide, Colour);
    Open();
    ASSERT_NE(EditorView(), nullptr);
    // The panel shows the Brush's options; a broad soft dab crosses the
    // picture's right edge.
    Run("dropdown Image_Tools_Brush\ndlg type 6093 31\ndlg key 6093 Return\ndlg type 6103 " +
        std::to_string(percent) + "\ndlg key 6103 Return");
    const CIE_ImageToolOption* options = EditorView()->module()->toolbar()->tool_options();
    const DabMask& mask = options->brush_meter.mask;
    ASSERT_GE(mask.width, 31);
    const int32_t opacity = options->brush_opacity;
    const uint32_t paint = static_cast<uint32_t>(options->paint_color);
    Run("down " + At(48, 30) + "\nup " + At(48, 30));

    // The rule over the stroke's start: working, base and buffer the picture.
    std::vector<uint8_t> working = PictureBytes(kSide, kSide);
    const std::vector<uint8_t> base = working;
    std::vector<uint8_t> buffer = working;
    const int32_t colour[3] = {ColourChannel(paint, 0), ColourChannel(paint, 1), ColourChannel(paint, 2)};
    for (int32_t r = 0; r < mask.height; ++r) {
      for (int32_t c = 0; c < mask.width; ++c) {
        const size_t i = static_cast<size_t>(r) * mask.width + c;
        const int32_t x = 48 - mask.width / 2 + c, y = 30 - mask.height / 2 + r;
        if (mask.flags[i] == 0 || x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
        DabChannelsWith<kBlendNormal>(working.data(), base.data(), buffer.data(),
                                      (static_cast<ptrdiff_t>(y) * kSide + x) * 3, opacity, mask.values[i], colour);
      }
    }
    Picture want;
    for (size_t p = 0; p < working.size(); p += 3) {
      want.push_back(static_cast<uint32_t>(working[p + 2]) << 16 | working[p + 1] << 8 | working[p]);
    }
    const Picture got = WorkingPicture();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(Differing(got, want), 0u) << percent << " %";
    EXPECT_NE(got, original_) << percent << " %";
  }
}

// A stroke of 60 mouse moves over a 160 x 120 picture that turns at every
// angle and crosses the edges, with a broad brush (its spaced walk: the
// whole dab at the press, dabs a quarter of its size apart along the way,
// several at a move) at 60 % and a narrow one (a dab at every step of the
// way) at full opacity; the picture the editor shows is the transcription's,
// every pixel of it.
TEST_F(ImageBrushTest, LongStrokesLayEveryPixelByTheRule) {
  PIXEL_NEED_NUMPY();
  constexpr int kWidth = 160, kHeight = 120;
  std::vector<std::pair<int, int>> path;
  for (int i = 0; i <= 60; ++i) {
    const double t = i / 60.0;
    path.push_back({static_cast<int>(std::lround(80 + 95 * std::sin(6.5 * t) * std::cos(1.3 * t))),
                    static_cast<int>(std::lround(60 + 70 * std::sin(4.1 * t + 0.4)))});
  }
  for (const auto& [size, percent] : {std::pair{25, 60}, std::pair{7, 100}}) {
    Load(kWidth, kHeight, Colour);
    Open();
    ASSERT_NE(EditorView(), nullptr);
    Run("dropdown Image_Tools_Brush\ndlg type 6093 " + std::to_string(size) + "\ndlg key 6093 Return\ndlg type 6103 " +
        std::to_string(percent) + "\ndlg key 6103 Return");
    CIE_ImageToolOption* options = EditorView()->module()->toolbar()->tool_options();
    CIE_DIBufPaintMeter& meter = options->brush_meter;
    const DabMask& mask = meter.mask;
    ASSERT_EQ(mask.width, mask.height);
    const bool spaced = mask.height > 10;
    char head[512];
    std::snprintf(head, sizeof head,
                  "{\"tool\":\"brush\",\"w\":%d,\"h\":%d,\"pitch\":%d,\"mask\":%d,\"mode\":%d,\"code\":%d,"
                  "\"history\":false,\"range\":0,\"strength\":0,\"flow\":%d,\"opacity\":%d,\"colour\":%u,"
                  "\"dx\":0,\"dy\":0,\"half\":0,\"scale\":%.17g,\"marker\":%d,\"spacing\":%s,\"path\":[",
                  kWidth, kHeight, 3 * kWidth, mask.width, meter.mode(), meter.mode(), meter.flow, meter.opacity,
                  static_cast<uint32_t>(options->paint_color), meter.weight_scale,
                  static_cast<int>(meter.last_vertical),
                  spaced ? std::to_string(meter.GetStepSpacing()).c_str() : "null");
    std::string json = head, script = "down " + At(path[0].first, path[0].second);
    for (size_t i = 0; i < path.size(); ++i) {
      json += (i ? ",[" : "[") + std::to_string(path[i].first) + "," + std::to_string(path[i].second) + "]";
      if (i > 0) script += "\nmove " + At(path[i].first, path[i].second);
    }
    json += "]}";
    Run(script + "\nup " + At(path.back().first, path.back().second));
    ASSERT_GT(mask.width, 0);

    const std::vector<uint8_t> picture = PictureBytes(kWidth, kHeight);
    const auto want = pixel_test::RunOracle("strokes", "{\"cases\":[" + json + "]}",
                                            {picture, picture, picture, picture, mask.flags, mask.values});
    ASSERT_GE(want.size(), picture.size()) << size;
    Picture expected;
    for (size_t p = 0; p < picture.size(); p += 3) {
      expected.push_back(static_cast<uint32_t>(want[p + 2]) << 16 | want[p + 1] << 8 | want[p]);
    }
    const Picture got = WorkingPicture();
    ASSERT_EQ(got.size(), expected.size()) << size;
    EXPECT_EQ(Differing(got, expected), 0u) << "brush " << size << " at " << percent << " %";
    EXPECT_GT(Differing(got, original_), static_cast<size_t>(kWidth * kHeight / 8)) << size;
  }
}

}  // namespace
}  // namespace pagewright
