// The host's page, object and view operations as a plug-in calls them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each shading's box starts at `left` and is one unit wide, so that left value tells the objects
// apart in Lefts.
std::unique_ptr<PageObject> Shading(float left) {
  auto object = std::make_unique<PageObject>();
  object->data = ShadingData{Box{left, 0, left + 1, 1}};
  return object;
}

class PageOperationsTest : public ::testing::Test {
 protected:
  // The page is 200 by 100, and each shading is added at the tail, so from bottom to top the lefts
  // read 0, 1, 2, 3.
  void SetUp() override {
    document_ = host_.NewDocument("d");
    page_ = document_->AddPage(200, 100, 0);
    for (float left : {0.0f, 1.0f, 2.0f, 3.0f}) page_->InsertAfter(page_->TailPosition(), Shading(left));
    view_ = document_->AddView(2, 0);
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }

  // The page and view are handed over as the handle types a plug-in receives.
  ZPD_Page Page() const { return reinterpret_cast<ZPD_Page>(page_->handle()); }
  ZPD_PageView PageView(const hostsim::Page* page) const {
    return reinterpret_cast<ZPD_PageView>(view_->FindPageView(page)->handle());
  }
  // Lefts of the page's shadings, bottom to top.
  std::vector<float> Lefts() const {
    std::vector<float> lefts;
    for (const auto& slot : page_->slots()) lefts.push_back(std::get<ShadingData>(slot.object->data).box.left);
    return lefts;
  }
  // The position is resolved through the host's handle table; if the handle is not a live page
  // object, found stays null.
  PageObject* ObjectAt(ZPD_Position position) {
    void* found = nullptr;
    host_.handles().Find(FromHandle(HostPageGetObjectAt(Page(), position)), HandleKind::PageObject, &found);
    return static_cast<PageObject*>(found);
  }
  void Prev(ZPD_Position* position) const { HostPageGetPrevObject(Page(), position); }
  // Index 0 is the head, the bottom object; each step moves one object up.
  ZPD_Position PositionAt(int index) const {
    ZPD_Position position = HostPageGetHeadPosition(Page());
    for (int i = 0; i < index; ++i) HostPageGetNextObject(Page(), &position);
    return position;
  }

  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
  hostsim::Page* page_ = nullptr;
  DocView* view_ = nullptr;
};

TEST_F(PageOperationsTest, PositionsFollowTheirObjectsThroughMoves) {
  const ZPD_Position first = PositionAt(0);
  const ZPD_Position third = PositionAt(2);
  // Moving the bottom object (0) after the third (2) gives 1, 2, 0, 3, and the call returns the
  // moved object's position unchanged.
  EXPECT_EQ(HostPageMoveObjectAfter(Page(), first, third), first);
  EXPECT_THAT(Lefts(), ElementsAre(1, 2, 0, 3));
  EXPECT_EQ(HostPageMoveObjectAfter(Page(), third, third), third);  // onto itself: nothing
  EXPECT_THAT(Lefts(), ElementsAre(1, 2, 0, 3));
  // Moving the tail after nullptr puts it at the bottom.
  const ZPD_Position to_bottom = HostPageMoveObjectAfter(Page(), HostPageGetTailPosition(Page()), nullptr);
  EXPECT_EQ(to_bottom, PositionAt(0));
  EXPECT_THAT(Lefts(), ElementsAre(3, 1, 2, 0));
  // The moved position still names the same object, wherever it went.
  EXPECT_EQ(std::get<ShadingData>(ObjectAt(first)->data).box.left, 0);
  ZPD_Position walk = HostPageGetTailPosition(Page());
  std::vector<float> down;
  while (walk != nullptr) down.push_back(std::get<ShadingData>(ObjectAt(walk)->data).box.left), Prev(&walk);
  EXPECT_THAT(down, ElementsAre(0, 2, 1, 3));
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(PageOperationsTest, ObjectsInNoPageAreThePlugInsAndLeaksAreReported) {
  // A clone belongs to no page, so it counts as one loose object until it is inserted.
  const ZPD_PageObject clone = HostPageObjectClone(HostPageGetObjectAt(Page(), PositionAt(1)));
  EXPECT_EQ(host_.loose_object_count(), 1u);
  // Inserting after nullptr puts the clone of left 0 at the bottom.
  const ZPD_Position placed = HostPageInsertObject(Page(), nullptr, clone);
  EXPECT_THAT(Lefts(), ElementsAre(1, 0, 1, 2, 3));
  // Position 4 is the top shading (3); once removed it becomes loose and the plug-in's own.
  const ZPD_PageObject removed = HostPageRemoveObject(Page(), PositionAt(4));
  EXPECT_THAT(Lefts(), ElementsAre(1, 0, 1, 2));
  EXPECT_EQ(HostPageGetObjectAt(Page(), placed), clone);
  EXPECT_THAT(host_.errors(), IsEmpty());

  // Objects in a page are the page's: neither inserted again nor destroyed.
  EXPECT_EQ(HostPageInsertObject(Page(), nullptr, clone), nullptr);
  HostPageObjectDestroy(clone);
  EXPECT_THAT(host_.errors(), ElementsAre(HasSubstr("in a page or a form already"), HasSubstr("is in a page")));
  // A removed object left behind is reported once the plug-in has gone.
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors().back(), HasSubstr("leaked a shading object it had cloned or taken out of a page"));
  EXPECT_EQ(host_.loose_object_count(), 0u);
  // `removed` is kept only so that it leaks; the cast stops an unused-variable warning.
  static_cast<void>(removed);
}

TEST_F(PageOperationsTest, FormContentsWalkWithPositionsOfTheirOwn) {
  auto form = std::make_unique<PageObject>();
  FormData contents;
  contents.objects->Append(Shading(7));
  contents.objects->Append(Shading(8));
  form->data = std::move(contents);
  const uintptr_t position = page_->InsertAfter(0, std::move(form));
  const ZPD_PageObject form_handle = HostPageGetObjectAt(Page(), reinterpret_cast<ZPD_Position>(position));
  const ZPD_FormContent content = HostFormObjectGetContent(form_handle);
  ZPD_Position walk = HostFormContentGetTailPosition(content);
  const ZPD_PageObject top = HostFormContentGetObjectAt(content, walk);
  // Prev returns the object at the current position and then moves the position down, so the first
  // call gives the top (8).
  EXPECT_EQ(HostFormContentGetPrevObject(content, &walk), top);
  // The second call returns the bottom (7) and leaves the walk at nullptr.
  const ZPD_PageObject bottom = HostFormContentGetPrevObject(content, &walk);
  EXPECT_EQ(walk, nullptr);
  HostPageRect box{};
  EXPECT_EQ(HostPageObjectGetBBox(&box, bottom)->left, 7);
  // A position of the form is not one of the page's.
  EXPECT_EQ(HostPageGetObjectAt(Page(), HostFormContentGetTailPosition(content)), nullptr);
  EXPECT_THAT(host_.errors(), ElementsAre(HasSubstr("a position of another page or form")));
  // The form's parts die with it.
  std::unique_ptr<PageObject> taken = page_->Remove(position);
  taken.reset();
  EXPECT_EQ(HostFormContentGetTailPosition(content), nullptr);
  EXPECT_THAT(host_.errors().back(), HasSubstr("destroyed handle where a form content is expected"));
}

TEST_F(PageOperationsTest, DeviceRectanglesKeepTheCornersAsTheyFallAtQuarterTurns) {
  const HostPageRect rect{10, 20, 50, 40};
  struct Case {
    float rotation;
    bool left_after_right, top_below_bottom;
  } cases[] = {{0, false, false}, {90, true, false}, {180, true, true}, {270, false, true}};
  for (const Case& c : cases) {
    view_->SetRotation(c.rotation);
    HostDeviceRect device{};
    HostPageViewPageRectToDevice(PageView(page_), &rect, &device);
    EXPECT_EQ(device.left > device.right, c.left_after_right) << c.rotation;
    EXPECT_EQ(device.top > device.bottom, c.top_below_bottom) << c.rotation;
    EXPECT_EQ(std::abs(device.right - device.left), c.rotation == 0 || c.rotation == 180 ? 80 : 40) << c.rotation;
    HostPageRect back{};
    HostPageViewDeviceRectToPage(PageView(page_), &device, &back);
    EXPECT_FLOAT_EQ(back.left, 10) << c.rotation;
    // Page y grows upward, so top is the larger y, 40. Both corners come back after the round trip
    // at every quarter turn.
    EXPECT_FLOAT_EQ(back.top, 40) << c.rotation;
  }
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(PageOperationsTest, ScrollingDecidesWhichPageViewsAreVisible) {
  hostsim::Page* second = document_->AddPage(200, 100, 0);
  document_->AddPage(200, 100, 0);
  // The window is only 150 pixels high, so the first page alone is visible, and index 1 gives
  // nullptr.
  view_->SetWindowSize(500, 150);  // pages are 200 pixels high at zoom 2
  const ZPD_DocView doc_view = HostPageViewGetDocView(PageView(page_));
  EXPECT_EQ(HostDocViewCountVisiblePages(doc_view), 1);
  EXPECT_EQ(HostDocViewGetVisiblePageView(doc_view, 0), PageView(page_));
  EXPECT_EQ(HostDocViewGetVisiblePageView(doc_view, 1), nullptr);

  // The point (20, 100) is the left end of the second page's top edge; scrolling places it at the
  // view's margin.
  HostDocViewScrollTo(doc_view, HostPageViewGetPageIndex(PageView(second)), 20, 100);
  float x, y;
  TransformPoint(view_->FindPageView(second)->DisplayMatrix(), 20, 100, &x, &y);
  EXPECT_FLOAT_EQ(x, DocView::kMargin);
  EXPECT_FLOAT_EQ(y, DocView::kMargin);
  EXPECT_EQ(HostDocViewGetVisiblePageView(doc_view, 0), PageView(second));

  HostDocViewGotoPage(doc_view, 0);
  EXPECT_FLOAT_EQ(view_->scroll_y(), 0);
  // The document has only 3 pages, so page 5 is refused and logged.
  HostDocViewGotoPage(doc_view, 5);
  EXPECT_THAT(host_.errors(), ElementsAre(HasSubstr("HostDocViewGotoPage: no page 5")));
}

// A path moved past the edge of the page space stops at the edge whole; one
// stretched wider than the page space, or to a number that is not finite,
// keeps its points, and the refusal is told.
TEST_F(PageOperationsTest, PathTransformsStopAtThePageSpaceOrAreRefused) {
  auto object = std::make_unique<PageObject>();
  PathData path;
  path.points = {{10, 20, kPointMoveTo}, {30, 20, kPointLineTo}, {30, 50, kPointLineTo | kPointCloseFigure}};
  object->data = std::move(path);
  const PageObject* kept = object.get();
  const uintptr_t position = page_->InsertAfter(0, std::move(object));
  const ZPD_Path path_handle = HostPathObjectGetPath(HostPageGetObjectAt(Page(), reinterpret_cast<ZPD_Position>(position)));
  auto points = [&] {
    std::vector<std::array<float, 3>> out;
    for (const PathPoint& p : std::get<PathData>(kept->data).points) out.push_back({p.x, p.y, float(p.flag)});
    return out;
  };
  const auto original = points();
  const float inf = std::numeric_limits<float>::infinity();
  // A scale of 1e7 or 1e6 widens the path beyond the page space, and an infinite translation is
  // not finite; each is refused with the points left as they were.
  for (const HostMatrixRecord& refused : {HostMatrixRecord{1e7f, 0, 0, 1, 0, 0}, HostMatrixRecord{1, 0, 0, 1e6f, 0, 0},
                                          HostMatrixRecord{1, 0, 0, 1, inf, 0}, HostMatrixRecord{1, 0, 0, 1, 0, -inf}}) {
    HostPathTransform(path_handle, refused);
    EXPECT_EQ(points(), original);
  }
  EXPECT_EQ(std::count_if(host_.events().begin(), host_.events().end(),
                          [](const std::string& e) { return e == "HostPathTransform: refused, the result would leave the page space"; }),
            4);
  // Right past the edge: the rightmost point lands on it, the shape whole.
  HostPathTransform(path_handle, HostMatrixRecord{1, 0, 0, 1, 2e7f, -3e7f});
  const auto moved = points();
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[1][0], kPageSpaceLimit);
  EXPECT_FLOAT_EQ(moved[1][0] - moved[0][0], 20);
  EXPECT_EQ(moved[0][1], -kPageSpaceLimit);
  EXPECT_FLOAT_EQ(moved[2][1] - moved[1][1], 30);
  EXPECT_EQ(moved[2][2], float(kPointLineTo | kPointCloseFigure));
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(PageOperationsTest, MatricesComposeFirstThenSecondAndSingularOnesInvertToIdentity) {
  HostMatrixRecord out{};
  // The first matrix is applied first: (1,1) scales to (2,3), then moves to (12,23).
  HostMatrixConcat(&out, HostMatrixRecord{2, 0, 0, 3, 0, 0}, HostMatrixRecord{1, 0, 0, 1, 10, 20});
  float x, y;
  HostMatrixTransformPoint(out, 1, 1, &x, &y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 23);
  // {1, 2, 2, 4} has determinant 1*4 - 2*2 = 0, so the inverse falls back to the identity: a is 1
  // and e is 0.
  HostMatrixInverse(&out, HostMatrixRecord{1, 2, 2, 4, 5, 5});
  EXPECT_EQ(out.a, 1);
  EXPECT_EQ(out.e, 0);
  // The rotation scales lengths by 3, so a distance of 2 becomes 6; the (9,9) translation has no
  // effect on distances.
  EXPECT_FLOAT_EQ(HostMatrixTransformDistance(HostMatrixRecord{0, 3, -3, 0, 9, 9}, 2), 6);
}

}  // namespace
}  // namespace hostsim
