// The selection handler: the host's own commands on the selection and the
// arrow-key nudge, driven through the host as a person drives them.
#include "pagewright/shell/selection_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hostsim/keyboard.h"
#include "pagewright/shell/move_objects.h"
#include "pagewright/shell/tests/pointer_fixture.h"
#include "platform/clipboard.h"

namespace pagewright {
namespace {

using testing::ExpectBoxNear;
using hostsim::KeyEvent;
using hostsim::KeyModifiers;
using hostsim::MouseEvent;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing::Image;
using testing::Shading;

// Adds key helpers and an event lookup to the pointer fixture. The page is stored so clicks can be
// placed in page units.
class SelectionHandlerTest : public testing::PointerTest {
 protected:
  // An image 40 x 30 at (20, 20), selected by a click.
  ZPD_PageObject StartWithImage(float zoom = 1, float rotation = 0) {
    // A 200 x 100 page, so the image fits and there is empty space at the click point used in some
    // tests.
    page_ = AddPage(200, 100);
    const ZPD_PageObject image = Put(page_, Image(20, 20, 60, 50));
    Start(zoom, rotation);
    // The image's centre, so the click selects it.
    Click(At(page_, 40, 35));
    EXPECT_THAT(Selection(), ElementsAre(image));
    return image;
  }
  // Sends the key through the host and paints what is pending, so any preview is drawn. It returns
  // which receiver took the key.
  hostsim::KeyReceiver Key(KeyEvent event, const char* name, KeyModifiers keys = KeyModifiers::None) {
    const hostsim::KeyReceiver receiver = host_.SendKey(event, *hostsim::FindKey(name), keys);
    host_.PaintPending();
    return receiver;
  }
  // Each key-down is one press, as an auto-repeat would give. The single key-up at the end commits
  // the whole nudge.
  void Nudge(const char* name, int presses, KeyModifiers keys = KeyModifiers::None) {
    for (int i = 0; i < presses; ++i) Key(KeyEvent::KeyDown, name, keys);
    Key(KeyEvent::KeyUp, name, keys);
  }
  // Searches the host's event log for an exact string.
  bool HasEvent(const std::string& event) const {
    const auto& events = host_.events();
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  hostsim::Page* page_ = nullptr;
};

TEST_F(SelectionHandlerTest, FivePressesOfTheRightArrowMoveFiveUnitsInOneStepAndShiftMovesTen) {
  // Zoom 2, yet five presses move 5 page units: the step is counted in page units, not in screen
  // units.
  const ZPD_PageObject image = StartWithImage(2);
  const std::string before = ObjectsJson(page_);
  for (int i = 0; i < 5; ++i) {
    // Every key-down reaches the selection handler.
    EXPECT_EQ(Key(KeyEvent::KeyDown, "Right"), hostsim::KeyReceiver::SelectionHandler);
    // While the key is held, the preview shows the object where it will go
    // and nothing has moved yet.
    EXPECT_EQ(App().preview.object, image);
    // The handler holds the capture for the whole time the key is down.
    EXPECT_EQ(document_->capture_handler, "CapturePageObject");
  }
  // One unit per press: after five presses the pending distance is 5.
  EXPECT_FLOAT_EQ(App().nudge_distance, 5);
  ExpectBoxNear(BoxOf(image), 20, 20, 60, 50);
  EXPECT_THAT(UndoTitles(), IsEmpty());
  // The key-up applies the nudge, moving the image from 20 to 25.
  Key(KeyEvent::KeyUp, "Right");
  ExpectBoxNear(BoxOf(image), 25, 20, 65, 50);
  // The whole nudge is one step, recorded as a resize even though it only moves the image.
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects"));
  // After the commit, the capture, the preview, the distance and the key are all cleared.
  EXPECT_TRUE(document_->capture_handler.empty());
  EXPECT_EQ(App().preview.object, nullptr);
  EXPECT_FLOAT_EQ(App().nudge_distance, 0);
  EXPECT_EQ(App().key_nudge, 0);

  Nudge("Down", 5, KeyModifiers::Shift);
  // With Shift each press counts 10, so five presses move the image 50 down: bottom 20 becomes
  // -30.
  ExpectBoxNear(BoxOf(image), 25, -30, 65, 0);
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects", "Resize Objects"));
  // Two undos, one per nudge, give back the original objects.
  ASSERT_TRUE(host_.Undo(document_));
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page_), before);
}

TEST_F(SelectionHandlerTest, CtrlAtTheLastPressMakesTheWholeNudgeAResize) {
  const ZPD_PageObject image = StartWithImage();
  Key(KeyEvent::KeyDown, "Right");
  Key(KeyEvent::KeyDown, "Right");
  Key(KeyEvent::KeyDown, "Right", KeyModifiers::Control);
  Key(KeyEvent::KeyUp, "Right");
  // The modifiers at the last press decide what the whole nudge does. Three presses with Control
  // at the end move only the right edge, from 60 to 63.
  ExpectBoxNear(BoxOf(image), 20, 20, 63, 50);
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects"));
}

TEST_F(SelectionHandlerTest, ARightArrowWithCtrlInAViewTurnedByHalfATurnLowersTheLeftEdge) {
  const ZPD_PageObject image = StartWithImage(1, 180);
  Nudge("Right", 4, KeyModifiers::Control);
  // In a view turned by 180 the screen's right is the page's left. Control moves the left edge by
  // 4, from 20 down to 16, and keeps the right edge.
  ExpectBoxNear(BoxOf(image), 16, 20, 60, 50);
}

TEST_F(SelectionHandlerTest, OtherKeysDuringANudgeAreSwallowedAndChangeNothing) {
  const ZPD_PageObject image = StartWithImage();
  Key(KeyEvent::KeyDown, "Right");
  // A second arrow during the nudge neither adds to the distance nor starts a new nudge.
  Key(KeyEvent::KeyDown, "Left");
  Key(KeyEvent::KeyUp, "Left");
  Key(KeyEvent::KeyDown, "Delete");
  Key(KeyEvent::KeyUp, "Delete");
  // A direct call returns 1: the key is swallowed while the nudge lasts.
  EXPECT_EQ(PageSelection_OnKeyDown(&App(), nullptr, 1, 'A', 0), 1);
  EXPECT_EQ(App().key_nudge, 1);
  EXPECT_FLOAT_EQ(App().nudge_distance, 1);
  // The mouse is ignored while the key is held.
  Click(At(page_, 150, 80));
  EXPECT_THAT(Selection(), ElementsAre(image));
  Key(KeyEvent::KeyUp, "Right");
  // Only the first press counts: the image moves by 1.
  ExpectBoxNear(BoxOf(image), 21, 20, 61, 50);
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects"));
  // Without a nudge another key is left to the host.
  EXPECT_EQ(PageSelection_OnKeyDown(&App(), nullptr, 1, 'A', 0), 0);
  EXPECT_EQ(PageSelection_OnKeyUp(&App(), nullptr, 1, kKeyRight, 0), 0);
}

TEST_F(SelectionHandlerTest, KeysWhileAButtonIsDownOrWithoutAPageViewStartNoNudge) {
  StartWithImage();
  // With the button down the handler is busy, so the arrow is taken (1) but starts no nudge.
  Send(MouseEvent::LButtonDown, At(page_, 40, 35));
  EXPECT_EQ(PageSelection_IsBusy(&App()), 1);
  EXPECT_EQ(PageSelection_OnKeyDown(&App(), nullptr, 1, kKeyRight, 0), 1);
  EXPECT_EQ(App().key_nudge, 0);
  Send(MouseEvent::LButtonUp, At(page_, 40, 35));
  EXPECT_EQ(PageSelection_IsBusy(&App()), 0);

  // Without a page view, both the arrow and Delete return 0, and nothing is recorded.
  App().SetCurrentPageView(nullptr, false);
  EXPECT_EQ(PageSelection_OnKeyDown(&App(), nullptr, 1, kKeyRight, 0), 0);
  EXPECT_EQ(PageSelection_OnKeyDown(&App(), nullptr, 1, kKeyDelete, 0), 0);
  EXPECT_EQ(App().key_nudge, 0);
  EXPECT_THAT(UndoTitles(), IsEmpty());
}

TEST_F(SelectionHandlerTest, AnArrowWithAnEmptySelectionTakesTheCaptureWithNoObject) {
  StartWithImage();
  ASSERT_TRUE(host_.RunHostCommand("selectnone"));
  EXPECT_THAT(Selection(), IsEmpty());
  Key(KeyEvent::KeyDown, "Up");
  EXPECT_EQ(document_->capture_handler, "CapturePageObject");
  // The capture is held even with nothing selected, with 0 as its data; releasing the key clears
  // it and reports no error.
  EXPECT_EQ(document_->capture_data, 0u);
  Key(KeyEvent::KeyUp, "Up");
  EXPECT_TRUE(document_->capture_handler.empty());
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(SelectionHandlerTest, SelectAllTakesEverySelectableObjectOnlyWithAPageView) {
  page_ = AddPage(200, 100);
  const ZPD_PageObject a = Put(page_, Image(20, 20, 60, 50));
  // The shading is never selected by select-all; only the two images are.
  Put(page_, Shading(0, 0, 10, 10));
  const ZPD_PageObject c = Put(page_, Image(100, 20, 140, 50));
  Start();
  // No page view holds the selection yet: the document has none.
  ASSERT_TRUE(host_.RunHostCommand("selectall"));
  EXPECT_TRUE(HasEvent("command selectall: no selection"));
  Click(At(page_, 40, 35));
  // Clearing the page view empties the selection and disables select-all.
  App().SetCurrentPageView(nullptr, false);
  ASSERT_TRUE(host_.RunHostCommand("selectall"));
  EXPECT_TRUE(HasEvent("command selectall: disabled"));
  EXPECT_THAT(Selection(), IsEmpty());

  Click(At(page_, 40, 35));
  // Once a click has set the page view again, select-all runs and takes a and c in page order.
  ASSERT_TRUE(host_.RunHostCommand("selectall"));
  EXPECT_TRUE(HasEvent("command selectall: ran"));
  EXPECT_THAT(Selection(), ElementsAre(a, c));
  ASSERT_TRUE(host_.RunHostCommand("selectnone"));
  EXPECT_THAT(Selection(), IsEmpty());
  // A second select-none with nothing selected is disabled.
  ASSERT_TRUE(host_.RunHostCommand("selectnone"));
  EXPECT_TRUE(HasEvent("command selectnone: disabled"));
}

TEST_F(SelectionHandlerTest, TheClipboardCommandsAndTheDeleteKeyActOnTheSelection) {
  // The system clipboard is shared, so it is reset here and again at the end.
  platform::Clipboard::System().Reset();
  const ZPD_PageObject image = StartWithImage();
  // Nothing on the clipboard: paste is disabled.
  ASSERT_TRUE(host_.RunHostCommand("paste"));
  EXPECT_TRUE(HasEvent("command paste: disabled"));
  ASSERT_TRUE(host_.RunHostCommand("copy"));
  EXPECT_TRUE(HasEvent("command copy: ran"));
  ASSERT_TRUE(host_.RunHostCommand("paste"));
  EXPECT_TRUE(HasEvent("command paste: ran"));
  // Paste adds a copy beside the original.
  ASSERT_EQ(Objects(page_).size(), 2u);
  // The pasted copy is selected; cut takes it out and keeps it on the clipboard.
  ASSERT_TRUE(host_.RunHostCommand("cut"));
  EXPECT_EQ(Objects(page_), std::vector<ZPD_PageObject>{image});
  // Reselects the original so the Delete key has something to remove.
  Click(At(page_, 40, 35));
  Key(KeyEvent::KeyDown, "Delete");
  Key(KeyEvent::KeyUp, "Delete");
  EXPECT_THAT(Objects(page_), IsEmpty());
  // Cut is recorded as a delete. The steps are paste, cut, then the Delete key.
  EXPECT_THAT(UndoTitles(), ElementsAre("Paste Objects", "Delete Objects", "Delete Objects"));
  // With the page empty, delete is disabled.
  ASSERT_TRUE(host_.RunHostCommand("delete"));
  EXPECT_TRUE(HasEvent("command delete: disabled"));
  // Ctrl+V is the host's accelerator of paste: its key-down goes no further.
  EXPECT_EQ(Key(KeyEvent::KeyDown, "V", KeyModifiers::Control), hostsim::KeyReceiver::Accelerator);
  Key(KeyEvent::KeyUp, "V", KeyModifiers::Control);
  // The accelerator ran the paste, and the clipboard still held the cut copy, so one object is
  // back.
  EXPECT_EQ(Objects(page_).size(), 1u);

  // A command id that no filter takes is reported as such.
  ASSERT_TRUE(host_.RunHostCommand("32775"));
  EXPECT_TRUE(HasEvent("command 32775: no command filter took it"));
  // An unknown command name makes RunHostCommand return false.
  EXPECT_FALSE(host_.RunHostCommand("undo-everything"));
  platform::Clipboard::System().Reset();
}

}  // namespace
}  // namespace pagewright
