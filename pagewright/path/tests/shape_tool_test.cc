// Drawing shapes with the real plug-in as a person does: the nine kinds by
// mouse, Shift, the free hand's pause, and the new object styled by the
// default path format of the preferences, with its undo record.
#include <cmath>
#include <string>

#include "pagewright/path/tests/plugin_host.h"
#include "platform/desktop.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A page of 300 x 200 at zoom 1: device (x, y) is page (x - 10, 210 - y).
constexpr char kEmptyPage[] = R"({"pages": [{"width": 300, "height": 200, "objects": []}]})";

std::string WithPreferences(const std::string& cosmarel) {
  return R"({"host": {"preferences": {"Cosmarel": )" + cosmarel +
         R"(}}, "pages": [{"width": 300, "height": 200, "objects": []}]})";
}

class ShapeToolTest : public PlugInHostTest {};

TEST_F(ShapeToolTest, ARectangleDraggedOnAnEmptyPageIsOnePathObjectThatUndoTakesAway) {
  Start(kEmptyPage);
  Run("gallery Button_Shapes 1\ndrag 100 100 200 160\n");
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["type"], "path");
  EXPECT_EQ(objects[0]["path"], "M 90 110 L 190 110 L 190 50 L 90 50 L 90 110 Z");
  EXPECT_EQ(objects[0]["matrix"], json::array({1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(objects[0]["lineWidth"], 1);
  EXPECT_EQ(objects[0]["stroke"], json::array({0, 0, 0}));
  EXPECT_FALSE(objects[0].contains("fill"));
  EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_EQ(host_->desktop().GetCapture(), nullptr);
  Run("undo\n");
  EXPECT_THAT(Objects(), IsEmpty());
  Run("redo\n");
  EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(ShapeToolTest, EachKindIsDrawnAsAPersonDrawsIt) {
  // Clicks at device (50, 50), (100, 50), (100, 100), then a double click at
  // (150, 100): page (40, 160), (90, 160), (90, 110), (140, 110).
  const std::string clicks = "down 50 50\nup 50 50\nmove 100 50\ndown 100 50\nup 100 50\nmove 100 100\n"
                             "down 100 100\nup 100 100\nmove 150 100\ndblclick 150 100\n";
  const struct {
    int kind;
    std::string gesture;
    std::string path;
  } kCases[] = {
      {0, "drag 100 100 200 160\n", "M 90 110 L 190 50"},
      {1, "drag 100 100 200 160\n", "M 90 110 L 190 110 L 190 50 L 90 50 L 90 110 Z"},
      {2, "drag 100 100 200 160\n",
       "M 90 98 C 90 104 100 110 110 110 L 170 110 C 180 110 190 104 190 98 L 190 62 C 190 56 180 50 170 50 "
       "L 110 50 C 100 50 90 56 90 62 L 90 98 Z"},
      {4, clicks, "M 40 160 L 90 160 L 90 110 L 140 110"},
      {5, clicks, "M 40 160 L 90 160 L 90 110 L 140 110 L 40 160 Z"},
      {6, clicks, "M 40 160 C 90 160 90 110 140 110"},
      {7, clicks, "M 40 160 C 90 160 90 110 140 110 L 40 160 Z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    Start(kEmptyPage);
    Run("gallery Button_Shapes " + std::to_string(c.kind) + "\n" + c.gesture);
    const json objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["path"], c.path);
    EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
    EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
    TearDown();
  }
}

TEST_F(ShapeToolTest, AShapeBeingDrawnIsCommittedByAZoomATurnOfTheViewOrASave) {
  // Three clicks of a click-built shape, or a free-hand stroke still waiting
  // for its pause: what the person drew is theirs whatever cuts it short.
  const std::string clicks = "down 50 50\nup 50 50\nmove 100 50\ndown 100 50\nup 100 50\nmove 100 100\n"
                             "down 100 100\nup 100 100\n";
  const std::string stroke = "down 50 50\nmove 80 60\nmove 110 70\nup 110 70\n";
  for (const int kind : {4, 5, 6, 7, 8}) {
    for (const char* interruption : {"zoom 2", "rotate 90", "save", "tool Pagewright_SelectTool"}) {
      SCOPED_TRACE(std::to_string(kind) + " " + interruption);
      Start(kEmptyPage);
      Run("gallery Button_Shapes " + std::to_string(kind) + "\n" + (kind == 8 ? stroke : clicks) + interruption +
          "\n");
      const json objects = Objects();
      ASSERT_EQ(objects.size(), 1u);
      EXPECT_EQ(objects[0]["type"], "path");
      EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
      // Drawing on goes on with a new shape; the first stays.
      if (ActiveTool() == "Pagewright_DrawPathTool") {
        Run("down 200 150\nup 200 150\n");
        EXPECT_EQ(Objects().size(), 1u);
      }
      Run("tool Pagewright_SelectTool\nundo\n");
      EXPECT_THAT(Objects(), IsEmpty());
      Run("redo\n");
      EXPECT_EQ(Objects(), objects);
      TearDown();
    }
  }
}

// The host's Undo while a shape is being drawn, its button held or between
// clicks: the shape is committed and that Undo takes it back, so the step
// before it (a nudge of the square) stays done and the shape can be redone.
TEST_F(ShapeToolTest, AnUndoWhileAShapeIsDrawnTakesBackThatShapeAndNoOtherStep) {
  constexpr char kSquare[] = R"({"pages": [{"width": 300, "height": 200, "objects": [
      {"type": "path", "path": "M 30 30 L 110 30 L 110 90 L 30 90 Z", "fill": [1, 0, 0]}]}]})";
  const std::string held = "down 150 100\nmove 170 120\nmove 200 140\nundo\nmove 210 150\nup 210 150\n";
  const std::string clicks = "down 150 100\nup 150 100\nmove 220 110\ndown 220 110\nup 220 110\nmove 190 150\n"
                             "down 190 150\nup 190 150\nundo\n";
  const std::string stroke = "down 150 100\nmove 170 120\nmove 200 140\nup 200 140\nundo\n";
  for (int kind = 0; kind <= 8; ++kind) {
    std::vector<std::string> gestures = {held};
    if (kind >= 4 && kind <= 7) gestures.push_back(clicks);
    if (kind == 8) gestures.push_back(stroke);
    for (const std::string& gesture : gestures) {
      SCOPED_TRACE(std::to_string(kind) + "\n" + gesture);
      Start(kSquare);
      const json loaded = Objects();
      Run("tool Pagewright_SelectTool\ndown 70 140\nup 70 140\nkey Right\n");
      const json nudged = Objects();
      Run("gallery Button_Shapes " + std::to_string(kind) + "\n" + gesture + "tool Pagewright_SelectTool\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      EXPECT_EQ(Objects(), nudged);
      EXPECT_THAT(UndoList(), ElementsAre("Resize Objects", "(Add new shape object)"));
      Run("redo\n");
      EXPECT_EQ(Objects().size(), 2u);
      Run("undo 2\n");
      EXPECT_EQ(Objects(), loaded);
      TearDown();
    }
  }
}

TEST_F(ShapeToolTest, AnEllipseIsEightArcsAroundTheDragsCentre) {
  Start(kEmptyPage);
  Run("gallery Button_Shapes 3\ndrag 100 100 200 160\n");
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  const std::string path = objects[0]["path"];
  // From the right-hand end of the horizontal axis, round, back to it.
  EXPECT_THAT(path, StartsWith("M 190 80 C "));
  EXPECT_EQ(std::count(path.begin(), path.end(), 'C'), 8);
  EXPECT_EQ(path.back(), 'Z');
  const hostsim::PathData& data = std::get<hostsim::PathData>(Object(0).data);
  ASSERT_EQ(data.points.size(), 25u);
  EXPECT_NEAR(data.points.back().x, 190, 1e-4);
  EXPECT_NEAR(data.points.back().y, 80, 1e-4);
  // The on-curve points lie on the ellipse of semi-axes 50 and 30.
  for (size_t i = 3; i < data.points.size(); i += 3) {
    const float x = (data.points[i].x - 140) / 50;
    const float y = (data.points[i].y - 80) / 30;
    EXPECT_NEAR(x * x + y * y, 1, 1e-5) << i;
  }
}

TEST_F(ShapeToolTest, ShiftSnapsLinesAndSquaresTheOthers) {
  const struct {
    int kind;
    std::string drag;
    std::string path;
  } kCases[] = {
      // 22 degrees below the axis snaps to it; 40 degrees to 45, whole offsets.
      {0, "drag 100 100 200 140 shift\n", "M 90 110 L 197 110"},
      {0, "drag 100 100 160 150 shift\n", "M 90 110 L 145 55"},
      {1, "drag 100 100 200 160 shift\n", "M 90 110 L 150 110 L 150 50 L 90 50 L 90 110 Z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.drag);
    Start(kEmptyPage);
    Run("gallery Button_Shapes " + std::to_string(c.kind) + "\n" + c.drag);
    const json objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["path"], c.path);
    TearDown();
  }
}

// Along an axis a Shift square has no side: the rectangle, the rounded one
// and the ellipse have no extent, so the gesture draws nothing and leaves
// neither an object nor a step behind. Without Shift the same drag draws a
// flat rectangle, which is kept.
TEST_F(ShapeToolTest, AShiftDragAlongAnAxisDrawsNothingAndRecordsNothing) {
  for (int kind = 1; kind <= 3; ++kind) {
    for (const char* drag : {"drag 100 100 200 100 shift\n", "drag 100 100 100 160 shift\n"}) {
      SCOPED_TRACE(std::to_string(kind) + " " + drag);
      Start(kEmptyPage);
      Run("gallery Button_Shapes " + std::to_string(kind) + "\n" + drag);
      EXPECT_THAT(Objects(), IsEmpty());
      EXPECT_THAT(UndoList(), IsEmpty());
      EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
      TearDown();
    }
  }
  Start(kEmptyPage);
  Run("gallery Button_Shapes 1\ndrag 100 100 200 100\n");
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["path"], "M 90 110 L 190 110 L 190 110 L 90 110 L 90 110 Z");
  EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
}

TEST_F(ShapeToolTest, AClickWithoutMovingCommitsNothing) {
  for (int kind = 0; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    Start(kEmptyPage);
    Run("gallery Button_Shapes " + std::to_string(kind) + "\ndown 100 100\nup 100 100\n");
    EXPECT_THAT(Objects(), IsEmpty());
    EXPECT_THAT(UndoList(), IsEmpty());
    EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
    TearDown();
  }
}

TEST_F(ShapeToolTest, AFreeHandShapeEndsAfterAPauseOfOneAndAHalfSeconds) {
  Start(kEmptyPage);
  // Two strokes with a shorter pause between them make one shape.
  Run("gallery Button_Shapes 8\ndrag 50 50 150 50\nwait 1499\ndrag 50 100 150 100\n");
  EXPECT_THAT(Objects(), IsEmpty());
  EXPECT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
  Run("wait 1500\n");
  json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  const std::string path = objects[0]["path"];
  // Four steps heading right: one curve through the samples, then a straight
  // cubic to the last sample; the second stroke likewise.
  EXPECT_THAT(path, StartsWith("M 40 160 C 65 160 90 160 115 160 C "));
  EXPECT_NE(path.find(" 140 160 M 40 110 C 65 110 90 110 115 110 C "), std::string::npos);
  EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  TearDown();

  // The pause ends the shape while the button is still held, and the mouse
  // is not left captured.
  Start(kEmptyPage);
  Run("gallery Button_Shapes 8\ndown 50 50\nmove 80 60\nmove 110 70\nwait 1500\n");
  EXPECT_EQ(Objects().size(), 1u);
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_EQ(host_->desktop().GetCapture(), nullptr);
  Run("up 110 70\n");
}

TEST_F(ShapeToolTest, AHostThatMakesNoObjectGetsNothingInsertedOrRecorded) {
  Start(kEmptyPage);
  host_->new_objects_to_refuse = 1;
  Run("gallery Button_Shapes 1\ndrag 100 100 200 160\n");
  EXPECT_THAT(Objects(), IsEmpty());
  EXPECT_THAT(UndoList(), IsEmpty());
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
}

TEST_F(ShapeToolTest, AShapeDrawnFromAPathToolWhoseObjectLeftThePageIsAnObjectOfItsOwn) {
  Start(kEmptyPage);
  // The new rectangle is the edit target; undone, it is out of the page.
  // From the path tool (which opens no session on it) another shape is
  // drawn: nothing of the rectangle comes back into the page, and with no
  // edited path to join the new shape is an object of its own.
  Run("gallery Button_Shapes 1\ndrag 100 100 200 160\n");
  const json first = Objects();
  Run("undo\ntool Pagewright_PathTool\ngallery Button_Shapes 1\ndrag 100 100 150 150\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_NE(Objects(), first);
  EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
}

TEST_F(ShapeToolTest, TheNewObjectTakesTheDefaultPathFormat) {
  const struct {
    std::string preferences;
    json expected;  // fields of the object in the document file's form; null: absent
  } kCases[] = {
      // Nothing stored: width 1, solid, black, not filled, as the host made it.
      {"{}", {{"lineWidth", 1}, {"stroke", {0, 0, 0}}, {"fill", nullptr}, {"dash", nullptr}, {"opacity", nullptr},
              {"lineCap", nullptr}, {"lineJoin", nullptr}, {"miterLimit", nullptr}}},
      {R"({"PathWidth": 0})", {{"lineWidth", 1}}},
      {R"({"PathWidth": 1000})", {{"lineWidth", 1}}},
      {R"({"PathWidth": 999})", {{"lineWidth", 999}}},
      {R"({"PathWidth": -1})", {{"lineWidth", 1}}},  // read unsigned
      // Dash records: a count, then that many 32-bit lengths.
      {R"({"PathStyle": [2,0,0,0, 3,0,0,0, 5,0,0,0]})", {{"dash", {3, 5}}}},
      {R"({"PathStyle": [1,0,0,0, 3,0,0,0, 5,0,0,0]})", {{"dash", nullptr}}},
      {R"({"PathStyle": [3,0,0,0, 3,0,0,0, 5,0,0,0]})", {{"dash", nullptr}}},
      // A count whose 4 n + 4 wraps to the record's 12 bytes.
      {R"({"PathStyle": [2,0,0,64, 3,0,0,0, 5,0,0,0]})", {{"dash", nullptr}}},
      {R"({"PathStyle": [1,0,0,0, 255,255,255,255]})", {{"dash", nullptr}}},  // negative
      {R"({"PathStyle": [0,0,0,0]})", {{"dash", nullptr}}},
      {R"({"PathStyle": [1,0,0,0, 7,0,0]})", {{"dash", nullptr}}},  // cut short
      {R"({"PathCap": 1, "PathJoin": 2, "PathMiterLimit": 4})",
       {{"lineCap", 1}, {"lineJoin", 2}, {"miterLimit", 4}}},
      {R"({"PathCap": 3, "PathJoin": 7})", {{"lineCap", nullptr}, {"lineJoin", nullptr}}},
      // Colours only with their entries present.
      {R"({"PathSColorSpace": 99, "PathSColor": 255})", {{"stroke", nullptr}}},
      {R"({"PathSColorSpace": 99})", {{"stroke", {0, 0, 0}}}},
      {R"({"PathSColorSpace": 1, "PathSColor": 255})", {{"stroke", {1, 0, 0, 0}}}},
      {R"({"PathSColorSpace": 2, "PathSColor": 51})", {{"stroke", {0.2}}}},
      {R"({"PathFColorSpace": 5, "PathFColor": 255})", {{"fill", {1, 0, 0}}, {"fillRule", "evenOdd"}}},
      {R"({"PathFColorSpace": 99, "PathFColor": 255})", {{"fill", nullptr}}},
      {R"({"PathFColorSpace": 0})", {{"fill", nullptr}}},
      {R"({"PathOpacity": 0})", {{"opacity", nullptr}}},
      {R"({"PathOpacity": 256})", {{"opacity", nullptr}}},
      {R"({"PathOpacity": 128})", {{"opacity", 0.5019608}, {"strokeOpacity", nullptr}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.preferences);
    Start(WithPreferences(c.preferences));
    Run("gallery Button_Shapes 0\ndrag 100 100 200 160\n");
    const json objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    for (const auto& [field, value] : c.expected.items()) {
      SCOPED_TRACE(field);
      if (value.is_null()) {
        EXPECT_FALSE(objects[0].contains(field) && !objects[0][field].is_null()) << objects[0][field];
      } else if (value.is_number_float()) {
        EXPECT_NEAR(objects[0][field].get<double>(), value.get<double>(), 1e-6);
      } else if (value.is_array() && !value.empty() && value[0].is_number_float()) {
        EXPECT_NEAR(objects[0][field][0].get<double>(), value[0].get<double>(), 1e-6);
      } else {
        EXPECT_EQ(objects[0][field], value);
      }
    }
    TearDown();
  }
}

}  // namespace
}  // namespace pagewright::testing
