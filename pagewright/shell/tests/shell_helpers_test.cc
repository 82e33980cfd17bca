// Small helpers of the shell that the modules share: the preference-list
// test, the tidying of popup menus and the set of pointers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/shell/menu_cleanup.h"
#include "pagewright/shell/pointer_set.h"
#include "pagewright/shell/profile_list.h"

namespace pagewright {
namespace {

using ::testing::IsEmpty;

class ProfileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.preferences().Set("Cosmarel", "PathWidth", int32_t{2});
    host_.preferences().Set("Cosmarel", "PathSColor", int32_t{255});
    host_.preferences().Set("Other", "PathFColor", int32_t{1});
    ASSERT_TRUE(host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main));
  }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), IsEmpty());
  }
  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
};

TEST_F(ProfileListTest, OnlyAnEntryOfExactlyThatNameCounts) {
  EXPECT_EQ(ProfileListContains("Cosmarel", "PathSColor"), 1);
  EXPECT_EQ(ProfileListContains("Cosmarel", "PathWidth"), 1);
  for (const char* near_miss : {"pathscolor", "PathSColo", "PathSColor ", "PathSColorX", "PathFColor", ""}) {
    EXPECT_EQ(ProfileListContains("Cosmarel", near_miss), 0) << near_miss;
  }
  EXPECT_EQ(ProfileListContains("Other", "PathSColor"), 0);
  EXPECT_EQ(ProfileListContains("Absent", "PathSColor"), 0);
  // Every name string it made went back.
  EXPECT_THAT(host_.handles().LivePlugInHandles(), IsEmpty());
}

// Menus written as text: items by name, "-" a separator, "~" before a name
// a greyed command, "Name(...)" a popup with its items.
struct Item {
  std::string text;
  std::vector<Item> popup;
  bool is_popup = false;
};
Item Cmd(const std::string& text) { return Item{text, {}, false}; }
Item Popup(const std::string& text, std::vector<Item> items) { return Item{text, std::move(items), true}; }

void Fill(platform::Menu* menu, const std::vector<Item>& items) {
  for (const Item& item : items) {
    platform::MenuItem entry;
    if (item.is_popup) {
      entry.kind = platform::MenuItemKind::Popup;
      entry.popup = std::make_unique<platform::Menu>();
      Fill(entry.popup.get(), item.popup);
    } else if (item.text == "-") {
      entry.kind = platform::MenuItemKind::Separator;
    } else {
      entry.grayed = item.text[0] == '~';
      entry.command = 100;
    }
    entry.text = std::u16string(item.text.begin(), item.text.end());
    menu->items().push_back(std::move(entry));
  }
}

std::string Describe(const platform::Menu& menu) {
  std::string out;
  for (const platform::MenuItem& item : menu.items()) {
    if (!out.empty()) out += ' ';
    if (item.kind == platform::MenuItemKind::Separator) {
      out += '-';
      continue;
    }
    std::string name(item.text.begin(), item.text.end());
    if (item.kind == platform::MenuItemKind::Popup) {
      out += (item.grayed ? "~" : "") + name + "(" + Describe(*item.popup) + ")";
    } else {
      out += name;
    }
  }
  return out;
}

std::string CleanedUp(const std::vector<Item>& items) {
  platform::Menu menu;
  Fill(&menu, items);
  CleanUpMenu(&menu);
  return Describe(menu);
}

TEST(MenuCleanUpTest, StraySeparatorsAndEmptySubmenusGo) {
  // At either end and after another separator.
  EXPECT_EQ(CleanedUp({Cmd("-"), Cmd("A"), Cmd("-"), Cmd("-"), Cmd("B"), Cmd("-")}), "A - B");
  // Commands removed around a separator leave nothing to separate.
  EXPECT_EQ(CleanedUp({Cmd("-"), Cmd("B")}), "B");
  EXPECT_EQ(CleanedUp({Cmd("-"), Cmd("-")}), "");
  // A submenu of separators only, or of nothing, goes; the separators it
  // stood between become neighbours and are merged in the second pass.
  EXPECT_EQ(CleanedUp({Cmd("A"), Cmd("-"), Popup("P", {Cmd("-"), Cmd("-")}), Cmd("-"), Cmd("B")}), "A - B");
  EXPECT_EQ(CleanedUp({Cmd("A"), Popup("P", {}), Cmd("-")}), "A");
  // Inside a submenu the same rules hold.
  EXPECT_EQ(CleanedUp({Popup("P", {Cmd("-"), Cmd("x"), Cmd("-")})}), "P(x)");
}

TEST(MenuCleanUpTest, ASubmenuWithNothingToChooseIsGreyed) {
  EXPECT_EQ(CleanedUp({Popup("P", {Cmd("~x"), Cmd("-"), Cmd("~y")}), Cmd("A")}), "~P(~x - ~y) A");
  EXPECT_EQ(CleanedUp({Popup("P", {Cmd("~x"), Cmd("y")})}), "P(~x y)");
  // Greyed popups count as nothing to choose, from the inside out.
  EXPECT_EQ(CleanedUp({Popup("P", {Popup("Q", {Cmd("~z")}), Cmd("~w")})}), "~P(~Q(~z) ~w)");
  // A popup greyed before is enabled again when it has a choice.
  platform::Menu menu;
  Fill(&menu, {Popup("P", {Cmd("x")})});
  menu.items()[0].grayed = true;
  CleanUpMenu(&menu);
  EXPECT_EQ(Describe(menu), "P(x)");
  CleanUpMenu(nullptr);
  CleanUpMenuItem(&menu, 5);  // no such position
  EXPECT_EQ(Describe(menu), "P(x)");
}

// Handles as the host makes them (evenly spaced, so they crowd the same
// slots of a small table) and heap addresses, with repeats, through a set
// grown from empty and one reserved for fewer than it gets: each answers as
// an ordered set does.
TEST(PointerSetTest, AnswersAsAnOrderedSetWhileItGrows) {
  std::vector<const void*> pointers;
  for (uintptr_t i = 0; i < 5000; ++i) pointers.push_back(reinterpret_cast<const void*>(0x100010000ull + 0x10 * i));
  std::vector<int> heap(3000);
  for (const int& value : heap) pointers.push_back(&value);
  for (uintptr_t i = 0; i < 8000; i += 3) pointers.push_back(reinterpret_cast<const void*>(0x100010000ull + 0x10 * i));
  for (size_t reserved : {size_t{0}, size_t{100}, pointers.size()}) {
    PointerSet set(reserved);
    std::set<const void*> oracle;
    for (size_t i = 0; i < pointers.size(); ++i) {
      const void* p = pointers[i];
      ASSERT_EQ(set.Contains(p), oracle.count(p) != 0) << reserved << " " << i;
      ASSERT_EQ(set.Insert(p), oracle.insert(p).second) << reserved << " " << i;
      ASSERT_TRUE(set.Contains(p));
    }
    EXPECT_EQ(set.size(), oracle.size());
    for (const void* p : pointers) EXPECT_TRUE(set.Contains(p));
    EXPECT_FALSE(set.Contains(reinterpret_cast<const void*>(0x100010000ull + 0x10 * 8001)));
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_FALSE(set.Contains(nullptr));
  }
  EXPECT_FALSE(PointerSet().Contains(&heap[0]));
}

}  // namespace
}  // namespace pagewright
