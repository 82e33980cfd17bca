#include "hostsim/page_rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// A paint of the page view into the area, logged (every object and glyph
// drawn) or not (what cannot reach the area left out).
std::unique_ptr<platform::Surface> PaintArea(const PageView& page_view, const platform::Rect& area, bool logged) {
  auto surface = platform::Surface::Create(320, 320);
  platform::DeviceContext dc(surface.get());
  dc.SetRecording(logged);
  dc.SetClip(area);
  RenderPage(page_view, dc);
  return surface;
}

struct Comparison {
  int largest = 0;  // the largest difference of a channel
  int painted = 0;  // pixels of the logged paint neither white nor empty
};

Comparison CompareLoggedAndCulled(const PageView& page_view, const platform::Rect& area) {
  const auto every = PaintArea(page_view, area, true);
  const auto culled = PaintArea(page_view, area, false);
  Comparison result;
  for (int32_t y = 0; y < 320; ++y) {
    for (int32_t x = 0; x < 320; ++x) {
      const uint32_t a = every->PixelAt(x, y), b = culled->PixelAt(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        result.largest = std::max(
            result.largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      }
      result.painted += a != 0xFFFFFFFF && a != 0;
    }
  }
  return result;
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
  const Comparison c = CompareLoggedAndCulled(page_view, area);
  EXPECT_EQ(c.largest, 0);
  // The miter's tip, the cap's end, the image's and the shading's edges
  // show in the area.
  EXPECT_GT(c.painted, 20);
}

std::unique_ptr<PageObject> Text(const std::string& text, float size, int32_t mode, float width, Matrix at) {
  auto object = std::make_unique<PageObject>();
  TextData data;
  for (char c : text) data.items.push_back(TextItem{static_cast<uint8_t>(c), 0});
  data.size = size;
  data.render_mode = mode;
  object->data = data;
  object->matrix = at;
  object->graph_state.line_width = width;
  return object;
}

// A repaint of part of a line far longer than the page draws the glyphs
// that reach the area alone, and those as a paint of every glyph does: a
// filled line across it, glyphs whose thick stroke reaches in from outside
// their outline's box, and a line turned and sized by its matrix.
TEST(PageRenderingTest, ARepaintOfPartOfALongLinePaintsWhatAPaintOfEveryGlyphGives) {
  HandleTable handles;
  Document document(&handles, "d");
  Page* page = document.AddPage(300, 300, 0);
  std::string line;
  for (int i = 0; i < 150; ++i) line += "Wg|ij. ";
  page->InsertAfter(page->TailPosition(), Text(line, 14, 0, 1, Matrix{1, 0, 0, 1, -400, 150}));
  // Stroked 9 wide: the glyphs' ink reaches 4.5 past their outlines.
  page->InsertAfter(page->TailPosition(), Text(line, 18, 1, 9, Matrix{1, 0, 0, 1, -300, 186}));
  page->InsertAfter(page->TailPosition(), Text(line, 10, 2, 2, Matrix{0.8f, 0.6f, -0.6f, 0.8f, -500, -200}));
  DocView* view = document.AddView(1, 0);
  const PageView& page_view = *view->page_views()[0];
  const Comparison c = CompareLoggedAndCulled(page_view, platform::Rect{40, 100, 90, 175});
  // The rasteriser may round a pixel's coverage one level apart when the
  // polygon it fills holds other glyphs' edges too.
  EXPECT_LE(c.largest, 1);
  EXPECT_GT(c.painted, 300);
}

}  // namespace
}  // namespace hostsim
