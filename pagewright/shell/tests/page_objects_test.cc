// Page walks, moving and cloning objects, and the object helpers, against the
// simulated host.
#include "pagewright/shell/page_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using testing::Form;
using testing::Image;
using testing::Path;
using testing::Shading;
using testing::Text;

// Three pages: page_ holds three 5 by 5 images at x = 0, 10 and 20, other_ holds one, and empty_
// holds none.
class PageObjectsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    page_ = AddPage();
    other_ = AddPage();
    empty_ = AddPage();
    for (int i = 0; i < 3; ++i) objects_.push_back(Put(page_, Image(10.0f * i, 0, 10.0f * i + 5, 5)));
    on_other_ = Put(other_, Image(0, 0, 1, 1));
    Load();
  }

  hostsim::Page* page_ = nullptr;
  hostsim::Page* other_ = nullptr;
  hostsim::Page* empty_ = nullptr;
  std::vector<ZPD_PageObject> objects_;
  ZPD_PageObject on_other_ = nullptr;
};

// The index counts from 0 and comes back with the same position that FindObjectPosition finds.
TEST_F(PageObjectsTest, WalksFindPositionsAndIndices) {
  const ZPD_Page page = PageHandle(page_);
  for (int i = 0; i < 3; ++i) {
    const ZPD_Position found = FindObjectPosition(page, objects_[static_cast<size_t>(i)]);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(HostPageGetObjectAt(page, found), objects_[static_cast<size_t>(i)]);
    ZPD_Position position = nullptr;
    EXPECT_EQ(GetObjectIndexAndPosition(page, objects_[static_cast<size_t>(i)], &position), i);
    EXPECT_EQ(position, found);
  }
  EXPECT_EQ(FindObjectPosition(page, on_other_), nullptr);
  ZPD_Position last = nullptr;
  // An object missing from the page gives index 0 and the last position visited, the tail here.
  EXPECT_EQ(GetObjectIndexAndPosition(page, on_other_, &last), 0);  // absent: 0 and the last place visited
  EXPECT_EQ(last, HostPageGetTailPosition(page));
  ZPD_Position none = HostPageGetHeadPosition(page);
  // On an empty page the position passed in is overwritten with null.
  EXPECT_EQ(GetObjectIndexAndPosition(PageHandle(empty_), on_other_, &none), 0);
  EXPECT_EQ(none, nullptr);
}

// The middle image is selected first so the test can check that it leaves the selection.
TEST_F(PageObjectsTest, MovingToAnotherPagePutsACloneOnTopAndRetiresTheObject) {
  const ZPD_PageObject moved = objects_[1];
  App().SetCurrentPageView(PageView(page_), false);
  App().AddToSelection(moved, false);
  const ZPD_PageObject clone = MoveObjectToPage(moved, PageView(page_), PageView(other_));
  ASSERT_NE(clone, nullptr);
  EXPECT_THAT(Objects(page_), ElementsAre(objects_[0], objects_[2]));
  // The clone is added after the target page's existing object, that is on top, and keeps the
  // original's place at x = 10.
  EXPECT_THAT(Objects(other_), ElementsAre(on_other_, clone));
  EXPECT_FLOAT_EQ(ObjectOf(clone)->BoundingBox().left, 10);
  // Out of its page it leaves the selection, and nothing else holds it.
  EXPECT_EQ(App().GetSelectionCount(), 0);
  EXPECT_EQ(ObjectOf(moved), nullptr);

  // When the object is not on the source page, null comes back and the target page stays at two
  // objects.
  EXPECT_EQ(MoveObjectToPage(on_other_, PageView(page_), PageView(other_)), nullptr);  // not on the source page
  EXPECT_EQ(Objects(other_).size(), 2u);
}

// The selection is made in reverse page order; each duplicate must still land directly after its
// own original, giving lefts 0, 0, 10, 20, 20 with the originals at indices 0 and 3.
TEST_F(PageObjectsTest, DuplicatesGoRightAboveTheirOriginalsInSelectionOrder) {
  App().SetCurrentPageView(PageView(page_), false);
  App().AddToSelection(objects_[2], false);
  App().AddToSelection(objects_[0], false);
  DuplicateSelectionInPlace();
  std::vector<float> lefts;
  for (ZPD_PageObject object : Objects(page_)) lefts.push_back(ObjectOf(object)->BoundingBox().left);
  EXPECT_THAT(lefts, ElementsAre(0, 0, 10, 20, 20));
  EXPECT_EQ(Objects(page_)[0], objects_[0]);
  EXPECT_EQ(Objects(page_)[3], objects_[2]);
}

// The text lies two forms deep inside nested; without holds an image and an empty form. A text
// object alone counts, an image does not.
TEST_F(PageObjectsTest, TextIsFoundInFormsAtAnyDepth) {
  std::vector<std::unique_ptr<hostsim::PageObject>> inner;
  inner.push_back(Image(0, 0, 1, 1));
  inner.push_back(Text("deep"));
  std::vector<std::unique_ptr<hostsim::PageObject>> outer;
  outer.push_back(Form(std::move(inner)));
  outer.push_back(Path("M 0 0 L 1 1"));
  const ZPD_PageObject nested = Put(empty_, Form(std::move(outer)));
  std::vector<std::unique_ptr<hostsim::PageObject>> no_text;
  no_text.push_back(Image(0, 0, 1, 1));
  no_text.push_back(Form({}));
  const ZPD_PageObject without = Put(empty_, Form(std::move(no_text)));
  EXPECT_EQ(ContainsTextObject(nested), 1);
  EXPECT_EQ(ContainsTextObject(without), 0);
  EXPECT_EQ(ContainsTextObject(Put(empty_, Form({}))), 0);
  EXPECT_EQ(ContainsTextObject(Put(empty_, Text("t"))), 1);
  EXPECT_EQ(ContainsTextObject(objects_[0]), 0);
}

// Text, images and non-empty paths are selectable, while an empty path, a shading and a form are
// not. Only a path ending in Z counts as closed.
TEST_F(PageObjectsTest, SelectabilityAndClosedPaths) {
  struct Case {
    std::unique_ptr<hostsim::PageObject> object;
    bool selectable;
    int32_t closed;
  } cases[] = {
      {Text("t"), true, 0},
      {Image(0, 0, 1, 1), true, 0},
      {Path("M 0 0 L 5 0 L 5 5"), true, 0},
      {Path("M 0 0 L 5 0 L 5 5 Z"), true, 1},
      {Path(""), false, 0},
      {Shading(0, 0, 1, 1), false, 0},
      {Form({}), false, 0},
  };
  for (Case& c : cases) {
    const std::string type = ObjectTypeName(c.object->type());
    const ZPD_PageObject object = Put(empty_, std::move(c.object));
    EXPECT_EQ(IsSelectablePageObject(object), c.selectable) << type;
    EXPECT_EQ(IsClosedPathObject(object), c.closed) << type;
  }
}

// Each model picks a stock family and keeps only as many leading components as that family uses: 3
// for model 0, 4 for model 1 and 1 for model 2. An unknown model leaves the colour from the last
// case, family 1.
TEST_F(PageObjectsTest, ColoursAreSetInTheModelsStockSpace) {
  const ZPD_ColorState state = HostPageObjectGetColorState(objects_[0]);
  hostsim::PageObject* object = ObjectOf(objects_[0]);
  struct Case {
    int32_t model;
    int32_t family;
    std::vector<float> components;
  } cases[] = {
      {0, 2, {0.1f, 0.2f, 0.3f}},
      {1, 3, {0.1f, 0.2f, 0.3f, 0.4f}},
      {2, 1, {0.1f}},
  };
  for (const Case& c : cases) {
    SetFillColorByModel(state, c.model, 0.1f, 0.2f, 0.3f, 0.4f);
    SetStrokeColorByModel(state, c.model, 0.1f, 0.2f, 0.3f, 0.4f);
    ASSERT_TRUE(object->fill_color && object->stroke_color);
    EXPECT_EQ(object->fill_color->family, c.family);
    EXPECT_EQ(object->fill_color->components, c.components);
    EXPECT_EQ(object->stroke_color->family, c.family);
    EXPECT_EQ(object->stroke_color->components, c.components);
  }
  SetFillColorByModel(state, 99, 1, 1, 1, 1);  // changes nothing
  EXPECT_EQ(object->fill_color->family, 1);
}

// Gray families 1 and 4 carry the gray level in c0 and repeat it in c1 and c2 rounded to 255
// steps: 0.5 * 255 = 127.5 gives 128, and 0.25 * 255 = 63.75 gives 64. Families 2 and 5 map to RGB
// and 3 to CMYK.
TEST_F(PageObjectsTest, HostColoursBecomeColourValuesByTheirSpacesFamily) {
  hostsim::PageObject* object = ObjectOf(objects_[0]);
  const ZPD_ColorState state = HostPageObjectGetColorState(objects_[0]);
  struct Case {
    hostsim::Color color;
    ColorValue expected;
  } cases[] = {
      {{1, {0.5f}, false}, {kColorModelGray, 0.5f, 128 / 255.0f, 128 / 255.0f, 0}},
      {{4, {0.25f}, false}, {kColorModelGray, 0.25f, 64 / 255.0f, 64 / 255.0f, 0}},
      {{2, {0.2f, 0.4f, 0.6f}, false}, {kColorModelRgb, 0.2f, 0.4f, 0.6f, 0}},
      {{5, {0.2f, 0.4f, 0.6f}, false}, {kColorModelRgb, 0.2f, 0.4f, 0.6f, 0}},
      {{3, {0.1f, 0.2f, 0.3f, 0.4f}, false}, {kColorModelCmyk, 0.1f, 0.2f, 0.3f, 0.4f}},
      // Another family keeps the RGB value the host gives.
      {{6, {1, 0, 0}, false}, {kColorModelRgb, 1, 0, 0, 0}},
      {{2, {0.2f, 0.4f, 0.6f}, true}, {kColorModelNone, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    object->fill_color = c.color;
    const ColorValue value = ColorValueFromHostColor(HostColorStateGetFillColor(state));
    EXPECT_EQ(value.model, c.expected.model) << c.color.family;
    EXPECT_FLOAT_EQ(value.c0, c.expected.c0) << c.color.family;
    EXPECT_FLOAT_EQ(value.c1, c.expected.c1) << c.color.family;
    EXPECT_FLOAT_EQ(value.c2, c.expected.c2) << c.color.family;
    EXPECT_FLOAT_EQ(value.c3, c.expected.c3) << c.color.family;
  }
  // With no fill colour at all, no model is reported either.
  object->fill_color.reset();
  EXPECT_EQ(ColorValueFromHostColor(HostColorStateGetFillColor(state)).model, kColorModelNone);
}

// Text size 10 under a matrix scaling by 2 shows at height 20; a non-text object gives 0. The font
// maps 'A' to 65 and gives 0 for code 0x4E2D.
TEST_F(PageObjectsTest, FontHeightIsTheShownSizeOfTheTextState) {
  auto text = Text("scaled", 0, 0, 10);
  text->matrix = hostsim::Matrix{2, 0, 0, 2, 0, 0};
  EXPECT_FLOAT_EQ(GetObjectFontHeight(Put(empty_, std::move(text))), 20);
  EXPECT_EQ(GetObjectFontHeight(objects_[0]), 0);
  const ZPD_Font font = testing::Handle<ZPD_Font>(host_.FontHandle("Helvetica"));
  EXPECT_EQ(MapFontCharCode(font, 'A'), 65u);
  EXPECT_EQ(MapFontCharCode(font, 0x4E2D), 0u);
}

}  // namespace
}  // namespace pagewright
