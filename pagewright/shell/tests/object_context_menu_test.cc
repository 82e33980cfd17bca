/*
 * Drives the page-object context menu through the simulated host. Each test selects objects with
 * clicks and right-clicks with a command already queued as the popup's choice. It then checks what
 * followed: the greyed items on the shown menu, the object's matrix, the undo list, the stored
 * preferences or the region editor's timer. Dialog tests script the person's side in advance with
 * Gestures, and the host's feeder runs one gesture per call, in order.
 */
#include "pagewright/shell/object_context_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "pagewright/shell/tests/pointer_fixture.h"

namespace pagewright {
namespace {

using testing::Image;
using testing::Path;
using testing::Text;

// The commands a shown menu greyed, searching its submenus.
void CollectGreyed(const std::vector<hostsim::PopupMenuItemRecord>& items, std::set<uint32_t>* out) {
  // Every item is searched, not only submenus, so a command nested at any depth counts; only
  // Command items are collected, whatever else is greyed.
  for (const auto& item : items) {
    if (item.kind == platform::MenuItemKind::Command && item.grayed) out->insert(item.command);
    CollectGreyed(item.items, out);
  }
}

class ObjectContextMenuTest : public testing::PointerTest {
 protected:
  // Right-clicks at the point with a choice queued for the menu.
  void RightClick(DevicePoint p, uint32_t choice, hostsim::KeyModifiers keys = hostsim::KeyModifiers::None) {
    // The choice is queued before the button events, since the menu is shown and answered during
    // them; tests pass 0 when they only inspect the greying.
    hostsim::PopupChoice queued;
    queued.command = choice;
    host_.popup_menus().QueueChoice(queued);
    Send(hostsim::MouseEvent::RButtonDown, p, keys);
    Send(hostsim::MouseEvent::RButtonUp, p, keys);
  }
  std::set<uint32_t> LastGreyed() {
    std::set<uint32_t> greyed;
    // Only the most recent menu counts; with none shown the set stays empty, which compares as
    // nothing greyed.
    if (!host_.popup_menus().shown().empty()) CollectGreyed(host_.popup_menus().shown().back().items, &greyed);
    return greyed;
  }
  // Plays the person in the dialogs that open, gesture by gesture.
  void Gestures(std::deque<std::function<void(platform::Dialog&)>> gestures) {
    gestures_ = std::move(gestures);
    // The lambda captures this and outlives the call, so the queue lives in a member; once it is
    // empty the feeder returns false and leaves later dialogs to the host.
    host_.dialog_log().SetFeeder([this](platform::Dialog& dialog) {
      if (gestures_.empty()) return false;
      // Popped before it runs, so a gesture that makes the dialog call the feeder again reaches
      // the next gesture, not itself.
      auto next = std::move(gestures_.front());
      gestures_.pop_front();
      next(dialog);
      return true;
    });
  }
  void TearDown() override {
    // Cleared before the base tear-down because the feeder captures this fixture.
    host_.dialog_log().SetFeeder(nullptr);
    testing::PointerTest::TearDown();
  }
  // Consumed front to back by the feeder; entries left over mean fewer dialog calls came than were
  // scripted.
  std::deque<std::function<void(platform::Dialog&)>> gestures_;
};

// Commands that are always greyed or never, by the selection's make-up.
const std::set<uint32_t> kMulti = {32825, 32791, 32797, 32796, 32855, 32856, 32857,
                                   32858, 32859, 32860, 32824, 32847, 32861};

TEST_F(ObjectContextMenuTest, GreyingFollowsTheSelection) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Image(10, 10, 40, 40));
  Put(page, Text("Hi", 60, 20, 12));
  Put(page, Path("M 110 10 L 140 10 L 140 40 Z"));
  auto clipped = Path("M 160 10 L 190 10 L 190 40 Z");
  std::string error;
  ASSERT_TRUE(hostsim::ParsePathData("M 150 0 L 200 0 L 200 50 Z", &clipped->clip_path, &error));
  Put(page, std::move(clipped));
  Start();
  // Greyed for every single selection in the table; each case adds what its kind or its place in
  // the stacking order greys as well.
  const std::set<uint32_t> kOneCommon = {32775, 32776, 32777, 32778, 32779, 32780, 32786, 32787, 32788, 32784, 32785};
  // Takes the set by value, so kOneCommon and kMulti stay unchanged from case to case.
  auto with = [](std::set<uint32_t> a, std::initializer_list<uint32_t> b) {
    a.insert(b);
    return a;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> clicks;
    std::set<uint32_t> greyed;
  };
  const Case kCases[] = {
      // Bottom object: nothing behind it.
      {"image", {{20, 20}}, with(kOneCommon, {32847, 32824, 32797, 32796, 32789})},
      {"text", {{62, 22}}, with(kOneCommon, {32791, 32861, 32797, 32796})},
      {"path", {{125, 10}}, with(kOneCommon, {32847, 32797, 32796})},
      {"clipped path", {{175, 10}}, with(kOneCommon, {32847, 32790})},  // top object: nothing above
      {"two", {{20, 20}, {125, 10}}, with(kMulti, {32784, 32785})},
      // The three lowest objects: none can go further back.
      {"three", {{20, 20}, {125, 10}, {62, 22}}, with(kMulti, {32789})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Click(At(page, 250, 150));  // empty page area: nothing selected
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      // The first click replaces the selection, and Control adds each later one, so the selection
      // holds exactly the listed objects.
      Click(At(page, c.clicks[i].first, c.clicks[i].second),
            i == 0 ? hostsim::KeyModifiers::None : hostsim::KeyModifiers::Control);
    }
    ASSERT_EQ(Selection().size(), c.clicks.size());
    // The right-click lands on the last object clicked, already part of the selection checked just
    // above.
    RightClick(At(page, c.clicks.back().first, c.clicks.back().second), 0);
    EXPECT_EQ(LastGreyed(), c.greyed);
  }
  // The host's restriction greys the region editor for what allows it.
  host_.dialog_log().settings().document_restricted = true;
  // The image alone is selected again, whose case leaves 32861 enabled, so any greying of it now
  // comes from the restriction.
  Click(At(page, 250, 150));
  Click(At(page, 20, 20));
  RightClick(At(page, 20, 20), 0);
  EXPECT_TRUE(LastGreyed().count(32861));
  host_.dialog_log().settings().document_restricted = false;
  // No reselection, so between these two menus only the setting differs.
  RightClick(At(page, 20, 20), 0);
  EXPECT_FALSE(LastGreyed().count(32861));
}

TEST_F(ObjectContextMenuTest, ShearThroughTheDialogTakesWholeDegreesInRange) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject shape = Put(page, Path("M 110 10 L 140 10 L 140 40 Z"));
  Start();
  // All three gestures act on the one dialog recorded below, as the feeder is called again while
  // it stays open.
  Gestures({[](platform::Dialog& d) {
              EXPECT_EQ(d.template_id(), 1032u);
              EXPECT_EQ(d.caption(), u"Shear");
              EXPECT_EQ(d.Find(1065)->text(), u"degrees");
              EXPECT_EQ(d.Find(1001)->text(), u"0");
              d.TypeText(1001, u"90");  // "9" then "90": past 89
            },
            [](platform::Dialog& d) {
              // After the first gesture the field shows 89, not the 90 typed, and the one message
              // box checked below reports the range.
              EXPECT_EQ(d.Find(1001)->text(), u"89");
              d.TypeText(1001, u"-30");
            },
            [](platform::Dialog& d) { d.PressOk(); }});
  Click(At(page, 125, 10));
  RightClick(At(page, 125, 10), 32793);
  // Exactly one message box: the later -30 is within range and raises none.
  ASSERT_EQ(host_.message_boxes().shown().size(), 1u);
  EXPECT_EQ(host_.message_boxes().shown()[0].text, u"Sorry, values must be between -89 and 89.");
  // Sheared by -30 degrees: the matrix's c is tan of the angle.
  const hostsim::Matrix m = ObjectOf(shape)->matrix;
  // tan(-30°) ≈ -0.5774 is what c must hold.
  EXPECT_NEAR(m.c, std::tan(-30 * 3.1415925 / 180), 1e-4);
  // The whole shear is one undo step.
  EXPECT_EQ(UndoTitles().size(), 1u);
  ASSERT_EQ(host_.dialog_log().records().size(), 1u);
  // One record for the dialog, closed with the OK press.
  EXPECT_EQ(host_.dialog_log().records()[0].result, 1);
}

TEST_F(ObjectContextMenuTest, CancellingTheShearDialogChangesNothing) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject shape = Put(page, Path("M 110 10 L 140 10 L 140 40 Z"));
  Start();
  // The first gesture types 30, and the second cancels before anything is applied.
  Gestures({[](platform::Dialog& d) { d.TypeText(1001, u"30"); }, [](platform::Dialog& d) { d.PressCancel(); }});
  Click(At(page, 125, 10));
  RightClick(At(page, 125, 10), 32793);
  // The typed value never reached the matrix, so c stays 0 and no undo step is recorded.
  EXPECT_EQ(ObjectOf(shape)->matrix.c, 0);
  EXPECT_TRUE(UndoTitles().empty());
}

TEST_F(ObjectContextMenuTest, CounterclockwiseTurnsAQuarterTurnInPageSpace) {
  hostsim::Page* page = AddPage(300, 200);
  const ZPD_PageObject shape = Put(page, Path("M 110 10 L 140 10 L 140 40 Z"));
  Start();
  Click(At(page, 125, 10));
  RightClick(At(page, 125, 10), 32795);
  const hostsim::Matrix m = ObjectOf(shape)->matrix;
  // a near 0 and b near 1 is a quarter turn: cos 90° = 0 and sin 90° = 1 in the matrix's first
  // column.
  EXPECT_NEAR(m.a, 0, 1e-5);
  EXPECT_NEAR(m.b, 1, 1e-5);  // counter-clockwise: x goes to +y
}

TEST_F(ObjectContextMenuTest, SetCurrentPropertiesAsDefaultWritesThePathKeys) {
  hostsim::Page* page = AddPage(300, 200);
  // The width is 2.7, and it is read back below as the integer 2, truncated rather than rounded.
  auto shape = Path("M 110 10 L 140 10 L 140 40 Z", 2.7f);
  shape->stroke_color = hostsim::Color{2, {1, 0, 0}, false};
  shape->graph_state.dashes = {3, 1.5f};
  Put(page, std::move(shape));
  Start();
  Click(At(page, 125, 10));
  RightClick(At(page, 125, 10), 32824);
  const auto& sections = host_.preferences().sections();
  ASSERT_TRUE(sections.count("Cosmarel"));
  std::vector<std::string> keys;
  for (const auto& entry : sections.at("Cosmarel")) keys.push_back(entry.first);
  // The order checked is the order in which the section's entries iterate.
  EXPECT_THAT(keys, ::testing::ElementsAre("PathSColorSpace", "PathSColor", "PathFColorSpace", "PathFColor",
                                           "PathStyle", "PathWidth", "PathCap", "PathJoin", "PathMiterLimit",
                                           "PathOpacity"));
  auto number = [&](const char* key) { return std::get<int32_t>(*host_.preferences().Find("Cosmarel", key)); };
  EXPECT_EQ(number("PathSColorSpace"), 0);
  EXPECT_EQ(number("PathFColorSpace"), 99);
  EXPECT_EQ(number("PathFColor"), 0);
  EXPECT_EQ(number("PathWidth"), 2);
  EXPECT_EQ(number("PathOpacity"), 255);
  const auto& style = std::get<std::vector<uint8_t>>(*host_.preferences().Find("Cosmarel", "PathStyle"));
  EXPECT_EQ(style, (std::vector<uint8_t>{2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(ObjectContextMenuTest, SetCurrentPropertiesAsDefaultWritesTheFontFirstUnlessEmbedded) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Text("Hello", 20, 20, 12));
  auto embedded = Text("Odd", 150, 20, 12);
  auto& data = std::get<hostsim::TextData>(embedded->data);
  hostsim::FontDesc desc;
  desc.base = "Odd";
  desc.embedded = true;
  data.font = desc.base;
  data.own_font = std::make_shared<hostsim::FontDesc>(desc);
  hostsim::DropTextFont(&data);
  Put(page, std::move(embedded));
  Start();
  auto text_font = [&]() -> std::string {
    const hostsim::Preferences::Value* value = host_.preferences().Find("Cosmarel", "TextFont");
    return value != nullptr ? platform::Utf8FromUtf16(std::get<std::u16string>(*value)) : "(none)";
  };
  // A font embedded in this document is no default.
  const DevicePoint hello = At(page, 22, 24), odd = At(page, 152, 24);
  Click(odd);
  RightClick(odd, 32824);
  // For the embedded font nothing is written, so the key is absent and the helper gives its
  // marker.
  EXPECT_EQ(text_font(), "(none)");
  Click(hello);
  // Marks where the host's call log stands, so CallsSince sees only this right-click's calls.
  const size_t from = host_.call_position();
  RightClick(hello, 32824);
  EXPECT_EQ(text_font(), "Helvetica");
  const std::vector<std::string> calls = CallsSince(from);
  // The first string write comes before the first integer write.
  EXPECT_LT(FirstIndex(calls, "HostAppSetProfileString"), FirstIndex(calls, "HostAppSetProfileInt"));
}

TEST_F(ObjectContextMenuTest, TheRegionEditorOpensAfterAHundredMillisecondsWithPageAndBox) {
  hostsim::Page* page = AddPage(300, 200);
  AddPage(300, 200);
  Put(page, Image(10, 10, 40, 40));
  Put(page, Image(50, 5, 90, 30));
  Start();
  // Images allow it; two selected do not, so one.
  Click(At(page, 20, 20));
  RightClick(At(page, 20, 20), 32861);
  // The command only queues a request; nothing opens yet.
  EXPECT_EQ(PendingRegionEditorRequests(), 1u);
  // At 99 ms of simulated time the timer has not fired, and one more millisecond reaches the 100
  // ms delay.
  host_.desktop().Advance(99);
  EXPECT_TRUE(host_.dialog_log().region_editor_openings().empty());
  host_.desktop().Advance(1);
  ASSERT_EQ(host_.dialog_log().region_editor_openings().size(), 1u);
  const hostsim::RegionEditorOpening& opening = host_.dialog_log().region_editor_openings()[0];
  // Page 1 is the page holding the image; left 10 and top 40 come from its box Image(10, 10, 40,
  // 40).
  EXPECT_EQ(opening.page, 1);
  EXPECT_FLOAT_EQ(opening.left, 10);
  EXPECT_FLOAT_EQ(opening.top, 40);
  EXPECT_EQ(PendingRegionEditorRequests(), 0u);
  // The timer fires once, so a further 500 ms opens nothing more.
  host_.desktop().Advance(500);
  EXPECT_EQ(host_.dialog_log().region_editor_openings().size(), 1u);
}

TEST_F(ObjectContextMenuTest, ShutDownDropsARequestWhoseTimerHasNotFired) {
  hostsim::Page* page = AddPage(300, 200);
  Put(page, Image(10, 10, 40, 40));
  Start();
  Click(At(page, 20, 20));
  RightClick(At(page, 20, 20), 32861);
  ASSERT_EQ(PendingRegionEditorRequests(), 1u);
  // Unloading while the request waits removes it and its timer, so the later advance past 100 ms
  // opens nothing.
  Unload();
  EXPECT_EQ(PendingRegionEditorRequests(), 0u);
  EXPECT_EQ(host_.desktop().TimerCount(), 0u);
  host_.desktop().Advance(1000);
  EXPECT_TRUE(host_.dialog_log().region_editor_openings().empty());
}

}  // namespace
}  // namespace pagewright
