// Property changes on the selection through the host: one step per change,
// previews that record one step at their commit, the values shown for mixed
// selections, and the dash patterns.
#include "pagewright/shell/selection_properties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pagewright/shell/tests/pointer_fixture.h"

namespace pagewright {
namespace {

using hostsim::KeyModifiers;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Image;
using testing::Path;
using testing::Text;

// Pointer fixture with a page ready for each test. Tests put their objects on it before
// StartAndSelect.
class SelectionPropertiesTest : public testing::PointerTest {
 protected:
  // Made before each test, so objects can be put in place before the tool starts.
  void SetUp() override { page_ = AddPage(300, 200); }
  // Starts the tool and selects the objects by clicks on the middle of their
  // left edges (an unfilled shape is hit only where it is drawn).
  void StartAndSelect(const std::vector<ZPD_PageObject>& objects) {
    // The tool starts only after the objects are in place, so its view shows them.
    Start();
    for (size_t i = 0; i < objects.size(); ++i) {
      const hostsim::Box b = BoxOf(objects[i]);
      // Half a unit inside the left edge, on the stroke. The first click replaces the selection
      // and later Control clicks add to it.
      Click(At(page_, b.left + 0.5f, (b.bottom + b.top) / 2),
            i == 0 ? KeyModifiers::None : KeyModifiers::Control);
    }
    // A selection equal to `objects`, in order, shows every click hit its own object.
    ASSERT_EQ(Selection(), objects);
  }
  // A closed 40 x 40 outline with its lower-left corner at (x, y) and the given line width.
  ZPD_PageObject PutSquare(float x, float y, float width = 1) {
    const std::string l = std::to_string(x), r = std::to_string(x + 40);
    const std::string b = std::to_string(y), t = std::to_string(y + 40);
    return Put(page_, Path("M " + l + " " + b + " L " + r + " " + b + " L " + r + " " + t + " L " + l + " " + t + " Z",
                           width));
  }
  // Gives mutable access to an object's text data, so tests can change the state without going
  // through the app.
  static hostsim::TextData& TextOf(ZPD_PageObject object) { return std::get<hostsim::TextData>(ObjectOf(object)->data); }
  hostsim::Page* page_ = nullptr;
};

TEST_F(SelectionPropertiesTest, TenPreviewsAndACommitMakeOneStepThatUndoesToTheStateBeforeTheDrag) {
  const ZPD_PageObject square = PutSquare(20, 20);
  StartAndSelect({square});
  const std::string before = ObjectsJson(page_);
  // A final argument of 0 makes each call a preview: the colour is shown but no step is recorded.
  for (int i = 0; i < 10; ++i) SetStrokeColor(&App(), 1, 0, i / 10.0f, 0, 1, 0, 1, 0);
  EXPECT_THAT(UndoTitles(), IsEmpty());
  // The held state is the page as it was before the first preview.
  EXPECT_NE(App().GetHeldPageState(), nullptr);
  // The final argument 1 commits, turning the previews into one step.
  SetStrokeColor(&App(), 1, 0, 1, 0, 0, 0, 1, 1);
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Stroke Color"));
  EXPECT_EQ(App().GetHeldPageState(), nullptr);
  int32_t has = 0;
  ColorValue color;
  // After the commit the selection shares an RGB stroke colour whose first component is 1.
  ASSERT_EQ(GetCommonStrokeColor(App(), &has, &color), 1);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(color.model, kColorModelRgb);
  EXPECT_FLOAT_EQ(color.c0, 1);
  // Undo goes back past every preview to the state before the first one.
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page_), before);
}

// A preview held for one selection must not become the "before" of a change
// of another: undo would then put back the wrong objects.
TEST_F(SelectionPropertiesTest, APreviewHeldForOneSelectionIsDroppedWhenTheSelectionChanges) {
  const ZPD_PageObject a = PutSquare(20, 20);
  const ZPD_PageObject b = PutSquare(120, 20);
  StartAndSelect({a});
  // A preview only, held for a's selection.
  SetOpacity(&App(), 100, 1, 0);
  const std::string a_previewed = ObjectsJson(page_);
  // (120, 40) is on b's left edge, so the selection becomes b alone.
  Click(At(page_, 120, 40));
  ASSERT_THAT(Selection(), ElementsAre(b));
  EXPECT_EQ(App().GetHeldPageState(), nullptr);
  const std::string before_commit = ObjectsJson(page_);
  // Committing on b must start from the page as it is now, with a's preview left in place.
  SetOpacity(&App(), 50, 1, 1);
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page_), before_commit);
  EXPECT_EQ(ObjectsJson(page_), a_previewed);
  // Undo neither removed nor duplicated an object.
  EXPECT_EQ(Objects(page_).size(), 2u);
}

// A step that changed nothing would cut the redo branch for an Undo that
// does nothing.
TEST_F(SelectionPropertiesTest, TurningTheStrokeOffLeavesTextAloneAndRecordsNothing) {
  const ZPD_PageObject text = Put(page_, Text("Hello", 20, 20, 12));
  StartAndSelect({text});
  const std::string before = ObjectsJson(page_);
  // Turning the stroke off on text with no stroke changes nothing, so no step is recorded.
  SetStrokeColor(&App(), 0, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(ObjectsJson(page_), before);
  EXPECT_THAT(UndoTitles(), IsEmpty());
}

TEST_F(SelectionPropertiesTest, AHorizontalScaleOf150StretchesTheTextMatrixAndKeepsTheHeight) {
  const ZPD_PageObject text = Put(page_, Text("Hello", 20, 20, 12));
  StartAndSelect({text});
  // An unscaled text matrix shows as 100.
  EXPECT_EQ(GetCommonHorzScale(App()), 100);
  const float height = GetCommonFontHeight(App());
  // 150 becomes a horizontal factor of 1.5 in the text matrix. The vertical factor stays 1, so the
  // height does not change.
  SetHorzScale(&App(), 150, 1);
  EXPECT_THAT(TextOf(text).text_matrix, ElementsAre(1.5f, 0, 0, 1));
  EXPECT_FLOAT_EQ(GetCommonFontHeight(App()), height);
  EXPECT_EQ(GetCommonHorzScale(App()), 150);
  // Helvetica's widths of "Hello": 722 556 222 222 556 thousandths.
  EXPECT_NEAR(BoxOf(text).right - BoxOf(text).left, 1.5f * 12 * 2.278f, 0.01);
  // Only the change to 150 is recorded.
  SetHorzScale(&App(), 0, 1);  // below 1: nothing at all
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Horz Scale"));
}

TEST_F(SelectionPropertiesTest, FontSizesAreComparedInHundredths) {
  const ZPD_PageObject text = Put(page_, Text("Hello", 20, 20, 12.004f));
  StartAndSelect({text});
  // 12.004 rounds to 12.00, the same as the new size, so nothing changes.
  SetFontSize(&App(), 12, 1);
  EXPECT_THAT(UndoTitles(), IsEmpty());
  TextOf(text).size = 12.01f;
  // 12.01 differs from 12 in the hundredths, so this time the size is set and recorded.
  SetFontSize(&App(), 12, 1);
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Font Size"));
  EXPECT_FLOAT_EQ(TextOf(text).size, 12);
  // A text matrix that doubles the height: the size set is the one shown.
  TextOf(text).text_matrix[3] = 2;
  SetFontSize(&App(), 30, 1);
  EXPECT_FLOAT_EQ(TextOf(text).size, 15);
  EXPECT_FLOAT_EQ(GetCommonFontHeight(App()), 30);
}

// A text state that shows no width or height gives no ratio: the scale and
// the size skip it instead of dividing by zero.
TEST_F(SelectionPropertiesTest, TextWithoutWidthOrHeightIsSkippedNotDividedBy) {
  const ZPD_PageObject text = Put(page_, Text("Hello", 20, 20, 12));
  StartAndSelect({text});
  // Zeros the whole text matrix, so there is no scale to measure.
  for (float& v : TextOf(text).text_matrix) v = 0;
  const std::string before = ObjectsJson(page_);
  // With no ratio to show, the getter falls back to 100.
  EXPECT_EQ(GetCommonHorzScale(App()), 100);
  SetHorzScale(&App(), 150, 1);
  SetFontSize(&App(), 20, 1);
  // Both setters skip the text, so nothing changes, nothing is recorded and no error is reported.
  EXPECT_EQ(ObjectsJson(page_), before);
  EXPECT_THAT(TextOf(text).text_matrix, ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(UndoTitles(), IsEmpty());
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(SelectionPropertiesTest, TextStateSettersChangeOnlyTextAndRecordOneStepEach) {
  const ZPD_PageObject text = Put(page_, Text("Hi there", 20, 20, 10));
  const ZPD_PageObject square = PutSquare(150, 20);
  StartAndSelect({text, square});
  // Each setter records its own step. The square, which has no text state, is left as it was.
  SetCharSpace(&App(), 2, 1);
  SetWordSpace(&App(), 3, 1);
  SetTextRenderMode(&App(), 6, 1);
  EXPECT_FLOAT_EQ(TextOf(text).char_space, 2);
  EXPECT_FLOAT_EQ(TextOf(text).word_space, 3);
  EXPECT_EQ(TextOf(text).render_mode, 6);
  // Helvetica's widths of "Hi there" (3501 thousandths at size 10), plus 8 x 2
  // and one blank of 3.
  EXPECT_NEAR(BoxOf(text).right - BoxOf(text).left, 35.01f + 16 + 3, 0.01);
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Char Space", "Set Word Space", "Set Text mode"));
  // The square counts as having none of these: its neutral values differ.
  EXPECT_FLOAT_EQ(GetCommonCharSpace(App()), -1);
  App().RemoveFromSelection(square, false);
  EXPECT_FLOAT_EQ(GetCommonCharSpace(App()), 2);
  EXPECT_FLOAT_EQ(GetCommonWordSpace(App()), 3);
  EXPECT_EQ(GetCommonTextRenderMode(App()), 2);
}

TEST_F(SelectionPropertiesTest, CommonValuesOfMixedSelections) {
  const ZPD_PageObject solid = PutSquare(20, 20, 2);
  const ZPD_PageObject dashed = PutSquare(120, 20, 3);
  // Only the dashed square gets dashes, half opacity and a round join.
  ObjectOf(dashed)->graph_state.dashes = {4, 3, 2, 3};
  ObjectOf(dashed)->opacity = 128 / 255.0f;
  ObjectOf(dashed)->graph_state.line_join = 1;
  StartAndSelect({solid, dashed});
  // Widths 2 and 3 differ, so -1 is shown.
  EXPECT_FLOAT_EQ(GetCommonLineWidth(App()), -1);
  EXPECT_EQ(GetCommonLineJoin(App()), -1);
  // Values both squares share are shown as they are: cap 0, miter limit 10.
  EXPECT_EQ(GetCommonLineCap(App()), 0);
  EXPECT_FLOAT_EQ(GetCommonMiterLimit(App()), 10);
  EXPECT_EQ(GetCommonDashStyle(App()), 0);
  std::vector<float> dashes;
  GetCommonDashArray(App(), &dashes);
  EXPECT_THAT(dashes, IsEmpty());
  // The opacities differ, so -1 is shown.
  EXPECT_EQ(GetCommonOpacity(App()), -1);
  EXPECT_EQ(GetCommonClosedPath(App()), 1);
  App().RemoveFromSelection(solid, false);
  // Stroke alpha 255 and fill alpha 128 show 128.
  EXPECT_EQ(GetCommonOpacity(App()), 128);
  // With only the dashed square selected, its array {4, 3, 2, 3} matches preset 4.
  EXPECT_EQ(GetCommonDashStyle(App()), 4);
  SetDashStyle(&App(), 6, 1);
  // Preset 6 writes its array into the dashed square.
  EXPECT_THAT(ObjectOf(dashed)->graph_state.dashes, ElementsAre(8, 4, 4, 4));
  SetDashArray(&App(), {1, 2, 3}, 1);
  // A custom array matches no preset, so -1 is shown.
  EXPECT_EQ(GetCommonDashStyle(App()), -1);
  SetDashStyle(&App(), 7, 1);  // no such preset
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Miter Limit", "Set Miter Limit"));

  App().ClearSelection(false);
  // With nothing selected the getters show -1, and the fill getter returns 0.
  EXPECT_FLOAT_EQ(GetCommonLineWidth(App()), -1);
  EXPECT_FLOAT_EQ(GetCommonFontHeight(App()), -1);
  int32_t has = 0;
  ColorValue color;
  EXPECT_EQ(GetCommonFillColor(App(), &has, &color), 0);
}

TEST_F(SelectionPropertiesTest, FillAndStrokeColoursAreSharedOnlyWhenEqual) {
  const ZPD_PageObject a = PutSquare(20, 20);
  const ZPD_PageObject b = PutSquare(120, 20);
  StartAndSelect({a, b});
  // Sentinel values, so the test can tell which outputs the getter writes.
  int32_t has = -1, model = -1;
  COLORREF ref = 1;
  // Neither is filled: they agree on no fill.
  ASSERT_EQ(GetCommonFillColorRef(App(), &has, &model, &ref), 1);
  EXPECT_EQ(has, 0);
  SetFillColor(&App(), 1, 0, 0, 0.5f, 1, 0, 1, 1);
  ASSERT_EQ(GetCommonFillColorRef(App(), &has, &model, &ref), 1);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(model, kColorModelRgb);
  // Components 0, 0.5 and 1 become 0, 128 and 255.
  EXPECT_EQ(ref, MakeColorRef(0, 128, 255));
  ASSERT_EQ(GetCommonFillRGB(App(), &has, &ref), 1);
  EXPECT_EQ(ref, MakeColorRef(0, 128, 255));
  App().RemoveFromSelection(a, false);
  // Turns off b's fill while a is out of the selection. Once a is back, the two fills differ and
  // the getter returns 0.
  SetFillColor(&App(), 0, 0, 0, 0, 0, 0, 1, 1);
  App().AddToSelection(a, false);
  EXPECT_EQ(GetCommonFillColorRef(App(), &has, &model, &ref), 0);
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Fill Color", "Set Fill Color"));
}

TEST_F(SelectionPropertiesTest, TheGeneralPageEditsKeepTheOtherEdgesAndTheBarShowsTheFontSize) {
  const ZPD_PageObject image = Put(page_, Image(20, 30, 120, 80));
  StartAndSelect({image});
  // Setting the width keeps the left edge and the height.
  SetObjectWidth(&App(), image, 200);
  EXPECT_NEAR(BoxOf(image).left, 20, 0.01);
  EXPECT_NEAR(BoxOf(image).right, 220, 0.01);
  EXPECT_NEAR(BoxOf(image).top - BoxOf(image).bottom, 50, 0.01);
  SetObjectLeft(&App(), image, 5);
  SetObjectBottom(&App(), image, 6);
  SetObjectHeight(&App(), image, 10);
  EXPECT_NEAR(BoxOf(image).left, 5, 0.01);
  // Moving the left edge keeps the width of 200, so the right edge becomes 205.
  EXPECT_NEAR(BoxOf(image).right, 205, 0.01);
  EXPECT_NEAR(BoxOf(image).bottom, 6, 0.01);
  // Setting the height keeps the new bottom at 6, so the top becomes 6 + 10.
  EXPECT_NEAR(BoxOf(image).top, 16, 0.01);
  // Each of the four edits is its own step.
  EXPECT_EQ(UndoTitles().size(), 4u);

  const ZPD_PageObject text = Put(page_, Text("Hello", 20, 150, 12));
  // Lands on the text drawn from (20, 150), so the click selects it.
  Click(At(page_, 30, 153));
  ASSERT_THAT(Selection(), ElementsAre(text));
  SetObjectHeight(&App(), text, 24);
  // Setting a text object's height sets its font size, which the format bar then shows.
  EXPECT_NEAR(host_.ribbon().format_bar().font_size, 24, 0.01);
}

TEST_F(SelectionPropertiesTest, RemovingClipPathsTakesThemOffInOneStep) {
  const ZPD_PageObject image = Put(page_, Image(20, 30, 120, 80));
  std::string error;
  // Gives the image a clip path before the tool starts.
  ASSERT_TRUE(hostsim::ParsePathData("M 30 40 L 50 40 L 50 60 L 30 60 Z", &ObjectOf(image)->clip_path, &error));
  StartAndSelect({image});
  const std::string before = ObjectsJson(page_);
  // Every clip path in the selection is taken off as one step, and undo brings it back.
  RemoveClipPaths(&App());
  EXPECT_TRUE(ObjectOf(image)->clip_path.empty());
  EXPECT_THAT(UndoTitles(), ElementsAre("Remove Clip"));
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page_), before);
}

TEST(DashPatternTest, PresetsAndTheirBytes) {
  struct Case {
    std::vector<float> dashes;
    int32_t style;
    std::vector<uint8_t> bytes;
  };
  // Each case pairs a dash array with the style DashStyleFromArray must find for it and the bytes
  // SerializeDashArray must write.
  const Case cases[] = {
      {{}, 0, {0, 0, 0, 0}},
      {{2, 2}, 1, {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}},
      {{4, 3, 16, 3}, 5, {4, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0}},
      {{8, 4, 4, 4}, 6, {4, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}},
      {{4.7f, 3}, -1, {2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}},
      {{-1.5f, 300}, -1, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 1, 0, 0}},
      // Truncation saturates: nothing here overflows into another value.
      {{1e20f, std::numeric_limits<float>::quiet_NaN()}, -1, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    // Serialisation appends to the given vector, which starts empty here.
    SerializeDashArray(c.dashes, &bytes);
    EXPECT_THAT(bytes, ElementsAreArray(c.bytes));
    EXPECT_EQ(DashStyleFromArray(c.dashes), c.style);
  }
  // Every preset from 0 to 6 is found again from its own array.
  for (int32_t style = 0; style <= 6; ++style) EXPECT_EQ(DashStyleFromArray(DashPreset(style)), style);
  // Style 7 has no preset, so its array is empty.
  EXPECT_THAT(DashPreset(7), IsEmpty());
}

}  // namespace
}  // namespace pagewright
