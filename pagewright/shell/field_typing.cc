#include "pagewright/shell/field_typing.h"

#include <new>
#include <string>
#include <utility>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {
namespace {

// The host asks the open typing to end before it undoes, redoes, saves or
// closes the document: its step then comes first.
void TypingDocumentCallback(void* data) { EndFieldTyping(static_cast<CPagewrightApp*>(data)); }

}  // namespace

FieldTyping::FieldTyping() = default;
FieldTyping::~FieldTyping() = default;

FieldTyping::Keystroke::Keystroke(CPagewrightApp* app, const void* page, int32_t field)
    : typing_(&app->field_typing()) {
  typing_->keystroke_page_ = page;
  typing_->keystroke_field_ = field;
}

FieldTyping::Keystroke::~Keystroke() {
  typing_->keystroke_page_ = nullptr;
  typing_->keystroke_field_ = 0;
}

bool FieldTyping::Follow(CPagewrightApp* app, ZPD_PageView view, uint32_t title, const SameObject& same,
                         std::unique_ptr<CPW_PageState>* before, std::unique_ptr<CPW_PageState>* after) {
  if (open() && (page_ != keystroke_page_ || field_ != keystroke_field_ || view_ != view || title_ != title)) {
    End(app);
  }
  if (!open()) {
    const ZPD_Document document = HostPageViewGetDocument(view);
    // Another edit holds the document's callback: without it an Undo or a
    // Save would pass the typing by, so its keystrokes stay steps of their own.
    if (document == nullptr || HostAppHasDocumentCallback(document) != 0) return false;
    if (HostAppSetDocumentCallback(document, &TypingDocumentCallback, app) == 0) return false;
    page_ = keystroke_page_;
    field_ = keystroke_field_;
    view_ = view;
    document_ = document;
    title_ = title;
    same_ = same;
    before_ = std::move(*before);
  }
  after_ = std::move(*after);
  return true;
}

void FieldTyping::End(CPagewrightApp* app) {
  if (!open()) return;
  // Taken out first: the push below ends any open typing again, and a
  // callback the host calls meanwhile finds none.
  std::unique_ptr<CPW_PageState> before = std::move(before_);
  std::unique_ptr<CPW_PageState> after = std::move(after_);
  const ZPD_Document document = document_;
  const ZPD_PageView view = view_;
  const SameObject same = std::move(same_);
  const uint32_t title = title_;
  Abandon();
  HostAppClearDocumentCallback(document);
  if (after == nullptr || (same && !SnapshotsDiffer(*before, *after, same))) return;
  auto* record = new (std::nothrow) CPWUndoItem(app, view, before.get(), after.get(), kUndoModeChanged);
  const std::u16string text = app->LoadResourceString(title);
  PushUndoItem(document, text.c_str(), record);
}

void FieldTyping::Abandon() {
  if (open()) HostAppClearDocumentCallback(document_);
  page_ = nullptr;
  field_ = 0;
  view_ = nullptr;
  document_ = nullptr;
  title_ = 0;
  same_ = nullptr;
  before_.reset();
  after_.reset();
}

void EndFieldTyping(CPagewrightApp* app) {
  if (app != nullptr) app->field_typing().End(app);
}

}  // namespace pagewright
