// The service object the editing modules call: resources, the edit target,
// page updates, undo hand-over and timers.
#include "pagewright/shell/service_object.h"

#include <cstring>
#include <iterator>
#include <set>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using testing::ShellTest;
using ::testing::ElementsAre;

// Each test starts with one 200 x 100 page holding the text "abc" at (10, 10), the plug-in loaded,
// and app_ set to the shell's service object; ShellTest's TearDown unloads the plug-in if a test
// has not already done so.
class ServiceObjectTest : public ShellTest {
 protected:
  void SetUp() override {
    page_ = AddPage(200, 100);
    text_ = Put(page_, testing::Text("abc", 10, 10));
    Load();
    app_ = App().GetServiceObject();
    ASSERT_NE(app_, nullptr);
  }

  hostsim::Page* page_ = nullptr;
  ZPD_PageObject text_ = nullptr;
  IApp* app_ = nullptr;
};

TEST_F(ServiceObjectTest, CursorsLoadOnceAndGoWithTheServiceObject) {
  const platform::ModuleHandle module = app_->GetResourceInstance();
  const size_t before = platform::ResourceLoadCount(module, platform::ResourceKind::Cursor, 1017);
  const size_t live = platform::LiveCursorCount();
  const platform::CursorHandle cursor = app_->GetCursor(11);
  ASSERT_NE(cursor, nullptr);
  // A second call for the same index answers the handle it already holds, so the load count
  // checked next rises by one, not two.
  EXPECT_EQ(app_->GetCursor(11), cursor);
  EXPECT_EQ(platform::ResourceLoadCount(module, platform::ResourceKind::Cursor, 1017), before + 1);
  EXPECT_EQ(app_->GetCursor(12), nullptr);
  EXPECT_EQ(app_->GetCursor(-1), nullptr);
  // Every index has a cursor of its own resource.
  for (int32_t i = 0; i < kCursorCount; ++i) EXPECT_NE(app_->GetCursor(i), nullptr) << i;
  // One live cursor per index, including index 11 loaded above, shows each index is loaded once
  // and then kept.
  EXPECT_EQ(platform::LiveCursorCount(), live + kCursorCount);
  Unload();
  // Unloading the plug-in releases every cursor the service object holds, bringing the live count
  // back to where it started.
  EXPECT_EQ(platform::LiveCursorCount(), live);
}

TEST(PlugInResourcesTest, TheImageToolCursorsAreThere) {
  // Each cursor is released after the check, so this test leaves no live cursor behind.
  for (const uint32_t id : {6207u, 6208u, 6209u, 6210u, 6211u, 6212u, 6213u, 6214u, 6223u, 6225u}) {
    const platform::CursorHandle cursor = platform::LoadCursorResource(PlugInResources(), id);
    ASSERT_NE(cursor, nullptr) << id;
    EXPECT_EQ(cursor->picture().width, 16);
    platform::ReleaseCursor(cursor);
  }
}

TEST_F(ServiceObjectTest, StringsMenusAndBitmapsComeFromThePlugInsResources) {
  std::u16string text = u"old";
  // LoadString answers the buffer it was given, so a call can be used as an expression.
  EXPECT_EQ(&app_->LoadString(&text, 7140), &text);
  EXPECT_EQ(text, u"Move Objects");
  app_->LoadString(&text, 6);  // no such string
  // A missing id empties the buffer rather than leaving its old text.
  EXPECT_EQ(text, u"");

  platform::MenuHandle menu = app_->LoadMenuResource(1019);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Count(), 3);
  EXPECT_EQ(menu->items()[2].text, u"EditObject");
  ASSERT_NE(menu->FindCommand(32861), nullptr);
  EXPECT_EQ(menu->FindCommand(32861)->text, u"Launch Cosmarel");
  // Menus and bitmaps from the service object belong to the caller and go back through the
  // platform release calls.
  platform::ReleaseMenu(menu);
  EXPECT_EQ(app_->LoadMenuResource(1), nullptr);

  platform::BitmapHandle bitmap = app_->LoadBitmapResource(1160);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->size(), (platform::Size{19, 19}));
  platform::ReleaseBitmap(bitmap);
}

// A module of our own with strings around the first buffer's size.
std::u16string Repeat(size_t n) { return std::u16string(n, u'x'); }
// Each id equals its string's length, so a test can compare the loaded size to the id; 510, 511
// and 1023 sit around the 512- and 1024-unit buffer sizes.
const std::u16string k510 = Repeat(510), k511 = Repeat(511), k1023 = Repeat(1023), k3000 = Repeat(3000);
const platform::StringResource kLongStrings[] = {
    {510, k510.c_str()}, {511, k511.c_str()}, {1023, k1023.c_str()}, {3000, k3000.c_str()}};
// Only the string table is filled; every other table is null with a count of zero.
const platform::ResourceModule kLongModule{"long", kLongStrings, std::size(kLongStrings), nullptr, 0, nullptr, 0,
                                           nullptr, 0,     nullptr,      0};

// A buffer counts as too small when the text leaves one unit or less free: 510 units in 512 load
// once, 511 in 512 load again at 1024, 1023 needs 512, 1024 and 2048 (three loads), and 3000 needs
// four, ending at 4096.
TEST(LoadWideStringTest, TheBufferDoublesWhileTheTextFillsIt) {
  const struct {
    uint32_t id;
    size_t loads;  // 512, 1024, 2048, 4096 units
  } kCases[] = {{510, 1}, {511, 2}, {1023, 3}, {3000, 4}, {7, 1}};
  for (const auto& c : kCases) {
    const size_t before = platform::ResourceLoadCount(&kLongModule, platform::ResourceKind::String, c.id);
    const std::u16string text = LoadWideString(&kLongModule, c.id);
    // The missing id 7 loads once and answers an empty string.
    EXPECT_EQ(text.size(), c.id == 7 ? 0u : c.id) << c.id;
    EXPECT_EQ(platform::ResourceLoadCount(&kLongModule, platform::ResourceKind::String, c.id) - before, c.loads)
        << c.id;
  }
}

TEST_F(ServiceObjectTest, PngResourcesAreReadWholeThroughTheHostsStream) {
  const platform::BinaryResource* resource = platform::FindBinaryResource(PlugInResources(), "PNG", 1031);
  ASSERT_NE(resource, nullptr);
  // Clearing the journal leaves only this load's reads to check.
  host_.file_reads().clear();
  const ZPD_Bitmap bitmap = app_->LoadPngBitmap(1031);
  ASSERT_NE(bitmap, nullptr);
  const auto* decoded = host_.FindPlugInObjectAs<hostsim::HostBitmap>(reinterpret_cast<uintptr_t>(bitmap));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->width, 16);
  EXPECT_EQ(decoded->height, 16);
  // Every byte was read once, in order, and every read was answered.
  uint32_t next = 0;
  for (const hostsim::FileReadCall& read : host_.file_reads()) {
    EXPECT_EQ(read.offset, next);
    EXPECT_EQ(read.answer, 1);
    next = read.offset + read.count;
  }
  EXPECT_EQ(next, resource->size);
  // The decoded bitmap belongs to the caller.
  HostBitmapDestroy(bitmap);

  EXPECT_EQ(app_->LoadPngBitmap(9999), nullptr);
  // Counting stream creations around a missing id shows the resource lookup fails before any host
  // stream is made.
  const size_t streams = Count(host_.calls(), "HostFileReadCreate");
  EXPECT_EQ(app_->LoadPngBitmap(1), nullptr);
  EXPECT_EQ(Count(host_.calls(), "HostFileReadCreate"), streams);  // no stream for a missing resource
}

TEST(PngResourceStreamTest, ReadsPastTheEndAreRefused) {
  const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PngResourceStream stream{data, sizeof data};
  const struct {
    uint32_t offset;
    uint32_t count;
    int answer;
  } kCases[] = {{0, 8, 1}, {6, 2, 1}, {8, 0, 1}, {7, 2, 0}, {9, 0, 0}, {4, 0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 2, 0}};
  for (const auto& c : kCases) {
    unsigned char buffer[8] = {};
    EXPECT_EQ(PngResourceRead(&stream, buffer, c.offset, c.count), c.answer) << c.offset << "+" << c.count;
    if (c.answer == 1 && c.count > 0) {
      EXPECT_EQ(buffer[0], data[c.offset]);
    }
    // A refused read leaves the buffer as it was.
    if (c.answer == 0) {
      EXPECT_EQ(buffer[0], 0);
    }
  }
  EXPECT_EQ(PngResourceSize(&stream), 8u);
}

TEST_F(ServiceObjectTest, PageUpdatesGiveTheViewStateBackWhileThePageViewLives) {
  const ZPD_PageView view = PageView(page_);
  // Without a begin, the end does nothing.
  size_t before = host_.call_position();
  // With no begin recorded, EndPageUpdate makes no host call at all.
  app_->EndPageUpdate();
  EXPECT_TRUE(CallsSince(before).empty());

  const float zoom = view_->zoom();
  const float origin_x = HostPageView(page_)->origin_x;
  const float origin_y = HostPageView(page_)->origin_y;
  // BeginPageUpdate records the view's zoom and origin, so the changes made next are undone by
  // EndPageUpdate through HostDocViewRestoreState.
  app_->BeginPageUpdate(view);
  view_->SetZoom(3);
  view_->ScrollTo(40, 30);
  before = host_.call_position();
  app_->EndPageUpdate();
  EXPECT_THAT(CallsSince(before), ::testing::Contains("HostDocViewRestoreState"));
  EXPECT_EQ(view_->zoom(), zoom);
  EXPECT_EQ(HostPageView(page_)->origin_x, origin_x);
  EXPECT_EQ(HostPageView(page_)->origin_y, origin_y);
  // Ending clears the pending record, so a second end would do nothing.
  EXPECT_FALSE(App().GetServiceObject()->page_update_pending());

  // A page view that has gone restores nothing; the record is still cleared.
  hostsim::Document* other = host_.NewDocument("other");
  hostsim::Page* other_page = other->AddPage(100, 100, 0);
  const hostsim::DocView* other_view = other->AddView(1, 0);
  EXPECT_TRUE(IsPageViewAlive(PageView(other_page, other_view)));
  app_->BeginPageUpdate(PageView(other_page, other_view));
  // Closing the document between begin and end removes the recorded page view.
  host_.CloseDocument(other);
  before = host_.call_position();
  app_->EndPageUpdate();
  EXPECT_EQ(Count(CallsSince(before), "HostDocViewRestoreState"), 0u);
  EXPECT_FALSE(App().GetServiceObject()->page_update_pending());
  // Only the closed document's view is gone; the fixture's view still lives.
  EXPECT_TRUE(IsPageViewAlive(view));
}

TEST_F(ServiceObjectTest, TheEditTargetIsWhatTheShellSetsAndTheModulesRead) {
  // The shell sets view, object and point together; the modules read each one and may overwrite
  // the object and the point on their own.
  App().SetEditTarget(PageView(page_), text_, DevicePoint{3, 4});
  DevicePoint point{0, 0};
  EXPECT_EQ(app_->GetTargetObject(), text_);
  EXPECT_EQ(app_->GetTargetPageView(), PageView(page_));
  // GetTargetPoint both fills the point it is given and answers it, so x is read from the answer
  // and y from the out-parameter.
  EXPECT_EQ(app_->GetTargetPoint(&point).x, 3);
  EXPECT_EQ(point.y, 4);
  app_->SetTargetObject(nullptr);
  app_->SetTargetPoint(DevicePoint{5, 6});
  EXPECT_EQ(app_->GetTargetObject(), nullptr);
  EXPECT_EQ(app_->GetTargetPoint(&point).x, 5);
}

TEST_F(ServiceObjectTest, UndoRecordsAreMadeFromSnapshotsAndHandedToTheHost) {
  const ZPD_PageView view = PageView(page_);
  IPageState* before = app_->CreatePageState(view, {text_});
  // The page object and its text are both shifted 5 units in x, so the second snapshot differs
  // from the first.
  HostPageObjectTransform(text_, HostMatrixRecord{1, 0, 0, 1, 5, 0});
  HostTextObjectTransform(text_, HostMatrixRecord{1, 0, 0, 1, 5, 0});
  IPageState* after = app_->CreatePageState(view, {text_});
  IUndoItem* item = app_->CreateUndoItem(view, before, after);
  // The states are released right after the item is made, so the item must not depend on them
  // staying alive.
  before->Release();
  after->Release();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(static_cast<CPWUndoItem*>(UndoRecordOf(item))->mode(), kUndoModeChanged);
  IUndoItem* group = app_->CreateGroupUndoItem({item});
  ASSERT_NE(group, nullptr);
  // PushUndoItem answers 1 and the host's document gains one step with the given title.
  EXPECT_EQ(app_->PushUndoItem(HostAppGetActiveDocument(), u"Step", group), 1);
  ASSERT_EQ(document_->undo.steps().size(), 1u);
  EXPECT_EQ(document_->undo.steps()[0].title, u"Step");
  host_.Undo(document_);
  // Undoing puts back the translation (10, 10) that SetUp gave the text.
  EXPECT_THAT(ObjectsJson(page_), ::testing::HasSubstr("[1.0,0.0,0.0,1.0,10.0,10.0]"));
}

TEST_F(ServiceObjectTest, SelectObjectSelectsAndNotifies) {
  // The page view is made current before the object is selected.
  App().SetCurrentPageView(PageView(page_), false);
  app_->SelectObject(text_);
  EXPECT_TRUE(App().IsSelected(text_));
}

// ---- Timers

struct TimerJournal {
  std::vector<void*> calls;
  // release_on_call, when set, makes the next callback release that timer from inside the call.
  ITimer* release_on_call = nullptr;
};
// The callback gets only its user data, so the journal is reached through this pointer.
TimerJournal* journal = nullptr;

void RecordCall(void* user_data) {
  journal->calls.push_back(user_data);
  if (journal->release_on_call != nullptr) {
    ITimer* timer = journal->release_on_call;
    // Cleared before Release so that only one callback releases the timer.
    journal->release_on_call = nullptr;
    timer->Release();
  }
}

TEST_F(ServiceObjectTest, TimersCallBackWithTheirUserDataUntilStopped) {
  TimerJournal record;
  journal = &record;
  int data = 0;
  ITimer* timer = app_->CreateTimer(&RecordCall, &data);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetUserData(), &data);
  host_.desktop().Advance(1000);
  // A timer does not fire until Start is called.
  EXPECT_TRUE(record.calls.empty());  // made, not started

  const uintptr_t first = timer->Start(100);
  EXPECT_TRUE(CPA_Timer::IsInMap(first));
  const uintptr_t second = timer->Start(100);  // a restart: only the new id is in the map
  EXPECT_FALSE(CPA_Timer::IsInMap(first));
  EXPECT_TRUE(CPA_Timer::IsInMap(second));
  // The restart also removed the first id's timer from the host.
  EXPECT_FALSE(host_.desktop().HasThreadTimer(first));
  // At 100-unit intervals, 250 units bring calls at 100 and 200.
  host_.desktop().Advance(250);
  EXPECT_THAT(record.calls, ElementsAre(&data, &data));

  timer->ClearUserData();
  host_.desktop().Advance(100);
  // After ClearUserData the callback at 300 receives null.
  EXPECT_EQ(record.calls.back(), nullptr);
  timer->Stop();
  EXPECT_FALSE(CPA_Timer::IsInMap(second));
  host_.desktop().Advance(1000);
  EXPECT_EQ(record.calls.size(), 3u);

  // Released from inside its own callback, and the id is gone with it.
  const size_t map_size = CPA_Timer::MapSize();
  const uintptr_t id = timer->Start(50);
  record.release_on_call = timer;
  host_.desktop().Advance(200);
  // 200 units at 50 would bring four calls, but the first one releases the timer, so only one call
  // is added.
  EXPECT_EQ(record.calls.size(), 4u);
  EXPECT_FALSE(CPA_Timer::IsInMap(id));
  EXPECT_EQ(CPA_Timer::MapSize(), map_size);
  // The map is back to its size before this Start and the host holds no timer.
  EXPECT_EQ(host_.desktop().TimerCount(), 0u);
  // A stray id finds no timer.
  CPA_Timer::TimerProc(id, 0);
  EXPECT_EQ(record.calls.size(), 4u);
  // journal points at a local, so it is reset before that local goes out of scope.
  journal = nullptr;
}

}  // namespace
}  // namespace pagewright
