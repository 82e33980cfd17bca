/*
 * Tests TrackPopupMenu on a Desktop whose PopupMenuResponder picks the answer while the menu is
 * up. SetUp builds a five-item menu: command 1, a "Change to" submenu, a greyed "Insert" submenu,
 * a separator, and command 5. Each test sets the responder's answer, tracks that menu over the
 * Owner window, and checks three things: the returned command, the commands Owner received, and
 * what was painted while the menu was shown. Menu label parsing and the dotted pen are tested on
 * their own at the end.
 */
#include "platform/popup_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/device_context.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Answers as the test says, after looking at the shown menu.
struct Responder : PopupMenuResponder {
  // When this is empty, Choose returns 0, which the tests treat as the menu being dismissed.
  std::function<uint32_t(ShownPopupMenu&)> answer;
  // Counts every Choose call, so a test can tell whether a menu was shown at all.
  int calls = 0;
  uint32_t Choose(ShownPopupMenu& shown) override {
    ++calls;
    return answer ? answer(shown) : 0;
  }
};

// Paints its whole 400 x 300 client area white, the colour the picture test expects at (5, 5). It
// also records, in order, each command sent to it.
struct Owner : WindowHandler {
  std::vector<uint32_t> commands;
  void OnPaint(DeviceContext& dc) override { dc.FillSolidRect(Rect{0, 0, 400, 300}, MakeColorRef(0xFF, 0xFF, 0xFF)); }
  void OnCommand(uint32_t command) override { commands.push_back(command); }
};

MenuItem Command(uint32_t command, std::u16string text, bool grayed = false) {
  MenuItem item;
  item.kind = MenuItemKind::Command;
  item.command = command;
  item.text = std::move(text);
  item.grayed = grayed;
  return item;
}

MenuItem Separator() {
  MenuItem item;
  item.kind = MenuItemKind::Separator;
  return item;
}

// The nested items are moved into a newly allocated Menu held by the returned item.
MenuItem Popup(std::u16string text, std::vector<MenuItem> items, bool grayed = false) {
  MenuItem item;
  item.kind = MenuItemKind::Popup;
  item.text = std::move(text);
  item.grayed = grayed;
  item.popup = std::make_unique<Menu>();
  for (MenuItem& inner : items) item.popup->items().push_back(std::move(inner));
  return item;
}

class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowCreateParams params;
    params.class_name = desktop_.RegisterWindowClass(WindowClass{});
    params.visibility = Visibility::Shown;
    params.rect = Rect{0, 0, 400, 300};
    owner_window_ = desktop_.Create(params, &owner_);
    desktop_.SetPopupMenuResponder(&responder_);
    std::vector<MenuItem> items;
    items.push_back(Command(1, u"&Delete"));
    // Command 2 is greyed itself. Command 4 is not greyed, but it sits under the greyed "Insert"
    // item.
    items.push_back(Popup(u"Change to", [] {
      std::vector<MenuItem> inner;
      inner.push_back(Command(2, u"Line", true));
      inner.push_back(Command(3, u"Bessel"));
      return inner;
    }()));
    items.push_back(Popup(u"Insert", [] {
      std::vector<MenuItem> inner;
      inner.push_back(Command(4, u"Line"));
      return inner;
    }(), true));
    items.push_back(Separator());
    items.push_back(Command(5, u"E&xit\tEsc"));
    for (MenuItem& item : items) menu_.items().push_back(std::move(item));
  }
  void TearDown() override { desktop_.Destroy(owner_window_); }

  Desktop desktop_;
  Owner owner_;
  WindowHandle owner_window_ = nullptr;
  Responder responder_;
  Menu menu_;
};

TEST_F(PopupMenuTest, TheChosenCommandIsAnsweredOrSentToTheOwner) {
  responder_.answer = [](ShownPopupMenu&) { return 3u; };
  // With kTrackReturnCommand the pick is returned and nothing reaches the owner.
  EXPECT_EQ(TrackPopupMenu(&menu_, kTrackReturnCommand, Point{10, 20}, owner_window_), 3u);
  EXPECT_THAT(owner_.commands, IsEmpty());
  // Without flags the call returns 1, not the command, and command 3 is delivered to Owner's
  // OnCommand.
  EXPECT_EQ(TrackPopupMenu(&menu_, 0, Point{10, 20}, owner_window_), 1u);
  EXPECT_THAT(owner_.commands, ElementsAre(3u));
  // kTrackNoNotify still returns 1, but the owner's list stays at the single 3 sent before.
  EXPECT_EQ(TrackPopupMenu(&menu_, kTrackNoNotify, Point{10, 20}, owner_window_), 1u);
  EXPECT_THAT(owner_.commands, ElementsAre(3u));
  // Dismissed: 0 either way, nothing sent.
  responder_.answer = nullptr;
  EXPECT_EQ(TrackPopupMenu(&menu_, kTrackReturnCommand, Point{10, 20}, owner_window_), 0u);
  EXPECT_EQ(TrackPopupMenu(&menu_, 0, Point{10, 20}, owner_window_), 0u);
  EXPECT_THAT(owner_.commands, ElementsAre(3u));
}

TEST_F(PopupMenuTest, OnlyItemsAPersonCouldPickAreChosen) {
  // Greyed, in a greyed submenu, a submenu itself, or no such item.
  for (uint32_t command : {2u, 4u, 0u, 99u}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(IsChoosableCommand(menu_, command));
    bool highlighted = true;
    // The responder first tries to highlight the item, then returns it anyway. Both the highlight
    // and the returned pick must be refused.
    responder_.answer = [&](ShownPopupMenu& shown) {
      highlighted = shown.Highlight(command);
      return command;
    };
    EXPECT_EQ(TrackPopupMenu(&menu_, kTrackReturnCommand, Point{0, 0}, owner_window_), 0u);
    EXPECT_FALSE(highlighted);
  }
  for (uint32_t command : {1u, 3u, 5u}) EXPECT_TRUE(IsChoosableCommand(menu_, command)) << command;
  // A null or empty menu shows nothing.
  const int calls = responder_.calls;
  Menu empty;
  EXPECT_EQ(TrackPopupMenu(&empty, kTrackReturnCommand, Point{0, 0}, owner_window_), 0u);
  EXPECT_EQ(TrackPopupMenu(nullptr, kTrackReturnCommand, Point{0, 0}, owner_window_), 0u);
  EXPECT_EQ(responder_.calls, calls);
}

TEST_F(PopupMenuTest, AShownMenuIsPicturedOverItsOwnerWithTheWayToTheItemOpen) {
  // Paints the owner first, so the later picture holds its white background.
  desktop_.Update(owner_window_);
  std::vector<WindowHandle> open;
  std::vector<Rect> rects;
  std::unique_ptr<Surface> picture;
  // Every check happens inside Choose, while the menu windows still exist; once TrackPopupMenu
  // returns they are destroyed.
  responder_.answer = [&](ShownPopupMenu& shown) {
    EXPECT_EQ(shown.windows().size(), 1u);
    // Highlighting command 3 opens the "Change to" submenu, which adds the second window.
    EXPECT_TRUE(shown.Highlight(3));
    open = shown.windows();
    for (WindowHandle window : open) rects.push_back(desktop_.WindowRect(window));
    // Paints the menu windows before the owner's picture is taken, so they appear in it.
    desktop_.PaintPending();
    picture = desktop_.Snapshot(owner_window_);
    return 3u;
  };
  EXPECT_EQ(TrackPopupMenu(&menu_, kTrackReturnCommand, Point{100, 50}, owner_window_), 3u);
  ASSERT_EQ(rects.size(), 2u);  // the menu and the "Change to" submenu
  const Rect menu = rects[0];
  const Rect submenu = rects[1];
  // The menu's top-left corner lands on the point given to TrackPopupMenu.
  EXPECT_EQ(menu.left, 100);
  EXPECT_EQ(menu.top, 50);
  EXPECT_GT(submenu.left, menu.left);
  // Closed again, its windows are gone.
  EXPECT_FALSE(desktop_.IsAlive(open[0]));
  EXPECT_FALSE(desktop_.IsAlive(open[1]));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->ColorAt(5, 5), MakeColorRef(0xFF, 0xFF, 0xFF));               // the owner
  EXPECT_EQ(picture->ColorAt(menu.left, menu.top), MakeColorRef(0x80, 0x80, 0x80));  // the menu's frame
  EXPECT_EQ(picture->ColorAt(menu.right - 4, menu.bottom - 4), MakeColorRef(0xF0, 0xF0, 0xF0));
  // The highlighted item of the submenu.
  EXPECT_EQ(picture->ColorAt(submenu.left + 4, submenu.top + 2 + 20 + 10), MakeColorRef(0x00, 0x78, 0xD7));
}

TEST(MenuItemLabelTest, AccessKeyMarksGoAndTheAcceleratorIsKeptApart) {
  const struct {
    std::u16string text, label, accelerator;
  } kCases[] = {
      {u"&Delete", u"Delete", u""},       {u"Cu&t\tCtrl+X", u"Cut", u"Ctrl+X"}, {u"A && B", u"A & B", u""},
      {u"end&", u"end", u""},             {u"", u"", u""},                      {u"\tF1", u"", u"F1"},
  };
  for (const auto& c : kCases) {
    // Each case starts with "stale", so the cases with no accelerator prove MenuItemLabel clears
    // it.
    std::u16string accelerator = u"stale";
    EXPECT_EQ(MenuItemLabel(c.text, &accelerator), c.label);
    EXPECT_EQ(accelerator, c.accelerator);
  }
}

TEST(DottedPenTest, DrawsThreePixelsOnThreeOff) {
  std::unique_ptr<Surface> surface = Surface::Create(20, 3);
  ASSERT_NE(surface, nullptr);
  surface->Fill(0xFFFFFFFF);
  DeviceContext dc(surface.get());
  dc.SelectPen(PenStyle::Dot, 1, MakeColorRef(0, 0, 0));
  EXPECT_EQ(dc.pen_style(), PenStyle::Dot);
  dc.MoveTo(Point{0, 1});
  dc.LineTo(Point{12, 1});
  std::string row;
  // The line from x 0 to 12 stops before its end point. Pixel 12 would begin the third dash, yet
  // it stays white.
  for (int x = 0; x < 14; ++x) row += surface->ColorAt(x, 1) == 0 ? '#' : '.';
  EXPECT_EQ(row, "###...###.....");
  // From far outside across the surface: only the part on it is walked.
  surface->Fill(0xFFFFFFFF);
  // The endpoints are near the int32 limits, so where the dot pattern starts at x 0 is not fixed.
  // Over 20 pixels of three on and three off, that leaves 9 to 12 dark pixels.
  dc.MoveTo(Point{-2000000000, 0});
  dc.LineTo(Point{2000000000, 0});
  int dark = 0;
  for (int x = 0; x < 20; ++x) dark += surface->ColorAt(x, 0) == 0 ? 1 : 0;
  EXPECT_GE(dark, 9);
  EXPECT_LE(dark, 12);
}

}  // namespace
}  // namespace platform
