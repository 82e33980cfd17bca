// The drag mark: outlines of one page view in host paths, drawn through a
// host device on the page view's device context.
#include "pagewright/shell/drag_mark.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/tests/shell_fixture.h"
#include "platform/device_context.h"

namespace pagewright {
namespace {

using testing::ShellTest;
using ::testing::ElementsAre;

class DragMarkTest : public ShellTest {
 protected:
  void SetUp() override {
    page_a_ = AddPage(200, 100);
    page_b_ = AddPage(200, 100);
    Load();
    mark_ = static_cast<CPW_DragMark*>(App().GetDragMark());
    ASSERT_NE(mark_, nullptr);
  }

  std::vector<HostPathPoint> Points(ZPD_Path path) {
    std::vector<HostPathPoint> points;
    for (int32_t i = 0; i < HostPathGetPointCount(path); ++i) {
      HostPathPoint p{};
      HostPathGetPoint(&p, path, i);
      points.push_back(p);
    }
    return points;
  }

  hostsim::Page* page_a_ = nullptr;
  hostsim::Page* page_b_ = nullptr;
  CPW_DragMark* mark_ = nullptr;
};

MATCHER_P3(PathPointIs, x, y, flag, "") { return arg.x == x && arg.y == y && arg.flag == flag; }

TEST_F(DragMarkTest, ItIsMadeOnceAndHoldsOnePageViewsOutlines) {
  EXPECT_EQ(App().GetDragMark(), mark_);
  EXPECT_EQ(App().GetServiceObject()->GetDragMark(), mark_);
  EXPECT_EQ(mark_->GetPageView(), nullptr);

  const ZPD_PageView a = PageView(page_a_);
  const ZPD_PageView b = PageView(page_b_);
  mark_->AddRect(a, HostDeviceRect{10, 20, 30, 40});
  EXPECT_EQ(mark_->GetPageView(), a);
  // A closed figure from (left, bottom), the same in both paths.
  const auto rect_a = ElementsAre(PathPointIs(10, 40, 6), PathPointIs(30, 40, 2), PathPointIs(30, 20, 2),
                                  PathPointIs(10, 20, 2), PathPointIs(10, 40, 3));
  EXPECT_THAT(Points(mark_->outline_path()), rect_a);
  EXPECT_THAT(Points(mark_->area_path()), rect_a);

  mark_->AddRectAt(a, HostDeviceRect{0, 0, 1, 1});  // the same page view adds
  EXPECT_EQ(Points(mark_->outline_path()).size(), 10u);

  // Page view B: A's outlines go first.
  mark_->AddRect(b, HostDeviceRect{1, 2, 3, 4});
  EXPECT_EQ(mark_->GetPageView(), b);
  EXPECT_EQ(Points(mark_->outline_path()).size(), 5u);
  EXPECT_EQ(Points(mark_->area_path()).size(), 5u);

  mark_->Clear();
  EXPECT_EQ(mark_->GetPageView(), nullptr);
  EXPECT_TRUE(Points(mark_->outline_path()).empty());
}

TEST_F(DragMarkTest, PointsGoToTheirTargetPaths) {
  const ZPD_PageView a = PageView(page_a_);
  mark_->AddPoint(a, DevicePoint{1, 2}, kDragPointMoveTo, kDragTargetBoth);
  mark_->AddPointAt(a, DevicePoint{3, 4}, kDragPointLineTo, kDragTargetArea);
  mark_->AddPointAt(a, DevicePoint{5, 6}, kDragPointLineToClose, kDragTargetOutline);
  mark_->AddPointAt(a, DevicePoint{7, 8}, kDragPointLineTo, 3);  // no such target
  EXPECT_THAT(Points(mark_->area_path()), ElementsAre(PathPointIs(1, 2, 6), PathPointIs(3, 4, 2)));
  EXPECT_THAT(Points(mark_->outline_path()), ElementsAre(PathPointIs(1, 2, 6), PathPointIs(5, 6, 3)));
  mark_->AddPointAt(PageView(page_b_), DevicePoint{9, 9}, kDragPointMoveTo, kDragTargetArea);
  EXPECT_THAT(Points(mark_->area_path()), ElementsAre(PathPointIs(9, 9, 6)));
  EXPECT_TRUE(Points(mark_->outline_path()).empty());
}

TEST_F(DragMarkTest, DrawingFillsTheAreaAndStrokesTheOutlineInTheDefaultColours) {
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(60, 60);
  platform::DeviceContext dc(surface.get());
  dc.FillSolidRect(platform::Rect{0, 0, 60, 60}, 0xFFFFFF);
  const auto device_context = reinterpret_cast<ZPD_DeviceContext>(&dc);

  mark_->Draw(device_context);  // empty: no device is made
  EXPECT_EQ(Count(host_.calls(), "HostWindowsDeviceNew"), 0u);

  // The start-up's own drawing (the image tools' brush masks) is not the mark's.
  host_.render_calls().clear();
  mark_->AddRect(PageView(page_a_), HostDeviceRect{10, 10, 50, 40});
  mark_->Draw(device_context);
  const std::vector<hostsim::RenderCall>& calls = host_.render_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].fill_argb, 0x329BC5CEu);
  EXPECT_EQ(calls[0].stroke_argb, 0u);
  EXPECT_EQ(calls[0].fill_mode, 2);
  EXPECT_EQ(calls[1].fill_argb, 0u);
  EXPECT_EQ(calls[1].stroke_argb, 0xFF759DB8u);
  EXPECT_EQ(calls[1].state.line_width, 1);
  EXPECT_EQ(calls[1].state.line_cap, 2);
  EXPECT_EQ(calls[1].state.line_join, 0);
  for (const hostsim::RenderCall& call : calls) {
    EXPECT_EQ(call.matrix.a, 1);
    EXPECT_EQ(call.matrix.e, 0);
  }
  // The faint fill inside, the stroke on the edge; the device and the states
  // were given back (the host reports anything left at unload).
  const platform::ColorRef inside = surface->ColorAt(30, 25);
  EXPECT_NE(inside, 0xFFFFFFu);
  EXPECT_GT(platform::RedOf(inside), 0xE0);
  EXPECT_EQ(surface->ColorAt(5, 5), 0xFFFFFFu);
  const platform::ColorRef edge = surface->ColorAt(30, 10);
  EXPECT_LT(platform::RedOf(edge), 0xD0);

  // Other colours are drawn when set.
  mark_->SetFillColor(0xFF000000);
  mark_->SetStrokeColor(0xFF00FF00);
  mark_->Draw(device_context);
  EXPECT_EQ(host_.render_calls()[2].fill_argb, 0xFF000000u);
  EXPECT_EQ(host_.render_calls()[3].stroke_argb, 0xFF00FF00u);
}

TEST_F(DragMarkTest, TheTransientResetDeletesItAndGivesItsPathsBack) {
  const size_t destroyed = Count(host_.calls(), "HostPathDestroy");
  App().ResetTransientState();
  EXPECT_EQ(Count(host_.calls(), "HostPathDestroy"), destroyed + 2);
  EXPECT_NE(App().GetDragMark(), nullptr);  // a new one on the next use
}

}  // namespace
}  // namespace pagewright
