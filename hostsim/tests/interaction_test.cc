// The person's input as the host routes it, the host's painting of pages,
// and its bitmap devices, clips and render states as a plug-in uses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/script.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "platform/device_context.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the test plug-in's tool and handlers received, in order.
std::vector<std::string>& Journal() {
  // A function-local static shared by every test and cleared in SetUp; the callbacks below ignore
  // their void* argument, so they reach the journal only through this function.
  static std::vector<std::string> journal;
  return journal;
}

// Formats a mouse event for the journal: "page" when the host passed a page view, "none" when it
// passed null because the point lies off every page, then the point and the raw flags, e.g. "page
// 50,50 flags 9".
std::string Where(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  return std::string(view != nullptr ? "page" : "none") + " " + std::to_string(x) + "," + std::to_string(y) +
         " flags " + std::to_string(flags);
}

// Globals the callbacks read: IsTracking answers `tracking`, and FindAt hands back `found` for
// points left of x 100; SetUp resets `tracking`, but `found` keeps whatever the last test set.
int tracking = 0;
ZPD_PageObject found = nullptr;

// kName must point to an object with linkage, which is why the names below are namespace-scope
// constexpr arrays; each name makes a distinct function with the one callback signature, so one
// template serves down, up and move, and every event answers 1.
template <const char* kName>
int ToolMouse(void*, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  Journal().push_back(std::string("tool ") + kName + " " + Where(view, flags, x, y));
  return 1;
}
// Logs "object" when the host passes the same handle FindAt returned and "other" otherwise, so the
// journal shows whether the host forwards the found object unchanged.
template <const char* kName>
int ObjectMouse(void*, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x, int32_t y) {
  Journal().push_back(std::string(kName) + (object == found ? " object " : " other ") + Where(view, flags, x, y));
  return 1;
}
constexpr char kDown[] = "down";
constexpr char kUp[] = "up";
constexpr char kMove[] = "move";
constexpr char kObjectDown[] = "object down";
constexpr char kObjectMove[] = "object move";
constexpr char kCaptureMove[] = "capture move";
constexpr char kCaptureUp[] = "capture up";

const char* ObjectName(void*) { return "Objects"; }
const char* CaptureName(void*) { return "Capture"; }
// Only x decides: left of 100 the object handler is offered the event, and from 100 rightwards the
// tool gets it.
ZPD_PageObject FindAt(void*, ZPD_PageView, int32_t x, int32_t) { return x < 100 ? found : nullptr; }
int IsTracking(void*) { return tracking; }
void OnActivate(void*) { Journal().push_back("activate"); }
// The return value is not checked by any test here; the journal entry only proves the call
// happened.
int OnDeactivate(void*) {
  Journal().push_back("deactivate");
  return 0;
}

// Each test gets a fresh Host with one active document of two pages and one view, and the test
// plug-in loaded; the faults the host records must match expected_faults_ exactly at teardown.
class InteractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    tracking = 0;
    document_ = host_.NewDocument("d");
    page_ = document_->AddPage(200, 100, 0);  // device (10, 10) to (210, 110)
    // This second page lies below the first in the view: device point (100, 125) finds it, and
    // (150, 130) is reported as on a page.
    document_->AddPage(200, 100, 0);
    view_ = document_->AddView(1, 0);
    host_.SetActiveDocument(document_);
    // An ASSERT in SetUp keeps the test body from running if loading fails.
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }
  // The faults each test provokes, by a part of their text, in order.
  void TearDown() override {
    // Unloading comes before the check, so any fault recorded while the plug-in goes is included
    // in the comparison.
    host_.UnloadPlugIn();
    // Each expected text becomes a substring matcher, so a test names only a telling part of the
    // fault; an empty list demands that the host recorded no fault at all.
    std::vector<::testing::Matcher<const std::string&>> expected;
    for (const std::string& text : expected_faults_) expected.push_back(HasSubstr(text));
    EXPECT_THAT(host_.errors(), ::testing::ElementsAreArray(expected));
  }

  // A tool bound to an object handler, and a capture handler.
  Tool* RegisterTool() {
    // Each callbacks struct is value-initialised, so any callback left unset is null, and each
    // carries its own size.
    ToolCallbacks tool{};
    tool.size = sizeof tool;
    tool.OnActivate = &OnActivate;
    tool.OnDeactivate = &OnDeactivate;
    tool.OnLButtonDown = &ToolMouse<kDown>;
    tool.OnLButtonUp = &ToolMouse<kUp>;
    tool.OnMouseMove = &ToolMouse<kMove>;
    tool.IsTracking = &IsTracking;
    // Tool "T" takes activation, deactivation, button down and up, and moves; IsTracking reports
    // the global `tracking`.
    const ZPD_Tool handle = HostToolCreate("T", &tool);
    HostAppRegisterTool(handle);
    ObjectHandlerCallbacks objects{};
    objects.size = sizeof objects;
    objects.GetName = &ObjectName;
    objects.FindAt = &FindAt;
    objects.OnLButtonDown = &ObjectMouse<kObjectDown>;
    objects.OnMouseMove = &ObjectMouse<kObjectMove>;
    HostAppRegisterObjectHandler(&objects);
    // The object handler is bound to the tool by the name its GetName returns, "Objects".
    HostToolSetObjectHandlerName(handle, "Objects");
    // The capture handler has only move and button-up callbacks and is found later by the name
    // "Capture" passed to HostDocSetCapture.
    CaptureHandlerCallbacks capture{};
    capture.size = sizeof capture;
    capture.GetName = &CaptureName;
    capture.OnMouseMove = &ObjectMouse<kCaptureMove>;
    capture.OnLButtonUp = &ObjectMouse<kCaptureUp>;
    HostAppRegisterCaptureHandler(&capture);
    // The host's own Tool record for "T", which ActivateTool takes.
    return host_.registries().FindRegisteredTool("T");
  }

  std::vector<std::string> expected_faults_;
  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
  Page* page_ = nullptr;
  DocView* view_ = nullptr;
};

TEST_F(InteractionTest, EventsGoToTheObjectHandlerOverWhatItFindsToTheToolElseAndToACaptureWhileItIsHeld) {
  Tool* tool = RegisterTool();
  // Any distinct non-null handle will do; ObjectMouse only compares the handle it is given against
  // this one.
  found = ToHandle<ZPD_PageObject>(0x1234);
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 50, 50), MouseReceiver::Nobody);  // no tool yet
  host_.ActivateTool(tool);
  // The journal below holds a single "activate", so activating the tool that is already active
  // calls nothing.
  host_.ActivateTool(tool);  // again: nothing
  EXPECT_EQ(HostAppGetActiveTool(), ToHandle<ZPD_Tool>(tool->handle));

  // At x 50 FindAt returns `found`, so the object handler rather than the tool takes the press;
  // Control with the left button shows as flags 9.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::LButtonDown, 50, 50, KeyModifiers::Control), MouseReceiver::ObjectHandler);
  // At x 150 FindAt finds nothing, so the tool gets the move; flags 5 is the still-held left
  // button (1) plus Shift (4), matching the 1 and 4 the later moves show alone.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 150, 50, KeyModifiers::Shift), MouseReceiver::Tool);
  // Device (5, 5) lies outside the first page, and with no tracking nobody is given the move.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 5, 5), MouseReceiver::Nobody);  // off every page
  // While IsTracking answers 1 the tool takes every move, even over the found object and off the
  // pages, where the view it is passed is null ("tool move none 5,5").
  tracking = 1;
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 50, 50), MouseReceiver::Tool);
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 5, 5), MouseReceiver::Tool);
  tracking = 0;

  // Returns 1 once a handler named "Capture" is registered; from here the capture handler gets
  // events wherever they fall, with the captured object passed back to it.
  ASSERT_EQ(HostDocSetCapture(HostAppGetActiveDocument(), "Capture", found), 1);
  // This point is off every page, so the journal shows "none" while the object is still passed.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 300, 5), MouseReceiver::CaptureHandler);
  // Button up with no modifiers gives flags 0, since the left button no longer counts as held.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::LButtonUp, 150, 130), MouseReceiver::CaptureHandler);
  HostDocReleaseCapture(HostAppGetActiveDocument());
  // Once the capture is released, the tool takes the button-up at x 150 again.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::LButtonUp, 150, 50), MouseReceiver::Tool);
  // The key state is the desktop's at the time of the event.
  host_.SendMouse(view_, MouseEvent::MouseMove, 150, 50, KeyModifiers::Shift);
  EXPECT_TRUE(host_.desktop().IsKeyDown(platform::VirtualKey::Shift));
  EXPECT_FALSE(host_.desktop().IsKeyDown(platform::VirtualKey::Control));

  // The object handler's move callback never appears: the only move left of x 100 came while the
  // tool was tracking.
  EXPECT_THAT(Journal(), ElementsAre("activate", "object down object page 50,50 flags 9",
                                     "tool move page 150,50 flags 5", "tool move page 50,50 flags 1",
                                     "tool move none 5,5 flags 1", "capture move object none 300,5 flags 1",
                                     "capture up object page 150,130 flags 0", "tool up page 150,50 flags 0",
                                     "tool move page 150,50 flags 4"));
  // A capture needs a capture handler of that name.
  EXPECT_EQ(HostDocSetCapture(HostAppGetActiveDocument(), "Nobody", nullptr), 0);
  // The refused capture is recorded as a fault, which TearDown matches by this text.
  expected_faults_ = {"no capture handler is registered as \"Nobody\""};
  // Deactivating with no tool to follow still calls the old tool's OnDeactivate.
  host_.ActivateTool(nullptr);
  EXPECT_EQ(Journal().back(), "deactivate");
}

// Keys: the tool answers as `tool_takes_keys` says.
int tool_takes_keys = 1;
// Sixteen bytes hold "0x", up to eight hex digits and the terminator.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}
// Answers tool_takes_keys, so a test decides whether the tool keeps a key or passes it on.
template <const char* kName>
int ToolKey(void*, uint32_t key, uint32_t repeat, uint32_t flags) {
  Journal().push_back(std::string("tool ") + kName + " " + Hex(key) + " x" + std::to_string(repeat) + " " + Hex(flags));
  return tool_takes_keys;
}
// The selection handler's callback takes repeat before key, unlike the tool's; both log the key
// first so their journal lines read alike, and "view" notes whether the host passed a document
// view.
template <const char* kName>
int SelectionKey(void*, ZPD_DocView view, uint32_t repeat, uint32_t key, uint32_t flags) {
  Journal().push_back(std::string("selection ") + kName + " " + Hex(key) + " x" + std::to_string(repeat) + " " +
                      Hex(flags) + (view != nullptr ? " view" : " no view"));
  return 1;
}
const char* SelectionName(void*) { return "Keys"; }
constexpr char kKeyDown[] = "down";
constexpr char kKeyUp[] = "up";
constexpr char kChar[] = "char";
constexpr char kContext[] = "context";

// What HostAppGetMessagePoint answers, noted by the caller's name.
void NoteMessagePoint(const char* who) {
  // Starting at -1 shows that the call wrote the point: the expected "0 0,0" means it answered 0
  // and set both coordinates to 0.
  int32_t x = -1, y = -1;
  const int answer = HostAppGetMessagePoint(&x, &y);
  Journal().push_back(std::string(who) + " " + std::to_string(answer) + " " + std::to_string(x) + "," +
                      std::to_string(y));
}
int MouseNotesPoint(void*, ZPD_PageView, uint32_t, int32_t, int32_t) {
  NoteMessagePoint("mouse");
  return 1;
}
int KeyNotesPoint(void*, uint32_t, uint32_t, uint32_t) {
  NoteMessagePoint("key");
  return 1;
}
// Answers 1, so the host's paste command goes on to call Paste.
int CanPasteAlways(void*) { return 1; }
void PasteNotesPoint(void*, ZPD_Document) { NoteMessagePoint("paste"); }

// The message point is the screen point of the mouse event being handled,
// and none while a key or a command of the host's own is handled.
TEST_F(InteractionTest, TheMessagePointIsTheMouseEventsAndNoneForKeysAndCommands) {
  ToolCallbacks tool{};
  tool.size = sizeof tool;
  tool.OnLButtonDown = &MouseNotesPoint;
  tool.OnKeyDown = &KeyNotesPoint;
  HostAppRegisterTool(HostToolCreate("M", &tool));
  SelectionHandlerCallbacks selection{};
  selection.size = sizeof selection;
  selection.GetName = &SelectionName;
  selection.CanPaste = &CanPasteAlways;
  selection.Paste = &PasteNotesPoint;
  HostAppRegisterSelectionHandler(&selection);
  // The document's selection goes to the handler named "Keys", whose Paste the host command below
  // calls.
  ASSERT_EQ(HostDocSetSelection(HostAppGetActiveDocument(), "Keys", nullptr), 1);
  host_.ActivateTool(host_.registries().FindRegisteredTool("M"));

  // The expected mouse point is in screen coordinates, converted from the view window's client
  // point (30, 40) that the event is sent at.
  const platform::Point screen = host_.desktop().ClientToScreen(view_->window(), platform::Point{30, 40});
  host_.SendMouse(view_, MouseEvent::LButtonDown, 30, 40);
  // The result of FindKey is dereferenced without a check, so "A" must be a known key name.
  host_.SendKey(KeyEvent::KeyDown, *FindKey("A"));
  ASSERT_TRUE(host_.RunHostCommand("paste"));
  NoteMessagePoint("idle");
  // Only the mouse handler sees answer 1 and a point; during the key, during the host's paste
  // command and outside any event, the answer is 0 and the point is zeroed.
  EXPECT_THAT(Journal(), ElementsAre("mouse 1 " + std::to_string(screen.x) + "," + std::to_string(screen.y),
                                     "key 0 0,0", "paste 0 0,0", "idle 0 0,0"));
  host_.ActivateTool(nullptr);
}

TEST_F(InteractionTest, KeysGoToTheToolFirstThenToTheDocumentsSelectionHandler) {
  // Reset here because the global outlives each test and the last section of this test sets it to
  // 0.
  tool_takes_keys = 1;
  ToolCallbacks tool{};
  tool.size = sizeof tool;
  tool.OnKeyDown = &ToolKey<kKeyDown>;
  tool.OnKeyUp = &ToolKey<kKeyUp>;
  tool.OnChar = &ToolKey<kChar>;
  const ZPD_Tool handle = HostToolCreate("K", &tool);
  HostAppRegisterTool(handle);
  SelectionHandlerCallbacks selection{};
  selection.size = sizeof selection;
  selection.GetName = &SelectionName;
  selection.OnKeyDown = &SelectionKey<kKeyDown>;
  selection.OnKeyUp = &SelectionKey<kKeyUp>;
  HostAppRegisterSelectionHandler(&selection);
  host_.ActivateTool(host_.registries().FindRegisteredTool("K"));

  std::vector<ScriptAction> actions;
  std::string error;
  // Held down, the key repeats: the second and third key-downs carry 0x4000.
  ASSERT_TRUE(ParseScript("keydown Right\nkeydown Right\nkeydown Right\nkeyup Right\n", &actions, &error));
  ASSERT_TRUE(RunScript(actions, &host_, &error)) << error;
  // Right is key 0x27 with flags 0x14D; each repeat adds 0x4000 and the release adds 0xC000, while
  // the count stays 1 because each key-down is its own event.
  EXPECT_THAT(Journal(), ElementsAre("tool down 0x27 x1 0x14D", "tool down 0x27 x1 0x414D", "tool down 0x27 x1 0x414D",
                                     "tool up 0x27 x1 0xC14D"));
  EXPECT_FALSE(host_.desktop().IsKeyDown(platform::VirtualKey::Right));

  // Characters as the keys translate; the key state is held meanwhile.
  Journal().clear();
  ASSERT_TRUE(ParseScript("key A shift\nkey A ctrl\nkey A alt\nkey 2 shift\nkey Return\nkey F5\n", &actions, &error));
  ASSERT_TRUE(RunScript(actions, &host_, &error)) << error;
  // Reading the expected lines: Shift+A gives 0x41, Ctrl+A gives 0x1, Shift+2 gives 0x40, Return
  // gives 0xD and F5 no character; Alt adds 0x2000 to the flags and suppresses the character.
  EXPECT_THAT(Journal(), ElementsAre("tool down 0x41 x1 0x1E", "tool char 0x41 x1 0x1E", "tool up 0x41 x1 0xC01E",
                                     "tool down 0x41 x1 0x1E", "tool char 0x1 x1 0x1E", "tool up 0x41 x1 0xC01E",
                                     "tool down 0x41 x1 0x201E", "tool up 0x41 x1 0xE01E",  // Alt: no character
                                     "tool down 0x32 x1 0x3", "tool char 0x40 x1 0x3", "tool up 0x32 x1 0xC003",
                                     "tool down 0xD x1 0x1C", "tool char 0xD x1 0x1C", "tool up 0xD x1 0xC01C",
                                     "tool down 0x74 x1 0x3F", "tool up 0x74 x1 0xC03F"));
  EXPECT_FALSE(host_.desktop().IsKeyDown(platform::VirtualKey::Shift));

  // Ctrl and Alt held by themselves: their own key events (the first no
  // repeat, holding again sends nothing), and they join the keys between.
  Journal().clear();
  ASSERT_TRUE(ParseScript("hold ctrl\nhold ctrl\nhold alt\nkey A\nrelease alt\nkey A\nrelease ctrl\nrelease ctrl\n",
                          &actions, &error));
  ASSERT_TRUE(RunScript(actions, &host_, &error)) << error;
  // The second "hold ctrl" and second "release ctrl" leave no entry, the Alt key-down itself
  // carries 0x2000, and after "release alt" Ctrl+A yields character 0x1 again.
  EXPECT_THAT(Journal(), ElementsAre("tool down 0x11 x1 0x1D", "tool down 0x12 x1 0x2038",
                                     "tool down 0x41 x1 0x201E", "tool up 0x41 x1 0xE01E",  // Ctrl+Alt: no character
                                     "tool up 0x12 x1 0xC038", "tool down 0x41 x1 0x1E", "tool char 0x1 x1 0x1E",
                                     "tool up 0x41 x1 0xC01E", "tool up 0x11 x1 0xC01D"));
  EXPECT_FALSE(host_.desktop().IsKeyDown(platform::VirtualKey::Control));
  // Only known modifier names parse; an unknown one fails the whole script.
  EXPECT_FALSE(ParseScript("hold super\n", &actions, &error));

  // A tool that answers 0 hands the key to the document's selection handler;
  // without one named for the document, nobody takes it.
  Journal().clear();
  tool_takes_keys = 0;
  const KeyInfo& del = *FindKey("Delete");
  // The tool is still called and its entry logged, but with no selection handler named for the
  // document the key reaches nobody.
  EXPECT_EQ(host_.SendKey(KeyEvent::KeyDown, del), KeyReceiver::Nobody);
  ASSERT_EQ(HostDocSetSelection(HostAppGetActiveDocument(), "Keys", nullptr), 1);
  // Delete has not been released, so this second key-down carries the repeat bit 0x4000; the tool
  // answers 0 and the selection handler takes the key with the view.
  EXPECT_EQ(host_.SendKey(KeyEvent::KeyDown, del), KeyReceiver::SelectionHandler);
  EXPECT_EQ(host_.SendKey(KeyEvent::KeyUp, del), KeyReceiver::SelectionHandler);
  // SendChar reports the tool even though it answered 0; the selection handler registers no
  // character callback.
  EXPECT_EQ(host_.SendChar(127, 0x53), KeyReceiver::Tool);  // characters stop at the tool
  EXPECT_THAT(Journal(), ElementsAre("tool down 0x2E x1 0x153", "tool down 0x2E x1 0x4153",
                                     "selection down 0x2E x1 0x4153 view", "tool up 0x2E x1 0xC153",
                                     "selection up 0x2E x1 0xC153 view", "tool char 0x7F x1 0x53"));
  host_.ActivateTool(nullptr);
}

TEST_F(InteractionTest, AWindowHoldingTheCaptureTakesTheMouseAndTheRightButtonsReleaseIsTheContextWord) {
  ToolCallbacks tool{};
  tool.size = sizeof tool;
  tool.OnMouseMove = &ToolMouse<kMove>;
  tool.OnContextMenu = &ToolMouse<kContext>;
  const ZPD_Tool handle = HostToolCreate("C", &tool);
  HostAppRegisterTool(handle);
  host_.ActivateTool(host_.registries().FindRegisteredTool("C"));
  platform::Desktop& desktop = host_.desktop();
  // Off every page nobody takes a move, unless the view's window holds the capture.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 5, 5), MouseReceiver::Nobody);
  // This is capture by the view's window at the desktop level, apart from the document capture of
  // a named handler.
  desktop.SetCapture(view_->window());
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::MouseMove, 5, 6), MouseReceiver::Tool);
  // The desktop's message position is the point of the last event sent.
  EXPECT_EQ(desktop.MessagePos(), (platform::Point{5, 6}));
  desktop.ReleaseCapture();
  // The tool has no right-button-down callback, yet the host reports it as the receiver; the
  // journal gains nothing until the release calls OnContextMenu.
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::RButtonDown, 50, 50), MouseReceiver::Tool);
  EXPECT_EQ(host_.SendMouse(view_, MouseEvent::RButtonUp, 50, 50), MouseReceiver::Tool);
  EXPECT_THAT(Journal(), ElementsAre("tool move none 5,6 flags 0", "tool context page 50,50 flags 0"));
  host_.ActivateTool(nullptr);
}

// A function-local static like Journal, because the timer callback gets only its two arguments and
// no context.
std::vector<uint32_t>& Ticks() {
  static std::vector<uint32_t> ticks;
  return ticks;
}
// Records the clock value the desktop passes, so the test can see when the timer fired.
void Tick(uintptr_t, uint32_t now) { Ticks().push_back(now); }

TEST_F(InteractionTest, WaitMovesTheClockAndFiresWhatFallsDue) {
  Ticks().clear();
  const uint32_t start = host_.desktop().Now();
  // Due 1500 units of the desktop clock after `start`.
  const uintptr_t timer = host_.desktop().SetThreadTimer(1500, &Tick);
  std::vector<ScriptAction> actions;
  std::string error;
  // A wait of 1499 leaves the timer one unit short of due, so nothing fires.
  ASSERT_TRUE(ParseScript("wait 1499\n", &actions, &error));
  ASSERT_TRUE(RunScript(actions, &host_, &error));
  EXPECT_TRUE(Ticks().empty());
  ASSERT_TRUE(ParseScript("wait 1\nwait 0\n", &actions, &error));
  ASSERT_TRUE(RunScript(actions, &host_, &error));
  // The extra unit reaches start + 1500, so the timer fires once with that time; the following
  // "wait 0" adds no call.
  EXPECT_THAT(Ticks(), ElementsAre(start + 1500));
  host_.desktop().KillThreadTimer(timer);
  // Negative, too large, fractional and missing durations all fail to parse.
  for (const char* bad : {"wait -1\n", "wait 86400001\n", "wait 1.5\n", "wait\n"}) {
    EXPECT_FALSE(ParseScript(bad, &actions, &error)) << bad;
  }
}

TEST_F(InteractionTest, BitmapDevicesRasteriseIntoMasksAndColourBitmapsOfTheirOwn) {
  // A new device has no bitmap until HostBitmapDeviceCreate succeeds.
  const ZPD_RenderDevice device = HostBitmapDeviceNew();
  EXPECT_EQ(HostRenderGetDeviceBitmap(device), nullptr);
  // Zero width and the unknown format 7 are both refused with 0.
  EXPECT_EQ(HostBitmapDeviceCreate(device, 0, 5, kBitmapFormatMask, 0), 0);
  EXPECT_EQ(HostBitmapDeviceCreate(device, 5, 5, 7, 0), 0);
  ASSERT_EQ(HostBitmapDeviceCreate(device, 5, 5, kBitmapFormatMask, 0), 1);
  const ZPD_Bitmap mask = HostRenderGetDeviceBitmap(device);
  HostBitmapClear(mask, 0);
  // A line 1 unit wide, scaled by 2: two rows of full coverage.
  const ZPD_Path path = HostPathNew();
  HostPathAppendRect(path, 0, 1, 2.5f, 1);
  const ZPD_GraphState state = HostGraphStateNew();
  ASSERT_EQ(HostRenderDrawPath(device, path, HostMatrixRecord{2, 0, 0, 2, 0, 0}, state, 0, 0xFFFF0000, 0, 1, 0, 0), 1);
  std::vector<int> rows;
  // Column 0 of each row of the five-row mask: rows 1 and 2 are fully covered (255) and the rest
  // stay at the cleared 0.
  for (int32_t y = 0; y < 5; ++y) rows.push_back(HostBitmapGetScanline(mask, y)[0]);
  EXPECT_THAT(rows, ElementsAre(0, 255, 255, 0, 0));
  // Past the last row the scanline is null.
  EXPECT_EQ(HostBitmapGetScanline(mask, 5), nullptr);
  // The device owns this bitmap, so the refusal is the fault TearDown expects; the bitmap goes
  // with HostBitmapDeviceDestroy on the next line.
  HostBitmapDestroy(mask);  // the device's own: refused
  HostBitmapDeviceDestroy(device);

  const ZPD_RenderDevice rgb = HostBitmapDeviceNew();
  ASSERT_EQ(HostBitmapDeviceCreate(rgb, 4, 2, kBitmapFormatRgb, 0), 1);
  const ZPD_Bitmap bitmap = HostRenderGetDeviceBitmap(rgb);
  // 0xFF102030 reads as alpha then 0x10, 0x20, 0x30; the RGB bitmap stores three bytes a pixel as
  // 0x30, 0x20, 0x10 and keeps no alpha byte.
  HostBitmapClear(bitmap, 0xFF102030);
  const uint8_t* row = HostBitmapGetScanline(bitmap, 1);
  // These six bytes are the first two pixels of row 1, both in the cleared colour.
  EXPECT_THAT(std::vector<int>(row, row + 6), ElementsAre(0x30, 0x20, 0x10, 0x30, 0x20, 0x10));
  HostGraphStateDestroy(state);
  HostPathDestroy(path);
  HostBitmapDeviceDestroy(rgb);
  expected_faults_ = {"HostBitmapDestroy: the bitmap of a bitmap device goes with its device"};
}

TEST_F(InteractionTest, ClipsNarrowUntilTheStateIsRestoredAndADeviceGivesBackWhatItSaved) {
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(40, 40);
  platform::DeviceContext dc(surface.get());
  dc.FillSolidRect(platform::Rect{0, 0, 40, 40}, 0xFFFFFF);
  // The render device draws through the caller's DeviceContext, so `dc` must outlive it.
  const ZPD_RenderDevice device = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(&dc));
  const ZPD_Path square = HostPathNew();
  HostPathAppendRect(square, 0, 0, 40, 40);
  const ZPD_Path left_half = HostPathNew();
  HostPathAppendRect(left_half, 0, 0, 20, 40);
  const ZPD_GraphState state = HostGraphStateNew();
  HostRenderSaveState(device);
  // The state was saved before both clips, so a single restore drops both.
  HostRenderClipPath(device, left_half, HostMatrixRecord{1, 0, 0, 1, 0, 0}, 2);
  const HostDeviceRect top{0, 0, 40, 10};
  HostRenderSetClipRect(device, &top);
  HostRenderDrawPath(device, square, HostMatrixRecord{1, 0, 0, 1, 0, 0}, state, 0xFF0000FF, 0, 2, 0, 0, 0);
  // The clips intersect: (5, 5) lies in the left half and in the top ten rows, so it is painted,
  // while (30, 5) fails the path clip and (5, 30) fails the rectangle.
  EXPECT_EQ(surface->ColorAt(5, 5), platform::MakeColorRef(0, 0, 0xFF));
  EXPECT_EQ(surface->ColorAt(30, 5), 0xFFFFFFu);
  EXPECT_EQ(surface->ColorAt(5, 30), 0xFFFFFFu);
  // With the clips gone, the whole square is painted, as (30, 30) shows.
  HostRenderRestoreState(device, 1);
  HostRenderDrawPath(device, square, HostMatrixRecord{1, 0, 0, 1, 0, 0}, state, 0xFF00FF00, 0, 2, 0, 0, 0);
  EXPECT_EQ(surface->ColorAt(30, 30), platform::MakeColorRef(0, 0xFF, 0));
  HostRenderRestoreState(device, 1);  // nothing saved: a fault
  // A save left open is undone when the device goes: the context is the caller's.
  HostRenderSaveState(device);
  HostRenderSetClipRect(device, &top);
  // Destroying the device with a save still open restores the context, so the fill below is no
  // longer clipped to the top rows and reaches (30, 30).
  HostWindowsDeviceDestroy(device);
  dc.FillSolidRect(platform::Rect{0, 0, 40, 40}, 0x0000FF);
  EXPECT_EQ(surface->ColorAt(30, 30), 0x0000FFu);
  HostGraphStateDestroy(state);
  HostPathDestroy(square);
  HostPathDestroy(left_half);
  expected_faults_ = {"HostRenderRestoreState: no state was saved"};
}

TEST_F(InteractionTest, PagesArePaintedWithTheirObjectsClippedAndOffThePageLeftOut) {
  // One filled rectangle from page x 20 to 250 and y 20 to 80, wider than the 200-wide page,
  // limited by its own clip path to page x 0 to 100.
  auto object = std::make_unique<PageObject>();
  PathData path;
  path.points = {{20, 20, kPointMoveTo}, {250, 20, kPointLineTo}, {250, 80, kPointLineTo},
                 {20, 80, kPointLineTo | kPointCloseFigure}};
  path.fill = true;
  object->data = path;
  // The checks below see this fill as pure red.
  object->fill_color = Color{2, {1, 0, 0}};
  object->stroke_color.reset();
  object->clip_path = {{0, 0, kPointMoveTo}, {100, 0, kPointLineTo}, {100, 100, kPointLineTo},
                       {0, 100, kPointLineTo | kPointCloseFigure}};
  page_->objects().Append(std::move(object));
  ASSERT_TRUE(host_.PaintDocView(view_));
  const platform::Surface* surface = host_.desktop().SurfaceOf(view_->window());
  // Page (50, 50) is device (60, 60); the clip ends at page x 100.
  EXPECT_EQ(surface->ColorAt(60, 60), platform::MakeColorRef(0xFF, 0, 0));
  // Device (150, 60) is page (140, 50): inside the fill but past the clip, so the page's white
  // shows.
  EXPECT_EQ(surface->ColorAt(150, 60), platform::MakeColorRef(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(surface->ColorAt(5, 5), platform::MakeColorRef(0x9A, 0x9A, 0x9A));  // around the pages
  // Page views answer for their rectangles.
  EXPECT_EQ(HostDocViewGetPageViewAtPoint(ToHandle<ZPD_DocView>(view_->handle()), 10, 10),
            ToHandle<ZPD_PageView>(view_->page_views()[0]->handle()));
  // x 210 is the first page's right edge and lies outside it, and at y 10 no other page is there.
  EXPECT_EQ(HostDocViewGetPageViewAtPoint(ToHandle<ZPD_DocView>(view_->handle()), 210, 10), nullptr);
  // Device (100, 125) falls on the second page, below the first.
  EXPECT_EQ(HostDocViewGetPageViewAtPoint(ToHandle<ZPD_DocView>(view_->handle()), 100, 125),
            ToHandle<ZPD_PageView>(view_->page_views()[1]->handle()));
}

}  // namespace
}  // namespace hostsim
