#include "pagewright/shell/undo_items.h"

#include <algorithm>
#include <optional>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/select_tool.h"

namespace pagewright {
namespace {

// The host calls these with word 1 of the record. Nothing may be thrown back
// into the host.
// A step undone or redone under a press, a drag or a nudge ends that
// gesture first: the objects it holds may leave the page.
void EndGesture() {
  CPagewrightApp& app = App();
  if (app.GestureRuns()) app.AbandonGesture();
  // A selection rectangle under a held button selects nothing any more: the
  // step selects what it puts back, perhaps on another page.
  if (app.rectangle.open != 0) CancelSelectionRectangle(&app);
}

void UndoTrampoline(void* record) {
  EndGesture();
  try {
    static_cast<IPWUndoItem*>(record)->Undo();
  } catch (...) {
  }
}

void RedoTrampoline(void* record) {
  EndGesture();
  try {
    static_cast<IPWUndoItem*>(record)->Redo();
  } catch (...) {
  }
}

void ReleaseTrampoline(void* record) { static_cast<IPWUndoItem*>(record)->Release(); }

// Every undo and redo starts from a clean selection state on the record's
// page view.
void ResetSelectionState(CPagewrightApp* app, ZPD_PageView view) {
  if (app == nullptr) return;
  app->SetFocusObject(nullptr, true);
  app->ClearSelection(true);
  app->OnSelectionChanged(0);
  app->SetHoverObject(nullptr, nullptr);
  app->SetCurrentPageView(view, false);
}

// Every undo and redo ends alike: the page view redrawn when text changed,
// the content regenerated, the views redrawn and the document marked.
void FinishChange(ZPD_PageView view, bool text) {
  if (text) HostPageViewInvalidate(view);
  HostPageGenerateContent(HostPageViewGetPage(view));
  RefreshAllDocumentViews(view);
  HostDocSetChanged(HostPageViewGetDocument(view));
}

}  // namespace

IPWUndoItem* UndoRecordOf(IUndoItem* item) { return dynamic_cast<IPWUndoItem*>(item); }

IUndoItem* UndoHandleOf(IPWUndoItem* record) { return dynamic_cast<IUndoItem*>(record); }

// ---- Steps

ZPD_Position GetPagePositionAt(ZPD_Page page, int32_t index) {
  if (index < 0 || index >= HostPageCountObjects(page)) return nullptr;
  ZPD_Position position = HostPageGetHeadPosition(page);
  for (int32_t i = 0; i < index && position != nullptr; ++i) HostPageGetNextObject(page, &position);
  return position;
}

void ScrollPageViewIntoView(ZPD_PageView view, const HostPagePoint* point) {
  const ZPD_DocView doc_view = HostPageViewGetDocView(view);
  if (doc_view == nullptr) return;
  const int32_t visible = HostDocViewCountVisiblePages(doc_view);
  for (int32_t i = 0; i < visible; ++i) {
    if (HostDocViewGetVisiblePageView(doc_view, i) == view) return;
  }
  const int32_t page_index = HostPageViewGetPageIndex(view);
  if (point != nullptr) {
    HostDocViewScrollTo(doc_view, page_index, point->x, point->y);
  } else {
    HostDocViewGotoPage(doc_view, page_index);
  }
}

namespace {

// Positions of ascending indices of one page, found by walking on from the
// last one asked for, so that a whole snapshot costs one walk of the page.
class PositionWalk {
 public:
  explicit PositionWalk(ZPD_Page page) : page_(page), count_(HostPageCountObjects(page)) {}
  // As GetPagePositionAt answers.
  ZPD_Position At(int32_t index) {
    if (index < 0 || index >= count_) return nullptr;
    if (position_ == nullptr || index < index_) {
      position_ = HostPageGetHeadPosition(page_);
      index_ = 0;
    }
    while (index_ < index && position_ != nullptr) {
      HostPageGetNextObject(page_, &position_);
      ++index_;
    }
    return position_;
  }
  // An object was inserted at `index`, at `position`.
  void Inserted(int32_t index, ZPD_Position position) {
    ++count_;
    if (position_ != nullptr && index <= index_) ++index_;
    if (position != nullptr) position_ = position, index_ = index;
  }

 private:
  ZPD_Page page_;
  int32_t count_;
  ZPD_Position position_ = nullptr;
  int32_t index_ = 0;
};

void InsertEntries(CPagewrightApp* app, ZPD_Page page, const CPW_PageState& snapshot, bool select) {
  PositionWalk walk(page);
  std::optional<CPagewrightApp::SelectionAdder> selection;
  if (select && app != nullptr) selection.emplace(app);
  for (int32_t i = 0; i < snapshot.Count(); ++i) {
    const CPW_PageState::Entry entry = snapshot.GetEntry(i);
    const ZPD_Position after = walk.At(entry.index - 1);
    // The snapshot keeps its own clone, so the record can run again.
    const ZPD_PageObject object = HostPageObjectClone(entry.clone);
    if (object == nullptr) continue;
    const ZPD_Position inserted = HostPageInsertObject(page, after, object);
    if (inserted == nullptr) {
      HostPageObjectDestroy(object);
      continue;
    }
    // Without a place before it the object went to the bottom.
    walk.Inserted(after != nullptr ? entry.index : 0, inserted);
    if (selection) selection->Add(object);
  }
  if (app != nullptr) app->OnSelectionChanged(0);
}

}  // namespace

void InsertSnapshotObjects(CPagewrightApp* app, ZPD_PageView view, const CPW_PageState& snapshot, bool select) {
  InsertEntries(app, HostPageViewGetPage(view), snapshot, select);
}

void RemoveSnapshotObjects(ZPD_PageView view, const CPW_PageState& snapshot) {
  const ZPD_Page page = HostPageViewGetPage(view);
  // Found in one walk up the page, taken out from the top down: a removal
  // leaves the places below it as they were.
  std::vector<ZPD_Position> positions;
  positions.reserve(static_cast<size_t>(snapshot.Count()));
  PositionWalk walk(page);
  for (int32_t i = 0; i < snapshot.Count(); ++i) positions.push_back(walk.At(snapshot.GetEntry(i).index));
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    if (*it == nullptr) continue;
    App().RetireObject(HostPageRemoveObject(page, *it));
  }
}

void ReplaceSnapshotObjects(CPagewrightApp* app, ZPD_PageView view, const CPW_PageState& old_snapshot,
                            const CPW_PageState& new_snapshot, bool select) {
  RemoveSnapshotObjects(view, old_snapshot);
  InsertEntries(app, HostPageViewGetPage(view), new_snapshot, select);
}

void RefreshAllDocumentViews(ZPD_PageView view) {
  const ZPD_Document document = HostPageViewGetDocument(view);
  if (document == nullptr) return;
  const int32_t count = HostDocCountViews(document);
  for (int32_t i = 0; i < count; ++i) {
    if (const ZPD_DocView doc_view = HostDocGetView(document, i)) HostDocViewRefresh(doc_view);
  }
}

// ---- CPWUndoItem

CPWUndoItem::CPWUndoItem(CPagewrightApp* app, ZPD_PageView view, CPW_PageState* before, CPW_PageState* after,
                         int32_t mode)
    : app_(app), view_(view), mode_(mode) {
  state_a_.TakeAll(before);
  state_b_.TakeAll(after);
}

void CPWUndoItem::Undo() { Replay(true); }

void CPWUndoItem::Redo() { Replay(false); }

void CPWUndoItem::Replay(bool undo) {
  ResetSelectionState(app_, view_);
  // The snapshot whose objects leave the page and the one whose objects come
  // back: undo of an addition and redo of a removal only take objects out,
  // their reverses only put them back, a change swaps one state for the other.
  const CPW_PageState* gone = nullptr;
  const CPW_PageState* back = nullptr;
  switch (mode_) {
    case kUndoModeAdded: (undo ? gone : back) = &state_b_; break;
    case kUndoModeRemoved: (undo ? back : gone) = &state_a_; break;
    case kUndoModeChanged:
      gone = undo ? &state_b_ : &state_a_;
      back = undo ? &state_a_ : &state_b_;
      break;
    default: break;
  }
  bool text = false;
  if (gone != nullptr || back != nullptr) {
    const HostPagePoint top_left = SnapshotTopLeft(back != nullptr ? *back : *gone);
    ScrollPageViewIntoView(view_, &top_left);
    const bool select = app_ != nullptr;
    if (gone != nullptr && back != nullptr) {
      ReplaceSnapshotObjects(app_, view_, *gone, *back, select);
    } else if (gone != nullptr) {
      RemoveSnapshotObjects(view_, *gone);
    } else {
      InsertSnapshotObjects(app_, view_, *back, select);
    }
    text = (gone != nullptr && SnapshotHasText(*gone)) || (back != nullptr && SnapshotHasText(*back));
  }
  FinishChange(view_, text);
}

// ---- CPWGroupUndoItem

void CPWGroupUndoItem::Append(IPWUndoItem* member) {
  if (member != nullptr) members_.push_back(member);
}

void CPWGroupUndoItem::Undo() {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) (*it)->Undo();
}

void CPWGroupUndoItem::Redo() {
  for (IPWUndoItem* member : members_) member->Redo();
}

void CPWGroupUndoItem::Release() {
  for (IPWUndoItem* member : members_) member->Release();
  members_.clear();
  delete this;
}

// ---- CPWPosUndoItem

CPWPosUndoItem::CPWPosUndoItem(CPagewrightApp* app, ZPD_PageView view, std::vector<PosUndoEntry> entries,
                               int32_t direction)
    : app_(app), view_(view), entries_(std::move(entries)), direction_(direction) {
  // Replay depends on the order; its maker gives it, this keeps it.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const PosUndoEntry& a, const PosUndoEntry& b) { return a.old_index < b.old_index; });
}

void CPWPosUndoItem::Undo() { Replay(true); }

void CPWPosUndoItem::Redo() { Replay(false); }

void CPWPosUndoItem::Replay(bool undo) {
  ResetSelectionState(app_, view_);
  const ZPD_Page page = HostPageViewGetPage(view_);
  // The objects are found by the index they have now: an object handle kept
  // since the record was made may have been replaced or freed by the undo of
  // a later record.
  std::vector<ZPD_PageObject> objects;
  HostPagePoint top_left{0, 0};
  for (const PosUndoEntry& entry : entries_) {
    const ZPD_Position position = GetPagePositionAt(page, undo ? entry.new_index : entry.old_index);
    const ZPD_PageObject object = position != nullptr ? HostPageGetObjectAt(page, position) : nullptr;
    if (object == nullptr) continue;
    HostPageRect box{0, 0, 0, 0};
    HostPageObjectGetBBox(&box, object);
    top_left = objects.empty() ? HostPagePoint{box.left, box.top}
                               : HostPagePoint{std::min(top_left.x, box.left), std::max(top_left.y, box.top)};
    objects.push_back(object);
  }
  ScrollPageViewIntoView(view_, &top_left);

  // Each move is looked up by index after the moves before it; the moves that
  // shift the indices still to come run from the last entry to the first.
  const bool last_first = undo ? direction_ == kStackingDown : direction_ == kStackingUp;
  const size_t count = entries_.size();
  for (size_t k = 0; k < count; ++k) {
    const PosUndoEntry& entry = entries_[last_first ? count - 1 - k : k];
    int32_t from_index, to_index;
    if (undo) {
      from_index = entry.new_index;
      to_index = direction_ == kStackingUp ? entry.old_index - 1 : entry.old_index;
    } else {
      from_index = entry.old_index;
      to_index = direction_ == kStackingUp ? entry.new_index : entry.new_index - 1;
    }
    const ZPD_Position from = GetPagePositionAt(page, from_index);
    const ZPD_Position to = GetPagePositionAt(page, to_index);
    if (from != nullptr) HostPageMoveObjectAfter(page, from, to);
  }

  const bool text = std::any_of(objects.begin(), objects.end(),
                                [](ZPD_PageObject object) { return ContainsTextObject(object) != 0; });
  FinishChange(view_, text);
}

// ---- Hand-over

int32_t PushUndoItem(ZPD_Document document, const char16_t* title, IPWUndoItem* record) {
  if (record == nullptr) return 0;
  // A field's typing still open is older than this step: it goes first.
  EndFieldTyping(&App());
  UndoItemCallbacks callbacks{};
  callbacks.size = sizeof callbacks;
  callbacks.item = record;
  callbacks.Undo = &UndoTrampoline;
  callbacks.Redo = &RedoTrampoline;
  callbacks.Release = &ReleaseTrampoline;
  const int pushed = HostAppPushUndoItem(title, document, 0, &callbacks);
  if (pushed == 0) record->Release();
  return pushed;
}

}  // namespace pagewright
