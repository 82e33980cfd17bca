// The tables the shell hands the host at start-up, word by word, as the host
// received them from the real plug-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hostsim/host.h"
#include "pagewright/host/host_records.h"

namespace pagewright {
namespace {

using hostsim::Host;

// How a word of a table is filled.
enum class Word { Zero, Returns0, Returns1, DoesNothing, Callback };

class EditorTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetCallTracing(true);
    ASSERT_TRUE(host_.LoadPlugIn(PAGEWRIGHT_PLUGIN));
  }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), ::testing::IsEmpty());
  }

  // Checks word 0 (the size), word 1 (the owner, the same object for every
  // table of the shell) and every other word against its expectation. Stubs
  // are called through the accessor-free signature (owner) -> int or void;
  // words whose slot takes more arguments are listed with CheckCall instead.
  template <class Record>
  void CheckTable(const Record& table, size_t words, const std::map<size_t, Word>& expected) {
    SCOPED_TRACE(::testing::PrintToString(words) + "-word table");
    ASSERT_EQ(RecordWord(&table, 0), sizeof(Record));
    ASSERT_EQ(sizeof(Record), words * sizeof(void*));
    void* owner = reinterpret_cast<void*>(RecordWord(&table, 1));
    ASSERT_NE(owner, nullptr);
    if (owner_ == nullptr) owner_ = owner;
    EXPECT_EQ(owner, owner_);
    for (size_t word = 2; word < words; ++word) {
      SCOPED_TRACE("word " + std::to_string(word));
      const auto it = expected.find(word);
      const Word kind = it == expected.end() ? Word::Zero : it->second;
      const uintptr_t value = RecordWord(&table, word);
      const size_t calls = host_.call_position();
      switch (kind) {
        case Word::Zero: EXPECT_EQ(value, 0u); break;
        case Word::Callback: EXPECT_NE(value, 0u); break;
        case Word::Returns0:
        case Word::Returns1:
          ASSERT_NE(value, 0u);
          EXPECT_EQ(RecordCallback<int (*)(void*)>(&table, word)(owner), kind == Word::Returns1 ? 1 : 0);
          break;
        case Word::DoesNothing:
          ASSERT_NE(value, 0u);
          RecordCallback<void (*)(void*)>(&table, word)(owner);
          EXPECT_EQ(host_.call_position(), calls);
          break;
      }
    }
  }

  Host host_;
  void* owner_ = nullptr;
};

TEST_F(EditorTablesTest, EveryWordOfTheShellsTables) {
  const hostsim::Registries& r = host_.registries();
  // The shell's own tables; the path module's are checked with the module.
  const hostsim::Tool* select_tool = r.FindRegisteredTool("Pagewright_SelectTool");
  ASSERT_NE(select_tool, nullptr);
  const ToolCallbacks& tool = select_tool->callbacks;
  // Words 6 to 8 take key arguments; they are checked through their own
  // signature below, and only their presence here.
  CheckTable(tool, 23,
             {{2, Word::Returns1},
              {3, Word::Returns1},
              {4, Word::Callback},
              {5, Word::Callback},
              {6, Word::Callback},
              {7, Word::Callback},
              {8, Word::Callback},
              {9, Word::DoesNothing},
              {10, Word::Callback},
              {11, Word::Callback},
              {12, Word::Callback},
              {13, Word::Callback},
              {14, Word::Callback},
              {15, Word::Callback},
              {16, Word::Callback},
              {17, Word::Returns0},
              {18, Word::Returns0},
              {19, Word::Returns0},
              {20, Word::Callback},
              {21, Word::Returns0},
              {22, Word::Returns0}});
  for (size_t word : {6, 7, 8}) EXPECT_EQ(RecordCallback<ToolKeyFn>(&tool, word)(owner_, 65, 1, 0), 0) << word;
  EXPECT_EQ(RecordCallback<ToolMouseFn>(&tool, 16)(owner_, nullptr, 0, 10, 10), 0);

  ASSERT_EQ(r.object_handlers.size(), 1u);
  const ObjectHandlerCallbacks& object = r.object_handlers[0].callbacks;
  std::map<size_t, Word> object_words{{12, Word::DoesNothing}, {13, Word::DoesNothing}};
  for (size_t word = 2; word <= 11; ++word) object_words[word] = Word::Callback;
  CheckTable(object, 14, object_words);
  EXPECT_STREQ(RecordCallback<const char* (*)(void*)>(&object, 2)(owner_), "PageObject");

  // The shell's, the text module's and the path module's.
  ASSERT_EQ(r.selection_handlers.size(), 3u);
  const SelectionHandlerCallbacks& selection = r.selection_handlers[0].callbacks;
  std::map<size_t, Word> selection_words{{13, Word::DoesNothing}, {14, Word::DoesNothing}, {15, Word::Returns0},
                                          {16, Word::Returns0},     {17, Word::DoesNothing}, {20, Word::Returns0}};
  for (size_t word : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19, 21, 22, 23}) selection_words[word] = Word::Callback;
  CheckTable(selection, 24, selection_words);
  // The "can" words pair with the commands after them; without a page view
  // every one answers 0.
  for (size_t word : {3, 5, 7, 9, 11, 21, 22}) {
    EXPECT_EQ(RecordCallback<int (*)(void*)>(&selection, word)(owner_), 0) << word;
  }
  EXPECT_EQ(selection.CanDelete, selection.CanCopy);
  EXPECT_EQ(selection.CanDelete, selection.CanCut);
  EXPECT_EQ(selection.CanDelete, selection.CanSelectNone);
  EXPECT_STREQ(RecordCallback<const char* (*)(void*)>(&selection, 2)(owner_), "SelectPageObject");

  ASSERT_EQ(r.capture_handlers.size(), 1u);
  const CaptureHandlerCallbacks& capture = r.capture_handlers[0].callbacks;
  CheckTable(capture, 12,
             {{2, Word::Callback},
              {3, Word::DoesNothing},
              {4, Word::DoesNothing},
              {5, Word::Callback},
              {6, Word::Callback},
              {7, Word::Callback},
              {8, Word::Callback},
              {9, Word::Callback},
              {10, Word::Callback},
              {11, Word::Callback}});
  EXPECT_STREQ(RecordCallback<const char* (*)(void*)>(&capture, 2)(owner_), "CapturePageObject");
  // The forwarders answer what the object handler answers: a press without a
  // page view is refused, and nothing is tracked.
  EXPECT_EQ(RecordCallback<ObjectMouseFn>(&capture, 5)(owner_, nullptr, nullptr, 0, 1, 1), 0);
  EXPECT_EQ(RecordCallback<int (*)(void*)>(&capture, 11)(owner_), 0);

  // The shell registers its page-view handler after the modules'.
  // The text module's, the image module's, the path module's, then the shell's.
  ASSERT_EQ(r.page_view_handlers.size(), 4u);
  CheckTable(r.page_view_handlers.back(), 41,
             {{4, Word::Callback},
              {5, Word::Callback},
              {6, Word::Callback},
              {8, Word::Callback},
              {16, Word::Callback},
              {17, Word::Callback},
              {19, Word::Callback},
              {21, Word::Callback}});

  // The image module's, then the shell's.
  ASSERT_EQ(r.app_event_handlers.size(), 2u);
  CheckTable(r.app_event_handlers.back(), 18, {{17, Word::Callback}});

  ASSERT_EQ(host_.property_panel()->providers.size(), 1u);
  const hostsim::PropertyProvider& provider = host_.property_panel()->providers[0];
  EXPECT_EQ(provider.id, 99);
  EXPECT_EQ(provider.flags, 0);
  CheckTable(provider.callbacks, 12,
             {{2, Word::Callback},
              {3, Word::Callback},
              {4, Word::Callback},
              {5, Word::Callback},
              {6, Word::Returns0},
              {7, Word::Returns0},
              {8, Word::Callback},
              {9, Word::Callback},
              {10, Word::Returns0},
              {11, Word::DoesNothing}});
  CheckTable(provider.release, 3, {{2, Word::DoesNothing}});
  // The four pages (their ids and order are the binding's events).
  const auto& pages = host_.property_panel()->pages;
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    CheckTable(pages[i], 13,
               {{2, Word::DoesNothing},
                {3, Word::Callback},
                {4, Word::Callback},
                {5, i == 0 ? Word::Returns0 : Word::Returns1},
                {6, Word::Callback},
                {7, Word::Callback},
                {8, Word::Callback},
                {9, Word::Returns0},
                {10, Word::Callback},
                {11, Word::Returns1}});
    // No window before the pane asks for one; nothing is offered without a selection.
    EXPECT_EQ(pages[i].GetWindow(pages[i].owner), nullptr);
    EXPECT_EQ(pages[i].IsApplicable(pages[i].owner, 99), 0);
  }
}

}  // namespace
}  // namespace pagewright
