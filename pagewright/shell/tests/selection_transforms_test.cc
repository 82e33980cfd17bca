// Grip drags that turn and resize the focus object, quarter turns and shears
// of the whole selection, driven through the host.
#include "pagewright/shell/selection_transforms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagewright/shell/object_grips.h"
#include "pagewright/shell/tests/pointer_fixture.h"

namespace pagewright {
namespace {

using testing::ExpectBoxNear;
using hostsim::KeyModifiers;
using hostsim::MouseEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Image;

class SelectionTransformsTest : public testing::PointerTest {
 protected:
  // An image 100 x 60 at (100, 100), selected and focused by a click.
  ZPD_PageObject StartWithImage() {
    page_ = AddPage(300, 200);
    const ZPD_PageObject image = Put(page_, Image(100, 100, 200, 160));
    Start();
    Click(At(page_, 150, 130));
    EXPECT_EQ(App().focus_object, image);
    return image;
  }
  hostsim::Page* page_ = nullptr;
};

TEST_F(SelectionTransformsTest, TheRotationGripFollowsTheObjectsUpAxisThroughAQuarterTurn) {
  const ZPD_PageObject image = StartWithImage();
  const ZPD_PageView view = PageView(page_);
  HostDeviceRect box = GetObjectDeviceBox(view, image);
  DevicePoint grip = GetRotationHandlePoint(view, image);
  EXPECT_EQ(grip.x, DeviceBoxCentre(box).x);
  EXPECT_EQ(grip.y, box.top - 20);

  RotateSelection(&App(), kQuarterTurn);
  EXPECT_THAT(UndoTitles(), ElementsAre("Rotate Objects"));
  ExpectBoxNear(BoxOf(image), 120, 80, 180, 180);
  box = GetObjectDeviceBox(view, image);
  grip = GetRotationHandlePoint(view, image);
  EXPECT_EQ(grip.x, box.left - 20);
  EXPECT_EQ(grip.y, DeviceBoxCentre(box).y);
}

TEST_F(SelectionTransformsTest, DraggingTheRotationGripTurnsTheObjectInOneStepAndAZeroAngleRecordsNothing) {
  const ZPD_PageObject image = StartWithImage();
  const ZPD_PageView view = PageView(page_);
  const std::string before = ObjectsJson(page_);
  const DevicePoint grip = GetRotationHandlePoint(view, image);

  // A small clockwise turn with Shift snaps to 0: nothing happens.
  Drag(grip, DevicePoint{grip.x + 5, grip.y}, KeyModifiers::Shift);
  EXPECT_THAT(UndoTitles(), IsEmpty());
  EXPECT_EQ(ObjectsJson(page_), before);

  // From above the centre to its left: a quarter turn counter-clockwise.
  const DevicePoint centre = DeviceBoxCentre(GetObjectDeviceBox(view, image));
  Drag(grip, DevicePoint{centre.x - 80, centre.y});
  EXPECT_THAT(UndoTitles(), ElementsAre("Rotate Objects"));
  ExpectBoxNear(BoxOf(image), 120, 80, 180, 180);
  EXPECT_EQ(App().preview.object, nullptr);
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page_), before);
}

TEST_F(SelectionTransformsTest, DraggingACornerGripResizesTheObjectInOneStep) {
  const ZPD_PageObject image = StartWithImage();
  const HostDeviceRect box = GetObjectDeviceBox(PageView(page_), image);
  Drag(DevicePoint{box.right, box.bottom}, DevicePoint{box.right + 10, box.bottom + 20});
  ExpectBoxNear(BoxOf(image), 100, 80, 210, 160);
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects"));
  // The top-left grip, dragged past the opposite corner, flips the box over.
  Drag(DevicePoint{box.left, box.top}, DevicePoint{box.right + 30, box.top});
  ExpectBoxNear(BoxOf(image), 210, 80, 230, 160);
}

TEST_F(SelectionTransformsTest, AQuarterTurnOfTwoObjectsTurnsThemAboutTheirJointCentre) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject a = Put(page, Image(10, 40, 30, 50));
  const ZPD_PageObject b = Put(page, Image(50, 40, 70, 50));
  Start();
  Click(At(page, 20, 45));
  Click(At(page, 60, 45), KeyModifiers::Control);
  ASSERT_THAT(Selection(), ElementsAre(a, b));
  RotateSelection(&App(), kQuarterTurn);
  ExpectBoxNear(BoxOf(a), 35, 15, 45, 35);
  ExpectBoxNear(BoxOf(b), 35, 55, 45, 75);
  EXPECT_THAT(UndoTitles(), ElementsAre("Rotate Objects"));
  // A turn of exactly 0 records nothing.
  RotateSelection(&App(), 0);
  EXPECT_EQ(UndoTitles().size(), 1u);
}

// A step restores the view's page only: with an object of another page in
// the selection, the turn is refused whole rather than kept by an undo.
TEST_F(SelectionTransformsTest, ATurnOfASelectionReachingIntoAnotherPageIsRefused) {
  hostsim::Page* first = AddPage(200, 100);
  hostsim::Page* second = AddPage(200, 100);
  const ZPD_PageObject here = Put(first, Image(10, 40, 30, 50));
  const ZPD_PageObject there = Put(second, Image(50, 40, 70, 50));
  Start();
  Click(At(first, 20, 45));
  App().AddToSelection(there, false);
  ASSERT_THAT(Selection(), ElementsAre(here, there));
  const std::string loaded_first = ObjectsJson(first);
  const std::string loaded_second = ObjectsJson(second);
  RotateSelection(&App(), kQuarterTurn);
  while (host_.Undo(document_)) {
  }
  EXPECT_EQ(ObjectsJson(first), loaded_first);
  EXPECT_EQ(ObjectsJson(second), loaded_second);
  EXPECT_THAT(UndoTitles(), IsEmpty());
}

TEST_F(SelectionTransformsTest, AShearOf45DegreesMovesTheTopEdgeRightByTheHeight) {
  const ZPD_PageObject image = StartWithImage();
  const std::string before = ObjectsJson(page_);
  ShearSelection(&App(), ShearDegreesToRadians(45.7));
  ExpectBoxNear(BoxOf(image), 100, 100, 260, 160);
  EXPECT_THAT(UndoTitles(), ElementsAre("Shear Objects"));
  ShearSelection(&App(), ShearDegreesToRadians(0.4));  // truncated to 0
  EXPECT_EQ(UndoTitles().size(), 1u);
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page_), before);
}

}  // namespace
}  // namespace pagewright
