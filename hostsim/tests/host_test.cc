/*
 * Tests the simulated host by loading a test plug-in into a Host that has one open document, then
 * calling the host's C entry points the way a plug-in would. Each test checks what the host
 * records: its events, errors, call trace, undo lists, registries and message boxes. Fake undo
 * records write to one shared journal, so tests can check the order of undo, redo and release
 * callbacks against the plug-in's exit. TestPlugIn's on_init and on_exit hooks run plug-in code
 * while the plug-in loads and unloads. The last test checks the dispatch table against the
 * operation catalogue macro.
 */
#include "hostsim/host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostsim/dispatch.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_stubs.h"
#include "platform/user_objects.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the fake undo records saw, in order: "undo A", "release B", "exit"...
std::vector<std::string>& Journal() {
  // A function-local static, so plain callback functions and captureless lambdas, which cannot
  // capture, all reach the same journal; it outlives each test, which is why the fixture clears
  // it.
  static std::vector<std::string> journal;
  return journal;
}

// Heap-allocated by Push and owned by the undo record from then on; StepRelease is the only place
// that frees it once the host accepts it.
struct FakeStep {
  std::string name;
};

// Undo and redo only log, leaving the item alive so the same step can be replayed any number of
// times.
void StepUndo(void* item) { Journal().push_back("undo " + static_cast<FakeStep*>(item)->name); }
void StepRedo(void* item) { Journal().push_back("redo " + static_cast<FakeStep*>(item)->name); }
// Logs and then frees the item, so the host must call this once per accepted step and make no
// later call with that item.
void StepRelease(void* item) {
  Journal().push_back("release " + static_cast<FakeStep*>(item)->name);
  delete static_cast<FakeStep*>(item);
}

// Builds a full-size record around a new FakeStep and pushes it onto the active document; flag 0
// is used for page records and 1 for steps of an open editor. Returns the host's result: 1 when
// the step is taken and 0 when it is refused.
int Push(const char* name, int32_t flag = 0) {
  UndoItemCallbacks record{};
  record.size = sizeof record;
  record.item = new FakeStep{name};
  record.Undo = &StepUndo;
  record.Redo = &StepRedo;
  record.Release = &StepRelease;
  // Widens each char into a UTF-16 title; this gives the intended text only for the ASCII names
  // the tests pass.
  const std::u16string title(name, name + std::char_traits<char>::length(name));
  const int pushed = HostAppPushUndoItem(title.c_str(), HostAppGetActiveDocument(), flag, &record);
  // A refused push leaves the item with the caller, so it is freed here rather than leaked.
  if (pushed == 0) delete static_cast<FakeStep*>(record.item);
  return pushed;
}

class HostTest : public ::testing::Test {
 protected:
  // The journal is static and shared, so each test starts from an empty one.
  HostTest() { Journal().clear(); }

  // Loads the test plug-in with one open document.
  void Load(HostOptions options = {}) {
    host_ = std::make_unique<Host>(options);
    Document* document = host_->NewDocument("test");
    document->AddPage(200, 100, 0);
    document->AddView(1, 0);
    host_->SetActiveDocument(document);
    // An assertion failure here ends only Load, and the message prints the host's errors to show
    // why binding failed.
    ASSERT_TRUE(host_->LoadPlugIn(&TestPlugIn::Main)) << ::testing::PrintToString(host_->errors());
  }
  Document* document() { return host_->active_document(); }

  // Declared before host_, so host_ is destroyed first and plugin_ after it.
  TestPlugIn plugin_;
  std::unique_ptr<Host> host_;
};

TEST_F(HostTest, BindingRunsTheSetupWordsAndTheEntryPointsInOrder) {
  TestPlugIn::on_exit() = [] { Journal().push_back("exit"); };
  Load();
  host_->UnloadPlugIn();
  // The set-up words arrive as 3, 4, 2, 5, and the document is closed by the unload before
  // PlugInExit runs.
  EXPECT_THAT(host_->events(),
              ElementsAre("PlugInMain -> 1, interface 0x00010000", "set-up word 3: accessor",
                          "set-up word 4: plug-in id", "set-up word 2: handshake", "set-up word 5: version 0x00000001",
                          "PlugInSetup -> 1", "PlugInHandshake -> 1", "plug-in name \"TestPlugIn\"", "PlugInInit -> 1",
                          "document closed: test", "PlugInExit -> 1"));
  EXPECT_EQ(host_->plugin_state(), PlugInState::Exited);
  EXPECT_THAT(host_->errors(), ElementsAre());
}

// A long run keeps no trace of the calls unless asked, and a bounded one when
// asked: the newest calls, never more than the limit.
TEST_F(HostTest, TheCallTraceIsKeptOnlyWhenAskedAndStaysWithinItsLimit) {
  Load();
  // With tracing off, a thousand calls leave the trace empty.
  for (int i = 0; i < 1000; ++i) HostAppGetActiveDocument();
  EXPECT_THAT(host_->calls(), ElementsAre());
  host_->SetCallTracing(true, 64);
  size_t most = 0;
  for (int i = 0; i < 10000; ++i) {
    HostAppGetActiveDocument();
    // The largest size is measured after every call, so the test shows the limit of 64 held for
    // the whole run and not only at the end.
    most = std::max(most, host_->calls().size());
  }
  // The argument is evaluated first, so the last two traced calls are the lookup and then the view
  // count.
  HostDocCountViews(HostAppGetActiveDocument());
  EXPECT_LE(most, 64u);
  ASSERT_GE(host_->calls().size(), 2u);
  EXPECT_THAT(std::vector<std::string>(host_->calls().end() - 2, host_->calls().end()),
              ElementsAre("HostAppGetActiveDocument", "HostDocCountViews"));
  // Turning tracing off keeps the calls already traced and stops adding new ones.
  host_->SetCallTracing(false);
  const size_t kept = host_->calls().size();
  HostAppGetActiveDocument();
  EXPECT_EQ(host_->calls().size(), kept);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ElementsAre());
}

// Marks are positions in everything traced, so trims of the kept calls move
// none of them: a count since a mark stays exact across trims, and asking
// for the calls since a mark the trim has passed is an error, not a short
// list read as whole.
TEST_F(HostTest, CallPositionsStayExactAcrossTrimsOfTheTrace) {
  Load();
  host_->SetCallTracing(true, 64);
  // Positions count every traced call, including those trimmed from the kept list.
  const size_t start = host_->call_position();
  for (int i = 0; i < 200; ++i) HostAppGetActiveDocument();
  const size_t late = host_->call_position();
  HostDocCountViews(HostAppGetActiveDocument());
  EXPECT_LE(host_->calls().size(), 64u);
  // 200 calls in the loop plus the lookup and the view count make 202.
  EXPECT_EQ(host_->call_position() - start, 202u);
  EXPECT_EQ(host_->call_position() - late, 2u);
  EXPECT_THAT(host_->CallsSince(late), ElementsAre("HostAppGetActiveDocument", "HostDocCountViews"));
  // Asking from the current position gives an empty list and logs no error.
  EXPECT_THAT(host_->CallsSince(host_->call_position()), ElementsAre());
  EXPECT_THAT(host_->errors(), ElementsAre());
  // start lies 202 calls back, beyond the 64 kept, so the host returns the kept calls and reports
  // that some were dropped.
  const std::vector<std::string> since_start = host_->CallsSince(start);
  EXPECT_EQ(since_start, host_->calls());
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("dropped")));
}

TEST_F(HostTest, UndoListIsLastInFirstOutAndReleasesEachStepOnceBeforeExit) {
  TestPlugIn::on_init() = [] {
    Push("A");
    Push("B");
    Push("C");
  };
  TestPlugIn::on_exit() = [] { Journal().push_back("exit"); };
  Load();
  // A, B and C are all done here; each comment names the step the call acts on.
  ASSERT_TRUE(host_->Undo(document()));  // C
  ASSERT_TRUE(host_->Undo(document()));  // B
  ASSERT_TRUE(host_->Redo(document()));  // B
  ASSERT_TRUE(host_->Undo(document()));  // B again
  ASSERT_TRUE(host_->Redo(document()));
  ASSERT_TRUE(host_->Redo(document()));  // C
  // C is the newest step and is already redone, so there is nothing left to redo.
  EXPECT_FALSE(host_->Redo(document()));
  ASSERT_TRUE(host_->Undo(document()));
  ASSERT_TRUE(host_->Undo(document()));  // back to A done only
  // A new step drops the redo branch, newest first.
  TestPlugIn::on_init() = nullptr;
  // D drops the redo branch, releasing C and then B; at unload D and then A are released, newest
  // first, all before the plug-in's exit.
  ASSERT_EQ(Push("D"), 1);
  host_->UnloadPlugIn();
  EXPECT_THAT(Journal(), ElementsAre("undo C", "undo B", "redo B", "undo B", "redo B", "redo C", "undo C", "undo B",
                                     "release C", "release B", "release D", "release A", "exit"));
  EXPECT_THAT(host_->errors(), ElementsAre());
}

TEST_F(HostTest, UndoListTrimmedToItsDepthReleasesTheOldestSteps) {
  Load();
  // With a depth of 2, pushing C trims A, the oldest step, and releases it at once.
  document()->undo.set_depth(2);
  Push("A");
  Push("B");
  Push("C");
  EXPECT_THAT(Journal(), ElementsAre("release A"));
  EXPECT_EQ(document()->undo.steps().size(), 2u);
  ASSERT_TRUE(host_->Undo(document()));
  ASSERT_TRUE(host_->Undo(document()));
  // Only B and C were kept, so a third undo finds nothing to undo.
  EXPECT_FALSE(host_->Undo(document()));
  // Closing the document releases the kept steps newest first, C and then B.
  host_->CloseDocument(document());
  EXPECT_THAT(Journal(), ElementsAre("release A", "undo C", "undo B", "release C", "release B"));
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ElementsAre());
}

TEST_F(HostTest, TheDocumentCallbackComesBeforeAPageRecordIsUndoneOrRedone) {
  Load();
  Push("A");      // a page record
  Push("B", 1);   // a step of an open editor
  ZPD_Document document_handle = HostAppGetActiveDocument();
  ASSERT_EQ(HostAppSetDocumentCallback(document_handle, [](void*) { Journal().push_back("callback"); }, nullptr), 1);
  ASSERT_TRUE(host_->Undo(document()));
  ASSERT_TRUE(host_->Undo(document()));
  ASSERT_TRUE(host_->Redo(document()));
  ASSERT_TRUE(host_->Redo(document()));
  // The callback runs before each undo or redo of A, the page record, and never around B, the
  // editor step.
  EXPECT_THAT(Journal(), ElementsAre("undo B", "callback", "undo A", "callback", "redo A", "redo B"));

  // An editor that ends there and records its work cuts the redo branch:
  // the redo has nothing left to take and still counts as done.
  Journal().clear();
  ASSERT_TRUE(host_->Undo(document()));
  ASSERT_TRUE(host_->Undo(document()));
  ASSERT_EQ(HostAppSetDocumentCallback(document_handle,
                                       [](void*) {
                                         // Clearing the callback first makes it run only for this
                                         // redo; the push that follows cuts the redo branch,
                                         // releasing B and then A.
                                         HostAppClearDocumentCallback(HostAppGetActiveDocument());
                                         Push("session");
                                       },
                                       nullptr),
            1);
  // The redo still reports success although the callback left it nothing to redo.
  EXPECT_TRUE(host_->Redo(document()));
  EXPECT_THAT(Journal(), ElementsAre("undo B", "callback", "undo A", "release B", "release A"));
  ASSERT_EQ(document()->undo.steps().size(), 1u);
  EXPECT_EQ(document()->undo.done_count(), 1u);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ElementsAre());
}

TEST_F(HostTest, PushDuringAnUndoAndMalformedRecordsAreRefused) {
  Load();
  UndoItemCallbacks nesting{};
  nesting.size = sizeof nesting;
  // This record has no item and no Release; its Undo tries to push while the host runs the undo,
  // and Push frees the refused step itself.
  nesting.Undo = [](void*) { Journal().push_back(Push("nested") == 0 ? "refused" : "pushed"); };
  ASSERT_EQ(HostAppPushUndoItem(u"outer", HostAppGetActiveDocument(), 0, &nesting), 1);
  ASSERT_TRUE(host_->Undo(document()));
  EXPECT_THAT(Journal(), ElementsAre("refused"));

  UndoItemCallbacks short_record{};
  short_record.size = 20;  // the size of a 32-bit record, not of this build's
  EXPECT_EQ(HostAppPushUndoItem(u"x", HostAppGetActiveDocument(), 0, &short_record), 0);
  // Each refused call logs one error, so this second call is reported for its null document and
  // not also for the record size.
  EXPECT_EQ(HostAppPushUndoItem(u"x", nullptr, 0, &short_record), 0);
  EXPECT_THAT(host_->errors(),
              ElementsAre(HasSubstr("pushed while the host was running one"), HasSubstr("record of 20 bytes"),
                          HasSubstr("null handle where a document is expected")));
  // Only the outer step was taken.
  EXPECT_EQ(document()->undo.steps().size(), 1u);
  host_->UnloadPlugIn();
}

TEST_F(HostTest, DestroyedUnknownAndMistypedHandlesAreFaults) {
  Load();
  ZPD_Document doc = HostAppGetActiveDocument();
  Page* page = document()->pages()[0].get();
  // Each bad handle makes the call return 0 and log the kind of fault, naming the handle's actual
  // kind or the destroyed document's name.
  EXPECT_EQ(HostDocIsReadOnly(reinterpret_cast<ZPD_Document>(page->handle())), 0);  // a page, not a document
  EXPECT_EQ(HostDocIsReadOnly(reinterpret_cast<ZPD_Document>(uintptr_t{0x7777})), 0);
  host_->CloseDocument(document());
  EXPECT_EQ(HostDocIsReadOnly(doc), 0);
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("handle of another kind where a document is expected (page)"),
                                           HasSubstr("unknown handle"),
                                           HasSubstr("destroyed handle where a document is expected (document test)")));
  host_->UnloadPlugIn();
}

TEST_F(HostTest, CallsAfterExitAndHandlesLeftBehindAreReported) {
  TestPlugIn::on_init() = [] {
    ToolCallbacks tool{};
    tool.size = sizeof tool;
    HostToolCreate("Kept", &tool);  // created, never registered or destroyed
  };
  Load();
  host_->UnloadPlugIn();
  // A tool that was created but never destroyed is reported when the plug-in unloads.
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("left a handle it had to give back: tool Kept")));
  EXPECT_EQ(HostAppIsRibbonMode(), 0);
  EXPECT_THAT(host_->errors().back(), HasSubstr("HostAppIsRibbonMode while no plug-in is loaded"));
  // A callback the host kept is not called either.
  host_->CallPlugIn(&StepUndo, nullptr);
  EXPECT_THAT(host_->errors().back(), HasSubstr("after it exited"));
  EXPECT_TRUE(Journal().empty());
}

TEST_F(HostTest, UnknownOperationsAndForeignPlugInIdsGetNothing) {
  Load();
  // Get takes a category, a selector and the plug-in id; an unknown pair and a foreign id each
  // give null and an error.
  EXPECT_EQ(Host::accessor()->Get(999, 1, reinterpret_cast<ZPD_PlugIn>(host_->plugin_id())), nullptr);
  EXPECT_EQ(Host::accessor()->Get(20, 61, reinterpret_cast<ZPD_PlugIn>(uintptr_t{1})), nullptr);
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("999/1: the host has no such operation"),
                                           HasSubstr("HostAppIsRibbonMode with a plug-in id the host never gave")));
  host_->UnloadPlugIn();
}

TEST_F(HostTest, RegisteredToolsAreTheHostsAndFoundByName) {
  Load();
  ToolCallbacks table{};
  table.size = sizeof table;
  table.IsAvailable = kStubReturns1;
  ZPD_Tool tool = HostToolCreate("T", &table);
  EXPECT_EQ(HostAppGetToolByName("T"), nullptr);  // not yet registered
  EXPECT_EQ(HostAppRegisterTool(tool), 1);
  EXPECT_EQ(HostAppGetToolByName("T"), tool);
  ZPD_Tool twin = HostToolCreate("T", &table);
  // The name is already registered, so the twin is refused; the plug-in must still destroy it, or
  // unload reports it as left behind.
  EXPECT_EQ(HostAppRegisterTool(twin), 0);  // the name is taken
  HostToolDestroy(twin);
  // The host kept its own copy of the table.
  table.IsAvailable = nullptr;
  // The host copied the table at creation, so clearing the local pointer leaves the registered
  // tool answering 1.
  EXPECT_EQ(host_->registries().FindRegisteredTool("T")->callbacks.IsAvailable(nullptr), 1);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("another tool is registered as \"T\"")));
}

void NoteDestroying(void* owner, void* object) {
  // Looks the tool up by name, so the note says "T" only if the tool is still registered while the
  // handler runs.
  Journal().push_back(std::string(static_cast<const char*>(owner)) + " hears of " +
                      (object == static_cast<void*>(HostAppGetToolByName("T")) ? "T" : "another"));
}

TEST_F(HostTest, ApplicationEventHandlersHearOfAToolBeforeItIsDestroyed) {
  Load();
  AppEventCallbacks events{};
  events.size = sizeof events;
  // The owner value is passed back as the first argument of each handler call.
  events.owner = const_cast<char*>("handler");
  events.OnObjectDestroying = &NoteDestroying;
  ASSERT_NE(HostAppRegisterAppEventHandler(&events), 0);
  ToolCallbacks table{};
  table.size = sizeof table;
  ZPD_Tool tool = HostToolCreate("T", &table);
  ASSERT_EQ(HostAppRegisterTool(tool), 1);
  // The handler is told before the name is removed, so it hears of T, and afterwards the name
  // finds nothing.
  HostToolDestroy(tool);  // still found by name while the handler runs
  EXPECT_THAT(Journal(), ElementsAre("handler hears of T"));
  EXPECT_EQ(HostAppGetToolByName("T"), nullptr);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ::testing::IsEmpty());
}

TEST_F(HostTest, NativeBitmapsAreReadWithTheirDepth) {
  Load();
  platform::Picture picture;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = {0xFF102030, 0xFF405060};
  platform::Bitmap opaque(picture);
  picture.pixels[1] = 0x80405060;
  platform::Bitmap translucent(picture);
  ZPD_Bitmap rgb = HostBitmapIOFromHBitmap(0, reinterpret_cast<ZPD_NativeBitmap>(&opaque), 0, 0);
  ZPD_Bitmap argb = HostBitmapIOFromHBitmap(0, reinterpret_cast<ZPD_NativeBitmap>(&translucent), 0, 0);
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(argb, nullptr);
  // When every pixel's top byte is 0xFF, the bitmap is read as format 24 and the top byte is
  // dropped from each pixel.
  EXPECT_EQ(HostBitmapGetFormat(rgb), 24);
  EXPECT_EQ(HostBitmapGetWidth(rgb), 2);
  EXPECT_EQ(HostBitmapGetPixel(rgb, 0, 0), 0x102030u);
  EXPECT_EQ(HostBitmapGetPixel(rgb, 1, 0), 0x405060u);
  // One pixel with a top byte below 0xFF changes the whole bitmap's format, and that pixel keeps
  // its top byte when read.
  EXPECT_EQ(HostBitmapGetFormat(argb), 544);
  EXPECT_EQ(HostBitmapGetPixel(argb, 1, 0), 0x80405060u);
  EXPECT_EQ(HostBitmapIOFromHBitmap(0, nullptr, 0, 0), nullptr);
  HostBitmapDestroy(rgb);
  HostBitmapDestroy(argb);
}

TEST_F(HostTest, MessageBoxesTakeScriptedAnswersOrTheirDefaultButton) {
  Load();
  struct Case {
    uint32_t type;
    int32_t queued;  // 0: nothing queued
    int32_t answer;
  } cases[] = {
      {0x00, 0, kAnswerOk},         {0x01, 0, kAnswerOk},
      {0x101, 0, kAnswerCancel},    {0x04, 0, kAnswerYes},
      {0x104, 0, kAnswerNo},        {0x23, 0, kAnswerYes},
      {0x223, 0, kAnswerCancel},    {0x31, kAnswerCancel, kAnswerCancel},
      {0x04, kAnswerNo, kAnswerNo}, {0x04, kAnswerOk, kAnswerYes},  // not a button of a yes/no box: refused
  };
  for (const Case& c : cases) {
    // A queued answer is used only when it is a button of the box; otherwise the host logs an
    // error and uses the default button.
    if (c.queued != 0) host_->message_boxes().QueueAnswer(c.queued);
    EXPECT_EQ(HostUIMessageBox(u"Connect these two lines together?", c.type, nullptr, 0, nullptr), c.answer)
        << std::hex << c.type;
  }
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("scripted answer 1 is not a button")));
  const MessageBoxRecord& last = host_->message_boxes().shown().back();
  EXPECT_EQ(last.text, u"Connect these two lines together?");
  // The last case's scripted answer was refused, so its record is not marked as scripted.
  EXPECT_FALSE(last.scripted);
  host_->UnloadPlugIn();
}

TEST_F(HostTest, ProvidersAreReleasedBeforeTheExit) {
  // A static pointer that the captureless lambdas below can read without capturing anything.
  static std::vector<std::string>* journal = &Journal();
  TestPlugIn::on_init() = [] {
    PropertyProviderCallbacks provider{};
    provider.size = sizeof provider;
    PropertyProviderRelease release{};
    release.size = sizeof release;
    release.Release = [](void*) { journal->push_back("provider released"); };
    HostPropertyPanelRegisterProvider(HostPropertyPanelGet(), 7, 0, &provider, &release);
  };
  TestPlugIn::on_exit() = [] { journal->push_back("exit"); };
  Load();
  host_->UnloadPlugIn();
  // Providers registered during init are released at unload, before the plug-in's exit runs.
  EXPECT_THAT(Journal(), ElementsAre("provider released", "exit"));
  EXPECT_THAT(host_->errors(), ElementsAre());
}

TEST(DispatchTest, EveryCatalogueOperationIsOfferedUnderItsPair) {
  size_t count = 0;
// ZPD_HOST_OPERATIONS expands this once for each catalogued operation, so every pair must resolve
// to an entry with the operation's own name.
#define COUNT_OPERATION(operation, category, selector, signature)  \
  {                                                                \
    const OperationInfo* info = FindOperation(category, selector); \
    ASSERT_NE(info, nullptr) << #operation;                        \
    EXPECT_STREQ(info->name, #operation);                          \
    ++count;                                                       \
  }
  ZPD_HOST_OPERATIONS(COUNT_OPERATION)
#undef COUNT_OPERATION
  EXPECT_EQ(AllOperations().size(), count);
}

}  // namespace
}  // namespace hostsim
