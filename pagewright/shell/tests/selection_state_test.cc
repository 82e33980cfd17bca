// The application object's selection state, driven through the simulated host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using testing::Image;
using ::testing::IsEmpty;
using testing::Path;
using testing::Shading;
using testing::Text;

// The object's page box in the view's device pixels, as the host maps it.
HostDeviceRect HostDeviceBox(const hostsim::PageView& view, const hostsim::PageObject& object) {
  const hostsim::Box box = hostsim::TransformBox(view.DisplayMatrix(), object.BoundingBox());
  return HostDeviceRect{hostsim::RoundToInt(box.left), hostsim::RoundToInt(box.bottom), hostsim::RoundToInt(box.right),
                        hostsim::RoundToInt(box.top)};
}

// Compares all four edges field by field; the tests use it wherever two device rects must match
// exactly.
bool SameRect(const HostDeviceRect& a, const HostDeviceRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Fixture with one 200 x 100 page holding one object of each kind the selection code
// distinguishes, plus a second empty page, so a test can switch page views.
class SelectionTest : public testing::ShellTest {
 protected:
  // Options go straight to the shell fixture; the default builds the normal host, and
  // ClassicSelectionTest passes the classic interface mode instead.
  explicit SelectionTest(hostsim::HostOptions options = {}) : ShellTest(options) {}

  // Object order matters: text_ is put first and so is the bottom-most, which
  // HeldPageStateSnapshotsTheSelectionUntilDropped relies on when it reads the snapshot's first
  // entry.
  void SetUp() override {
    page_ = AddPage(200, 100);
    text_ = Put(page_, Text("Hello", 10, 20));
    path_ = Put(page_, Path("M 50 50 L 80 70"));
    image_ = Put(page_, Image(100, 10, 140, 40));
    path2_ = Put(page_, Path("M 0 0 L 5 5 L 5 0 Z"));
    shading_ = Put(page_, Shading(0, 0, 10, 10));
    form_ = Put(page_, testing::Form({}));
    empty_path_ = Put(page_, Path(""));
    second_page_ = AddPage(100, 100);
    Load(2, 90);
    // Making page_'s view current here means every test starts with an empty selection on the
    // first page; AnotherPageView... then switches to second_page_.
    App().SetCurrentPageView(PageView(page_), false);
  }
  hostsim::Page* page_ = nullptr;
  hostsim::Page* second_page_ = nullptr;
  // Handles the host returned for each object put on page_; shading_, form_ and empty_path_ are
  // the ones AddToSelection refuses.
  ZPD_PageObject text_, path_, image_, path2_, shading_, form_, empty_path_;
};

// Only adds and removes passed true redraw. The two adds passed false leave the count at 1, so the
// single remove at the end takes it to 2.
TEST_F(SelectionTest, AddingRedrawsTheObjectsBoxOnceAndRefusesWhatMayNotBeSelected) {
  CPagewrightApp& app = App();
  app.AddToSelection(text_, true);
  ASSERT_EQ(view_->redraws.size(), 1u);
  EXPECT_EQ(view_->redraws[0].kind, hostsim::Redraw::Kind::InvalidateRect);
  const HostDeviceRect box = HostDeviceBox(*HostPageView(page_), *ObjectOf(text_));
  // The invalidated rect is the object's device box grown by one pixel: left and top less one,
  // right and bottom plus one.
  EXPECT_TRUE(
      SameRect(view_->redraws[0].rect, HostDeviceRect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}));

  app.AddToSelection(text_, true);  // selected already: nothing at all
  // Shading, form and empty path are each refused without a redraw, so the count stays at the one
  // from the first add.
  for (ZPD_PageObject refused : {shading_, form_, empty_path_}) app.AddToSelection(refused, true);
  EXPECT_EQ(view_->redraws.size(), 1u);
  app.AddToSelection(path_, false);
  app.AddToSelection(image_, false);
  EXPECT_THAT(app.selection, ElementsAre(text_, path_, image_));
  // Indexes follow insertion order: index 2 is image_, added third, and index 3 or a negative
  // index gives null.
  EXPECT_EQ(app.GetSelectedObject(2), image_);
  EXPECT_EQ(app.GetSelectedObject(3), nullptr);
  EXPECT_EQ(app.GetSelectedObject(-1), nullptr);

  app.RemoveFromSelection(path_, true);
  EXPECT_THAT(app.selection, ElementsAre(text_, image_));
  EXPECT_EQ(view_->redraws.size(), 2u);

  // Clearing asks for one whole-view Refresh rather than an invalidate per selected object.
  app.ClearSelection(true);
  ASSERT_EQ(view_->redraws.size(), 3u);
  EXPECT_EQ(view_->redraws[2].kind, hostsim::Redraw::Kind::Refresh);
  app.ClearSelection(true);  // nothing selected: nothing to redraw
  EXPECT_EQ(view_->redraws.size(), 3u);
}

// Each case starts from an empty selection. Text gives 1, paths 2 and an image 3; an empty or
// mixed selection gives -1.
TEST_F(SelectionTest, SelectionTypeIsTheSharedTypeOrMinusOne) {
  struct Case {
    std::vector<ZPD_PageObject> selected;
    int32_t type;
  } cases[] = {
      {{}, -1}, {{text_}, 1}, {{path_, path2_}, 2}, {{image_}, 3}, {{text_, path_}, -1}, {{path_, image_}, -1},
  };
  for (const Case& c : cases) {
    App().ClearSelection(false);
    for (ZPD_PageObject object : c.selected) App().AddToSelection(object, false);
    // The streamed size helps tell a failing case apart.
    EXPECT_EQ(App().GetSelectionType(), c.type) << c.selected.size();
  }
}

TEST_F(SelectionTest, SelectionBoxesAreUnionsOfTheObjectsBoxes) {
  CPagewrightApp& app = App();
  const HostPageRect untouched{1, 2, 3, 4};
  // With nothing selected, the rect passed in comes back unchanged, and the device box is all
  // zeros.
  const HostPageRect none = app.GetSelectionPageBox(untouched);
  EXPECT_EQ(none.left, 1);
  EXPECT_EQ(none.top, 4);
  const HostDeviceRect empty = app.GetSelectionDeviceBox();
  EXPECT_TRUE(SameRect(empty, HostDeviceRect{0, 0, 0, 0}));

  app.AddToSelection(path_, false);
  app.AddToSelection(image_, false);
  const HostPageRect page_box = app.GetSelectionPageBox(untouched);
  // Union of the path (x 50 to 80, y 50 to 70) and the image (x 100 to 140, y 10 to 40): left 50,
  // bottom 10, right 140, top 70.
  EXPECT_FLOAT_EQ(page_box.left, 50);
  EXPECT_FLOAT_EQ(page_box.bottom, 10);
  EXPECT_FLOAT_EQ(page_box.right, 140);
  EXPECT_FLOAT_EQ(page_box.top, 70);

  const HostDeviceRect a = HostDeviceBox(*HostPageView(page_), *ObjectOf(path_));
  const HostDeviceRect b = HostDeviceBox(*HostPageView(page_), *ObjectOf(image_));
  const HostDeviceRect device = app.GetSelectionDeviceBox();
  // The device union takes the smaller left and top and the larger right and bottom of the two
  // boxes the host maps.
  EXPECT_TRUE(SameRect(device, HostDeviceRect{std::min(a.left, b.left), std::min(a.top, b.top),
                                              std::max(a.right, b.right), std::max(a.bottom, b.bottom)}));
}

// The view made current in SetUp was handed to the document as its selection handler's data, so
// that data must follow each view change.
TEST_F(SelectionTest, AnotherPageViewEmptiesTheSelectionAndTakesTheDocumentsSelection) {
  CPagewrightApp& app = App();
  const ZPD_PageView first = PageView(page_);
  EXPECT_EQ(document_->selection_handler, "SelectPageObject");
  EXPECT_EQ(document_->selection_data, reinterpret_cast<uintptr_t>(first));

  app.AddToSelection(text_, false);
  app.paste_point = DevicePoint{5, 6};
  // Setting the view that is already current changes nothing, even when passed true: the selection
  // and the paste point stay.
  app.SetCurrentPageView(first, true);  // unchanged
  EXPECT_THAT(app.selection, ElementsAre(text_));
  EXPECT_EQ(app.paste_point.x, 5);

  const ZPD_PageView second = PageView(second_page_);
  app.SetCurrentPageView(second, false);
  EXPECT_THAT(app.selection, IsEmpty());
  EXPECT_EQ(app.paste_point.x, 0);
  EXPECT_EQ(app.paste_point.y, 0);
  EXPECT_EQ(app.current_page_view, second);
  EXPECT_EQ(document_->selection_data, reinterpret_cast<uintptr_t>(second));
  // A view change passed false empties the selection without any redraw.
  EXPECT_THAT(view_->redraws, IsEmpty());
}

// Each call to HostPageViewGetWindow counts as one frame invalidated.
TEST_F(SelectionTest, HoverInvalidatesTheNewFrameAndTheOldOne) {
  CPagewrightApp& app = App();
  const ZPD_PageView view = PageView(page_);
  struct Step {
    ZPD_PageView view;
    ZPD_PageObject object;
    size_t frames;  // windows asked for
  } steps[] = {
      {view, text_, 1},       // new frame only
      {view, text_, 0},       // unchanged
      {view, path_, 2},       // new and old
      {view, nullptr, 1},     // old only
      {nullptr, nullptr, 0},  // the old pair had no object
  };
  // Steps run in order, each against the hover left by the one before. Text over nothing redraws
  // one frame, path over text redraws two, and clearing the object redraws the old frame only.
  for (const Step& step : steps) {
    const size_t before = host_.call_position();
    app.SetHoverObject(step.view, step.object);
    EXPECT_EQ(Count(CallsSince(before), "HostPageViewGetWindow"), step.frames);
    EXPECT_EQ(app.GetHoverPageView(), step.view);
    EXPECT_EQ(app.GetHoverObject(), step.object);
  }
}

// Selection order is image then text, yet entry 0 has index 0, the text: the snapshot follows page
// order, not selection order.
TEST_F(SelectionTest, HeldPageStateSnapshotsTheSelectionUntilDropped) {
  CPagewrightApp& app = App();
  app.AddToSelection(image_, false);
  app.AddToSelection(text_, false);
  app.HoldPageState();
  ASSERT_NE(app.GetHeldPageState(), nullptr);
  EXPECT_EQ(app.GetHeldPageState()->Count(), 2);
  EXPECT_EQ(app.GetHeldPageState()->GetEntry(0).index, 0);  // text, the bottom-most
  EXPECT_EQ(host_.loose_object_count(), 2u);

  // Holding again frees the previous snapshot before taking the new one, so the host's loose count
  // stays at 2 instead of reaching 4.
  app.HoldPageState();  // the older one goes first
  EXPECT_EQ(host_.loose_object_count(), 2u);
  app.ResetTransientState();
  EXPECT_EQ(app.GetHeldPageState(), nullptr);
  EXPECT_EQ(host_.loose_object_count(), 0u);
}

// Fonts are looked up by PDF document and name together, so the same name maps to different fonts
// in different documents.
TEST_F(SelectionTest, FontMapsAreKeptPerPdfDocument) {
  CPagewrightApp& app = App();
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(HostAppGetActiveDocument());
  // A second document handle, distinct from pdf, used only as a map key.
  const ZPD_PdfDocument other = testing::Handle<ZPD_PdfDocument>(0x99);
  const ZPD_Font helvetica = testing::Handle<ZPD_Font>(host_.FontHandle("Helvetica"));
  const ZPD_Font courier = testing::Handle<ZPD_Font>(host_.FontHandle("Courier"));
  EXPECT_EQ(app.FindDocumentFont(pdf, u"Helvetica"), nullptr);
  app.SetDocumentFont(pdf, u"Helvetica", helvetica);
  app.SetDocumentFont(other, u"Helvetica", courier);
  EXPECT_EQ(app.FindDocumentFont(pdf, u"Helvetica"), helvetica);
  EXPECT_EQ(app.FindDocumentFont(pdf, u"Courier"), nullptr);
  // Dropping one document's fonts leaves the other document's map untouched; DropAllDocumentFonts
  // then empties every map.
  app.DropDocumentFonts(pdf);
  EXPECT_EQ(app.FindDocumentFont(pdf, u"Helvetica"), nullptr);
  EXPECT_EQ(app.FindDocumentFont(other, u"Helvetica"), courier);
  app.DropAllDocumentFonts();
  EXPECT_EQ(app.FindDocumentFont(other, u"Helvetica"), nullptr);
}

// An object taken out of its page leaves the selection, the focus and the
// hover at once, and is freed when the last other reference lets go.
TEST_F(SelectionTest, ObjectsTakenOutOfAPageAreFreedWhenTheLastReferenceLetsGo) {
  CPagewrightApp& app = App();
  const ZPD_PageView view = PageView(page_);
  const ZPD_Page page = PageHandle(page_);
  // Walks positions from the page head until the object is reached, removes it there and hands the
  // removed object to RetireObject.
  auto take_out = [&](ZPD_PageObject object) {
    ZPD_Position position = HostPageGetHeadPosition(page);
    while (HostPageGetObjectAt(page, position) != object) HostPageGetNextObject(page, &position);
    app.RetireObject(HostPageRemoveObject(page, position));
  };
  // The host forgets an object once it is freed, so a null lookup means the object is gone.
  auto alive = [&](ZPD_PageObject object) { return ObjectOf(object) != nullptr; };

  app.AddToSelection(text_, false);
  app.SetFocusObject(text_, false);
  app.SetHoverObject(view, text_);
  app.SetEditTarget(view, text_, DevicePoint{3, 4});
  // Retiring takes text_ out of the selection, the focus and the hover at once; only the edit
  // target still refers to it.
  take_out(text_);
  EXPECT_EQ(app.GetSelectionCount(), 0);
  EXPECT_EQ(app.GetFocusObject(), nullptr);
  EXPECT_EQ(app.GetHoverObject(), nullptr);
  EXPECT_TRUE(alive(text_));  // still the edit target
  EXPECT_EQ(app.CountRetiredObjects(), 1);
  // Clearing the edit target drops the last reference, so the retired object is freed and the
  // retired count goes back to 0.
  app.SetEditTarget(nullptr, nullptr, DevicePoint{0, 0});
  EXPECT_FALSE(alive(text_));
  EXPECT_EQ(app.CountRetiredObjects(), 0);

  take_out(image_);  // nothing refers to it
  EXPECT_FALSE(alive(image_));

  app.AddToSelection(path_, false);
  app.SetEditTarget(view, path_, DevicePoint{0, 0});
  // path_ stays alive as the edit target after leaving the selection; Unload must then free it.
  take_out(path_);
  EXPECT_TRUE(alive(path_));
  // Shut-down lets go of everything; the host finds nothing leaked.
  Unload();
}

// The property panel records one refresh after a selection change while it is visible, and none
// once hidden.
TEST_F(SelectionTest, SelectionChangesReachThePropertyPanelWhenItIsShown) {
  hostsim::PropertyPanel* panel = host_.property_panel();
  panel->refreshes.clear();
  App().AddToSelection(text_, false);
  App().OnSelectionChanged(0);
  EXPECT_THAT(panel->refreshes, ElementsAre(99));
  // The count shows the panel asked the provider again before showing its content.
  EXPECT_EQ(panel->shown.count, 1);  // the panel asked the provider
  panel->visible = false;
  App().OnSelectionChanged(0);
  EXPECT_THAT(panel->refreshes, ElementsAre(99));
}

TEST_F(SelectionTest, OnSelectionChangedBringsTheFormatBarForwardForOneObject) {
  CPagewrightApp& app = App();
  hostsim::Ribbon& ribbon = host_.ribbon();
  hostsim::RibbonCategory* edit = ribbon.FindCategory("Ribbon_Category_Edit");
  // The edit category is made active first so the test can check it is restored once the selection
  // empties.
  ribbon.SetActiveCategory(edit);
  auto select = [&](std::vector<ZPD_PageObject> objects) {
    app.ClearSelection(false);
    for (ZPD_PageObject object : objects) app.AddToSelection(object, false);
    app.OnSelectionChanged(1);
  };

  // One text object shows the bar titled "Text Tools" but keeps the edit category active.
  select({text_});
  EXPECT_TRUE(ribbon.format_bar().shown);
  EXPECT_EQ(ribbon.format_bar().title, u"Text Tools");
  EXPECT_EQ(ribbon.active_category(), edit);

  select({});
  EXPECT_FALSE(ribbon.format_bar().shown);
  select({path_});
  EXPECT_TRUE(ribbon.format_bar().shown);
  // One path switches the ribbon to the format category.
  EXPECT_EQ(ribbon.active_category()->name, hostsim::Ribbon::kFormatCategory);

  // Two objects leave the bar and the category as they were.
  select({path_, path2_});
  EXPECT_TRUE(ribbon.format_bar().shown);
  EXPECT_EQ(ribbon.active_category()->name, hostsim::Ribbon::kFormatCategory);

  select({});
  EXPECT_FALSE(ribbon.format_bar().shown);
  EXPECT_EQ(ribbon.active_category(), edit);
  // Emptying the selection hides the bar, brings back the edit category and clears the saved
  // category.
  EXPECT_EQ(app.saved_ribbon_category, nullptr);

  // Without show category 1 the ribbon is not touched.
  app.AddToSelection(path_, false);
  // Passed 0, OnSelectionChanged leaves the ribbon alone, so the bar stays hidden even with a path
  // selected.
  app.OnSelectionChanged(0);
  EXPECT_FALSE(ribbon.format_bar().shown);
}

// Runs the same SetUp under the classic interface mode.
class ClassicSelectionTest : public SelectionTest {
 protected:
  ClassicSelectionTest() : SelectionTest(hostsim::HostOptions{hostsim::UserInterfaceMode::Classic}) {
    // The toolbar must exist before SetUp and the test body, which look it up by this name.
    host_.classic_ui().AddToolbar("ShapeFormat");
  }
};

TEST_F(ClassicSelectionTest, AShapeSelectionShowsTheShapeToolbarAndLeavesTheRibbonAlone) {
  hostsim::Toolbar* toolbar = host_.classic_ui().FindToolbar("ShapeFormat");
  App().AddToSelection(text_, false);
  App().OnSelectionChanged(1);
  // A text selection leaves the shape toolbar hidden; only the path selection below shows it.
  EXPECT_FALSE(toolbar->shown);
  App().ClearSelection(false);
  App().AddToSelection(path_, false);
  App().OnSelectionChanged(1);
  EXPECT_TRUE(toolbar->shown);
  // Without a ribbon the format bar itself shows the path's format.
  EXPECT_TRUE(host_.ribbon().format_bar().shown);
}

}  // namespace
}  // namespace pagewright
