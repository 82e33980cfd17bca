// Objects whose box has no width or height (straight lines, a line drawn
// with the Line tool, a one-point path, an image of no width) turned and
// resized through the real plug-in as a person does it.
#include <string>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A 300 x 250 page at zoom 1: device (x, y) is page (x - 10, 260 - y). The horizontal line lies at device y 100 from x 110 to
// 210, the vertical one at x 50 from y 140 to 220, the image of no width at
// x 270 from y 210 to 240, the point at (210, 60).
constexpr char kPage[] = R"({"pages": [{"width": 300, "height": 250, "objects": [
    {"type": "path", "path": "M 100 160 L 200 160", "lineWidth": 1},
    {"type": "path", "path": "M 40 40 L 40 120", "lineWidth": 2},
    {"type": "image", "pixels": [[255]], "format": 24, "matrix": [0, 0, 0, 30, 260, 20]},
    {"type": "path", "path": "M 200 200 L 200 200", "lineWidth": 3}]}]})";

class StraightLinesTest : public PlugInHostTest {
 protected:
  // The centre of the object's box on the page.
  static std::pair<double, double> Centre(const json& object) {
    const json& b = object["bbox"];
    return {(b[0].get<double>() + b[2].get<double>()) / 2, (b[1].get<double>() + b[3].get<double>()) / 2};
  }
};

struct Selected {
  const char* what;
  size_t index;  // in the page, after the selecting script
  const char* select;
};

// The horizontal line is selected by a press on it, or drawn with the Line
// tool (it goes on top and is selected when the tool is left).
constexpr Selected kSelected[] = {
    {"horizontal line", 0, "down 160 100\nup 160 100\n"},
    {"vertical line", 1, "down 50 180\nup 50 180\n"},
    {"image of no width", 2, "down 270 225\nup 270 225\n"},
    {"one-point path", 3, "drag 200 50 220 70\n"},
    {"line of the Line tool", 4, "gallery Button_Shapes 0\ndrag 60 30 160 30\n"},
};

// A quarter turn keeps the object's centre where it was and its line width
// as it was, one step that undoes to the page as loaded.
TEST_F(StraightLinesTest, AQuarterTurnKeepsTheCentreAndTheLineWidth) {
  for (const Selected& s : kSelected) {
    for (const char* turn : {"Edit_Panel_Rotate_CW", "Edit_Panel_Rotate_CCW"}) {
      SCOPED_TRACE(std::string(s.what) + " " + turn);
      Start(kPage);
      Run(std::string("tool Pagewright_SelectTool\n") + s.select + "tool Pagewright_SelectTool\n");
      ASSERT_THAT(Selection(), ElementsAre(json::array({0, s.index})));
      const json before = Objects();
      const size_t steps = UndoList().size();
      Run(std::string("ribbon ") + turn + "\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      const json after = Objects()[s.index];
      ASSERT_EQ(UndoList().size(), steps + 1);
      EXPECT_EQ(UndoList().back(), "Rotate Objects");
      const auto [x0, y0] = Centre(before[s.index]);
      const auto [x1, y1] = Centre(after);
      EXPECT_NEAR(x1, x0, 1);
      EXPECT_NEAR(y1, y0, 1);
      EXPECT_EQ(after.value("lineWidth", json()), before[s.index].value("lineWidth", json()));
      Run("undo\n");
      EXPECT_EQ(Objects(), before);
    }
  }
}

// A resize across the missing extent (an arrow with Ctrl, a grip dragged, the
// size of another object) leaves the object as it was and records nothing.
TEST_F(StraightLinesTest, AResizeAcrossTheMissingExtentChangesNothingAndRecordsNothing) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"horizontal line, Ctrl+Down", "down 160 100\nup 160 100\nkey Down ctrl\n"},
      {"horizontal line, Ctrl+Up held", "down 160 100\nup 160 100\nkeydown Up ctrl\nkeydown Up ctrl\nkeyup Up ctrl\n"},
      {"vertical line, Ctrl+Right twice", "down 50 180\nup 50 180\nkey Right ctrl\nkey Right ctrl\n"},
      {"vertical line, Ctrl+Left", "down 50 180\nup 50 180\nkey Left ctrl\n"},
      {"vertical line, its middle grip dragged", "down 50 180\nup 50 180\ndrag 50 180 80 180\n"},
      {"image of no width, Ctrl+Right", "down 270 225\nup 270 225\nkey Right ctrl\n"},
      {"one-point path, Ctrl+Down and Ctrl+Right", "drag 200 50 220 70\nkey Down ctrl\nkey Right ctrl\n"},
      // The vertical line (the focus, clicked last) gives its height to the
      // horizontal one, which has none to take it.
      {"Size Height", "down 160 100\nup 160 100\ndown 50 180 shift\nup 50 180 shift\nchoose 32786\nrdown 50 180\n"
                      "rup 50 180\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(kPage);
    const json loaded = Objects();
    Run(std::string("tool Pagewright_SelectTool\n") + c.script);
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_THAT(Selection(), ::testing::Not(IsEmpty()));
    EXPECT_EQ(Objects(), loaded);
    EXPECT_THAT(UndoList(), IsEmpty());
  }
}

// Along the extent a line has, the resize goes on as before: Ctrl+Right
// makes the horizontal line one unit longer, its width following the scale
// as any shape's does (by the square root of 1.01).
TEST_F(StraightLinesTest, AResizeAlongTheLineLengthensItAndKeepsItsWidth) {
  Start(kPage);
  const json loaded = Objects();
  Run("tool Pagewright_SelectTool\ndown 160 100\nup 160 100\nkey Right ctrl\n");
  EXPECT_THAT(UndoList(), ElementsAre("Resize Objects"));
  EXPECT_EQ(Objects()[0]["path"], "M 100 160 L 201 160");
  EXPECT_NEAR(Objects()[0]["lineWidth"].get<double>(), 1.005, 1e-3);
  Run("undo\n");
  EXPECT_EQ(Objects(), loaded);
}

}  // namespace
}  // namespace pagewright
