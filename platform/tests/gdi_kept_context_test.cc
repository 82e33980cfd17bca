// Drawing on a 32-bit top-down bitmap reuses one cairo context from call to
// call; a bottom-up one is drawn on through a fresh context each time. The
// same random calls on both must leave the same pixels: nothing one drawing
// sets (pen, dashes, clip, path) may reach the next, but for a line's pen
// kept for the next line while the pen, the clip and the miter limit stay.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace {

constexpr int32_t kWidth = 61, kHeight = 47;

struct Target {
  explicit Target(bool top_down) {
    dc.reset(platform::GdiContext::CreateMemory());
    bitmap = platform::GdiBitmap::CreateDibSection(kWidth, top_down ? -kHeight : kHeight, 32);
    other = platform::GdiBitmap::CreateDibSection(kWidth, top_down ? -kHeight : kHeight, 32);
    old = dc->SelectBitmap(bitmap);
  }
  ~Target() {
    dc->SelectBitmap(old);
    dc.reset();
    platform::DeleteGdiObject(bitmap);
    platform::DeleteGdiObject(other);
  }
  std::unique_ptr<platform::GdiContext> dc;
  platform::GdiBitmap* bitmap;
  platform::GdiBitmap* other;
  platform::GdiBitmap* old;
};

std::vector<uint32_t> Pixels(const platform::GdiBitmap* bitmap) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) out.push_back(bitmap->PixelAt(x, y));
  return out;
}

// A pen as a call makes it.
struct PenValues {
  uint32_t flags = 0;
  int32_t width = 1;
  uint32_t colour = 0;
  std::vector<uint32_t> dashes;
};

// One random call, the same on each context. Half the lines take a new pen
// the same as the last line's, so that a pen the kept context still holds
// meets the clips, miter limits and bitmaps changed since.
void RandomCall(std::mt19937& random, std::vector<Target*>& targets, PenValues& last) {
  auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  const int32_t kind = pick(7);
  const uint32_t colour = random() & 0xFFFFFF;
  if (kind == 0) {
    const int32_t l = pick(kWidth), t = pick(kHeight), r = l + pick(kWidth), b = t + pick(kHeight);
    for (Target* target : targets) target->dc->IntersectClipRect(l, t, r, b);
  } else if (kind == 1) {
    for (Target* target : targets) target->dc->SelectClipRgn(nullptr);
  } else if (kind == 2) {
    // Another bitmap for a while, then back: the kept context must follow.
    const int32_t x = pick(kWidth), y = pick(kHeight);
    for (Target* target : targets) {
      target->dc->SelectBitmap(target->other);
      std::unique_ptr<platform::GdiPen, bool (*)(platform::GdiObject*)> pen(
          platform::GdiPen::Create(3, colour), platform::DeleteGdiObject);
      platform::GdiPen* old = target->dc->SelectPen(pen.get());
      target->dc->MoveTo(0, 0);
      target->dc->LineTo(x, y);
      target->dc->SelectPen(old);
      target->dc->SelectBitmap(target->bitmap);
    }
  } else if (kind == 3) {
    const float limit = 1.0f + static_cast<float>(pick(20));
    for (Target* target : targets) target->dc->SetMiterLimit(limit);
  } else {
    // A line or a path, with a pen of random width, caps, joins and dashes.
    if (pick(2)) {
      last = PenValues{pick(2) ? static_cast<uint32_t>(platform::kPenGeometric) : 0u, 1 + pick(7), colour, {}};
      if (pick(2)) {
        last.flags |= platform::kPenUserStyle;
        for (int32_t i = 0, n = 1 + pick(4); i < n; ++i) last.dashes.push_back(1 + static_cast<uint32_t>(pick(9)));
      }
      const uint32_t caps[] = {platform::kPenEndCapRound, platform::kPenEndCapSquare, platform::kPenEndCapFlat};
      const uint32_t joins[] = {platform::kPenJoinRound, platform::kPenJoinBevel, platform::kPenJoinMiter};
      last.flags |= caps[pick(3)] | joins[pick(3)];
    }
    std::vector<platform::Point> points;
    for (int32_t i = 0, n = 2 + pick(4); i < n; ++i) points.push_back({pick(kWidth + 20) - 10, pick(kHeight + 20) - 10});
    const int32_t how = pick(4);
    for (Target* target : targets) {
      platform::GdiContext& dc = *target->dc;
      platform::GdiPen* pen = platform::GdiPen::CreateExtended(last.flags, last.width, last.colour, last.dashes);
      platform::GdiBrush* brush = platform::GdiBrush::CreateSolid(colour ^ 0x808080);
      platform::GdiPen* old_pen = dc.SelectPen(pen);
      platform::GdiBrush* old_brush = dc.SelectBrush(brush);
      if (how == 0) {
        dc.MoveTo(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i) dc.LineTo(points[i].x, points[i].y);
      } else {
        dc.BeginPath();
        dc.MoveTo(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i) dc.LineTo(points[i].x, points[i].y);
        dc.CloseFigure();
        dc.EndPath();
        if (how == 1) dc.StrokePath();
        else if (how == 2) dc.FillPath();
        else dc.StrokeAndFillPath();
      }
      dc.SelectPen(old_pen);
      dc.SelectBrush(old_brush);
      platform::DeleteGdiObject(pen);
      platform::DeleteGdiObject(brush);
    }
  }
}

// A geometric pen's user dashes leave their gaps, drawn as a line and as a
// stroked path, on the kept context and through a copy alike.
TEST(GdiKeptContextTest, DashedPensLeaveTheirGaps) {
  for (bool top_down : {true, false})
    for (bool path : {false, true}) {
      Target target(top_down);
      platform::GdiContext& dc = *target.dc;
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) target.bitmap->SetPixel(x, y, 0xFFFFFF);
      platform::GdiPen* pen = platform::GdiPen::CreateExtended(
          platform::kPenGeometric | platform::kPenUserStyle | platform::kPenEndCapFlat, 3, 0x000000, {6, 4});
      platform::GdiPen* old = dc.SelectPen(pen);
      if (path) dc.BeginPath();
      dc.MoveTo(0, 20);
      dc.LineTo(kWidth, 20);
      if (path) {
        dc.EndPath();
        dc.StrokePath();
      }
      dc.SelectPen(old);
      platform::DeleteGdiObject(pen);
      std::string row;
      for (int32_t x = 0; x < 20; ++x) row += target.bitmap->PixelAt(x, 20) == 0 ? '#' : '.';
      EXPECT_EQ(row, "######....######....") << "top-down " << top_down << " path " << path;
    }
}

// Two lines, each with a pen of its own made for it: the second pen differs
// from the first in one thing only, and the kept context draws the second
// line with it as a fresh one does.
TEST(GdiKeptContextTest, ALineAfterAnotherTakesItsOwnPen) {
  const uint32_t kDashed = platform::kPenGeometric | platform::kPenUserStyle | platform::kPenEndCapFlat;
  const PenValues first{kDashed, 3, 0x000080, {6, 4}};
  const PenValues seconds[] = {
      {kDashed, 3, 0x000080, {2, 5}},
      {kDashed, 5, 0x000080, {6, 4}},
      {kDashed, 3, 0x008000, {6, 4}},
      {kDashed ^ platform::kPenEndCapFlat ^ platform::kPenEndCapSquare, 3, 0x000080, {6, 4}},
      {platform::kPenGeometric | platform::kPenEndCapFlat, 3, 0x000080, {}},
  };
  for (const PenValues& second : seconds) {
    Target kept(true), fresh(false);
    for (Target* target : {&kept, &fresh})
      for (const PenValues* values : {&first, &second}) {
        platform::GdiPen* pen =
            platform::GdiPen::CreateExtended(values->flags, values->width, values->colour, values->dashes);
        platform::GdiPen* old = target->dc->SelectPen(pen);
        target->dc->MoveTo(2, values == &first ? 10 : 30);
        target->dc->LineTo(kWidth - 2, values == &first ? 12 : 32);
        target->dc->SelectPen(old);
        platform::DeleteGdiObject(pen);
      }
    EXPECT_EQ(Pixels(kept.bitmap), Pixels(fresh.bitmap)) << second.flags << " " << second.width << " " << second.colour;
  }
}

TEST(GdiKeptContextTest, RandomDrawingsMatchAFreshContextEachTime) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Target kept(true), fresh(false);
    std::vector<Target*> targets{&kept, &fresh};
    std::mt19937 random(seed);
    PenValues last;
    for (int32_t call = 0; call < 60; ++call) {
      RandomCall(random, targets, last);
      ASSERT_EQ(Pixels(kept.bitmap), Pixels(fresh.bitmap)) << "seed " << seed << ", call " << call;
    }
    EXPECT_EQ(Pixels(kept.other), Pixels(fresh.other)) << "seed " << seed;
  }
}

}  // namespace
