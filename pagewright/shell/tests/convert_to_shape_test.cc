// "Convert to shape object" from the context menu, driven through the real
// plug-in as a person chooses it, with the undo of every step.
#include <string>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ConvertToShapeTest : public PlugInHostTest {};

// A text that draws nothing has no outline to become: it stays a text the
// person can still select, and no step is recorded for it. A shape of no
// points could not be selected, and its step's undo (taken of the selection)
// left it on the page.
TEST_F(ConvertToShapeTest, ATextThatDrawsNothingStaysATextAndUndoGivesThePageBack) {
  // An empty page: a double click beside everything adds an empty text, a
  // press elsewhere leaves it, and at zoom 4 the right click finds it.
  Start(R"({"pages": [{"width": 300, "height": 300, "objects": []}]})");
  Run("tool Pagewright_ClipPathTool\nchoose 32847\ndblclick 13 306\ndown 208 193\nzoom 4\nrdown 22 1183\n"
      "rup 22 1183\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  EXPECT_THAT(UndoList(), ElementsAre("Add new text object"));
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["type"], "text");
  Run("undo\n");
  EXPECT_THAT(Objects(), IsEmpty());

  // Beside a text that converts, one of blanks alone: the step changes the
  // first and its undo gives both back as they were.
  Start(R"({"pages": [{"width": 300, "height": 300, "objects": [
    {"type": "text", "text": "Hi", "size": 20, "matrix": [1, 0, 0, 1, 40, 100]},
    {"type": "text", "text": "  ", "size": 20, "matrix": [1, 0, 0, 1, 40, 150]}]}]})");
  const json original = Objects();
  Run("tool Pagewright_SelectTool\ncommand selectall\nchoose 32847\nrdown 55 205\nrup 55 205\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  EXPECT_THAT(UndoList(), ElementsAre("Convert Text to Shape"));
  ASSERT_EQ(Objects().size(), 2u);
  EXPECT_EQ(Objects()[0]["type"], "path");
  EXPECT_EQ(Objects()[1], original[1]);
  const json converted = Objects();
  Run("undo\n");
  EXPECT_EQ(Objects(), original);
  Run("redo\n");
  EXPECT_EQ(Objects(), converted);
  EXPECT_THAT(host_->errors(), IsEmpty());
}

}  // namespace
}  // namespace pagewright
