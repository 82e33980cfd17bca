// The tip over a page view's window: delayed showing on the virtual clock,
// placement, painting and dismissal.
#include "pagewright/shell/tip.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/tests/shell_fixture.h"
#include "platform/device_context.h"

namespace pagewright {
namespace {

using testing::ShellTest;
using ::testing::ElementsAre;

class TipTest : public ShellTest {
 protected:
  void SetUp() override {
    page_ = AddPage(200, 100);
    Load();
    view_->SetWindowSize(300, 200);
    owner_ = HostPageViewGetWindow(PageView(page_));
    tip_ = static_cast<CTip*>(App().GetServiceObject()->GetTip(owner_));
    ASSERT_NE(tip_, nullptr);
  }

  platform::Desktop& desktop() { return host_.desktop(); }
  platform::WindowHandle tip_window() { return tip_->window() != nullptr ? tip_->window()->handle() : nullptr; }
  bool shown() { return desktop().IsShown(tip_window()); }
  platform::Rect rect() { return desktop().WindowRect(tip_window()); }
  platform::Size TextSize(const std::u16string& text) {
    std::unique_ptr<platform::Font> font = platform::Font::Create(platform::FontRequest{"Arial", 15});
    return font->Measure(text);
  }

  hostsim::Page* page_ = nullptr;
  ZPD_Window owner_ = nullptr;
  CTip* tip_ = nullptr;
};

TEST_F(TipTest, ADelayedShowWaits500MillisecondsAndARepeatRestartsTheWait) {
  tip_->SetText(u"Width: 20");
  tip_->SetPosition(DevicePoint{40, 50});
  tip_->Show(1, 1);
  ASSERT_NE(tip_window(), nullptr);
  EXPECT_EQ(desktop().ParentOf(tip_window()), reinterpret_cast<platform::WindowHandle>(owner_));
  EXPECT_FALSE(shown());
  EXPECT_EQ(tip_->window()->pending_timer(), kTipTimerId);
  desktop().Advance(300);
  tip_->Show(1, 1);  // again within the delay
  desktop().Advance(499);
  EXPECT_FALSE(shown());
  desktop().Advance(1);
  EXPECT_TRUE(shown());
  EXPECT_EQ(tip_->window()->pending_timer(), 0u);
  EXPECT_FALSE(desktop().HasWindowTimer(tip_window(), kTipTimerId));
  // 10 right and 15 below the point, text size plus (5, 3).
  const platform::Size text = TextSize(u"Width: 20");
  EXPECT_EQ(rect(), (platform::Rect{50, 65, 50 + text.width + 5, 65 + text.height + 3}));
}

TEST_F(TipTest, AnEmptyTextHidesAndNeverStartsTheTimer) {
  tip_->Show(1, 1);
  EXPECT_EQ(tip_->window()->pending_timer(), 0u);
  EXPECT_EQ(desktop().TimerCount(), 0u);
  EXPECT_FALSE(shown());

  tip_->SetText(u"Angle: 30");
  tip_->Show(1, 0);
  EXPECT_TRUE(shown());
  tip_->Show(1, 1);  // pending again: hidden until the timer
  EXPECT_FALSE(shown());
  tip_->Show(0, 0);
  EXPECT_FALSE(desktop().HasWindowTimer(tip_window(), kTipTimerId));
  EXPECT_EQ(tip_->window()->text(), u"");
  desktop().Advance(1000);
  EXPECT_FALSE(shown());
}

TEST_F(TipTest, ItIsKeptInsideOnTheRightAndAtTheBottomButNotOnTheLeft) {
  const std::u16string text = u"Size: 120 x 80";
  const platform::Size size = TextSize(text);
  const int32_t width = size.width + 5;
  const int32_t height = size.height + 3;
  tip_->SetText(text);
  const struct {
    DevicePoint point;
    platform::Point top_left;
  } kCases[] = {
      {{285, 20}, {300 - width, 35}},     // 5 pixels left of the right edge: shifted left whole
      {{40, 190}, {50, 200 - height}},   // below the bottom: shifted up
      {{-60, -40}, {-50, -25}},          // left of and above the client area: left alone
      {{100, 100}, {110, 115}},
  };
  for (const auto& c : kCases) {
    tip_->SetPosition(c.point);
    tip_->Show(1, 0);
    EXPECT_EQ(rect(), (platform::Rect{c.top_left.x, c.top_left.y, c.top_left.x + width, c.top_left.y + height}))
        << c.point.x << "," << c.point.y;
  }
  // Placed at the top of the owner's children, without the changing message.
  const platform::UpdateEntry* placed = nullptr;
  for (const platform::UpdateEntry& entry : desktop().update_log()) {
    if (entry.kind == platform::UpdateEntry::Kind::Placed && entry.window == tip_window()) placed = &entry;
  }
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->z_order, platform::ZOrder::Top);
  EXPECT_EQ(placed->flags, platform::PlacementFlags::NoSendChanging);
}

TEST_F(TipTest, ItPaintsAFramedPaleYellowLine) {
  tip_->SetText(u"Text object");
  tip_->SetPosition(DevicePoint{20, 20});
  tip_->Show(1, 0);
  desktop().PaintPending();
  EXPECT_THAT(desktop().LastPaintCalls(tip_window()),
              ::testing::IsSupersetOf({"SelectFont Arial 15", "SetTextColor 0x0A0A0A", "SetBackgroundColor 0xDCFAFA",
                                       "SetBackgroundMode opaque", "DrawText 2,1 \"Text object\""}));
  const platform::Surface* surface = desktop().SurfaceOf(tip_window());
  ASSERT_NE(surface, nullptr);
  const int32_t w = surface->width();
  const int32_t h = surface->height();
  // The frame on all four edges, the grey margin right of the text, the pale
  // yellow behind the text.
  for (const platform::Point p : {platform::Point{0, 0}, platform::Point{w - 1, 0}, platform::Point{w - 1, h - 1},
                                  platform::Point{0, h - 1}, platform::Point{w / 2, 0}, platform::Point{0, h / 2}}) {
    EXPECT_EQ(surface->ColorAt(p.x, p.y), 0x000000u) << p.x << "," << p.y;
  }
  EXPECT_EQ(surface->ColorAt(w - 2, h / 2), 0xA0A0A0u);
  EXPECT_EQ(surface->ColorAt(2, 1), 0xDCFAFAu);
  // The erase message erases nothing.
  bool erased = false;
  for (const platform::UpdateEntry& entry : desktop().update_log()) {
    erased = erased || (entry.kind == platform::UpdateEntry::Kind::Erased && entry.window == tip_window());
  }
  EXPECT_TRUE(erased);
  EXPECT_EQ(desktop().LastPaintCalls(tip_window()).front(), "FillSolidRect 1,1," + std::to_string(w) + "," +
                                                                std::to_string(h) + " 0xA0A0A0");
}

TEST_F(TipTest, PointerMovesOfMoreThanOnePixelOverTheTipHideIt) {
  const auto owner = reinterpret_cast<platform::WindowHandle>(owner_);
  tip_->SetText(u"Image object");
  tip_->SetPosition(DevicePoint{20, 20});  // the tip covers (30, 35) onwards
  tip_->Show(1, 0);
  // The first move after showing only stores the point, wherever it is.
  EXPECT_EQ(desktop().SendMouseMove(owner, platform::Point{40, 40}, 0), tip_window());
  EXPECT_TRUE(shown());
  desktop().SendMouseMove(owner, platform::Point{41, 41}, 0);  // 1 pixel
  EXPECT_TRUE(shown());
  desktop().SendMouseMove(owner, platform::Point{43, 41}, 0);  // 2 pixels
  EXPECT_FALSE(shown());
  EXPECT_EQ(tip_->window()->text(), u"");

  // A new show forgets the stored point.
  tip_->SetText(u"Image object");
  tip_->Show(1, 0);
  desktop().SendMouseMove(owner, platform::Point{32, 37}, 0);
  EXPECT_TRUE(shown());
  desktop().SendLButtonDown(owner, platform::Point{32, 37}, 0);
  EXPECT_FALSE(shown());
}

TEST_F(TipTest, OneTipPerWindowAndNoneWithoutALiveOwner) {
  tip_->SetText(u"a");
  const platform::WindowHandle first_window = tip_window();
  ASSERT_NE(first_window, nullptr);
  // Another window: the old tip and its window go.
  const platform::WindowHandle other = desktop().Create(
      platform::WindowCreateParams{desktop().RegisterWindowClass(platform::WindowClass{}), u"", platform::WindowKind::TopLevel,
                                   platform::Visibility::Shown, platform::Rect{0, 0, 100, 100}, nullptr, 0},
      nullptr);
  ITip* second = App().GetTip(reinterpret_cast<ZPD_Window>(other));
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(App().GetTip(reinterpret_cast<ZPD_Window>(other)), second);
  EXPECT_FALSE(desktop().IsAlive(first_window));

  // A tip whose window died with its owner cannot make a new one: it does nothing.
  second->SetText(u"b");
  desktop().Destroy(other);
  second->SetText(u"c");
  second->Show(1, 0);
  EXPECT_EQ(static_cast<CTip*>(second)->window(), nullptr);

  // The transient reset hides and deletes the tip.
  App().ResetTransientState();
  EXPECT_EQ(App().tip(), nullptr);
}

}  // namespace
}  // namespace pagewright
