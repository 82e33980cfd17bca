// Clicks, drags and hit testing on page objects, driven through the host as a
// person drives them.
#include "pagewright/shell/object_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/object_grips.h"
#include "pagewright/shell/tests/pointer_fixture.h"
#include "pagewright/shell/tip.h"

namespace pagewright {
namespace {

using hostsim::KeyModifiers;
using hostsim::MouseEvent;
using hostsim::MouseReceiver;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Image;
using testing::Path;
using testing::Shading;

constexpr KeyModifiers kCtrl = KeyModifiers::Control;
constexpr KeyModifiers kShift = KeyModifiers::Shift;

void ExpectBox(const hostsim::Box& box, float left, float bottom, float right, float top) {
  EXPECT_FLOAT_EQ(box.left, left);
  EXPECT_FLOAT_EQ(box.bottom, bottom);
  EXPECT_FLOAT_EQ(box.right, right);
  EXPECT_FLOAT_EQ(box.top, top);
}

class ObjectHandlerTest : public testing::PointerTest {
 protected:
  // Two images side by side on a page, both selected, above a page too
  // small to take them both.
  struct TwoSelected {
    hostsim::Page* first;
    hostsim::Page* small;
    ZPD_PageObject a, b;
  };
  TwoSelected SelectTwoAboveASmallerPage() {
    TwoSelected t{};
    t.first = AddPage(200, 100);
    t.small = AddPage(50, 30);
    t.a = Put(t.first, Image(10, 10, 40, 40));
    t.b = Put(t.first, Image(50, 10, 90, 40));
    Start();
    Click(At(t.first, 20, 20));
    Click(At(t.first, 60, 20), KeyModifiers::Control);
    EXPECT_THAT(Selection(), ElementsAre(t.a, t.b));
    return t;
  }

  std::u16string TipText() const {
    CTip* tip = App().tip();
    return tip != nullptr && tip->window() != nullptr ? tip->window()->text() : u"";
  }
};

TEST_F(ObjectHandlerTest, AClickSelectsTheTopObjectCtrlTogglesAtTheReleaseAndShiftExtends) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject a = Put(page, Image(10, 10, 30, 30));
  const ZPD_PageObject inside = Put(page, Image(40, 15, 50, 25));
  const ZPD_PageObject shading = Put(page, Shading(35, 12, 60, 28));
  const ZPD_PageObject b = Put(page, Image(70, 10, 90, 30));
  const ZPD_PageObject outside = Put(page, Image(120, 10, 140, 30));
  const ZPD_PageObject over_a = Put(page, Image(20, 20, 34, 34));
  Start();

  // Where two overlap, the upper one is hit.
  Click(At(page, 25, 25));
  EXPECT_THAT(Selection(), ElementsAre(over_a));
  EXPECT_EQ(App().focus_object, over_a);
  Click(At(page, 15, 15));
  EXPECT_THAT(Selection(), ElementsAre(a));

  // Ctrl decides at the release: an unselected object joins, a selected one
  // leaves, and nothing changes at the press.
  Send(MouseEvent::LButtonDown, At(page, 80, 20), kCtrl);
  EXPECT_THAT(Selection(), ElementsAre(a));
  Send(MouseEvent::LButtonUp, At(page, 80, 20), kCtrl);
  EXPECT_THAT(Selection(), ElementsAre(a, b));
  Click(At(page, 15, 15), kCtrl);
  EXPECT_THAT(Selection(), ElementsAre(b));
  Click(At(page, 15, 15), kCtrl);

  // Shift with two selected adds what meets their joint box, never a shading.
  Click(At(page, 15, 15), kShift);
  EXPECT_THAT(Selection(), ElementsAre(b, a, over_a, inside));
  EXPECT_FALSE(App().IsSelected(outside));
  EXPECT_FALSE(App().IsSelected(shading));

  // A plain click on a selected object keeps the selection.
  Click(At(page, 45, 20));
  EXPECT_EQ(Selection().size(), 4u);
  EXPECT_EQ(App().focus_object, inside);
}

TEST_F(ObjectHandlerTest, ThinLinesAndUnfilledShapesAreHitOnlyWhereTheyAreDrawn) {
  hostsim::Page* page = AddPage(200, 100);
  // An open corner of lines 1 unit wide, 2 pixels at zoom 2.
  const ZPD_PageObject corner = Put(page, Path("M 10 10 L 90 10 L 90 90", 1));
  const ZPD_PageObject frame = Put(page, Path("M 110 10 L 190 10 L 190 90 L 110 90 Z", 1));
  auto filled = Path("M 110 10 L 190 10 L 190 90 L 110 90 Z", 1);
  std::get<hostsim::PathData>(filled->data).fill = true;
  hostsim::Page* second = AddPage(200, 100);
  const ZPD_PageObject solid = Put(second, std::move(filled));
  Start(2);
  CPagewrightApp& app = App();
  const ZPD_PageView view = PageView(page);
  auto find = [&](ZPD_PageView v, DevicePoint p) { return FindObjectAtPoint(&app, v, p.x, p.y); };

  const DevicePoint on_line = At(page, 50, 10);
  EXPECT_EQ(find(view, on_line), corner);
  EXPECT_EQ(find(view, DevicePoint{on_line.x, on_line.y - 2}), corner);  // the probe reaches the stroke
  EXPECT_EQ(find(view, DevicePoint{on_line.x, on_line.y - 6}), nullptr);  // inside the box, off the stroke
  EXPECT_EQ(find(view, At(page, 50, 50)), nullptr);
  // A closed shape without fill is hit on its outline only; filled, anywhere.
  EXPECT_EQ(find(view, At(page, 150, 50)), nullptr);
  EXPECT_EQ(find(view, At(page, 150, 10)), frame);
  EXPECT_EQ(find(PageView(second), At(second, 150, 50)), solid);

  // The focus object is hit anywhere in its box grown by a pixel.
  Click(on_line);
  ASSERT_EQ(app.focus_object, corner);
  EXPECT_EQ(find(view, At(page, 50, 50)), corner);
  const HostDeviceRect box = GetObjectDeviceBox(view, corner);
  const int32_t between_grips = box.top + (box.bottom - box.top) / 4;
  EXPECT_EQ(find(view, DevicePoint{box.left - 1, between_grips}), corner);
  EXPECT_EQ(find(view, DevicePoint{box.left - 2, between_grips}), nullptr);
  // Its rotation grip lies outside the box and still finds it.
  const DevicePoint grip = GetRotationHandlePoint(view, corner);
  EXPECT_LT(grip.y, box.top);
  EXPECT_EQ(find(view, grip), corner);
  EXPECT_EQ(HitTestGrip(&app, view, corner, grip.x, grip.y), 10);
  EXPECT_EQ(HitTestGrip(&app, view, corner, box.right, box.bottom), 6);
  EXPECT_EQ(HitTestGrip(&app, view, frame, box.right, box.bottom), 1);  // not the focus object
}

TEST_F(ObjectHandlerTest, TheTypeFilterLimitsWhatIsFound) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject image = Put(page, Image(10, 10, 50, 50));
  Put(page, testing::Text("Hi", 10, 20, 20));  // over the image
  Start();
  App().type_filter = kPageObjectImage;
  EXPECT_EQ(FindObjectAtPoint(&App(), PageView(page), At(page, 15, 25).x, At(page, 15, 25).y), image);
  App().type_filter = kPageObjectPath;
  EXPECT_EQ(FindObjectAtPoint(&App(), PageView(page), At(page, 15, 25).x, At(page, 15, 25).y), nullptr);
}

TEST_F(ObjectHandlerTest, ADragOfTenPixelsAtTwoPixelsAUnitMovesByFiveUnitsInOneUndoStep) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject image = Put(page, Image(20, 20, 60, 50));
  Start(2);
  const std::string before = ObjectsJson(page);
  const DevicePoint from = At(page, 40, 35);
  EXPECT_EQ(Send(MouseEvent::LButtonDown, from), MouseReceiver::ObjectHandler);
  // While the button is down the capture handler gets everything, even off
  // the page.
  EXPECT_EQ(Send(MouseEvent::MouseMove, DevicePoint{from.x + 4, from.y}), MouseReceiver::CaptureHandler);
  EXPECT_EQ(ShownCursor(), Cursor(kCursorMove));
  EXPECT_EQ(Send(MouseEvent::MouseMove, DevicePoint{from.x + 10, from.y}), MouseReceiver::CaptureHandler);
  EXPECT_EQ(Send(MouseEvent::LButtonUp, DevicePoint{from.x + 10, from.y}), MouseReceiver::CaptureHandler);
  EXPECT_TRUE(document_->capture_handler.empty());

  ExpectBox(BoxOf(image), 25, 20, 65, 50);
  EXPECT_THAT(UndoTitles(), ElementsAre("Move Objects"));
  EXPECT_TRUE(document_->changed);
  EXPECT_EQ(ShownCursor(), Cursor(kCursorArrow));
  const std::string after = ObjectsJson(page);
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page), before);
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_EQ(ObjectsJson(page), after);
}

TEST_F(ObjectHandlerTest, ShiftKeepsTheLongerAxisOfADragAndATieKeepsTheVerticalOne) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject image = Put(page, Image(20, 20, 60, 50));
  Start();
  const DevicePoint from = At(page, 40, 35);
  Drag(from, DevicePoint{from.x + 30, from.y + 10}, kShift);
  ExpectBox(BoxOf(image), 50, 20, 90, 50);
  const DevicePoint again = At(page, 70, 35);
  Drag(again, DevicePoint{again.x + 10, again.y + 10}, kShift);
  ExpectBox(BoxOf(image), 50, 10, 90, 40);
}

TEST_F(ObjectHandlerTest, ADragOntoAnotherPageMovesTheObjectsThereInOneStepThatUndoesAndRedoesExactly) {
  hostsim::Page* first = AddPage(200, 100);
  hostsim::Page* second = AddPage(200, 100);
  Put(second, Image(150, 60, 190, 90));
  const ZPD_PageObject a = Put(first, Image(20, 20, 60, 50));
  const ZPD_PageObject b = Put(first, Image(70, 20, 90, 40));
  Start();
  const std::string first_before = ObjectsJson(first);
  const std::string second_before = ObjectsJson(second);
  Click(At(first, 40, 35));
  Click(At(first, 80, 30), kCtrl);
  ASSERT_THAT(Selection(), ElementsAre(a, b));

  // Page 2 lies 110 pixels lower: the objects keep their place on the page.
  const DevicePoint from = At(first, 40, 35);
  Drag(from, DevicePoint{from.x, from.y + 110});
  EXPECT_EQ(first->CountObjects(), 0);
  ASSERT_EQ(second->CountObjects(), 3);
  const std::vector<ZPD_PageObject> moved = Objects(second);
  ExpectBox(BoxOf(moved[1]), 20, 20, 60, 50);
  ExpectBox(BoxOf(moved[2]), 70, 20, 90, 40);
  EXPECT_EQ(App().current_page_view, PageView(second));
  EXPECT_THAT(Selection(), ElementsAre(moved[1], moved[2]));
  EXPECT_EQ(App().focus_object, moved[1]);
  EXPECT_THAT(UndoTitles(), ElementsAre("Move Objects"));
  const std::string first_after = ObjectsJson(first);
  const std::string second_after = ObjectsJson(second);

  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(first), first_before);
  EXPECT_EQ(ObjectsJson(second), second_before);
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_EQ(ObjectsJson(first), first_after);
  EXPECT_EQ(ObjectsJson(second), second_after);
}

TEST_F(ObjectHandlerTest, SeveralObjectsAreRefusedByASmallerPageAndOneGoesThereWhateverItsSize) {
  const auto [first, small, a, b] = SelectTwoAboveASmallerPage();
  const std::string before = ObjectsJson(first);

  const DevicePoint from = At(first, 20, 20);
  const DevicePoint onto_small = At(small, 10, 10);
  Send(MouseEvent::LButtonDown, from);
  Send(MouseEvent::MouseMove, DevicePoint{from.x + 2, from.y + 2});
  EXPECT_EQ(ShownCursor(), Cursor(kCursorMove));
  Send(MouseEvent::MouseMove, onto_small);
  EXPECT_EQ(ShownCursor(), Cursor(kCursorRefused));
  Send(MouseEvent::LButtonUp, onto_small);
  EXPECT_EQ(ObjectsJson(first), before);
  EXPECT_EQ(small->CountObjects(), 0);
  EXPECT_THAT(UndoTitles(), IsEmpty());
  EXPECT_EQ(App().GetDragMark()->GetPageView(), nullptr);

  // One object larger than the small page goes there all the same.
  Click(At(first, 150, 80));  // empty area: nothing selected
  Click(At(first, 60, 20));
  ASSERT_THAT(Selection(), ElementsAre(b));
  Drag(At(first, 60, 20), At(small, 10, 10));
  EXPECT_EQ(first->CountObjects(), 1);
  ASSERT_EQ(small->CountObjects(), 1);
  const hostsim::Box moved = BoxOf(Objects(small)[0]);
  EXPECT_FLOAT_EQ(moved.right - moved.left, 40);
  EXPECT_THAT(UndoTitles(), ElementsAre("Move Objects"));
}

TEST_F(ObjectHandlerTest, ACopyDragLeavesACopyBehindInOnePasteStepAndARefusedOneChangesNothing) {
  const auto [first, small, a, b] = SelectTwoAboveASmallerPage();
  const std::string before = ObjectsJson(first);

  // Refused: decided before anything is duplicated or recorded.
  Drag(At(first, 20, 20), At(small, 10, 10), kCtrl);
  EXPECT_EQ(ObjectsJson(first), before);
  EXPECT_EQ(small->CountObjects(), 0);
  EXPECT_THAT(UndoTitles(), IsEmpty());

  // Accepted: the copies stay, the objects move, one step "Paste".
  Click(At(first, 150, 80));
  Click(At(first, 20, 20));
  ASSERT_THAT(Selection(), ElementsAre(a));
  const DevicePoint from = At(first, 20, 20);
  Send(MouseEvent::LButtonDown, from, kCtrl);
  Send(MouseEvent::MouseMove, DevicePoint{from.x + 50, from.y + 40}, kCtrl);
  EXPECT_EQ(ShownCursor(), Cursor(kCursorCopy));
  Send(MouseEvent::LButtonUp, DevicePoint{from.x + 100, from.y + 40}, kCtrl);
  ASSERT_EQ(first->CountObjects(), 3);
  const std::vector<ZPD_PageObject> objects = Objects(first);
  EXPECT_EQ(objects[0], a);  // the object itself moved
  ExpectBox(BoxOf(objects[0]), 110, -30, 140, 0);
  ExpectBox(BoxOf(objects[1]), 10, 10, 40, 40);  // its copy, right above where it was
  EXPECT_EQ(objects[2], b);
  EXPECT_THAT(UndoTitles(), ElementsAre("Paste"));
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(first), before);
}

TEST_F(ObjectHandlerTest, GripDragsShowTheirAngleOrSizeAndHandTheObjectToTheirOperation) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject image = Put(page, Image(100, 100, 200, 160));
  Start();
  Click(At(page, 150, 130));
  const std::string before = ObjectsJson(page);
  const ZPD_PageView view = PageView(page);
  const HostDeviceRect box = GetObjectDeviceBox(view, image);
  const DevicePoint centre = DeviceBoxCentre(box);
  const DevicePoint grip = GetRotationHandlePoint(view, image);
  ASSERT_EQ(grip.x, centre.x);
  ASSERT_EQ(grip.y, box.top - 20);

  // With Shift the angle snaps to 15 degrees; a small clockwise turn shows 0.
  Send(MouseEvent::LButtonDown, grip, kShift);
  Send(MouseEvent::MouseMove, DevicePoint{grip.x - 60, grip.y + 10}, kShift);  // about 51 degrees
  EXPECT_EQ(TipText(), u"45\u309C");
  EXPECT_EQ(ShownCursor(), Cursor(7));
  EXPECT_EQ(App().preview.object, image);
  Send(MouseEvent::MouseMove, DevicePoint{grip.x + 5, grip.y}, kShift);
  EXPECT_EQ(TipText(), u"0\u309C");
  Send(MouseEvent::MouseMove, DevicePoint{grip.x + 40, grip.y + 5}, kShift);  // about -40 degrees
  EXPECT_EQ(TipText(), u"-30\u309C");
  Send(MouseEvent::LButtonUp, DevicePoint{grip.x + 40, grip.y + 5}, kShift);
  EXPECT_EQ(App().preview.object, nullptr);
  EXPECT_THAT(UndoTitles(), ElementsAre("Rotate Objects"));
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page), before);
  Click(At(page, 150, 130));

  // The bottom-right grip resizes; the tip gives the size in page units.
  const DevicePoint corner{box.right, box.bottom};
  Send(MouseEvent::LButtonDown, corner);
  Send(MouseEvent::MouseMove, DevicePoint{corner.x + 10, corner.y + 20});
  EXPECT_EQ(TipText(), u"size: 110.00 x 80.00");
  EXPECT_EQ(ShownCursor(), Cursor(5));
  Send(MouseEvent::LButtonUp, DevicePoint{corner.x + 10, corner.y + 20});
  // Undo puts a copy back in the object's place: the page's only object.
  ExpectBox(BoxOf(Objects(page)[0]), 100, 80, 210, 160);
  EXPECT_THAT(UndoTitles(), ElementsAre("Resize Objects"));
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page), before);
  Click(At(page, 150, 130));

  // The same press on an object that is not the focus object moves it.
  App().SetFocusObject(nullptr, false);
  Drag(corner, DevicePoint{corner.x + 10, corner.y});
  ExpectBox(BoxOf(Objects(page)[0]), 110, 100, 210, 160);
  EXPECT_EQ(UndoTitles().back(), "Move Objects");
}

// The size tip is drawn at the pointer + (10, 15); a drag down and right
// runs over it at every step. The capture still gets each move, so the tip
// follows the pointer to the end.
TEST_F(ObjectHandlerTest, TheSizeTipFollowsAResizeDragThatRunsOverIt) {
  hostsim::Page* page = AddPage(400, 300);
  const ZPD_PageObject image = Put(page, Image(100, 200, 200, 260));
  Start();
  Click(At(page, 150, 230));
  const HostDeviceRect box = GetObjectDeviceBox(PageView(page), image);
  DevicePoint pointer{box.right, box.bottom};
  Send(MouseEvent::LButtonDown, pointer);
  for (int step = 1; step <= 6; ++step) {
    pointer = DevicePoint{pointer.x + 12, pointer.y + 16};
    const platform::WindowHandle under = host_.desktop().WindowAt(view_->window(), {pointer.x, pointer.y});
    if (step > 1) {
      ASSERT_NE(under, view_->window()) << "the pointer runs over the tip at step " << step;
    }
    EXPECT_EQ(Send(MouseEvent::MouseMove, pointer), MouseReceiver::CaptureHandler) << step;
    const std::u16string size = u"size: " + platform::Utf16FromUtf8(std::to_string(100 + 12 * step)) + u".00 x " +
                                platform::Utf16FromUtf8(std::to_string(60 + 16 * step)) + u".00";
    EXPECT_EQ(TipText(), size) << step;
  }
  EXPECT_EQ(Send(MouseEvent::LButtonUp, pointer), MouseReceiver::CaptureHandler);
}

// A move never rescales: a rule too thin for a pixel, a line without width
// and an image smaller than a pixel at a tiny zoom keep their size, and each
// goes by the pointer's offset in page units exactly, not to the pixel grid.
struct ThinMove {
  const char* what;
  float zoom;
  std::unique_ptr<hostsim::PageObject> (*make)();
  float grab_x, grab_y;  // a page point on the object
  DevicePoint by;
};

std::unique_ptr<hostsim::PageObject> ThinRule() {
  auto object = Path("M 40 100.3 L 140 100.3 L 140 100.7 L 40 100.7 Z", 0);
  std::get<hostsim::PathData>(object->data).fill = true;
  object->fill_color = hostsim::Color{1, {0.0f}};
  return object;
}
std::unique_ptr<hostsim::PageObject> LineWithoutWidth() { return Path("M 50.3 40.3 L 50.3 140.3", 1); }
std::unique_ptr<hostsim::PageObject> TinyImage() { return Image(1000.3f, 1000.3f, 1008.3f, 1008.3f); }

void PrintTo(const ThinMove& move, std::ostream* out) { *out << move.what; }

class ThinMoveTest : public testing::PointerTest, public ::testing::WithParamInterface<ThinMove> {};

TEST_P(ThinMoveTest, KeepsTheSizeAndGoesByTheExactOffset) {
  const ThinMove& c = GetParam();
  hostsim::Page* page = AddPage(2000, 2000);
  const ZPD_PageObject object = Put(page, c.make());
  Start(c.zoom);
  const hostsim::Box before = BoxOf(object);
  const DevicePoint from = At(page, c.grab_x, c.grab_y);
  Drag(from, DevicePoint{from.x + c.by.x, from.y + c.by.y});
  ASSERT_THAT(UndoTitles(), ElementsAre("Move Objects"));
  const hostsim::Box after = BoxOf(object);
  const float dx = static_cast<float>(c.by.x) / c.zoom, dy = -static_cast<float>(c.by.y) / c.zoom;
  EXPECT_NEAR(after.right - after.left, before.right - before.left, 1e-4);
  EXPECT_NEAR(after.top - after.bottom, before.top - before.bottom, 1e-4);
  EXPECT_NEAR(after.left, before.left + dx, 1e-3);
  EXPECT_NEAR(after.bottom, before.bottom + dy, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Objects, ThinMoveTest,
                         ::testing::Values(ThinMove{"rule", 1, &ThinRule, 90, 100.5f, {40, 0}},
                                           ThinMove{"line", 1, &LineWithoutWidth, 50.3f, 90, {7, -31}},
                                           ThinMove{"image", 0.05f, &TinyImage, 1004, 1004, {40, 3}}),
                         [](const ::testing::TestParamInfo<ThinMove>& info) { return std::string(info.param.what); });

// The host refuses the copy of the "before" state: the move would leave an
// undo step that cannot put the object back, so nothing moves at all.
TEST_F(ObjectHandlerTest, AMoveWhoseBeforeStateTheHostCannotCopyChangesNothing) {
  hostsim::Page* page = AddPage(200, 100);
  hostsim::Page* second = AddPage(200, 100);
  const ZPD_PageObject image = Put(page, Image(20, 20, 60, 50));
  Start();
  Click(At(page, 40, 35));
  const std::string before = ObjectsJson(page);
  for (hostsim::Page* onto : {page, second}) {
    host_.clones_to_refuse = 1;
    Drag(At(page, 40, 35), At(onto, 60, 45));
    EXPECT_EQ(ObjectsJson(page), before);
    EXPECT_EQ(ObjectsJson(second), "[]");
    EXPECT_THAT(UndoTitles(), IsEmpty());
    EXPECT_FALSE(document_->changed);
  }
  Drag(At(page, 40, 35), At(page, 60, 45));
  ExpectBox(BoxOf(image), 40, 30, 80, 60);
  EXPECT_THAT(UndoTitles(), ElementsAre("Move Objects"));
}

TEST_F(ObjectHandlerTest, HoveringDescribesTheObjectAndDoubleClicksHandItToItsModulesTool) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject text = Put(page, testing::Text("Hello", 20, 40, 20));
  const ZPD_PageObject image = Put(page, Image(120, 10, 160, 50));
  Start();
  Send(MouseEvent::MouseMove, At(page, 140, 30));
  EXPECT_EQ(App().hover_object, image);
  EXPECT_EQ(TipText(), u"image object");
  Send(MouseEvent::MouseMove, At(page, 100, 90));  // empty area: the tool clears it
  EXPECT_EQ(App().hover_object, nullptr);

  // The image module's tool takes the image; with no view to edit it in (a
  // test host shows none) its start fails and hands back to the select tool,
  // which selects the edit target again.
  const DevicePoint on_image = At(page, 140, 30);
  host_.SendMouse(view_, MouseEvent::LButtonDown, on_image.x, on_image.y);
  host_.SendMouse(view_, MouseEvent::LButtonUp, on_image.x, on_image.y);
  const size_t events_before = host_.events().size();
  host_.SendMouse(view_, MouseEvent::LButtonDblClk, on_image.x, on_image.y);
  const std::vector<std::string> events(host_.events().begin() + static_cast<std::ptrdiff_t>(events_before),
                                        host_.events().end());
  EXPECT_THAT(events, Contains("tool activated Pagewright_ImageTool"));
  EXPECT_EQ(App().GetServiceObject()->GetTargetObject(), image);
  EXPECT_EQ(HostAppGetActiveTool(), HostAppGetToolByName("Pagewright_SelectTool"));
  EXPECT_THAT(Selection(), ElementsAre(image));
  EXPECT_EQ(App().focus_object, image);
  // The text object goes to the text module's own tool.
  const DevicePoint on_text = At(page, 30, 45);
  host_.SendMouse(view_, MouseEvent::LButtonDown, on_text.x, on_text.y);
  host_.SendMouse(view_, MouseEvent::LButtonUp, on_text.x, on_text.y);
  host_.SendMouse(view_, MouseEvent::LButtonDblClk, on_text.x, on_text.y);
  EXPECT_EQ(HostAppGetActiveTool(), HostAppGetToolByName("Pagewright_TextTool"));
  EXPECT_EQ(App().GetServiceObject()->GetTargetObject(), text);
  host_.ActivateTool(host_.registries().FindRegisteredTool("Pagewright_SelectTool"));

  // A shading has no tool of the system's: nothing changes.
  const ZPD_PageObject shading = Put(page, Shading(0, 0, 10, 10));
  EditObjectWithTool(&App(), PageView(page), shading, DevicePoint{5, 5});
  EXPECT_EQ(HostAppGetActiveTool(), App().select_tool);
}

TEST_F(ObjectHandlerTest, AnEditTargetThatLeftItsPageIsNotSelectedAgain) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject image = Put(page, Image(120, 10, 160, 50));
  Start();
  App().SetEditTarget(PageView(page), image, DevicePoint{0, 0});
  // The object leaves the page while a module's tool is active.
  ToolCallbacks table{};
  table.size = sizeof table;
  const ZPD_Tool other = HostToolCreate("Other", &table);
  HostAppRegisterTool(other);
  HostAppSetActiveTool(other, 1);
  const ZPD_Page page_handle = PageHandle(page);
  const ZPD_PageObject taken = HostPageRemoveObject(page_handle, HostPageGetTailPosition(page_handle));
  ASSERT_EQ(taken, image);
  host_.ActivateTool(host_.registries().FindRegisteredTool("Pagewright_SelectTool"));
  EXPECT_THAT(Selection(), IsEmpty());
  EXPECT_EQ(App().current_page_view, nullptr);
  EXPECT_EQ(App().focus_object, nullptr);
  App().SetEditTarget(nullptr, nullptr, DevicePoint{0, 0});
  HostPageObjectDestroy(taken);
}

TEST_F(ObjectHandlerTest, TheRightButtonSelectsAndFocusesAtItsRelease) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject a = Put(page, Image(10, 10, 40, 40));
  const ZPD_PageObject b = Put(page, Image(50, 10, 90, 40));
  Start();
  Click(At(page, 20, 20));
  Send(MouseEvent::RButtonDown, At(page, 60, 20));
  EXPECT_THAT(Selection(), ElementsAre(b));
  EXPECT_EQ(document_->capture_handler, "CapturePageObject");
  EXPECT_EQ(App().focus_object, a);
  Send(MouseEvent::RButtonUp, At(page, 60, 20));
  EXPECT_EQ(App().focus_object, b);
  EXPECT_TRUE(document_->capture_handler.empty());
}

}  // namespace
}  // namespace pagewright
