/*
 * Drives a Desktop held in memory through scripted windows and checks its window tree, coordinate
 * mapping, painting, mouse and key routing, capture, timers and scrolling. Each fixture owns a
 * Desktop and registers one window class on it: DesktopTest uses a class with a solid green
 * background, and DesktopInputTest uses one that carries a one-pixel cursor. Make builds a window
 * of that class, a child when given a parent and top-level otherwise. Handlers record what reaches
 * them, and the tests compare those records with the expected order. Each window with a handler is
 * destroyed before that handler goes, or the handlers are declared before the Desktop so they
 * outlive it.
 */
#include "platform/desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/device_context.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// Records what reaches it; the tests script its answers.
struct RecordingHandler : WindowHandler {
  // One journal is shared by every handler in a test, so the order of messages across different
  // windows is kept.
  std::vector<std::string>* journal;
  std::string name;
  // Returned from OnEraseBackground; the test at 256 shows that with false, the class background
  // still fills the window.
  bool erases = false;
  RecordingHandler(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
  bool OnEraseBackground(DeviceContext&) override {
    journal->push_back(name + " erase");
    return erases;
  }
  void OnPaint(DeviceContext& dc) override {
    journal->push_back(name + " paint");
    // The test reads this 2x2 block back as MakeColorRef(0xFF, 0, 0).
    dc.FillSolidRect(Rect{0, 0, 2, 2}, 0x0000FF);
  }
  void OnMouseMove(Point p, uint32_t) override {
    journal->push_back(name + " move " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnTimer(uintptr_t id) override { journal->push_back(name + " timer " + std::to_string(id)); }
  void OnDestroyed() override { journal->push_back(name + " destroyed"); }
};

class DesktopTest : public ::testing::Test {
 protected:
  // Returns null when Create refuses, for example when the parent is a dead handle.
  WindowHandle Make(WindowHandle parent, Rect rect, WindowHandler* handler, Visibility visibility = Visibility::Shown) {
    WindowCreateParams params;
    params.class_name = class_name_;
    params.kind = parent != nullptr ? WindowKind::Child : WindowKind::TopLevel;
    params.visibility = visibility;
    params.rect = rect;
    params.parent = parent;
    return desktop_.Create(params, handler);
  }

  Desktop desktop_;
  // desktop_ is declared above this member, so it is constructed before the class is registered on
  // it.
  std::string class_name_ = desktop_.RegisterWindowClass(
      WindowClass{ClassStyle::None, nullptr, ClassBackground::Color, MakeColorRef(0, 0xFF, 0), nullptr});
  std::vector<std::string> journal_;
};

TEST_F(DesktopTest, ClassesAreNamedByTheirAttributes) {
  const WindowClass a{ClassStyle::RedrawOnWidthChange, nullptr, ClassBackground::None, 0, nullptr};
  // Registering the same attributes twice gives the same name, and different attributes give a
  // different one.
  EXPECT_EQ(desktop_.RegisterWindowClass(a), desktop_.RegisterWindowClass(a));
  EXPECT_NE(desktop_.RegisterWindowClass(a), class_name_);
  WindowCreateParams params;
  params.class_name = "never registered";
  EXPECT_EQ(desktop_.Create(params, nullptr), nullptr);
}

TEST_F(DesktopTest, TreeMappingAndStackingOrder) {
  const WindowHandle top = Make(nullptr, Rect{100, 50, 500, 350}, nullptr);
  const WindowHandle a = Make(top, Rect{10, 20, 110, 70}, nullptr);
  const WindowHandle b = Make(top, Rect{60, 40, 160, 90}, nullptr);
  EXPECT_EQ(desktop_.ParentOf(a), top);
  // The first child listed is the top of the stacking order.
  EXPECT_THAT(desktop_.ChildrenOf(top), ElementsAre(b, a));  // the newest on top
  // The client rect is the window's size at the origin: 110-10 by 70-20 gives 100 by 50.
  EXPECT_EQ(desktop_.ClientRect(a), (Rect{0, 0, 100, 50}));
  // A child's rect is relative to its parent, so a's client origin on screen is (100+10, 50+20) =
  // (110, 70), and (1,2) maps to (111,72).
  EXPECT_EQ(desktop_.ClientToScreen(a, Point{1, 2}), (Point{111, 72}));
  // b's client origin on screen is (160, 90), so (161,91) maps back to (1,1).
  EXPECT_EQ(desktop_.ScreenToClient(b, Point{161, 91}), (Point{1, 1}));

  // Where they overlap, the top child takes the point; bringing a to the top
  // gives it the point.
  EXPECT_EQ(desktop_.WindowAt(top, Point{70, 50}), b);
  // The rect is unchanged, so only the stacking order moves.
  desktop_.SetPlacement(a, ZOrder::Top, Rect{10, 20, 110, 70}, PlacementFlags::None);
  EXPECT_THAT(desktop_.ChildrenOf(top), ElementsAre(a, b));
  EXPECT_EQ(desktop_.WindowAt(top, Point{70, 50}), a);
  // Hidden children take no point.
  desktop_.Show(a, Visibility::Hidden);
  EXPECT_EQ(desktop_.WindowAt(top, Point{70, 50}), b);
  // (5,5) lies in neither child, so the parent itself takes the point.
  EXPECT_EQ(desktop_.WindowAt(top, Point{5, 5}), top);
  EXPECT_FALSE(desktop_.IsVisible(a));
  EXPECT_TRUE(desktop_.IsVisible(b));
}

TEST_F(DesktopTest, DestroyingAParentDestroysItsChildrenFirst) {
  RecordingHandler parent(&journal_, "parent");
  RecordingHandler child(&journal_, "child");
  const WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &parent);
  const WindowHandle inner = Make(top, Rect{0, 0, 10, 10}, &child);
  EXPECT_EQ(desktop_.HandlerOf(inner), &child);
  desktop_.SetWindowTimer(inner, 1, 100);
  // Destroy returns true for a live window; the child's timer goes with the child.
  EXPECT_TRUE(desktop_.Destroy(top));
  EXPECT_THAT(journal_, ElementsAre("child destroyed", "parent destroyed"));
  EXPECT_FALSE(desktop_.IsAlive(inner));
  EXPECT_EQ(desktop_.HandlerOf(inner), nullptr);
  EXPECT_FALSE(desktop_.Destroy(inner));
  EXPECT_EQ(desktop_.TimerCount(), 0u);
  // A dead handle is never alive again, and a child needs a live parent.
  EXPECT_EQ(Make(inner, Rect{0, 0, 1, 1}, nullptr), nullptr);
}

TEST_F(DesktopTest, UpdateErasesThenPaintsTheUpdateArea) {
  RecordingHandler handler(&journal_, "w");
  // Created hidden, so invalidating and updating it paint nothing.
  const WindowHandle w = Make(nullptr, Rect{0, 0, 20, 10}, &handler, Visibility::Hidden);
  desktop_.Invalidate(w, nullptr, EraseMode::Keep);
  desktop_.Update(w);  // hidden: nothing is painted
  EXPECT_TRUE(journal_.empty());

  desktop_.Show(w, Visibility::Shown);  // the whole window, with erase
  desktop_.ClearUpdateLog();
  const Rect area{2, 2, 5, 5};
  desktop_.Invalidate(w, &area, EraseMode::Keep);
  desktop_.PaintPending();
  EXPECT_THAT(journal_, ElementsAre("w erase", "w paint"));
  // The area invalidated with Keep joins the whole-window area still pending from Show. So the
  // paint covers 0,0,20,10, and Show's erase request still stands.
  ASSERT_EQ(desktop_.update_log().size(), 3u);
  EXPECT_EQ(desktop_.update_log()[0].kind, UpdateEntry::Kind::Invalidated);
  EXPECT_EQ(desktop_.update_log()[1].kind, UpdateEntry::Kind::Erased);
  EXPECT_EQ(desktop_.update_log()[2].kind, UpdateEntry::Kind::Painted);
  EXPECT_EQ(desktop_.update_log()[2].rect, (Rect{0, 0, 20, 10}));
  // The class background erased what the handler left; the paint drew on top.
  const Surface* surface = desktop_.SurfaceOf(w);
  ASSERT_NE(surface, nullptr);
  // (10,5) lies outside the handler's 2x2 block, so it keeps the class background. (1,1) lies
  // inside the block and shows the handler's paint.
  EXPECT_EQ(surface->ColorAt(10, 5), MakeColorRef(0, 0xFF, 0));
  EXPECT_EQ(surface->ColorAt(1, 1), MakeColorRef(0xFF, 0, 0));
  EXPECT_THAT(desktop_.LastPaintCalls(w), ElementsAre("FillSolidRect 0,0,20,10 0x00FF00", "FillSolidRect 0,0,2,2 0x0000FF"));

  // Nothing pending, nothing painted; an area without erase is not erased.
  journal_.clear();
  // The update area is empty after the last paint, so Update calls no handler.
  desktop_.Update(w);
  EXPECT_TRUE(journal_.empty());
  desktop_.Invalidate(w, &area, EraseMode::Keep);
  // Only a paint this time: Keep asks for no erase, and none is left pending.
  desktop_.Update(w);
  EXPECT_THAT(journal_, ElementsAre("w paint"));
  EXPECT_EQ(desktop_.UpdateArea(w), Rect{});
  desktop_.Destroy(w);  // before its handler goes
}

TEST_F(DesktopTest, MouseMessagesGoToTheWindowUnderThePointInItsOwnCoordinates) {
  RecordingHandler parent(&journal_, "parent");
  RecordingHandler child(&journal_, "child");
  const WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &parent);
  const WindowHandle inner = Make(top, Rect{30, 40, 60, 60}, &child);
  // (35,45) falls inside inner, which spans 30..60 by 40..60; the returned handle is the window
  // that received the message.
  EXPECT_EQ(desktop_.SendMouseMove(top, Point{35, 45}, 0), inner);
  EXPECT_EQ(desktop_.SendMouseMove(top, Point{5, 5}, 0), top);
  // Both record 5,5: the child gets (35-30, 45-40), and the parent gets the point unchanged.
  EXPECT_THAT(journal_, ElementsAre("child move 5,5", "parent move 5,5"));
  desktop_.Destroy(top);
}

TEST_F(DesktopTest, TheCaptureTakesTheMouseWhereverThePointerIsUntilReleasedOrItsWindowGoes) {
  RecordingHandler parent(&journal_, "parent");
  RecordingHandler child(&journal_, "child");
  const WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &parent);
  const WindowHandle inner = Make(top, Rect{30, 40, 60, 60}, &child);
  // SetCapture returns the previous holder, which is null at first.
  EXPECT_EQ(desktop_.SetCapture(inner), nullptr);
  EXPECT_EQ(desktop_.GetCapture(), inner);
  // Over the parent, and outside every window: the child, in its coordinates.
  EXPECT_EQ(desktop_.SendMouseMove(top, Point{5, 5}, 0), inner);
  // Relative to inner's origin (30,40): (5,5) becomes (-25,-35), and (-20,300) becomes (-50,260).
  EXPECT_EQ(desktop_.SendMouseMove(top, Point{-20, 300}, 0), inner);
  // Moving the capture to top returns inner. top then takes even the points over inner,
  // unconverted.
  EXPECT_EQ(desktop_.SetCapture(top), inner);
  EXPECT_EQ(desktop_.SendMouseMove(top, Point{35, 45}, 0), top);
  // ReleaseCapture returns true only when a capture was held.
  EXPECT_TRUE(desktop_.ReleaseCapture());
  EXPECT_FALSE(desktop_.ReleaseCapture());
  // With no capture, routing goes back to the window under the point.
  EXPECT_EQ(desktop_.SendMouseMove(top, Point{35, 45}, 0), inner);
  EXPECT_THAT(journal_, ElementsAre("child move -25,-35", "child move -50,260", "parent move 35,45", "child move 5,5"));
  // A window that goes lets the capture go; a dead one never takes it.
  desktop_.SetCapture(inner);
  desktop_.Destroy(inner);
  EXPECT_EQ(desktop_.GetCapture(), nullptr);
  // SetCapture on a dead handle returns null and takes nothing.
  EXPECT_EQ(desktop_.SetCapture(inner), nullptr);
  EXPECT_EQ(desktop_.GetCapture(), nullptr);
  desktop_.Destroy(top);
}

TEST_F(DesktopTest, KeysAreHeldByTheirCodesAndTheMessagePositionIsWhatTheInputLeft) {
  const VirtualKey right = VirtualKey::Right;
  // Letter keys are held under their character code.
  const VirtualKey letter_a = static_cast<VirtualKey>('A');
  desktop_.SetKeyDown(VirtualKey::Alt, true);
  desktop_.SetKeyDown(letter_a, true);
  EXPECT_TRUE(desktop_.IsKeyDown(VirtualKey::Alt));
  EXPECT_TRUE(desktop_.IsKeyDown(letter_a));
  EXPECT_FALSE(desktop_.IsKeyDown(right));
  EXPECT_FALSE(desktop_.IsKeyDown(VirtualKey::Shift));
  // Each key is held on its own, so releasing one leaves Alt down.
  desktop_.SetKeyDown(letter_a, false);
  EXPECT_FALSE(desktop_.IsKeyDown(letter_a));
  EXPECT_TRUE(desktop_.IsKeyDown(VirtualKey::Alt));
  // MessagePos returns the point last set, negative coordinates included.
  desktop_.SetMessagePos(Point{-5, 17});
  EXPECT_EQ(desktop_.MessagePos(), (Point{-5, 17}));
}

TEST_F(DesktopTest, WindowTimersRepeatAndRestartBySettingTheSameId) {
  RecordingHandler handler(&journal_, "w");
  const WindowHandle w = Make(nullptr, Rect{0, 0, 10, 10}, &handler);
  // SetWindowTimer returns the id it was given.
  EXPECT_EQ(desktop_.SetWindowTimer(w, 7, 100), 7u);
  // A 100 ms period fires at 100 and at 200 within 250.
  desktop_.Advance(250);
  EXPECT_THAT(journal_, ElementsAre("w timer 7", "w timer 7"));
  journal_.clear();
  desktop_.Advance(40);                   // 290: due at 300
  // Setting the same id again restarts the timer from now (290 + 100 = 390) and adds no second
  // timer.
  desktop_.SetWindowTimer(w, 7, 100);     // restarted: due at 390
  EXPECT_EQ(desktop_.TimerCount(), 1u);
  desktop_.Advance(99);
  EXPECT_TRUE(journal_.empty());
  desktop_.Advance(1);
  EXPECT_THAT(journal_, ElementsAre("w timer 7"));
  EXPECT_EQ(desktop_.Now(), 390u);
  // Killing returns true once, then false for the id that is already gone.
  EXPECT_TRUE(desktop_.KillWindowTimer(w, 7));
  EXPECT_FALSE(desktop_.KillWindowTimer(w, 7));
  // Id 0 is accepted and returned as given.
  EXPECT_EQ(desktop_.SetWindowTimer(w, 0, 100), 0u);
  desktop_.Destroy(w);
}

// Thread timer callbacks are plain function pointers with no captures, so they record into this
// function-local static. The list persists across tests and is cleared at the start of the test
// that uses it.
std::vector<uintptr_t>& Fired() {
  static std::vector<uintptr_t> fired;
  return fired;
}

// Kills its own timer from inside its own callback, reaching the desktop through
// Desktop::Current().
void KillItself(uintptr_t id, uint32_t) {
  Fired().push_back(id);
  Desktop::Current().KillThreadTimer(id);
}

void Counts(uintptr_t id, uint32_t) { Fired().push_back(id); }

TEST_F(DesktopTest, ThreadTimersHaveNewIdsAndMayKillThemselves) {
  Fired().clear();
  // The desktop chooses thread timer ids: nonzero and distinct.
  const uintptr_t a = desktop_.SetThreadTimer(30, &KillItself);
  const uintptr_t b = desktop_.SetThreadTimer(20, &Counts);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  desktop_.Advance(70);
  // In time order: b at 20, a at 30 (then gone), b at 40 and 60.
  EXPECT_THAT(Fired(), ElementsAre(b, a, b, b));
  // a removed itself when it first fired, at 30, so it did not fire at 60; b is still set.
  EXPECT_FALSE(desktop_.HasThreadTimer(a));
  EXPECT_TRUE(desktop_.HasThreadTimer(b));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Hears the messages of a scrolling editing window.
struct InputHandler : WindowHandler {
  std::vector<std::string> heard;
  // When true, OnSetCursor reports that the handler set the cursor, so the class cursor is not
  // applied.
  bool sets_cursor = false;
  // When true, the handler keeps the wheel and the desktop does not scroll (see 486).
  bool takes_wheel = false;
  // When false, key messages are not delivered to this handler and the Send calls return false.
  bool takes_keys = true;
  bool TakesKeys() const override { return takes_keys; }
  void OnLButtonUp(Point p, uint32_t) override { heard.push_back("up " + std::to_string(p.x) + "," + std::to_string(p.y)); }
  void OnLButtonDblClk(Point p, uint32_t) override {
    heard.push_back("dblclk " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnKeyDown(uint32_t key, uint32_t) override { heard.push_back("keydown " + std::to_string(key)); }
  void OnKeyUp(uint32_t key, uint32_t) override { heard.push_back("keyup " + std::to_string(key)); }
  bool OnSetCursor(HitArea area) override {
    heard.push_back(area == HitArea::Client ? "setcursor client" : "setcursor nonclient");
    return sets_cursor;
  }
  void OnSize(Size s) override { heard.push_back("size " + std::to_string(s.width) + "x" + std::to_string(s.height)); }
  void OnScrolled() override { heard.push_back("scrolled"); }
  bool OnMouseWheel(int32_t delta, uint32_t) override {
    heard.push_back("wheel " + std::to_string(delta));
    return takes_wheel;
  }
  intptr_t OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // Message plus wparam plus lparam, so a test can check that the handler's result comes back:
    // 3325 + 2 + 40 = 3367.
    return static_cast<intptr_t>(message + wparam) + lparam;
  }
};

class DesktopInputTest : public ::testing::Test {
 protected:
  WindowHandle Make(WindowHandle parent, Rect rect, WindowHandler* handler) {
    WindowCreateParams params;
    params.class_name = class_name_;
    params.kind = parent != nullptr ? WindowKind::Child : WindowKind::TopLevel;
    params.visibility = Visibility::Shown;
    params.rect = rect;
    params.parent = parent;
    return desktop_.Create(params, handler);
  }

  // Before the desktop, which outlives none of its windows' handlers.
  InputHandler top_handler, child_handler, handler, a, b;
  Desktop desktop_;
  // A one-pixel picture, its address given to the class so the cursor check can compare pointers.
  Cursor class_cursor_{Picture{1, 1, {0xFF000000u}}, Point{}, false};
  std::string class_name_ = desktop_.RegisterWindowClass(
      WindowClass{ClassStyle::None, &class_cursor_, ClassBackground::None, 0, nullptr});
};

TEST_F(DesktopInputTest, ButtonUpAndDoubleClickGoWhereThePressesGo) {
  WindowHandle top = Make(nullptr, Rect{0, 0, 200, 200}, &top_handler);
  WindowHandle child = Make(top, Rect{50, 50, 150, 150}, &child_handler);
  // (60,70) falls inside child, which spans 50..150, and arrives there as (10,20).
  EXPECT_EQ(desktop_.SendLButtonUp(top, Point{60, 70}, 0), child);
  EXPECT_EQ(desktop_.SendLButtonDblClk(top, Point{10, 10}, 0), top);
  desktop_.SetCapture(child);
  // Under capture, (10,10) goes to child as (10-50, 10-50) = (-40,-40).
  desktop_.SendLButtonUp(top, Point{10, 10}, 0);
  EXPECT_THAT(child_handler.heard, ElementsAre("up 10,20", "up -40,-40"));
  EXPECT_THAT(top_handler.heard, ElementsAre("dblclk 10,10"));
}

TEST_F(DesktopInputTest, KeysGoToTheFocusWhileItLives) {
  WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &a);
  WindowHandle child = Make(top, Rect{0, 0, 10, 10}, &b);
  // With no focus, SendKeyDown delivers nothing and returns false.
  EXPECT_FALSE(desktop_.SendKeyDown(17, 0));
  // SetFocus returns the previous focus.
  EXPECT_EQ(desktop_.SetFocus(child), nullptr);
  EXPECT_TRUE(desktop_.SendKeyDown(17, 0));
  EXPECT_EQ(desktop_.SetFocus(top), child);
  EXPECT_TRUE(desktop_.SendKeyUp(17, 0));
  EXPECT_THAT(b.heard, ElementsAre("keydown 17"));
  EXPECT_THAT(a.heard, ElementsAre("keyup 17"));
  // A window that leaves its keys to its owner hears none of them.
  a.takes_keys = false;
  EXPECT_FALSE(desktop_.SendKeyDown(18, 0));
  EXPECT_FALSE(desktop_.SendKeyUp(18, 0));
  EXPECT_THAT(a.heard, ElementsAre("keyup 17"));
  desktop_.Destroy(top);
  // Destroying the focused window clears the focus.
  EXPECT_EQ(desktop_.GetFocus(), nullptr);
  EXPECT_FALSE(desktop_.SendKeyDown(17, 0));
}

TEST_F(DesktopInputTest, TheClassCursorShowsUnlessTheWindowSetsItsOwn) {
  WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &handler);
  // The cursor is cleared first so the check sees only what SendSetCursor sets.
  desktop_.SetCursor(nullptr);
  desktop_.SendSetCursor(top, Point{5, 5});
  EXPECT_EQ(desktop_.cursor(), &class_cursor_);
  desktop_.SetCursor(nullptr);
  handler.sets_cursor = true;
  desktop_.SendSetCursor(top, Point{5, 5});
  // The handler said it set the cursor itself, so the desktop left it null.
  EXPECT_EQ(desktop_.cursor(), nullptr);
  EXPECT_THAT(handler.heard, ElementsAre("setcursor client", "setcursor client"));
}

TEST_F(DesktopInputTest, ScrollPositionsStayWithinTheSizesAndFollowBarsAndWheel) {
  WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &handler);
  // With no scroll sizes set, the position stays at 0,0.
  EXPECT_EQ(desktop_.SetScrollPosition(top, Point{30, 30}), (Point{0, 0}));  // no sizes: no scrolling
  desktop_.SetScrollSizes(top, ScrollSizes{{300, 250}, {100, 100}, {5, 5}});
  // The numbers show a furthest position of content minus page: 300-100 = 200 across and 250-100 =
  // 150 down. So (500,-3) clamps to (200,0).
  EXPECT_EQ(desktop_.SetScrollPosition(top, Point{500, -3}), (Point{200, 0}));
  desktop_.SendScroll(top, ScrollBar::Horizontal, ScrollCode::LineUp, 0);
  // A line up moves by the line size: 200-5 = 195.
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{195, 0}));
  desktop_.SendScroll(top, ScrollBar::Vertical, ScrollCode::PageDown, 0);
  desktop_.SendScroll(top, ScrollBar::Vertical, ScrollCode::PageDown, 0);
  // The first page down reaches 100; the second would reach 200 and clamps to 150.
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{195, 150}));
  desktop_.SendScroll(top, ScrollBar::Horizontal, ScrollCode::ThumbPosition, 42);
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{42, 150}));
  // A notch towards the user scrolls three lines down; away, up.
  desktop_.SetScrollPosition(top, Point{42, 100});
  desktop_.SendMouseWheel(top, Point{1, 1}, -120, 0);
  // -120 is one notch towards the user and moves three lines of 5 down: 100 + 15 = 115. +240 is
  // two notches and moves 30 up, to 85.
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{42, 115}));
  desktop_.SendMouseWheel(top, Point{1, 1}, 240, 0);
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{42, 85}));
  handler.takes_wheel = true;
  desktop_.SendMouseWheel(top, Point{1, 1}, 120, 0);
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{42, 85}));
  // Shrinking the range pulls the position in.
  desktop_.SetScrollSizes(top, ScrollSizes{{120, 120}, {100, 100}, {5, 5}});
  // The new furthest position is 120-100 = 20 each way, so (42,85) is pulled in to (20,20).
  EXPECT_EQ(desktop_.ScrollPosition(top), (Point{20, 20}));
  EXPECT_EQ(std::count(handler.heard.begin(), handler.heard.end(), "scrolled"), 6);
}

TEST_F(DesktopInputTest, SizesAndOwnMessagesReachTheHandler) {
  WindowHandle top = Make(nullptr, Rect{0, 0, 100, 100}, &handler);
  // The size is unchanged, so the handler gets no OnSize.
  desktop_.SetPlacement(top, ZOrder::Unchanged, Rect{10, 10, 110, 110}, PlacementFlags::None);  // moved only
  desktop_.SetPlacement(top, ZOrder::Unchanged, Rect{10, 10, 60, 90}, PlacementFlags::None);
  // Only the resize is heard: 60-10 by 90-10.
  EXPECT_THAT(handler.heard, ElementsAre("size 50x80"));
  EXPECT_EQ(desktop_.SendMessage(top, 3325, 2, 40), 3367);
  desktop_.Destroy(top);
  // Sent to a dead handle, the message reaches no handler and returns 0.
  EXPECT_EQ(desktop_.SendMessage(top, 3325, 2, 40), 0);
}

}  // namespace
}  // namespace platform
