#include "pagewright/shell/selection_change.h"

#include <memory>
#include <new>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {

namespace {

// The page made again, the document marked changed, its views redrawn.
void FinishChange(ZPD_PageView view) {
  HostPageGenerateContent(HostPageViewGetPage(view));
  HostDocSetChanged(HostPageViewGetDocument(view));
  RefreshDocumentViews(view, nullptr);
}

bool RunChange(CPagewrightApp* app, uint32_t title, Recording recording,
               const std::function<bool(ZPD_PageView)>& change, const SameObject& same = nullptr) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr) return false;
  FieldTyping& typing = app->field_typing();
  // A field's keystroke joins its typing's one step; any other change ends
  // the typing first, so that its step comes before.
  const bool typed = typing.InKeystroke() && recording != Recording::Preview;
  if (!typed) typing.End(app);
  if (recording == Recording::Preview && app->GetHeldPageState() == nullptr) app->HoldPageState();
  auto before = std::make_unique<CPW_PageState>(*app);
  // The steps restore the view's page only: a selected object elsewhere
  // would keep the change through an undo.
  if (!before->HoldsAll()) return false;
  CPW_PageState* held = recording == Recording::HeldStep && !typed ? app->GetHeldPageState() : nullptr;
  CPW_PageState* from = held != nullptr ? held : before.get();
  if (recording != Recording::Preview && !from->Complete()) return false;

  if (!change(view)) return false;
  std::unique_ptr<CPW_PageState> after;
  bool moved = true, recorded = recording != Recording::Preview;
  if (typed) {
    after = std::make_unique<CPW_PageState>(*app);
    moved = !same || SnapshotsDiffer(*before, *after, same);
    if (!moved) return false;
    FinishChange(view);
    if (typing.Follow(app, view, title, same, &before, &after)) return true;
    // Another edit holds the document: the keystroke is a step of its own.
    recorded = true;
  } else if (same) {
    // A value the objects already had: a step would change nothing, and
    // pushing it would cut the redo branch.
    after = std::make_unique<CPW_PageState>(*app);
    moved = SnapshotsDiffer(*before, *after, same);
    recorded = recorded && (from == before.get() ? moved : SnapshotsDiffer(*from, *after, same));
    if (!recorded && recording == Recording::HeldStep) app->DropHeldPageState();
    if (!moved && !recorded) return false;
  }
  const ZPD_Document document = HostPageViewGetDocument(view);
  if (moved && !typed) FinishChange(view);
  if (!recorded) return true;

  if (!after) after = std::make_unique<CPW_PageState>(*app);
  auto* record = new (std::nothrow) CPWUndoItem(app, view, from, after.get(), kUndoModeChanged);
  const std::u16string text = app->LoadResourceString(title);
  PushUndoItem(document, text.c_str(), record);
  if (recording == Recording::HeldStep) app->DropHeldPageState();
  return true;
}

}  // namespace

bool SnapshotsDiffer(const CPW_PageState& before, const CPW_PageState& after, const SameObject& same) {
  if (before.Count() != after.Count()) return true;
  for (int32_t i = 0; i < after.Count(); ++i) {
    const CPW_PageState::Entry was = before.GetEntry(i), now = after.GetEntry(i);
    if (was.index != now.index || !same(was.clone, now.clone)) return true;
  }
  return false;
}

bool ChangeSelection(CPagewrightApp* app, uint32_t title, Recording recording,
                     const std::function<void(ZPD_PageView)>& change) {
  return RunChange(app, title, recording, [&](ZPD_PageView view) {
    change(view);
    return true;
  });
}

bool ChangeSelection(CPagewrightApp* app, uint32_t title, Recording recording,
                     const std::function<void(ZPD_PageView)>& change, const SameObject& same) {
  return RunChange(
      app, title, recording,
      [&](ZPD_PageView view) {
        change(view);
        return true;
      },
      same);
}

bool ChangeSelectionIfChanged(CPagewrightApp* app, uint32_t title, const std::function<bool(ZPD_PageView)>& change) {
  return RunChange(app, title, Recording::Step, change);
}

void ShowSelectionFontSize(const CPagewrightApp& app) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr || app.GetSelectionType() != kPageObjectText) return;
  HostFormatBarSetFontSize(bar, GetCommonFontHeight(app));
}

}  // namespace pagewright
