// The Brush pressed once in the image editor, as a person presses it: the
// dab's pixels against the plain per-pixel rule, cell by cell, at every
// opacity the working picture's step treats its own way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/tests/image_page_fixture.h"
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
    std::vector<uint8_t> working(static_cast<size_t>(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const uint32_t c = Colour(x, y);
        uint8_t* p = &working[(static_cast<size_t>(y) * kSide + x) * 3];
        p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c >> 16);
      }
    }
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

}  // namespace
}  // namespace pagewright
