#include "hostsim/page_rendering.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/desktop.h"

namespace hostsim {
namespace {

std::unique_ptr<PageObject> Path(std::vector<PathPoint> points, float width) {
  auto object = std::make_unique<PageObject>();
  PathData path;
  path.points = std::move(points);
  path.fill = true;
  object->data = path;
  object->fill_color = Color{3, {0.2f, 0.4f, 0.8f}};
  object->graph_state.line_width = width;
  return object;
}

// A repaint of part of a full page skips the objects it cannot touch; what
// it paints stays what a paint of every object gives. The objects sit on
// the area's edges: a thick, sharp miter whose box lies outside but whose
// tip reaches in, a square cap, an image and a shading a pixel away, and
// objects far off.
TEST(PageRenderingTest, ARepaintOfPartOfThePagePaintsWhatAPaintOfEveryObjectGives) {
  HandleTable handles;
  Document document(&handles, "d");
  Page* page = document.AddPage(300, 300, 0);
  // A V pointing left, its tip at page (100, 150): the miter of a width of 8
  // at 20 degrees reaches about 23 units past it.
  page->InsertAfter(page->TailPosition(), Path({PathPoint{160, 160, kPointMoveTo}, PathPoint{100, 150, kPointLineTo},
                                                PathPoint{160, 140, kPointLineTo}},
                                               8));
  auto cap = Path({PathPoint{50, 200, kPointMoveTo}, PathPoint{50, 182, kPointLineTo}}, 6);
  cap->graph_state.line_cap = 2;
  page->InsertAfter(page->TailPosition(), std::move(cap));
  auto image = std::make_unique<PageObject>();
  image->data = ImageData{4, 4};
  image->matrix = Matrix{20, 0, 0, 20, 61, 101};
  page->InsertAfter(page->TailPosition(), std::move(image));
  auto shading = std::make_unique<PageObject>();
  shading->data = ShadingData{Box{20, 130, 29.5f, 150}};
  page->InsertAfter(page->TailPosition(), std::move(shading));
  for (int i = 0; i < 20; ++i) {
    const float x = 200 + static_cast<float>(i % 5) * 15, y = 20 + static_cast<float>(i / 5) * 15;
    page->InsertAfter(page->TailPosition(), Path({PathPoint{x, y, kPointMoveTo}, PathPoint{x + 10, y, kPointLineTo},
                                                  PathPoint{x + 10, y + 10, kPointLineTo | kPointCloseFigure}},
                                                 1));
  }
  DocView* view = document.AddView(1, 0);
  const PageView& page_view = *view->page_views()[0];
  // Page (x, y) shows at device (x + 10, 310 - y): the area is page 30 to 80
  // across and 120 to 180 up.
  const platform::Rect area{40, 130, 90, 190};
  auto paint = [&](bool recorded) {
    auto surface = platform::Surface::Create(320, 320);
    platform::DeviceContext dc(surface.get());
    dc.SetRecording(recorded);
    dc.SetClip(area);
    RenderPage(page_view, dc);
    return surface;
  };
  const auto every = paint(true);
  const auto culled = paint(false);
  int differing = 0, painted = 0;
  for (int32_t y = 0; y < 320; ++y) {
    for (int32_t x = 0; x < 320; ++x) {
      differing += every->PixelAt(x, y) != culled->PixelAt(x, y);
      painted += every->PixelAt(x, y) != 0xFFFFFFFF && every->PixelAt(x, y) != 0;
    }
  }
  EXPECT_EQ(differing, 0);
  // The miter's tip, the cap's end, the image's and the shading's edges
  // show in the area.
  EXPECT_GT(painted, 20);
}

}  // namespace
}  // namespace hostsim
