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
  // An empty text in a corner of the page: at zoom 4 the right click finds
  // it.
  Start(R"({"pages": [{"width": 300, "height": 300, "objects": [
    {"type": "text", "text": "", "size": 12, "matrix": [1, 0, 0, 1, 3, 4]}]}]})");
  const json empty = Objects();
  Run("tool Pagewright_SelectTool\nchoose 32847\nzoom 4\nrdown 22 1183\nrup 22 1183\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  EXPECT_THAT(UndoList(), IsEmpty());
  EXPECT_EQ(Objects(), empty);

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

// The text a conversion took out of the page is gone for the select tool too:
// a press where its grips were (just left of the new shape, inside the old
// text's box) never selects it, so Copy and Paste cannot bring it back.
TEST_F(ConvertToShapeTest, APressWhereTheConvertedTextWasNeverSelectsIt) {
  // A text "Text" at page (159, 21) on a 300 x 250 page: device (x, y) is
  // page (x - 10, 260 - y); its left edge is at device x 169.
  constexpr char kText[] = R"({"pages": [{"width": 300, "height": 250, "objects": [
      {"type": "text", "text": "Text", "size": 14, "matrix": [1, 0, 0, 1, 159, 21]}]}]})";
  for (const char* press : {"drag 169 234 200 200\n", "down 169 234\nup 169 234\n",
                            "down 170 236 ctrl\nup 170 236 ctrl\n", "dblclick 169 234\ntool Pagewright_SelectTool\n"}) {
    SCOPED_TRACE(press);
    Start(kText);
    Run("tool Pagewright_SelectTool\nchoose 32847\nrdown 182 236\nrup 182 236\n");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]["type"], "path");
    EXPECT_THAT(Selection(), ElementsAre(json::array({0, 0})));
    Run(press);
    EXPECT_EQ(SelectionFault(), "");
    Run("command copy\nmove 250 150\ncommand paste\n");
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(SelectionFault(), "");
    // A double click beside the shape may start a new text; the old one stays gone.
    for (const json& object : Objects()) EXPECT_NE(object.value("text", ""), "Text");
  }
}

}  // namespace
}  // namespace pagewright
