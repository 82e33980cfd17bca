// What the path module draws on the page view, read from the host's log of
// render calls and the view window's device-context calls: the edited path
// in its translucent fill, what the pointer is over in red, the handles and
// marks, the dotted frames, and the shape being drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"
#include "platform/desktop.h"

namespace pagewright::testing {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

// A page of 300 x 200 at zoom 2: device (10 + 2 x, 10 + 2 (200 - y)).
std::string AtZoomTwo(const std::string& object) {
  return R"({"view": {"zoom": 2}, "pages": [{"width": 300, "height": 200, "objects": [)" + object + "]}]}";
}

class PathViewDrawingTest : public PlugInHostTest {
 protected:
  // Repaints the view; what the module drew then, in path colours.
  std::vector<hostsim::RenderCall> Paint() {
    host_->render_calls().clear();
    hostsim::DocView* view = document_->current_view();
    EXPECT_TRUE(host_->PaintDocView(view));
    paint_calls_ = host_->desktop().LastPaintCalls(view->window());
    return host_->render_calls();
  }
  static std::vector<hostsim::RenderCall> Stroked(const std::vector<hostsim::RenderCall>& calls, uint32_t stroke) {
    std::vector<hostsim::RenderCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const hostsim::RenderCall& c) { return c.stroke_argb == stroke; });
    return out;
  }
  std::vector<std::string> paint_calls_;
};

TEST_F(PathViewDrawingTest, TheEditedPathIsTranslucentInItsFillAndItsLinesKeepTheirPixelsAtZoomTwo) {
  Start(AtZoomTwo(R"({"type": "path", "path": "M 40 60 L 140 60 L 140 160 L 40 160 L 40 60 Z", "fill": [1, 0, 0]})"));
  Run("tool Pagewright_SelectTool\ndblclick 190 190\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_PathTool");
  std::vector<hostsim::RenderCall> outline = Stroked(Paint(), 0xFF759DB8);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].fill_argb, 0x7DFF0000u);  // the object's red at alpha 0x7D
  EXPECT_EQ(outline[0].fill_mode, 2);            // the object's own rule
  EXPECT_FLOAT_EQ(outline[0].state.line_width, 0.5f);  // one device pixel
  EXPECT_EQ(outline[0].points.size(), 5u);
  // The dotted frame of the path's device box, handles (6 x 6) and the
  // sub-path's mark (10 x 10) centred on the box.
  EXPECT_THAT(paint_calls_, Contains("SelectPen dot 1 0x000000"));
  for (const char* call : {"MoveTo 90,90", "LineTo 290,90", "LineTo 290,290", "DrawBitmap 87,287 6x6",
                           "DrawBitmap 287,87 6x6", "DrawBitmap 185,185 10x10"}) {
    EXPECT_THAT(paint_calls_, Contains(call));
  }
  EXPECT_THAT(Stroked(host_->render_calls(), 0xFFFF0000), IsEmpty());

  // Over a segment: that segment in red, two device pixels wide.
  Run("move 190 290\n");
  std::vector<hostsim::RenderCall> red = Stroked(Paint(), 0xFFFF0000);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_FLOAT_EQ(red[0].state.line_width, 1.0f);
  EXPECT_EQ(red[0].fill_argb, 0u);
  ASSERT_EQ(red[0].points.size(), 2u);
  EXPECT_FLOAT_EQ(red[0].points[0].y, 60);
  EXPECT_FLOAT_EQ(red[0].points[1].y, 60);
  // Over a corner: both segments that meet there.
  Run("move 90 90\n");
  EXPECT_EQ(Stroked(Paint(), 0xFFFF0000).size(), 2u);
}

TEST_F(PathViewDrawingTest, AControlPointShowsItsCurveAndADottedLineToItsEnd) {
  Start(AtZoomTwo(R"({"type": "path", "path": "M 40 160 C 60 180 120 180 140 160"})"));
  Run("tool Pagewright_SelectTool\ndblclick 190 60\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_PathTool");
  // The first control point, page (60, 180), lies at device (130, 50).
  Run("move 130 50\n");
  std::vector<hostsim::RenderCall> red = Stroked(Paint(), 0xFFFF0000);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].points.size(), 4u);
  // From the start of the curve, device (90, 90), to the control point.
  const std::vector<std::string> line{"MoveTo 90,90", "LineTo 130,50"};
  EXPECT_NE(std::search(paint_calls_.begin(), paint_calls_.end(), line.begin(), line.end()), paint_calls_.end());
  EXPECT_THAT(paint_calls_, Contains("DrawBitmap 127,47 6x6"));  // the control point's handle
}

TEST_F(PathViewDrawingTest, AnOpenEndDraggedOverAnotherShowsItInBlue) {
  Start(AtZoomTwo(R"({"type": "path", "path": "M 40 160 L 90 160 M 110 160 L 140 160"})"));
  Run("tool Pagewright_SelectTool\ndblclick 150 90\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_PathTool");
  // The end at page (90, 160), device (190, 90), over the start at page
  // (110, 160), device (230, 90).
  Run("down 190 90\nmove 230 90\n");
  std::vector<hostsim::RenderCall> calls = Paint();
  EXPECT_EQ(Stroked(calls, 0xFF0000FF).size(), 1u);
  Run("answer cancel\nup 230 90\n");
  EXPECT_THAT(Stroked(Paint(), 0xFF0000FF), IsEmpty());
}

TEST_F(PathViewDrawingTest, TheShapeBeingDrawnIsOutlinedAndNothingIsLeftDrawnAfterwards) {
  Start(AtZoomTwo(""));
  Run("gallery Button_Shapes 1\ndown 100 100\nmove 150 150\n");
  std::vector<hostsim::RenderCall> outline = Stroked(Paint(), 0xFF759DB8);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].fill_argb, 0u);
  EXPECT_FLOAT_EQ(outline[0].state.line_width, 0.5f);
  Run("up 150 150\n");
  EXPECT_THAT(Stroked(Paint(), 0xFF759DB8), IsEmpty());
  EXPECT_THAT(paint_calls_, Not(Contains("SelectPen dot 1 0x000000")));
}

TEST_F(PathViewDrawingTest, ARectangleDrawnFromTheClipToolShowsTheObjectsBoxAndItsClipPaths) {
  // An image clipped by a rectangle; at zoom 2 the clip, page (40, 110) to
  // (90, 160), lies at device (90, 90) to (190, 190).
  Start(AtZoomTwo(R"({"type": "image", "width": 4, "height": 4, "matrix": [200, 0, 0, 150, 20, 20],
                      "clip": "M 40 110 L 90 110 L 90 160 L 40 160 Z"})"));
  Run("tool Pagewright_SelectTool\ndblclick 150 150\ntool Pagewright_ClipPathTool\nchoose 32820\nrdown 150 150\n"
      "rup 150 150\ndown 300 200\nmove 350 250\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
  const std::vector<hostsim::RenderCall> calls = Paint();
  // The image's box, through the display matrix.
  ASSERT_EQ(Stroked(calls, 0xFFC89DB8).size(), 1u);
  EXPECT_EQ(Stroked(calls, 0xFFC89DB8)[0].fill_argb, 0u);
  // Its clip path in translucent white, then the rectangle being drawn.
  const std::vector<hostsim::RenderCall> outlined = Stroked(calls, 0xFF759DB8);
  ASSERT_EQ(outlined.size(), 2u);
  EXPECT_EQ(outlined[0].fill_argb, 0x7DFFFFFFu);
  EXPECT_EQ(outlined[1].fill_argb, 0u);
  EXPECT_EQ(outlined[1].points.size(), 5u);
  // The clip's device box framed in dots.
  for (const char* call : {"SelectPen dot 1 0x000000", "MoveTo 90,90", "LineTo 190,90", "LineTo 190,190"}) {
    EXPECT_THAT(paint_calls_, Contains(call));
  }
  Run("up 350 250\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_ClipPathTool");
}

TEST_F(PathViewDrawingTest, ASessionWithNothingToEditShowsTheObjectsBoxAndNoFrame) {
  // The clip-path tool on an image without a clip path: no edited path.
  Start(AtZoomTwo(R"({"type": "image", "width": 4, "height": 4, "matrix": [200, 0, 0, 150, 20, 20]})"));
  Run("tool Pagewright_SelectTool\ndblclick 150 150\ntool Pagewright_ClipPathTool\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_ClipPathTool");
  const std::vector<hostsim::RenderCall> calls = Paint();
  EXPECT_EQ(Stroked(calls, 0xFFC89DB8).size(), 1u);
  EXPECT_THAT(Stroked(calls, 0xFF759DB8), IsEmpty());
  EXPECT_THAT(paint_calls_, Not(Contains("SelectPen dot 1 0x000000")));
  Run("tool Pagewright_SelectTool\n");
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(PathViewDrawingTest, OutsideTheEditedPathATipTellsHowToGoOn) {
  Start(AtZoomTwo(R"({"type": "path", "path": "M 40 60 L 140 60 L 140 160 L 40 160 L 40 60 Z"})"));
  Run("tool Pagewright_SelectTool\ndblclick 190 90\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_PathTool");
  const platform::WindowHandle window = document_->current_view()->window();
  platform::Desktop& desktop = host_->desktop();
  auto shown_tip = [&]() -> platform::WindowHandle {
    for (platform::WindowHandle child : desktop.ChildrenOf(window)) {
      if (desktop.IsShown(child)) return child;
    }
    return nullptr;
  };
  // Outside the path's box (device 90 to 290) the tip waits for its delay.
  Run("move 400 350\n");
  EXPECT_EQ(shown_tip(), nullptr);
  Run("wait 500\n");
  const platform::WindowHandle tip = shown_tip();
  ASSERT_NE(tip, nullptr);
  desktop.PaintPending();
  EXPECT_THAT(desktop.LastPaintCalls(tip),
              Contains(::testing::HasSubstr("Select the shapes tool to add new shape, click the outside area")));
  // Back inside it goes.
  Run("move 200 200\n");
  EXPECT_EQ(shown_tip(), nullptr);
}

}  // namespace
}  // namespace pagewright::testing
