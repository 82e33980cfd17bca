// An edit control over the fixed provider, and a notify that records what
// the control tells its owner.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pagewright/text/tests/vt_fixture.h"
#include "pagewright/text/text_edit.h"

namespace pagewright {
namespace testing {

// One record per callback. Fields the callback doesn't set keep their defaults (-1 for kind and
// visible, nullptr for item), so a test can tell which call filled them.
struct NotifyCall {
  explicit NotifyCall(std::string call_name) : name(std::move(call_name)) {}
  std::string name;
  int32_t kind = -1;     // OnEditOperation
  int32_t visible = -1;  // OnSetCaret
  CVTPoint head;
  CVTPoint foot;
  CVTWordPlace place;
  CVTWordPlace old_place;
  CVTSecProps sec_props;
  CVTWordProps word_props;
  IEditUndoItem* item = nullptr;
};

// Records every callback in order. The undo items are stored as raw pointers that RecordingNotify
// doesn't own.
class RecordingNotify : public IEditNotify {
 public:
  void OnSetCaret(int32_t visible, const CVTPoint& head, const CVTPoint& foot, const CVTWordPlace& place) override {
    NotifyCall call{"SetCaret"};
    call.visible = visible;
    call.head = head;
    call.foot = foot;
    call.place = place;
    Add(call);
  }
  void OnCaretPropsChange(const CVTSecProps& sec_props, const CVTWordProps& word_props) override {
    NotifyCall call{"CaretProps"};
    call.sec_props = sec_props;
    call.word_props = word_props;
    Add(call);
  }
  void OnContentRectChange(const CVTEditRect&) override { Add(NotifyCall{"ContentRect"}); }
  void OnContentChange() override { Add(NotifyCall{"ContentChange"}); }
  void OnEditOperation(int32_t kind, const CVTWordPlace& caret, const CVTWordPlace& old_caret) override {
    NotifyCall call{"EditOperation"};
    call.kind = kind;
    call.place = caret;
    call.old_place = old_caret;
    Add(call);
  }
  // The title ends in the kind as one character, so kinds 0 to 9 give a digit: kind 3 gives "Edit
  // Text 3".
  std::u16string GetUndoTitle(int32_t kind) override {
    Add(NotifyCall{"UndoTitle"});
    return u"Edit Text " + std::u16string(1, static_cast<char16_t>(u'0' + kind));
  }
  void OnAddUndo(IEditUndoItem* item) override {
    NotifyCall call{"AddUndo"};
    call.item = item;
    Add(call);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const NotifyCall& call : calls) names.push_back(call.name);
    return names;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const NotifyCall& call : calls) n += call.name == name ? 1 : 0;
    return n;
  }
  // Searches from the end, so it returns the most recent record of that name, or nullptr when
  // there is none.
  const NotifyCall* Last(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }

  std::vector<NotifyCall> calls;
  // Runs inside every recorded call, to call back into the control.
  std::function<void()> reenter;

 private:
  // The record is pushed before reenter runs, so a callback raised from inside reenter is recorded
  // after the one that triggered it. Every recorded call runs reenter again.
  void Add(const NotifyCall& call) {
    calls.push_back(call);
    if (reenter) reenter();
  }
};

// Characters 5 wide at size 10, ascent 8, descent -2; a plate 20 wide (four
// characters a line), multi-line, auto-wrap.
class EditControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The provider has to be set before the font size and plate, which size the text through it.
    edit.GetVariableText()->SetProvider(&provider);
    edit.SetFontSize(10, 0);
    edit.SetMultiLine(1, 0);
    edit.SetAutoWrap(1, 0);
    edit.SetPlateRect(CVTFloatRect{0, 20, 0, 0}, 0, 0);
    edit.Initialize(nullptr, nullptr);
    // The notify is attached only after Initialize, so setup's own callbacks never reach `calls`.
    edit.SetNotify(&notify);
  }
  // Loaded without undo, as the text module loads a text object.
  void Load(const std::u16string& text) {
    edit.EnableUndo(0);
    edit.SetText(text, 0, nullptr, nullptr);
    edit.EnableUndo(1);
    // Clearing the calls leaves only what the test itself makes the control report.
    notify.calls.clear();
  }
  // Turns a character index into the word place the control uses for carets and selections.
  CVTWordPlace Place(int32_t index) { return edit.WordIndexToWordPlace(index); }
  int32_t Caret() { return edit.GetCaret(); }

  FixedProvider provider;
  CTextEdit edit;
  RecordingNotify notify;
};

}  // namespace testing
}  // namespace pagewright
