// What the select tool draws over a painted document view, read from the
// window's pixels and the device context's call log, and the resets of the
// page-view handler.
#include "pagewright/shell/selection_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/tests/pointer_fixture.h"

namespace pagewright {
namespace {

using hostsim::MouseEvent;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::Handle;
using testing::Image;
using testing::Path;

class SelectionViewTest : public testing::PointerTest {
 protected:
  std::vector<std::string> PaintCalls(hostsim::DocView* view = nullptr) {
    hostsim::DocView* v = view != nullptr ? view : view_;
    EXPECT_TRUE(host_.PaintDocView(v));
    return host_.desktop().LastPaintCalls(v->window());
  }
  static bool Mentions(const std::vector<std::string>& calls, const std::string& text) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(text) != std::string::npos; });
  }
};

constexpr platform::ColorRef kFrame = 0xAD6D2E;

TEST_F(SelectionViewTest, TheFocusObjectShowsFrameGripsRotationIconCentreMarkAndDashedLine) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Image(100, 100, 200, 160));  // device (110, 50) to (210, 110)
  Start();
  Click(At(page, 150, 130));
  const std::vector<std::string> calls = PaintCalls();
  EXPECT_EQ(Pixel(110, 60), kFrame);              // the frame's left edge
  EXPECT_EQ(Pixel(108, 48), kFrame);              // the top-left grip reaches outside the box
  EXPECT_EQ(Pixel(160, 47), kFrame);              // top middle
  EXPECT_NE(Pixel(115, 60), kFrame);              // inside: the image
  EXPECT_THAT(calls, Contains("Rectangle 110,50,210,110"));
  EXPECT_THAT(calls, Contains("FillSolidRect 207,107,213,113 0xAD6D2E"));  // bottom-right grip
  EXPECT_THAT(calls, Contains("DrawBitmap 152,22 16x16"));                 // the rotation icon at (160, 30)
  EXPECT_THAT(calls, Contains("Ellipse 157,77,163,83"));                   // the centre mark
  EXPECT_EQ(Pixel(159, 79), 0u);                                           // its black dot
  EXPECT_THAT(calls, Contains("SelectPen dash 1 0xAD6D2E"));
  EXPECT_THAT(calls, Contains("LineTo 160,30"));
  // The host drew the icon: it is not left white.
  bool drawn = false;
  for (int32_t y = 22; y < 38; ++y) {
    for (int32_t x = 152; x < 168; ++x) drawn |= Pixel(x, y) != 0xFFFFFF;
  }
  EXPECT_TRUE(drawn);
}

TEST_F(SelectionViewTest, GripsOverANeighbouringPageViewAreLeftOut) {
  AddPage(300, 100);                          // device y 10 to 110
  hostsim::Page* second = AddPage(300, 200);  // device y 120 to 320
  Put(second, Image(100, 170, 200, 200));     // its top on the page's top edge
  Start();
  Click(At(second, 150, 185));
  const std::vector<std::string> calls = PaintCalls();
  EXPECT_THAT(calls, Contains("FillSolidRect 107,117,113,123 0xAD6D2E"));  // top-left grip, on its page
  EXPECT_FALSE(Mentions(calls, "DrawBitmap"));      // the rotation grip lies over the first page
  EXPECT_FALSE(Mentions(calls, "SelectPen dash"));  // and so no centre mark or line
}

TEST_F(SelectionViewTest, NothingIsDrawnWhileAnotherToolIsActiveOrInAViewNotInFront) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Image(100, 100, 200, 160));
  Start();
  Click(At(page, 150, 130));
  ASSERT_TRUE(Mentions(PaintCalls(), "0xAD6D2E"));

  hostsim::DocView* behind = document_->AddView(1, 0);
  EXPECT_FALSE(Mentions(PaintCalls(behind), "0xAD6D2E"));

  // Another tool is active, the selection as it was.
  host_.registries().active_tool = nullptr;
  EXPECT_FALSE(Mentions(PaintCalls(), "0xAD6D2E"));
}

TEST_F(SelectionViewTest, AZeroWidthObjectGetsAFrameTwoPixelsWide) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Path("M 50 20 L 50 80"));  // device x 60, y 130 to 190
  Start();
  Click(At(page, 50, 50));
  ASSERT_EQ(Selection().size(), 1u);
  EXPECT_THAT(PaintCalls(), Contains("Rectangle 59,130,61,190"));
}

TEST_F(SelectionViewTest, AHoveredObjectIsFramedInItsStrokeColourUnlessItIsSelected) {
  hostsim::Page* page = AddPage(300, 200);
  auto red = Image(100, 100, 200, 160);
  red->stroke_color = hostsim::Color{2, {1, 0, 0}};  // 0x0000FF, XOR 0xAA8866
  Put(page, std::move(red));
  Start();
  Send(MouseEvent::MouseMove, At(page, 150, 130));
  EXPECT_THAT(PaintCalls(), Contains("SelectPen solid 1 0xAA8899"));
  Click(At(page, 150, 130));
  Send(MouseEvent::MouseMove, At(page, 151, 130));
  const std::vector<std::string> calls = PaintCalls();
  EXPECT_THAT(calls, Not(Contains("SelectPen solid 1 0xAA8899")));
  EXPECT_THAT(calls, Contains("SelectPen solid 1 0xAD6D2E"));
}

TEST_F(SelectionViewTest, ADraggedObjectIsPreviewedWhereItWillGoClippedLikeIt) {
  hostsim::Page* page = AddPage(300, 200);
  auto clipped = Path("M 100 100 L 200 100 L 200 160 L 100 160 Z");
  std::get<hostsim::PathData>(clipped->data).fill = true;
  std::string error;
  ASSERT_TRUE(hostsim::ParsePathData("M 100 100 L 150 100 L 150 160 L 100 160 Z", &clipped->clip_path, &error));
  Put(page, std::move(clipped));
  Start();
  const DevicePoint from = At(page, 120, 130);
  Send(MouseEvent::LButtonDown, from);
  Send(MouseEvent::MouseMove, DevicePoint{from.x + 30, from.y});
  host_.render_calls().clear();
  const std::vector<std::string> calls = PaintCalls();
  // The host clips the object as it paints it, the preview clips it again.
  EXPECT_THAT(calls, Contains("ClipToPath 4 points winding"));
  EXPECT_THAT(calls, Contains("ClipToPath 4 points even-odd"));
  EXPECT_TRUE(Mentions(calls, "IntersectClip"));
  const auto preview = std::find_if(host_.render_calls().begin(), host_.render_calls().end(),
                                    [](const hostsim::RenderCall& c) { return c.fill_argb == kPreviewArea; });
  ASSERT_NE(preview, host_.render_calls().end());
  EXPECT_EQ(preview->stroke_argb, kPreviewOutline);
  EXPECT_EQ(preview->fill_mode, 2);
  EXPECT_FLOAT_EQ(preview->state.line_width, 0);
  EXPECT_FLOAT_EQ(preview->matrix.e, 30 + 10);  // moved 30 pixels, on a page at (10, 10)
  // The drag mark tints the whole moved box (x 130 to 230 on the page); the
  // preview adds its tint only inside the moved clip (x 130 to 180), where
  // the object itself (clipped to 100 to 150) does not show.
  const platform::ColorRef in_clip = Pixel(At(page, 170, 130).x, At(page, 170, 130).y);
  const platform::ColorRef beyond = Pixel(At(page, 190, 130).x, At(page, 190, 130).y);
  EXPECT_NE(beyond, 0xFFFFFFu);
  EXPECT_LT(platform::RedOf(in_clip), platform::RedOf(beyond));
  Send(MouseEvent::LButtonUp, DevicePoint{from.x + 30, from.y});
  EXPECT_EQ(App().preview.object, nullptr);
}

TEST_F(SelectionViewTest, DocumentAndViewChangesResetTheSelection) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Image(100, 100, 200, 160));
  Start();
  Click(At(page, 150, 130));
  ASSERT_EQ(Selection().size(), 1u);
  // The shell's handler, registered after the modules'.
  const PageViewHandlerCallbacks handler = host_.registries().page_view_handlers.back();
  handler.OnZoomChanged(handler.owner);
  EXPECT_THAT(Selection(), IsEmpty());
  EXPECT_EQ(App().current_page_view, nullptr);
  EXPECT_EQ(App().focus_object, nullptr);

  // The document brought forward makes its view's first page view current.
  host_.SetActiveDocument(nullptr);
  host_.SetActiveDocument(document_);
  EXPECT_EQ(App().current_page_view, PageView(page));

  // A reset also lets go of the two cached property bitmaps.
  Click(At(page, 150, 130));
  ASSERT_NE(App().GetPropertyBitmap(CPagewrightApp::PropertyBitmap::Normal), nullptr);
  ASSERT_NE(App().GetPropertyBitmap(CPagewrightApp::PropertyBitmap::Disabled), nullptr);
  handler.OnRotationChanged(handler.owner);
  EXPECT_EQ(App().property_bitmap, nullptr);
  EXPECT_EQ(App().property_bitmap_disabled, nullptr);

  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(Handle<ZPD_Document>(document_->handle()));
  const ZPD_Font font = Handle<ZPD_Font>(host_.FontHandle("Arial"));
  App().SetDocumentFont(pdf, u"Arial", font);
  ASSERT_EQ(App().FindDocumentFont(pdf, u"Arial"), font);
  Click(At(page, 150, 130));
  host_.CloseDocument(document_);
  EXPECT_THAT(Selection(), IsEmpty());
  EXPECT_EQ(App().current_page_view, nullptr);
  EXPECT_EQ(App().FindDocumentFont(pdf, u"Arial"), nullptr);
}

// While another tool is active, words 4, 6 and 8 answer that tool's handle
// whole, as wide as a pointer.
TEST_F(SelectionViewTest, WordsLeftToAnotherToolAnswerItsWholeHandle) {
  AddPage();
  Start();
  ToolCallbacks other{};
  other.size = sizeof other;
  const ZPD_Tool tool = HostToolCreate("Other", &other);
  HostAppRegisterTool(tool);
  host_.ActivateTool(host_.registries().FindRegisteredTool("Other"));
  const ZPD_Document document = Handle<ZPD_Document>(document_->handle());
  // The shell's handler, registered after the modules'.
  const PageViewHandlerCallbacks handler = host_.registries().page_view_handlers.back();
  const intptr_t expected = reinterpret_cast<intptr_t>(tool);
  if (sizeof(intptr_t) > 4) {
    ASSERT_NE(expected, static_cast<intptr_t>(static_cast<int32_t>(expected)));  // past 32 bits
  }
  EXPECT_EQ(handler.OnDocumentActivated(handler.owner, document), expected);
  EXPECT_EQ(handler.OnDocumentWillSave(handler.owner, document), expected);
  EXPECT_EQ(handler.OnDocumentPagesChanged(handler.owner, document), expected);
}

}  // namespace
}  // namespace pagewright
