// Align, centre, distribute, size and stacking order, checked on screen: in
// a view turned by any quarter the edges the person sees line up.
#include "pagewright/shell/selection_arrangement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "pagewright/shell/tests/pointer_fixture.h"

namespace pagewright {
namespace {

using hostsim::KeyModifiers;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Image;

// The four quarter turns; INSTANTIATE_TEST_SUITE_P at the end runs every ArrangementAtRotation
// test once for each of them.
constexpr int32_t kRotations[] = {0, 90, 180, 270};

// Twice the centre, so that halves stay whole.
int32_t XCentre2(const HostDeviceRect& b) { return b.left + b.right; }
// Because the centres are doubled, a tolerance of 2 in these units means one device unit of real
// centre.
int32_t YCentre2(const HostDeviceRect& b) { return b.top + b.bottom; }

// Keeps the page it builds, so Shown can read any object's box back through that page's view after
// a command.
class SelectionArrangementTest : public testing::PointerTest {
 protected:
  // Objects of different sizes spread over a page, shown at zoom 2 in a view
  // turned by `rotation`, all selected by clicks (the last one focused).
  std::vector<ZPD_PageObject> StartWith(int32_t rotation, const std::vector<hostsim::Box>& boxes) {
    // A 300 x 300 page, large enough for every box the tests here pass in.
    page_ = AddPage(300, 300);
    std::vector<ZPD_PageObject> objects;
    // The objects come back in the order of `boxes`, so objects.back() is the last one clicked and
    // so the focused one.
    for (const hostsim::Box& b : boxes) objects.push_back(Put(page_, Image(b.left, b.bottom, b.right, b.top)));
    // The view has to exist before the clicks, because At maps page points to device points
    // through it.
    Start(2, static_cast<float>(rotation));
    for (size_t i = 0; i < boxes.size(); ++i) {
      const hostsim::Box& b = boxes[i];
      // Clicks the middle of each box: {10, 10, 40, 30} is clicked at (25, 20). The first plain
      // click replaces the selection; each later Control click adds to it.
      Click(At(page_, (b.left + b.right) / 2, (b.bottom + b.top) / 2),
            i == 0 ? KeyModifiers::None : KeyModifiers::Control);
    }
    // A selection equal to `objects`, in the same order, proves that each click hit its own object
    // and nothing else.
    EXPECT_EQ(Selection(), objects);
    return objects;
  }
  // Measures in device units through the page view, so the checks see the zoom and the rotation as
  // a person would.
  HostDeviceRect Shown(ZPD_PageObject object) const { return GetObjectDeviceBox(PageView(page_), object); }
  hostsim::Page* page_ = nullptr;
};

class ArrangementAtRotation : public SelectionArrangementTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ArrangementAtRotation, AlignLinesUpTheEdgesAndCentresShownOnScreen) {
  struct Case {
    int32_t command;
    // Picks the on-screen coordinate that every selected object must share once `command` has run.
    int32_t (*measure)(const HostDeviceRect&);
  };
  const Case cases[] = {
      {kAlignLeft, [](const HostDeviceRect& b) { return b.left; }},
      {kAlignRight, [](const HostDeviceRect& b) { return b.right; }},
      {kAlignTop, [](const HostDeviceRect& b) { return b.top; }},
      {kAlignBottom, [](const HostDeviceRect& b) { return b.bottom; }},
      {kAlignVertically, &XCentre2},
      {kAlignHorizontally, &YCentre2},
  };
  // Three boxes of different sizes and places, so every edge and centre command has to move at
  // least one object.
  const std::vector<ZPD_PageObject> objects =
      StartWith(GetParam(), {{10, 10, 40, 30}, {100, 150, 160, 200}, {200, 60, 220, 140}});
  // Taken before any command runs, for the check after the loop that the focus object has not
  // moved.
  const HostDeviceRect focus_before = Shown(objects.back());
  for (const Case& c : cases) {
    // The six commands run one after another on the same selection, each starting from where the
    // previous one left the objects.
    AlignSelection(&App(), c.command);
    for (ZPD_PageObject object : objects) {
      // Each object is compared with the focus object, not with its own old box; the tolerance of
      // 2 is in doubled units for the centre cases.
      EXPECT_LE(std::abs(c.measure(Shown(object)) - c.measure(Shown(objects.back()))), 2) << c.command;
    }
  }
  // The focus object is the reference: it stays; the sizes stay.
  EXPECT_LE(std::abs(XCentre2(Shown(objects.back())) - XCentre2(focus_before)), 2);
  EXPECT_LE(std::abs(YCentre2(Shown(objects.back())) - YCentre2(focus_before)), 2);
  // One undo step per command: six commands leave six steps.
  EXPECT_EQ(UndoTitles().size(), 6u);
  EXPECT_EQ(UndoTitles().front(), "Align Objects");
}

TEST_P(ArrangementAtRotation, DistributeSpacesTheCentresShownOnScreenEvenly) {
  // Four boxes with unequal sizes and gaps, so both distribute commands have to move something.
  const std::vector<ZPD_PageObject> objects =
      StartWith(GetParam(), {{10, 10, 20, 20}, {60, 60, 80, 90}, {120, 100, 130, 110}, {200, 200, 240, 260}});
  // Each command moves along its own axis only, so after both the centres
  // are spaced evenly along both.
  DistributeSelection(&App(), kDistributeVertically);
  DistributeSelection(&App(), kDistributeHorizontally);
  // Checks both axes with the same code, using the doubled centres.
  for (auto centre : {&XCentre2, &YCentre2}) {
    std::vector<int32_t> centres;
    for (ZPD_PageObject object : objects) centres.push_back(centre(Shown(object)));
    // Sorted by screen position because the order on screen depends on the rotation: at 180 the
    // first object is the rightmost one.
    std::sort(centres.begin(), centres.end());
    // The first gap is the step; the next two gaps must match it within 3 doubled units.
    const int32_t step = centres[1] - centres[0];
    // A step above zero rules out all the centres landing on one spot.
    EXPECT_GT(step, 0);
    EXPECT_LE(std::abs(centres[2] - centres[1] - step), 3);
    EXPECT_LE(std::abs(centres[3] - centres[2] - step), 3);
  }
  // Each distribute command is its own undo step.
  EXPECT_THAT(UndoTitles(), ElementsAre("Distribute Objects", "Distribute Objects"));
}

TEST_P(ArrangementAtRotation, SameSizeKeepsEachTopLeftCornerOnScreen) {
  const std::vector<ZPD_PageObject> objects = StartWith(GetParam(), {{10, 10, 40, 30}, {100, 150, 160, 200}});
  // The last object clicked is the focus, and it gives the size.
  const HostDeviceRect reference = Shown(objects.back());
  const HostDeviceRect before = Shown(objects.front());
  // kSizeBoth gives the other object the focus object's on-screen width and height.
  SizeSelection(&App(), kSizeBoth);
  const HostDeviceRect after = Shown(objects.front());
  // The corner kept is the top-left one on screen. Under a rotation that corner sits over a
  // different corner of the page box.
  EXPECT_LE(std::abs(after.left - before.left), 1);
  EXPECT_LE(std::abs(after.top - before.top), 1);
  EXPECT_LE(std::abs((after.right - after.left) - (reference.right - reference.left)), 1);
  EXPECT_LE(std::abs((after.bottom - after.top) - (reference.bottom - reference.top)), 1);
  // The size change is recorded as one step, titled as shown.
  EXPECT_THAT(UndoTitles(), ElementsAre("Align Objects"));
}

INSTANTIATE_TEST_SUITE_P(Rotations, ArrangementAtRotation, ::testing::ValuesIn(kRotations));

TEST(ArrangementRulesTest, AligningLeftInAViewTurnedByAQuarterSetsTheBottom) {
  const HostPageRect r{10, 20, 110, 220};
  // At 90 the screen's left is the page's bottom. The 40-high box {50, 60, 70, 100} takes the
  // reference's bottom 20 and keeps its height, so its top is 60, and its left stays at 50.
  const HostPageRect b = AlignPageBox(HostPageRect{50, 60, 70, 100}, r, kAlignLeft, 90);
  EXPECT_FLOAT_EQ(b.bottom, 20);
  EXPECT_FLOAT_EQ(b.top, 60);
  EXPECT_FLOAT_EQ(b.left, 50);
  // Other rotations and commands keep the box.
  const HostPageRect same = AlignPageBox(HostPageRect{50, 60, 70, 100}, r, kAlignLeft, 45);
  EXPECT_FLOAT_EQ(same.left, 50);
  // kSendToBack is not a size command, so SizePageBox leaves the 10 x 10 box as it was.
  EXPECT_FLOAT_EQ(SizePageBox(HostPageRect{0, 0, 10, 10}, 5, 5, kSendToBack, 0).right, 10);
}

TEST_F(SelectionArrangementTest, DistributingCentresAt0And10And40And90MovesTheMiddleTwoTo30And60) {
  // Four boxes of width 10, centred at x = 0, 10, 40 and 90.
  const std::vector<ZPD_PageObject> o =
      StartWith(0, {{-5, 10, 5, 20}, {5, 10, 15, 20}, {35, 40, 45, 50}, {85, 40, 95, 50}});
  // The span from 0 to 90 is split into three gaps of 30. The middle centres move to 30 and 60, so
  // their lefts become 25 and 55, and the outer two stay put.
  DistributeSelection(&App(), kDistributeHorizontally);
  EXPECT_NEAR(BoxOf(o[0]).left, -5, 0.01);
  EXPECT_NEAR(BoxOf(o[1]).left, 25, 0.01);
  EXPECT_NEAR(BoxOf(o[2]).left, 55, 0.01);
  EXPECT_NEAR(BoxOf(o[3]).left, 85, 0.01);
  // Only x changes; the bottom stays at 10.
  EXPECT_NEAR(BoxOf(o[1]).bottom, 10, 0.01);
}

TEST_F(SelectionArrangementTest, TooFewObjectsRecordNothing) {
  // With two objects, distribute records nothing.
  StartWith(0, {{10, 10, 20, 20}, {50, 50, 60, 60}});
  DistributeSelection(&App(), kDistributeHorizontally);
  // Removing one object leaves a single selected object, and align and size then have nothing to
  // act on either.
  App().RemoveFromSelection(App().GetSelectedObject(0), false);
  AlignSelection(&App(), kAlignLeft);
  SizeSelection(&App(), kSizeBoth);
  EXPECT_THAT(UndoTitles(), IsEmpty());
}

TEST_F(SelectionArrangementTest, CentringOnThePageMovesTheSelectionAsOneBlock) {
  const std::vector<ZPD_PageObject> o = StartWith(0, {{10, 10, 30, 30}, {50, 10, 70, 50}});
  CenterSelectionOnPage(&App(), kCenterBoth);
  // The joint box (10, 10)-(70, 50) goes to the middle of the 300 x 300 page.
  EXPECT_NEAR(BoxOf(o[0]).left, 120, 0.01);
  // Both objects move by the same (110, 120), so the gap between them is kept: 50 + 110 = 160, 50
  // + 120 = 170.
  EXPECT_NEAR(BoxOf(o[0]).bottom, 130, 0.01);
  EXPECT_NEAR(BoxOf(o[1]).left, 160, 0.01);
  EXPECT_NEAR(BoxOf(o[1]).top, 170, 0.01);
  // Both moves form one undo step.
  EXPECT_THAT(UndoTitles(), ElementsAre("Align Objects"));
}

TEST_F(SelectionArrangementTest, StackingMovesRecordOneStepUnlessNothingMoves) {
  page_ = AddPage(300, 300);
  // Stacking order from bottom to top is a, b, c, and a and b overlap.
  const ZPD_PageObject a = Put(page_, Image(10, 10, 100, 100));
  const ZPD_PageObject b = Put(page_, Image(20, 20, 110, 110));
  const ZPD_PageObject c = Put(page_, Image(150, 150, 200, 200));
  Start();
  // The lone top object brought to the front: nothing moves, nothing recorded.
  Click(At(page_, 175, 175));
  // c is already on top, so there is nowhere forward to go.
  EXPECT_EQ(CanBringSelectionForward(&App()), 0);
  BringSelectionToFront(&App());
  EXPECT_THAT(UndoTitles(), IsEmpty());
  // The two top-most brought to the front: the same.
  Click(At(page_, 105, 105), KeyModifiers::Control);
  ASSERT_THAT(Selection(), ElementsAre(c, b));
  // c and b are already the two top-most objects, so bringing them to the front changes nothing
  // and records nothing.
  BringSelectionToFront(&App());
  EXPECT_THAT(UndoTitles(), IsEmpty());
  EXPECT_EQ(CanSendSelectionBack(&App()), 1);
  // Both go beneath a and keep their order between them: b, c, a.
  SendSelectionToBack(&App());
  EXPECT_THAT(Objects(page_), ElementsAre(b, c, a));
  // The reorder is recorded as one step with this title.
  EXPECT_THAT(UndoTitles(), ElementsAre("Rotate Objects"));
  // The selection is now at the bottom, so it cannot go further back.
  EXPECT_EQ(CanSendSelectionBack(&App()), 0);
  // Undo puts back the original order a, b, c, and redo repeats the move.
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_THAT(Objects(page_), ElementsAre(a, b, c));
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_THAT(Objects(page_), ElementsAre(b, c, a));
}

}  // namespace
}  // namespace pagewright
