// Deleting the selection and turning text into paths, with undo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/delete_objects.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Form;
using testing::Image;
using testing::Text;

// Gives the shell fixture helpers to set the selection and to read the document's undo steps.
class DeleteTest : public testing::ShellTest {
 protected:
  // Makes the view current, empties the selection, then adds the objects in the order given.
  void Select(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) {
    App().SetCurrentPageView(view, false);
    App().ClearSelection(false);
    for (ZPD_PageObject object : objects) App().AddToSelection(object, false);
  }
  // Collects the titles of the recorded undo steps, oldest first.
  std::vector<std::u16string> UndoTitles() const {
    std::vector<std::u16string> titles;
    for (const auto& step : document_->undo.steps()) titles.push_back(step.title);
    return titles;
  }
};

TEST_F(DeleteTest, ThreeObjectsFromTheMiddleComeBackInTheirPlaces) {
  hostsim::Page* page = AddPage();
  std::vector<ZPD_PageObject> objects;
  // Six images side by side, each 5 wide and 10 apart, so every one has its own box.
  for (int i = 0; i < 6; ++i) objects.push_back(Put(page, Image(10.0f * i, 0, 10.0f * i + 5, 5)));
  Load();
  const std::string before = ObjectsJson(page);
  const ZPD_PageView view = PageView(page);
  // The selection is out of page order, and the focus and hover are set on selected objects, to
  // check that deleting clears them.
  Select(view, {objects[4], objects[1], objects[2]});
  App().SetFocusObject(objects[2], false);
  App().SetHoverObject(view, objects[4]);
  DeleteSelectedObjects(&App());
  // The objects that remain keep their order.
  EXPECT_EQ(Objects(page), (std::vector<ZPD_PageObject>{objects[0], objects[3], objects[5]}));
  EXPECT_THAT(App().selection, IsEmpty());
  EXPECT_EQ(App().focus_object, nullptr);
  EXPECT_EQ(App().hover_object, nullptr);
  EXPECT_THAT(UndoTitles(), ElementsAre(u"Delete Objects"));
  EXPECT_TRUE(document_->changed);

  // Undo must restore the page's JSON exactly, including the order and geometry of the three
  // objects.
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page), before);
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_EQ(Objects(page).size(), 3u);
}

// A step that removed nothing would be an Undo that changes nothing.
TEST_F(DeleteTest, NothingSelectedRecordsNoStep) {
  hostsim::Page* page = AddPage();
  Put(page, Image(0, 0, 5, 5));
  Load();
  // With an empty selection, the delete must leave the page and the undo list untouched.
  Select(PageView(page), {});
  DeleteSelectedObjects(&App());
  EXPECT_EQ(Objects(page).size(), 1u);
  EXPECT_THAT(UndoTitles(), IsEmpty());
}

TEST_F(DeleteTest, TextInsideARemovedFormRedrawsTheWholePageView) {
  hostsim::Page* page = AddPage();
  std::vector<std::unique_ptr<hostsim::PageObject>> inner;
  inner.push_back(Text("a", 10, 10));
  const ZPD_PageObject form = Put(page, Form(std::move(inner)));
  const ZPD_PageObject image = Put(page, Image(50, 0, 60, 10));
  Load();
  const ZPD_PageView view = PageView(page);
  // A form cannot be selected by a person; the selection is set directly.
  App().SetCurrentPageView(view, false);
  App().selection = {image};
  DeleteSelectedObjects(&App());
  // The invalidations after deleting a plain image are the baseline; deleting the form that holds
  // text must add exactly one more.
  const int plain = HostPageView(page)->invalidations;
  App().selection = {form};
  DeleteSelectedObjects(&App());
  EXPECT_EQ(HostPageView(page)->invalidations, plain + 1);
  EXPECT_THAT(Objects(page), IsEmpty());
}

TEST_F(DeleteTest, TextBecomesASelectedPathInItsPlaceAndTheStepIsRecorded) {
  hostsim::Page* page = AddPage();
  const ZPD_PageObject below = Put(page, Text("below", 10, 10));
  // Three texts at the same spot: the converted one must stay between its neighbours.
  const ZPD_PageObject text = Put(page, Text("abc", 10, 10));
  const ZPD_PageObject above = Put(page, Text("above", 10, 10));
  Load();
  Select(PageView(page), {text});
  ConvertTextToShape(&App());
  const std::vector<ZPD_PageObject> objects = Objects(page);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0], below);
  EXPECT_EQ(objects[2], above);
  EXPECT_EQ(HostPageObjectGetType(objects[1]), kPageObjectPath);
  // A path with points shows that the glyphs gave an outline.
  EXPECT_FALSE(std::get<hostsim::PathData>(ObjectOf(objects[1])->data).points.empty());
  EXPECT_EQ(App().selection, std::vector<ZPD_PageObject>{objects[1]});
  EXPECT_THAT(UndoTitles(), ElementsAre(u"Convert Text to Shape"));
}

TEST_F(DeleteTest, OutlinesTakeTheTextsStatesAndPainting) {
  hostsim::Page* page = AddPage();
  auto styled = Text("abc", 10, 10);
  styled->fill_color = hostsim::Color{3, {1, 0, 0}};
  styled->opacity = 0.5f;
  styled->graph_state.line_width = 3;
  const ZPD_PageObject text = Put(page, std::move(styled));
  Load();
  const ZPD_Path outline = HostPathNew();
  HostPathAppendRect(outline, 0, 0, 4, 2);
  // The outline is a 4 × 2 rectangle at the origin, moved by (100, 50), so its far corner must
  // land at (104, 52).
  const ZPD_PageObject path = PathObjectFromOutline(text, outline, HostMatrixRecord{1, 0, 0, 1, 100, 50});
  ASSERT_NE(path, nullptr);
  const hostsim::PageObject* made = ObjectOf(path);
  const auto& data = std::get<hostsim::PathData>(made->data);
  ASSERT_EQ(data.points.size(), 5u);
  EXPECT_FLOAT_EQ(data.points[2].x, 104);
  EXPECT_FLOAT_EQ(data.points[2].y, 52);
  // Filled text: a filled path (winding), not stroked.
  EXPECT_TRUE(data.fill);
  EXPECT_EQ(data.fill_rule, 2);
  EXPECT_FALSE(data.stroke);
  ASSERT_TRUE(made->fill_color.has_value());
  EXPECT_EQ(made->fill_color->components, (std::vector<float>{1, 0, 0}));
  EXPECT_FLOAT_EQ(made->opacity, 0.5f);
  EXPECT_FLOAT_EQ(made->graph_state.line_width, 3);
  // The new object is destroyed before the handles are checked, leaving only the handles the
  // conversion might have leaked.
  HostPageObjectDestroy(path);
  // The outline went back to the host with the new object made.
  EXPECT_THAT(host_.handles().LivePlugInHandles(), IsEmpty());
}

}  // namespace
}  // namespace pagewright
