// Large selections through the real plug-in: selecting all, nudging and
// undoing cost host calls in proportion to the page's objects, so that a
// page four times as full costs about four times as many (a walk of the page
// for every selected object would cost sixteen times).
#include <algorithm>
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page of `count` small triangles in rows of 50, its top-right corner
// empty; at zoom 1 device (x, y) is page (x - 10, 410 - y).
std::string PageOf(int count) {
  json objects = json::array();
  for (int i = 0; i < count; ++i) {
    const int x = 5 + (i % 50) * 6, y = 5 + (i / 50) * 6;
    objects.push_back({{"type", "path"},
                       {"path", "M " + std::to_string(x) + " " + std::to_string(y) + " L " + std::to_string(x + 4) +
                                    " " + std::to_string(y) + " L " + std::to_string(x + 4) + " " +
                                    std::to_string(y + 4) + " Z"},
                       {"fill", {0, 0, 1}}});
  }
  return json{{"pages", {{{"width", 400}, {"height", 400}, {"objects", objects}}}}}.dump();
}

class LargeSelectionTest : public PlugInHostTest {
 protected:
  // Host calls of select all, two presses of an arrow and the undo of the
  // nudge, on a page of `count` objects.
  size_t CallsFor(int count) {
    Start(PageOf(count));
    Run("tool Pagewright_SelectTool\ndown 400 20\nup 400 20\n");
    const json before = Objects();
    const size_t from = host_->call_position();
    Run("command selectall\nkeydown Right\nkeydown Right\nkeyup Right\nundo\n");
    const size_t calls = host_->call_position() - from;
    EXPECT_THAT(UndoList(), ElementsAre("(Resize Objects)"));
    EXPECT_EQ(Objects(), before);
    EXPECT_THAT(host_->errors(), IsEmpty());
    return calls;
  }
};

// The selection as the host's property panel sees it: the page index of
// each selected object, in the selection's order, and the objects' handles.
struct HostSelection {
  std::vector<int> places;
  std::vector<uintptr_t> handles;
};

class UndoneMoveSelectionTest : public PlugInHostTest {
 protected:
  HostSelection Selection() {
    HostSelection selection;
    hostsim::PanelContents contents;
    EXPECT_TRUE(host_->QueryProvider(99, &contents));
    for (uintptr_t object : contents.objects) {
      int index = 0, place = -1;
      for (const auto& slot : document_->pages()[0]->slots()) {
        if (slot.object->handle == object) place = index;
        ++index;
      }
      selection.places.push_back(place);
      selection.handles.push_back(object);
    }
    return selection;
  }
};

// Undoing a move puts clones back in page order, each into the selection as
// it is inserted: the selection then holds exactly the moved objects, each
// once, in the order the host was given them (a clone made later has a
// larger handle), whatever order the person picked them in.
TEST_F(UndoneMoveSelectionTest, UndoAndRedoSelectExactlyTheMovedObjectsInTheOrderTheyWerePutBack) {
  // Six squares of 30 in a row, 50 apart, on a 400 by 400 page: square i
  // shows at device (35 + 50 i, 375).
  json objects = json::array();
  for (int i = 0; i < 6; ++i) {
    const std::string x = std::to_string(10 + 50 * i), right = std::to_string(40 + 50 * i);
    objects.push_back({{"type", "path"}, {"path", "M " + x + " 20 L " + right + " 20 L " + right + " 50 L " + x + " 50 Z"},
                       {"fill", {0, 0.5, 1}}});
  }
  const std::string page = json{{"pages", {{{"width", 400}, {"height", 400}, {"objects", objects}}}}}.dump();
  struct Case {
    const char* name;
    const char* gesture;
  };
  const Case cases[] = {
      {"nudge", "keydown Right\nkeydown Right\nkeyup Right\n"},
      {"drag", "drag 185 375 205 355\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(page);
    // Picked out of page order: 3, 4 by Shift (which extends the selection
    // to the box they span), then 0 and 1 with Ctrl.
    Run("tool Pagewright_SelectTool\ndown 185 375\nup 185 375\ndown 235 375 shift\nup 235 375 shift\n"
        "down 35 375 ctrl\nup 35 375 ctrl\ndown 85 375 ctrl\nup 85 375 ctrl\n");
    ASSERT_THAT(Selection().places, ElementsAre(3, 4, 0, 1));
    const json before = Objects();
    Run(c.gesture);
    ASSERT_NE(Objects(), before);
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    const HostSelection undone = Selection();
    EXPECT_THAT(undone.places, ElementsAre(0, 1, 3, 4));
    EXPECT_TRUE(std::is_sorted(undone.handles.begin(), undone.handles.end()));
    Run("redo\n");
    const HostSelection redone = Selection();
    EXPECT_THAT(redone.places, ElementsAre(0, 1, 3, 4));
    EXPECT_TRUE(std::is_sorted(redone.handles.begin(), redone.handles.end()));
    // The selection is the plug-in's own: a further nudge moves exactly those.
    Run("undo\nkey Left\n");
    for (int i : {0, 1, 3, 4}) EXPECT_NE(Objects()[i], before[i]) << i;
    for (int i : {2, 5}) EXPECT_EQ(Objects()[i], before[i]) << i;
    EXPECT_THAT(host_->errors(), IsEmpty());
  }
}

TEST_F(LargeSelectionTest, SelectAllNudgeAndUndoCostHostCallsInProportionToThePage) {
  const size_t small = CallsFor(200);
  const size_t large = CallsFor(800);
  EXPECT_LT(static_cast<double>(large), 4.5 * static_cast<double>(small)) << small << " then " << large;
}

}  // namespace
}  // namespace pagewright
