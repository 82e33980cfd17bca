// HarfBuzz's outline of a glyph in the host's path points: the independent
// oracle of the text's glyph paths.
#pragma once

#include <hb.h>

#include <gtest/gtest.h>

#include <vector>

#include "pagewright/host/host_types.h"

namespace pagewright::testing {

// HarfBuzz's outline of a glyph, with the host's point flags.
struct HbOutline {
  std::vector<HostPathPoint> points;
  float scale, dx, dy;
  void Add(float x, float y, int32_t flag) { points.push_back(HostPathPoint{dx + x * scale, dy + y * scale, flag}); }
};

inline std::vector<HostPathPoint> HarfBuzzGlyph(hb_font_t* font, hb_codepoint_t glyph, float scale, float dx, float dy) {
  hb_draw_funcs_t* funcs = hb_draw_funcs_create();
  hb_draw_funcs_set_move_to_func(
      funcs, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
        static_cast<HbOutline*>(data)->Add(x, y, 6);
      },
      nullptr, nullptr);
  hb_draw_funcs_set_line_to_func(
      funcs, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
        static_cast<HbOutline*>(data)->Add(x, y, 2);
      },
      nullptr, nullptr);
  hb_draw_funcs_set_cubic_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x1, float y1, float x2, float y2, float x, float y,
         void*) {
        auto* out = static_cast<HbOutline*>(data);
        out->Add(x1, y1, 4), out->Add(x2, y2, 4), out->Add(x, y, 4);
      },
      nullptr, nullptr);
  hb_draw_funcs_set_close_path_func(
      funcs, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
        auto& points = static_cast<HbOutline*>(data)->points;
        // The host closes a figure with a line back to its start unless
        // the figure already ends there.
        size_t start = points.size() - 1;
        while (start > 0 && points[start].flag != 6) --start;
        if (points.back().x != points[start].x || points.back().y != points[start].y) {
          points.push_back(HostPathPoint{points[start].x, points[start].y, 2});
        }
        points.back().flag |= 1;
      },
      nullptr, nullptr);
  HbOutline out{{}, scale, dx, dy};
  hb_font_get_glyph_shape(font, glyph, funcs, &out);  // hb_font_draw_glyph from HarfBuzz 7 on
  hb_draw_funcs_destroy(funcs);
  return out.points;
}

// Nimbus Sans (Helvetica's face) at a size: glyph outlines placed at a point
// and advances.
class HarfBuzzHelvetica {
 public:
  explicit HarfBuzzHelvetica(float size)
      : blob_(hb_blob_create_from_file("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf")),
        face_(hb_face_create(blob_, 0)),
        font_(hb_font_create(face_)) {
    const unsigned upem = hb_face_get_upem(face_);
    hb_font_set_scale(font_, static_cast<int>(upem), static_cast<int>(upem));
    scale_ = size / static_cast<float>(upem);
  }
  ~HarfBuzzHelvetica() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }
  HarfBuzzHelvetica(const HarfBuzzHelvetica&) = delete;
  HarfBuzzHelvetica& operator=(const HarfBuzzHelvetica&) = delete;

  // Empty when the face has no glyph for the character.
  std::vector<HostPathPoint> Outline(char16_t character, float x, float y) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font_, character, &glyph)) return {};
    return HarfBuzzGlyph(font_, glyph, scale_, x, y);
  }
  float Advance(char16_t character) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font_, character, &glyph)) return 0;
    return static_cast<float>(hb_font_get_glyph_h_advance(font_, glyph)) * scale_;
  }

 private:
  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
  float scale_ = 0;
};

template <typename Point>
void ExpectSamePoints(const std::vector<Point>& got, const std::vector<HostPathPoint>& expected, float tolerance) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].x, expected[i].x, tolerance);
    EXPECT_NEAR(got[i].y, expected[i].y, tolerance);
    EXPECT_EQ(got[i].flag, expected[i].flag);
  }
}

}  // namespace pagewright::testing
