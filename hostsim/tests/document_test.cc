/*
 * Tests the document model directly, without a plug-in. It covers a page's ordered slots and their
 * position handles, display matrices for every rotation and zoom, and the handle table's statuses
 * as it grows. It also covers page objects' bounding boxes through their matrices, and matrix
 * concatenation and inversion. PageTest builds one 200 by 100 page over its own HandleTable and
 * fills it with shading objects whose box.left acts as a label, so Lefts can read the slot order
 * back.
 */
#include "hostsim/document.h"
#include "hostsim/text_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace hostsim {
namespace {

// The box is the object's only content; each test gives every shading a distinct left edge so
// Lefts can tell them apart.
std::unique_ptr<PageObject> Shading(float left, float bottom, float right, float top) {
  auto object = std::make_unique<PageObject>();
  object->data = ShadingData{Box{left, bottom, right, top}};
  return object;
}

class PageTest : public ::testing::Test {
 protected:
  PageTest() : document_(&handles_, "d") { page_ = document_.AddPage(200, 100, 0); }

  std::vector<float> Lefts() {
    std::vector<float> lefts;
    for (const Page::Slot& slot : page_->slots()) lefts.push_back(std::get<ShadingData>(slot.object->data).box.left);
    return lefts;
  }

  // Declared before document_, so it is constructed first and destroyed last; the document holds
  // its address for its whole life.
  HandleTable handles_;
  Document document_;
  Page* page_;
};

TEST_F(PageTest, PositionsStayValidWhileOtherObjectsComeAndGo) {
  // Inserting after position 0 puts the object at the head of the page, as the HeadPosition check
  // on bottom confirms below.
  const uintptr_t a = page_->InsertAfter(0, Shading(1, 0, 2, 1));
  const uintptr_t b = page_->InsertAfter(a, Shading(2, 0, 3, 1));
  const uintptr_t c = page_->InsertAfter(b, Shading(3, 0, 4, 1));
  const uintptr_t b_object = page_->FindSlot(b)->object->handle;

  std::unique_ptr<PageObject> removed = page_->Remove(b);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(page_->NextPosition(*page_->FindSlot(a)), c);
  EXPECT_EQ(page_->PrevPosition(*page_->FindSlot(c)), a);

  const uintptr_t d = page_->InsertAfter(a, Shading(5, 0, 6, 1));
  const uintptr_t bottom = page_->InsertAfter(0, Shading(0, 0, 1, 1));
  // Traced: after removing b the lefts are 1, 3; d goes after a, giving 1, 5, 3; bottom goes to
  // the head, giving 0, 1, 5, 3.
  EXPECT_THAT(Lefts(), ::testing::ElementsAre(0, 1, 5, 3));
  EXPECT_EQ(page_->HeadPosition(), bottom);
  EXPECT_EQ(page_->TailPosition(), c);
  EXPECT_EQ(page_->NextPosition(*page_->FindSlot(d)), c);

  // The removed object's position is gone; the object itself is the caller's.
  void* object = nullptr;
  EXPECT_EQ(page_->FindSlot(b), nullptr);
  // The table still knows b's position handle and answers Destroyed rather than Unknown, while the
  // removed object's own handle stays Ok with its owner switched to the plug-in.
  EXPECT_EQ(handles_.Find(b, HandleKind::Position, &object), HandleStatus::Destroyed);
  EXPECT_EQ(handles_.Find(b_object, HandleKind::PageObject, &object), HandleStatus::Ok);
  EXPECT_EQ(handles_.Lookup(b_object)->owner, HandleOwner::PlugIn);

  // Putting it back keeps its handle and makes it the page's again.
  const uintptr_t back = page_->InsertAfter(page_->TailPosition(), std::move(removed));
  // Reinsertion gives a new position but keeps the object's handle; PositionOfObject maps that
  // handle back to the new position.
  EXPECT_EQ(page_->FindSlot(back)->object->handle, b_object);
  EXPECT_EQ(handles_.Lookup(b_object)->owner, HandleOwner::Host);
  EXPECT_EQ(page_->PositionOfObject(b_object), back);
}

TEST_F(PageTest, PositionsOfAnotherPageAreNotFound) {
  Page* other = document_.AddPage(10, 10, 0);
  const uintptr_t there = other->InsertAfter(0, Shading(0, 0, 1, 1));
  page_->InsertAfter(0, Shading(0, 0, 1, 1));
  EXPECT_EQ(page_->FindSlot(there), nullptr);
  EXPECT_EQ(page_->FindSlot(0), nullptr);
}

TEST(DisplayMatrixTest, PageCornersLandWhereTheTurnedPageShowsThem) {
  // A 200 x 100 page at 2 pixels per unit, its shown top-left at (10, 20).
  struct Corner {
    float page_x, page_y, device_x, device_y;
  };
  struct Case {
    int rotation;
    // Three corners not on one line fix an affine map completely, so matching them checks the
    // whole matrix.
    Corner corners[3];
  } cases[] = {
      {0, {{0, 100, 10, 20}, {200, 100, 410, 20}, {0, 0, 10, 220}}},
      {90, {{0, 0, 10, 20}, {0, 100, 210, 20}, {200, 0, 10, 420}}},
      {180, {{200, 0, 10, 20}, {0, 0, 410, 20}, {0, 100, 410, 220}}},
      {270, {{200, 100, 10, 20}, {200, 0, 210, 20}, {0, 100, 10, 420}}},
      {-90, {{200, 100, 10, 20}, {200, 0, 210, 20}, {0, 100, 10, 420}}},
      {450, {{0, 0, 10, 20}, {0, 100, 210, 20}, {200, 0, 10, 420}}},
  };
  for (const Case& c : cases) {
    // Traced for rotation 0: page (0, 100) is the shown top-left and lands at (10, 20); (200, 100)
    // lands 200 × 2 further right at 410; (0, 0) lands 100 × 2 lower at 220. The -90 and 450 cases
    // expect the same corners as 270 and 90.
    const Matrix m = DisplayMatrix(200, 100, c.rotation, 2, 10, 20);
    for (const Corner& corner : c.corners) {
      float x, y;
      TransformPoint(m, corner.page_x, corner.page_y, &x, &y);
      EXPECT_FLOAT_EQ(x, corner.device_x) << "rotation " << c.rotation;
      EXPECT_FLOAT_EQ(y, corner.device_y) << "rotation " << c.rotation;
    }
  }
}

TEST(DisplayMatrixTest, ViewsAddTheirRotationToThePagesAndStackPagesDownwards) {
  HandleTable handles;
  Document document(&handles, "d");
  document.AddPage(200, 100, 90);
  document.AddPage(50, 50, 0);
  DocView* view = document.AddView(1, 180);
  PageView* first = view->page_views()[0].get();
  PageView* second = view->page_views()[1].get();
  // 90 + 180: the page's top-right corner shows at the top-left.
  float x, y;
  // The page's 90 plus the view's 180 shows as 270, where the table above puts page (200, 100) at
  // the top-left.
  TransformPoint(first->DisplayMatrix(), 200, 100, &x, &y);
  EXPECT_FLOAT_EQ(x, DocView::kMargin);
  EXPECT_FLOAT_EQ(y, DocView::kMargin);
  const HostDeviceRect rect = first->DeviceRect();
  EXPECT_EQ(rect.right - rect.left, 100);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  // Pages stack downwards with a margin above each, so the second starts after the first's shown
  // height and another margin.
  EXPECT_FLOAT_EQ(second->origin_y, DocView::kMargin + 200 + DocView::kMargin);

  view->SetZoom(2);
  EXPECT_EQ(first->DeviceRect().bottom - first->DeviceRect().top, 400);
  EXPECT_FLOAT_EQ(second->origin_y, DocView::kMargin + 400 + DocView::kMargin);

  // A page added later shows in the existing view too.
  Page* third = document.AddPage(10, 10, 0);
  EXPECT_NE(view->FindPageView(third), nullptr);
}

// Handles past the table's first chunks and next to real ones must still be
// told apart: a neighbour's entry is never taken for a handle the host did
// not make, and entries stay where they are as the table grows.
TEST(HandleTableTest, TellsUnknownDestroyedAndOtherKindsApartAcrossAGrowingTable) {
  HandleTable handles;
  int objects[3000];
  std::vector<uintptr_t> made;
  for (int& object : objects) made.push_back(handles.Add(HandleKind::Position, &object, HandleOwner::Host, "position"));
  const HandleTable::Entry* first = handles.Lookup(made[0]);
  const uintptr_t last = made.back();
  void* found = nullptr;
  EXPECT_EQ(handles.Find(last, HandleKind::Position, &found), HandleStatus::Ok);
  EXPECT_EQ(found, &objects[2999]);
  EXPECT_EQ(handles.Find(0, HandleKind::Position, &found), HandleStatus::Null);
  // Values near real handles: past the last, one byte off it, just below a middle handle and the
  // first one, and a small number; Add made none of them.
  for (uintptr_t unknown : {last + 0x10, last + 1, made[1500] - 8, made[0] - 0x10, uintptr_t{0x10}}) {
    EXPECT_EQ(handles.Find(unknown, HandleKind::Position, &found), HandleStatus::Unknown) << std::hex << unknown;
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(handles.Lookup(unknown), nullptr);
  }
  // Cut to 32 bits, a handle is unknown too.
  EXPECT_EQ(handles.Find(static_cast<uint32_t>(made[7]), HandleKind::Position, &found), HandleStatus::Unknown);
  EXPECT_EQ(handles.Find(made[2048], HandleKind::Page, &found), HandleStatus::WrongKind);
  handles.Destroy(made[2048]);
  EXPECT_EQ(handles.Find(made[2048], HandleKind::Position, &found), HandleStatus::Destroyed);
  handles.Rebind(made[2048], &objects[0]);  // a destroyed handle stays destroyed
  EXPECT_EQ(handles.Find(made[2048], HandleKind::Position, &found), HandleStatus::Destroyed);
  // The first entry's address is unchanged after 3000 Adds.
  EXPECT_EQ(handles.Lookup(made[0]), first);
  EXPECT_EQ(handles.Lookup(made[2047])->Label(), "position");

  // Only entries owned by the plug-in are listed, in the order they were added: made[5] after its
  // owner change, then the menu.
  handles.SetOwner(made[5], HandleOwner::PlugIn);
  const uintptr_t tail = handles.Add(HandleKind::Menu, &objects[1], HandleOwner::PlugIn, "popup menu");
  const auto live = handles.LivePlugInHandles();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].first, made[5]);
  EXPECT_EQ(live[1].first, tail);
  EXPECT_EQ(live[1].second->Label(), "popup menu");
}

TEST(HandleTableTest, PageObjectsAndTheirPartsAreNamedByTheObjectsType) {
  HandleTable handles;
  PageObject path;
  path.data = PathData{};
  const uintptr_t object = path.GiveHandle(&handles, HandleOwner::Host);
  const uintptr_t state = path.PartHandle(&handles, HandleKind::ColorState, &path.fill_color);
  // Asking again for the same part returns the handle made the first time.
  EXPECT_EQ(path.PartHandle(&handles, HandleKind::ColorState, &path.fill_color), state);
  EXPECT_EQ(handles.Lookup(object)->Label(), "path object");
  EXPECT_EQ(handles.Lookup(state)->Label(), "colour state of a path object");
}

TEST(PageObjectTest, BoxesFollowTheContentsThroughTheMatrices) {
  PageObject text;
  TextData hello;
  hello.size = 10;
  for (const char c : std::string("Hello")) hello.items.push_back(TextItem{c, 0});
  text.data = hello;
  text.matrix = Matrix{1, 0, 0, 1, 100, 50};
  // The box starts at the matrix's x offset 100 and spans the glyph widths at size 10: (722 + 556
  // + 222 + 222 + 556) × 10 / 1000 = 22.78, so right is 122.78.
  const Box t = text.BoundingBox();
  EXPECT_FLOAT_EQ(t.left, 100);
  EXPECT_NEAR(t.right, 122.78f, 1e-3);  // Helvetica's widths 722 556 222 222 556
  const HostFont& font = TextFont(hello);
  EXPECT_FLOAT_EQ(t.bottom, 50 + font.Descent() / 100.0f);
  EXPECT_FLOAT_EQ(t.top, 50 + font.Ascent() / 100.0f);
  EXPECT_LT(font.Descent(), 0);
  EXPECT_GT(font.Ascent(), 600);

  PageObject image;
  image.data = ImageData{64, 48};
  image.matrix = Matrix{0, 30, -40, 0, 100, 0};  // turned a quarter
  // The image fills the unit square before its matrix: (x, y) goes to (100 − 40y, 30x), so x spans
  // 60 to 100 and y spans 0 to 30; its 64 by 48 pixels do not change the box.
  const Box i = image.BoundingBox();
  EXPECT_FLOAT_EQ(i.left, 60);
  EXPECT_FLOAT_EQ(i.right, 100);
  EXPECT_FLOAT_EQ(i.bottom, 0);
  EXPECT_FLOAT_EQ(i.top, 30);

  PageObject form;
  FormData contents;
  contents.objects->Append(std::make_unique<PageObject>(std::move(image)));
  form.data = std::move(contents);
  form.matrix = Matrix{2, 0, 0, 2, 0, 0};
  // The form's box is its contents' box through its own matrix: 60..100 by 0..30 doubled gives
  // 120..200 by 0..60.
  const Box f = form.BoundingBox();
  EXPECT_FLOAT_EQ(f.left, 120);
  EXPECT_FLOAT_EQ(f.top, 60);

  std::unique_ptr<PageObject> copy = form.Clone();
  // The clone is unregistered, with handle 0, yet keeps the contents, so its box still reaches
  // 200.
  EXPECT_EQ(copy->handle, 0u);
  EXPECT_FLOAT_EQ(copy->BoundingBox().right, 200);

  PageObject empty_path;
  empty_path.data = PathData{};
  EXPECT_TRUE(IsEmptyBox(empty_path.BoundingBox()));
}

TEST(MatrixTest, ConcatAppliesTheFirstMatrixFirstAndInvertUndoesIt) {
  const Matrix scale{2, 0, 0, 3, 0, 0};
  const Matrix move{1, 0, 0, 1, 10, 20};
  float x, y;
  // Concat(scale, move) scales first: (1, 1) becomes (2, 3), then moves to (12, 23).
  TransformPoint(Concat(scale, move), 1, 1, &x, &y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 23);
  Matrix inverse;
  ASSERT_TRUE(Invert(Concat(scale, move), &inverse));
  TransformPoint(inverse, 12, 23, &x, &y);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 1);
  // The determinant 1 × 4 − 2 × 2 is 0, so this matrix has no inverse.
  EXPECT_FALSE(Invert(Matrix{1, 2, 2, 4, 0, 0}, &inverse));
}

}  // namespace
}  // namespace hostsim
