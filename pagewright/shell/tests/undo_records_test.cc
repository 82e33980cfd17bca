// Page-state snapshots and undo records, undone and redone by the simulated
// host's undo list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pagewright/host/host_calls.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/tests/shell_fixture.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using testing::Image;
using ::testing::IsEmpty;
using testing::Path;
using testing::Text;

class UndoTest : public testing::ShellTest {
 protected:
  ZPD_Document Document() const { return testing::Handle<ZPD_Document>(document_->handle()); }
  std::u16string Title(uint32_t id) const { return App().LoadResourceString(id); }

  // The page's objects become what a delete leaves, recorded as a removal.
  void Delete(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) {
    auto* before = new CPW_PageState(view, objects);
    const ZPD_Page page = HostPageViewGetPage(view);
    for (ZPD_PageObject object : objects) {
      App().RetireObject(HostPageRemoveObject(page, FindObjectPosition(page, object)));
    }
    ASSERT_EQ(
        PushUndoItem(Document(), Title(7139).c_str(), new CPWUndoItem(&App(), view, before, nullptr, kUndoModeRemoved)),
        1);
    before->Release();
  }

  // Copies of the objects go on top of the page, recorded as an addition.
  std::vector<ZPD_PageObject> Paste(ZPD_PageView view, const std::vector<ZPD_PageObject>& sources) {
    const ZPD_Page page = HostPageViewGetPage(view);
    std::vector<ZPD_PageObject> pasted;
    for (ZPD_PageObject source : sources) {
      const ZPD_PageObject clone = ClonePageObject(source);
      HostPageInsertObject(page, HostPageGetTailPosition(page), clone);
      pasted.push_back(clone);
    }
    CPW_PageState after(view, pasted);
    EXPECT_EQ(PushUndoItem(Document(), Title(7145).c_str(), new CPWUndoItem(&App(), view, nullptr, &after, 0)), 1);
    return pasted;
  }

  // The objects move by (dx, dy), recorded as a change.
  void Move(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects, float dx, float dy) {
    CPW_PageState before(view, objects);
    for (ZPD_PageObject object : objects) TransformPageObject(object, TranslationMatrix(dx, dy));
    CPW_PageState after(view, objects);
    EXPECT_EQ(
        PushUndoItem(Document(), Title(7140).c_str(), new CPWUndoItem(&App(), view, &before, &after, kUndoModeChanged)),
        1);
  }
};

TEST_F(UndoTest, SnapshotsAreSortedByIndexAndHoldOnlyObjectsOfThePage) {
  hostsim::Page* page = AddPage();
  hostsim::Page* other = AddPage();
  std::vector<ZPD_PageObject> objects;
  for (int i = 0; i < 4; ++i) objects.push_back(Put(page, Image(10.0f * i, 0, 10.0f * i + 5, 5)));
  const ZPD_PageObject elsewhere = Put(other, Image(0, 0, 1, 1));
  Load();
  CPW_PageState snapshot(PageView(page), {objects[3], objects[0], elsewhere, objects[2], objects[0]});
  ASSERT_EQ(snapshot.Count(), 3);
  EXPECT_EQ(snapshot.GetEntry(0).index, 0);
  EXPECT_EQ(snapshot.GetEntry(1).index, 2);
  EXPECT_EQ(snapshot.GetEntry(2).index, 3);
  EXPECT_EQ(snapshot.GetEntry(3).clone, nullptr);
  // Clones, in no page, with their originals' boxes.
  EXPECT_EQ(host_.loose_object_count(), 3u);
  EXPECT_FLOAT_EQ(ObjectOf(snapshot.GetEntry(1).clone)->BoundingBox().left, 20);
  const HostPagePoint top_left = SnapshotTopLeft(snapshot);
  EXPECT_FLOAT_EQ(top_left.x, 0);
  EXPECT_FLOAT_EQ(top_left.y, 5);
  EXPECT_FALSE(SnapshotHasText(snapshot));

  CPW_PageState taken;
  taken.TakeAll(&snapshot);
  EXPECT_EQ(snapshot.Count(), 0);
  EXPECT_EQ(taken.Count(), 3);
}

// Each kind of record, undone and redone three times: the page comes back as
// it was, objects at the indices they had; the page view is invalidated before
// the content is regenerated exactly when text is involved.
TEST_F(UndoTest, EachModeUndoesAndRedoesExactly) {
  for (int mode : {kUndoModeAdded, kUndoModeRemoved, kUndoModeChanged}) {
    for (bool with_text : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (with_text ? " with text" : ""));
      hostsim::Page* page = AddPage();
      std::vector<ZPD_PageObject> objects;
      objects.push_back(Put(page, Image(0, 0, 10, 10)));
      objects.push_back(with_text ? Put(page, Text("middle", 20, 20)) : Put(page, Image(20, 20, 30, 30)));
      objects.push_back(Put(page, Path("M 40 40 L 60 45")));
      objects.push_back(Put(page, Image(70, 0, 80, 10)));
      if (host_.plugin_state() != hostsim::PlugInState::Initialised) Load();
      const ZPD_PageView view = PageView(page);
      const std::string original = ObjectsJson(page);
      const std::vector<ZPD_PageObject> changed = {objects[1], objects[2]};
      switch (mode) {
        case kUndoModeAdded: Paste(view, changed); break;
        case kUndoModeRemoved: Delete(view, changed); break;
        case kUndoModeChanged: Move(view, changed, 5, -3); break;
      }
      const std::string after = ObjectsJson(page);
      ASSERT_NE(after, original);

      for (int cycle = 0; cycle < 3; ++cycle) {
        document_->changed = false;
        const int generations = page->content_generations;
        const size_t before_undo = host_.call_position();
        ASSERT_TRUE(host_.Undo(document_));
        EXPECT_EQ(ObjectsJson(page), original);
        const std::vector<std::string> calls = CallsSince(before_undo);
        if (with_text) {
          EXPECT_LT(FirstIndex(calls, "HostPageViewInvalidate"), FirstIndex(calls, "HostPageGenerateContent"));
        } else {
          EXPECT_EQ(Count(calls, "HostPageViewInvalidate"), 0u);
        }
        EXPECT_EQ(page->content_generations, generations + 1);
        EXPECT_TRUE(document_->changed);
        // What came back is selected; what went away is not.
        EXPECT_EQ(App().GetSelectionCount(), mode == kUndoModeAdded ? 0 : 2);
        EXPECT_EQ(App().current_page_view, view);

        ASSERT_TRUE(host_.Redo(document_));
        EXPECT_EQ(ObjectsJson(page), after);
        EXPECT_EQ(App().GetSelectionCount(), mode == kUndoModeRemoved ? 0 : 2);
      }
    }
  }
  std::vector<std::u16string> titles;
  for (const auto& step : document_->undo.steps()) titles.push_back(step.title);
  EXPECT_THAT(titles, ElementsAre(u"Paste Objects", u"Paste Objects", u"Delete Objects", u"Delete Objects",
                                  u"Move Objects", u"Move Objects"));
}

TEST_F(UndoTest, ARecordOfNothingStillRegeneratesAndMarksTheDocument) {
  hostsim::Page* page = AddPage();
  Put(page, Image(0, 0, 10, 10));
  Load();
  CPW_PageState before(PageView(page), {});
  CPW_PageState after(PageView(page), {});
  ASSERT_EQ(PushUndoItem(Document(), u"Nothing", new CPWUndoItem(&App(), PageView(page), &before, &after, 2)), 1);
  const std::string contents = ObjectsJson(page);
  for (bool undo : {true, false}) {
    document_->changed = false;
    const int generations = page->content_generations;
    ASSERT_TRUE(undo ? host_.Undo(document_) : host_.Redo(document_));
    EXPECT_EQ(page->content_generations, generations + 1);
    EXPECT_TRUE(document_->changed);
    EXPECT_EQ(ObjectsJson(page), contents);
  }
}

// A record of a page scrolled out of sight brings the smallest left and the
// largest top of its objects to the top-left of the window before changing.
TEST_F(UndoTest, UndoScrollsAPageOutOfSightIntoView) {
  hostsim::Page* first = AddPage(200, 100);
  const ZPD_PageObject path = Put(first, Path("M 50 50 L 80 70"));
  const ZPD_PageObject image = Put(first, Image(60, 20, 70, 90));
  for (int i = 0; i < 4; ++i) AddPage(200, 100);
  Load();
  view_->SetWindowSize(300, 150);
  const ZPD_PageView view = PageView(first);
  Move(view, {path, image}, -20, 0);  // now 30 to 60 and 40 to 50, top 90
  view_->ScrollTo(0, 400);
  ASSERT_THAT(view_->VisiblePageViews(), ::testing::Not(::testing::Contains(HostPageView(first))));

  const size_t from = host_.call_position();
  ASSERT_TRUE(host_.Undo(document_));
  const std::vector<std::string> calls = CallsSince(from);
  EXPECT_LT(FirstIndex(calls, "HostDocViewScrollTo"), FirstIndex(calls, "HostPageRemoveObject"));
  float x, y;
  hostsim::TransformPoint(HostPageView(first)->DisplayMatrix(), 50, 90, &x, &y);
  EXPECT_FLOAT_EQ(x, hostsim::DocView::kMargin);
  EXPECT_FLOAT_EQ(y, hostsim::DocView::kMargin);

  // Visible now: redo does not scroll.
  const size_t redo_from = host_.call_position();
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_EQ(Count(CallsSince(redo_from), "HostDocViewScrollTo"), 0u);
}

// A group undoes its members from the last to the first and redoes them from
// the first: a removal of the bottom object followed by an addition on top
// only comes back right in that order.
TEST_F(UndoTest, AGroupUndoesItsLastMemberFirst) {
  hostsim::Page* page = AddPage();
  const ZPD_PageObject a = Put(page, Image(0, 0, 10, 10));
  const ZPD_PageObject b = Put(page, Image(20, 0, 30, 10));
  const ZPD_PageObject c = Put(page, Image(40, 0, 50, 10));
  Load();
  const ZPD_PageView view = PageView(page);
  const std::string original = ObjectsJson(page);

  auto* removed = new CPW_PageState(view, {a});
  App().RetireObject(HostPageRemoveObject(PageHandle(page), FindObjectPosition(PageHandle(page), a)));
  const ZPD_PageObject copy = ClonePageObject(c);
  TransformPageObject(copy, TranslationMatrix(20, 0));  // told apart from c
  HostPageInsertObject(PageHandle(page), HostPageGetTailPosition(PageHandle(page)), copy);
  CPW_PageState added(view, {copy});
  auto* group = new CPWGroupUndoItem();
  group->Append(new CPWUndoItem(&App(), view, removed, nullptr, kUndoModeRemoved));
  group->Append(nullptr);  // skipped
  group->Append(new CPWUndoItem(&App(), view, nullptr, &added, kUndoModeAdded));
  removed->Release();
  EXPECT_EQ(group->Count(), 2);
  ASSERT_EQ(PushUndoItem(Document(), u"Group", group), 1);
  const std::string after = ObjectsJson(page);
  EXPECT_EQ(Objects(page).size(), 3u);

  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_TRUE(host_.Undo(document_));
    EXPECT_EQ(ObjectsJson(page), original);
    ASSERT_TRUE(host_.Redo(document_));
    EXPECT_EQ(ObjectsJson(page), after);
  }
  static_cast<void>(b);
}

// Sends to the back or brings to the front as the stacking commands do, and
// records it; answers whether anything moved.
bool Restack(hostsim::Page* host_page, ZPD_PageView view, std::vector<ZPD_PageObject> selected, int32_t direction,
             ZPD_Document document) {
  const ZPD_Page page = HostPageViewGetPage(view);
  std::vector<PosUndoEntry> entries;
  for (ZPD_PageObject object : selected)
    entries.push_back(PosUndoEntry{object, GetObjectIndexInPage(page, object), -1});
  std::sort(entries.begin(), entries.end(),
            [](const PosUndoEntry& a, const PosUndoEntry& b) { return a.old_index < b.old_index; });
  ZPD_Position anchor = direction == kStackingDown ? nullptr : HostPageGetTailPosition(page);
  for (const PosUndoEntry& entry : entries) {
    anchor = HostPageMoveObjectAfter(page, FindObjectPosition(page, entry.object), anchor);
  }
  bool moved = false;
  for (PosUndoEntry& entry : entries) {
    entry.new_index = GetObjectIndexInPage(page, entry.object);
    moved |= entry.new_index != entry.old_index;
  }
  static_cast<void>(host_page);
  if (!moved) return false;
  EXPECT_EQ(PushUndoItem(document, u"Rotate Objects", new CPWPosUndoItem(&App(), view, entries, direction)), 1);
  return true;
}

// Random pages, random selections, both directions: three rounds of undo and
// redo put every object back where it was each time.
TEST_F(UndoTest, StackingMovesUndoAndRedoExactlyOnRandomPages) {
  std::mt19937 random(20240607);
  Load();
  int recorded = 0;
  for (int round = 0; round < 300; ++round) {
    hostsim::Page* page = AddPage();
    const int count = std::uniform_int_distribution<int>(1, 9)(random);
    std::vector<ZPD_PageObject> objects;
    for (int i = 0; i < count; ++i) objects.push_back(Put(page, Image(float(i), 0, float(i) + 1, 1)));
    std::vector<ZPD_PageObject> selected;
    for (ZPD_PageObject object : objects) {
      if (random() % 2 == 0) selected.push_back(object);
    }
    if (selected.empty()) selected.push_back(objects[random() % objects.size()]);
    std::shuffle(selected.begin(), selected.end(), random);
    const int32_t direction = static_cast<int32_t>(random() % 2);
    const ZPD_PageView view = PageView(page, document_->views().front().get());
    if (!Restack(page, view, selected, direction, Document())) continue;
    ++recorded;
    const std::vector<ZPD_PageObject> moved = Objects(page);
    for (int cycle = 0; cycle < 3; ++cycle) {
      ASSERT_TRUE(host_.Undo(document_));
      ASSERT_EQ(Objects(page), objects) << "round " << round << " direction " << direction;
      ASSERT_TRUE(host_.Redo(document_));
      ASSERT_EQ(Objects(page), moved) << "round " << round << " direction " << direction;
    }
  }
  EXPECT_GT(recorded, 200);
}

// A later record's undo puts copies in place of the moved objects; the
// stacking record still finds its objects, by index.
TEST_F(UndoTest, StackingRecordsFindTheirObjectsByIndex) {
  hostsim::Page* page = AddPage();
  std::vector<ZPD_PageObject> objects;
  for (const char* text : {"a", "b", "c", "d"}) objects.push_back(Put(page, Text(text)));
  Load();
  const ZPD_PageView view = PageView(page);
  const std::string original = ObjectsJson(page);
  ASSERT_TRUE(Restack(page, view, {objects[0], objects[2]}, kStackingUp, Document()));
  const std::string restacked = ObjectsJson(page);
  Move(view, {objects[0], objects[2]}, 3, 3);
  ASSERT_TRUE(host_.Undo(document_));  // the moved objects are copies now
  EXPECT_EQ(ObjectsJson(page), restacked);
  const size_t from = host_.call_position();
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(ObjectsJson(page), original);
  const std::vector<std::string> calls = CallsSince(from);
  EXPECT_LT(FirstIndex(calls, "HostPageViewInvalidate"), FirstIndex(calls, "HostPageGenerateContent"));
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_EQ(ObjectsJson(page), restacked);
  EXPECT_THAT(host_.errors(), IsEmpty());
}

}  // namespace
}  // namespace pagewright
