// Large selections through the real plug-in: selecting all, nudging and
// undoing cost host calls in proportion to the page's objects, so that a
// page four times as full costs about four times as many (a walk of the page
// for every selected object would cost sixteen times).
#include <string>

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
    const size_t from = host_->calls().size();
    Run("command selectall\nkeydown Right\nkeydown Right\nkeyup Right\nundo\n");
    const size_t calls = host_->calls().size() - from;
    EXPECT_THAT(UndoList(), ElementsAre("(Resize Objects)"));
    EXPECT_EQ(Objects(), before);
    EXPECT_THAT(host_->errors(), IsEmpty());
    return calls;
  }
};

TEST_F(LargeSelectionTest, SelectAllNudgeAndUndoCostHostCallsInProportionToThePage) {
  const size_t small = CallsFor(200);
  const size_t large = CallsFor(800);
  EXPECT_LT(static_cast<double>(large), 4.5 * static_cast<double>(small)) << small << " then " << large;
}

}  // namespace
}  // namespace pagewright
