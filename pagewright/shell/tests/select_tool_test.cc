// The select tool: activation, availability and the rectangle over empty
// page area, driven through the host; and the moves it ends in.
#include "pagewright/shell/select_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/move_objects.h"
#include "pagewright/shell/tests/pointer_fixture.h"

namespace pagewright {
namespace {

using hostsim::KeyModifiers;
using hostsim::MouseEvent;
using hostsim::MouseReceiver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing::Image;
using testing::Path;
using testing::Shading;

class SelectToolTest : public testing::PointerTest {};

TEST_F(SelectToolTest, ActivationRegistersTheBarClientsAndOpensTheFilterAndLeavingGivesFontsBack) {
  AddPage();
  Load();
  EXPECT_EQ(App().type_filter, 0);
  host_.ActivateTool(host_.registries().FindRegisteredTool("Pagewright_SelectTool"));
  EXPECT_EQ(App().type_filter, -1);
  const hostsim::FormatBar& bar = host_.ribbon().format_bar();
  EXPECT_EQ(RecordWord(&bar.client, 0), sizeof(FormatBarCallbacks));
  EXPECT_EQ(RecordWord(&bar.client, 1), reinterpret_cast<uintptr_t>(&App()));
  EXPECT_EQ(RecordWord(&host_.ribbon().opacity_control().client, 0), sizeof(OpacityControlCallbacks));

  App().added_font_names = {u"Alpha", u"Beta"};
  host_.ribbon().ShowFormatBar(true);
  host_.ActivateTool(nullptr);
  EXPECT_THAT(bar.font_list, ElementsAre(u"Alpha", u"Beta"));
  EXPECT_THAT(App().added_font_names, IsEmpty());
  EXPECT_FALSE(bar.shown);
}

TEST_F(SelectToolTest, TheToolIsAvailableWithoutADocumentAndOnDocumentsThatMayBeChanged) {
  Load();
  const struct {
    bool active;
    bool read_only;
    uint32_t permissions;
    int available;
  } cases[] = {{false, false, 0, 1}, {true, false, 0xFFFFFFFFu, 1}, {true, true, 0xFFFFFFFFu, 0}, {true, false, ~8u, 0}};
  for (const auto& c : cases) {
    document_->read_only = c.read_only;
    document_->permissions = c.permissions;
    host_.SetActiveDocument(c.active ? document_ : nullptr);
    EXPECT_EQ(SelectTool_IsAvailable(&App()), c.available) << c.active << c.read_only << c.permissions;
  }
  host_.SetActiveDocument(document_);
}

TEST_F(SelectToolTest, ARectangleSelectsWhatItMeetsButNeverShadingsOrFormsAndAClickSelectsNothing) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject inside = Put(page, Image(20, 120, 40, 140));
  const ZPD_PageObject partly = Put(page, Image(50, 120, 120, 180));
  Put(page, Shading(20, 150, 40, 170));
  std::vector<std::unique_ptr<hostsim::PageObject>> form_contents;
  form_contents.push_back(Image(45, 150, 55, 160));
  Put(page, testing::Form(std::move(form_contents)));
  const ZPD_PageObject away = Put(page, Image(200, 20, 240, 60));
  Start();

  // From empty area to empty area; the tool tracks until the release.
  const DevicePoint from = At(page, 10, 190);
  EXPECT_EQ(Send(MouseEvent::LButtonDown, from), MouseReceiver::Tool);
  EXPECT_EQ(SelectTool_IsTracking(&App()), 1);
  Send(MouseEvent::MouseMove, At(page, 30, 150));
  EXPECT_EQ(App().GetDragMark()->GetPageView(), PageView(page));
  // Over an object the tracking tool keeps the events.
  EXPECT_EQ(Send(MouseEvent::MouseMove, At(page, 60, 115)), MouseReceiver::Tool);
  Send(MouseEvent::LButtonUp, At(page, 60, 115));
  EXPECT_EQ(SelectTool_IsTracking(&App()), 0);
  EXPECT_THAT(Selection(), ElementsAre(partly, inside));  // from the top down
  EXPECT_EQ(App().GetDragMark()->GetPageView(), nullptr);

  // Ctrl adds what a second rectangle meets.
  Send(MouseEvent::LButtonDown, At(page, 190, 70), KeyModifiers::Control);
  Send(MouseEvent::MouseMove, At(page, 210, 50), KeyModifiers::Control);
  Send(MouseEvent::LButtonUp, At(page, 210, 50), KeyModifiers::Control);
  EXPECT_THAT(Selection(), UnorderedElementsAre(inside, partly, away));

  // A click on empty area clears the selection and its rectangle meets
  // nothing; so does a rectangle without width.
  Click(At(page, 150, 150));
  EXPECT_THAT(Selection(), IsEmpty());
  Send(MouseEvent::LButtonDown, At(page, 30, 190));
  Send(MouseEvent::MouseMove, At(page, 30, 100));
  Send(MouseEvent::LButtonUp, At(page, 30, 100));
  EXPECT_THAT(Selection(), IsEmpty());

  // With the image filter only images; with the text filter none here.
  App().type_filter = kPageObjectText;
  Send(MouseEvent::LButtonDown, At(page, 10, 190));
  Send(MouseEvent::LButtonUp, At(page, 250, 10));
  EXPECT_THAT(Selection(), IsEmpty());
}

TEST_F(SelectToolTest, TheRightButtonClosesAnOpenRectangle) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject image = Put(page, Image(20, 120, 40, 140));
  Start();
  Send(MouseEvent::LButtonDown, At(page, 10, 190));
  Send(MouseEvent::MouseMove, At(page, 30, 130));
  Send(MouseEvent::RButtonDown, At(page, 30, 130));
  EXPECT_EQ(App().rectangle.open, 0);
  EXPECT_THAT(Selection(), ElementsAre(image));
}

// The selection holds objects of the current page view only: a right press
// off every page, or on another page view, takes the rectangle away
// selecting nothing.
TEST_F(SelectToolTest, TheRightButtonOffTheRectanglesPageViewCancelsIt) {
  hostsim::Page* page = AddPage(300, 200);
  hostsim::Page* second = AddPage(300, 200);
  Put(page, Image(20, 120, 40, 140));
  Start();
  for (bool off_every_page : {true, false}) {
    SCOPED_TRACE(off_every_page ? "off every page" : "on the next page");
    Send(MouseEvent::LButtonDown, At(page, 10, 190));
    Send(MouseEvent::MouseMove, At(page, 30, 130));
    const DevicePoint press = off_every_page ? DevicePoint{3, 3} : At(second, 30, 130);
    EXPECT_EQ(Send(MouseEvent::RButtonDown, press), MouseReceiver::Tool);
    EXPECT_EQ(App().rectangle.open, 0);
    EXPECT_THAT(Selection(), IsEmpty());
    EXPECT_EQ(App().current_page_view, off_every_page ? nullptr : PageView(second));
    EXPECT_EQ(App().GetDragMark()->GetPageView(), nullptr);
    Send(MouseEvent::RButtonUp, press);
  }
}

TEST_F(SelectToolTest, KeyNudgesMoveByTheDistanceAndAreTitledResizeObjects) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject image = Put(page, Image(20, 20, 60, 50));
  Start(1, 180);
  Click(At(page, 40, 35));
  App().nudge_distance = 5;
  // The right arrow in a view turned half round lowers the box in x.
  FinishKeyNudge(&App(), kKeyRight, 0);
  hostsim::Box box = BoxOf(image);
  EXPECT_FLOAT_EQ(box.left, 15);
  EXPECT_FLOAT_EQ(box.right - box.left, 40);
  // With Ctrl only the edge shown at the right moves: the page's left edge.
  FinishKeyNudge(&App(), kKeyRight, 1);
  box = BoxOf(image);
  EXPECT_FLOAT_EQ(box.left, 10);
  EXPECT_FLOAT_EQ(box.right, 55);
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects", "Resize Objects"));
  EXPECT_THAT(Selection(), ElementsAre(image));
}

TEST_F(SelectToolTest, AMoveWithoutUndoStillMarksTheDocumentAndRefreshesThePanel) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject image = Put(page, Image(20, 20, 60, 50));
  Start();
  Click(At(page, 40, 35));
  const size_t refreshes = host_.property_panel()->refreshes.size();
  document_->changed = false;
  MoveSelectedObjects(&App(), PageView(page), PageView(page), DevicePoint{10, -10}, 0);
  EXPECT_FLOAT_EQ(BoxOf(image).left, 30);
  EXPECT_FLOAT_EQ(BoxOf(image).bottom, 30);
  EXPECT_THAT(UndoTitles(), IsEmpty());
  EXPECT_TRUE(document_->changed);
  EXPECT_GT(host_.property_panel()->refreshes.size(), refreshes);
}

TEST_F(SelectToolTest, ATextObjectMovedToAViewOfAnotherPageIsTurnedByTheViewsDifference) {
  hostsim::Page* first = AddPage(200, 100);
  hostsim::Page* second = AddPage(200, 100);
  const ZPD_PageObject text = Put(first, testing::Text("Hello", 20, 40, 10));
  Start();
  // A second view, turned a quarter, shows the second page.
  hostsim::DocView* turned = document_->AddView(1, 90);
  Click(At(first, 25, 42));
  ASSERT_THAT(Selection(), ElementsAre(text));
  MoveSelectedObjects(&App(), PageView(first), PageView(second, turned), DevicePoint{0, 0}, 1);
  ASSERT_EQ(second->CountObjects(), 1);
  const ZPD_PageObject clone = Objects(second)[0];
  EXPECT_THAT(Selection(), ElementsAre(clone));
  EXPECT_EQ(App().focus_object, clone);
  const hostsim::Matrix m = ObjectOf(clone)->matrix;
  EXPECT_NEAR(std::fabs(m.b), 1, 1e-5);  // turned by a quarter
  EXPECT_NEAR(m.a, 0, 1e-5);
  EXPECT_GE(host_.registries().page_view_handlers.size(), 1u);
  EXPECT_GT(view_->FindPageView(first)->invalidations, 0);  // text: both page views redrawn
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(second->CountObjects(), 0);
  EXPECT_EQ(first->CountObjects(), 1);
}

}  // namespace
}  // namespace pagewright
