// Which callback the shell puts at each word of its tables, read back by word
// index against the word numbers the host interface documents, written out
// here: a callback put in the wrong word fails even where both words hold a
// callback.
#include <gtest/gtest.h>

#include <map>

#include "pagewright/host/host_records.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/object_handler.h"
#include "pagewright/shell/select_tool.h"
#include "pagewright/shell/selection_view.h"

namespace pagewright {
namespace {

template <class Fn>
uintptr_t Address(Fn fn) {
  return reinterpret_cast<uintptr_t>(fn);
}

// Each named word holds exactly that callback; the stubs and empty words are
// the concern of the tables test.
template <class Record>
void ExpectCallbacks(const Record& table, const std::map<size_t, uintptr_t>& words) {
  for (const auto& [word, callback] : words) EXPECT_EQ(RecordWord(&table, word), callback) << "word " << word;
}

TEST(TableWordsTest, TheShellsCallbacksSitAtTheirDocumentedWords) {
  CPagewrightApp& app = App();
  ToolCallbacks tool{};
  FillSelectToolCallbacks(&app, &tool);
  ExpectCallbacks(tool, {{4, Address(&SelectTool_OnActivate)},
                         {5, Address(&SelectTool_OnDeactivate)},
                         {10, Address(&SelectTool_IsAvailable)},
                         {11, Address(&SelectTool_OnLButtonDown)},
                         {12, Address(&SelectTool_OnLButtonUp)},
                         {13, Address(&SelectTool_OnLButtonDblClk)},
                         {14, Address(&SelectTool_OnMouseMove)},
                         {15, Address(&SelectTool_OnRButtonDown)},
                         {20, Address(&SelectTool_IsTracking)}});

  ObjectHandlerCallbacks object{};
  FillObjectHandlerCallbacks(&app, &object);
  ExpectCallbacks(object, {{3, Address(&PageObject_FindAt)},
                           {4, Address(&PageObject_OnLButtonDown)},
                           {5, Address(&PageObject_OnLButtonUp)},
                           {6, Address(&PageObject_OnLButtonDblClk)},
                           {7, Address(&PageObject_OnMouseMove)},
                           {8, Address(&PageObject_OnRButtonDown)},
                           {9, Address(&PageObject_OnRButtonUp)},
                           {10, Address(&PageObject_IsTracking)},
                           {11, Address(&PageObject_HideTip)}});

  // The capture words forward, each to the object handler's word of its event.
  CaptureHandlerCallbacks capture{};
  FillCaptureHandlerCallbacks(&app, &capture);
  ExpectCallbacks(capture, {{5, Address(&CaptureForward<&ObjectHandlerCallbacks::OnLButtonDown>)},
                            {6, Address(&CaptureForward<&ObjectHandlerCallbacks::OnLButtonUp>)},
                            {7, Address(&CaptureForward<&ObjectHandlerCallbacks::OnLButtonDblClk>)},
                            {8, Address(&CaptureForward<&ObjectHandlerCallbacks::OnMouseMove>)},
                            {9, Address(&CaptureForward<&ObjectHandlerCallbacks::OnRButtonDown>)},
                            {10, Address(&CaptureForward<&ObjectHandlerCallbacks::OnRButtonUp>)},
                            {11, Address(&CaptureIsTracking)}});

  PageViewHandlerCallbacks page_view{};
  FillPageViewHandlerCallbacks(&app, &page_view);
  ExpectCallbacks(page_view, {{4, Address(&SelectionView_FollowDocument)},
                              {5, Address(&SelectionView_DocumentReset)},
                              {6, Address(&SelectionView_DocumentResetIfActive)},
                              {8, Address(&SelectionView_DocumentResetWithFormatBar)},
                              {16, Address(&SelectionView_Draw)},
                              {17, Address(&SelectionView_Reset)},
                              {19, Address(&SelectionView_Reset)},
                              {21, Address(&SelectionView_Reset)}});
}

}  // namespace
}  // namespace pagewright
