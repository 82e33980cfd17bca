#include "pagewright/shell/selection_change.h"

#include <memory>
#include <new>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {

namespace {

bool RunChange(CPagewrightApp* app, uint32_t title, Recording recording,
               const std::function<bool(ZPD_PageView)>& change) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr) return false;
  if (recording == Recording::Preview && app->GetHeldPageState() == nullptr) app->HoldPageState();
  auto before = std::make_unique<CPW_PageState>(*app);
  // The steps restore the view's page only: a selected object elsewhere
  // would keep the change through an undo.
  if (!before->HoldsAll()) return false;
  CPW_PageState* held = recording == Recording::HeldStep ? app->GetHeldPageState() : nullptr;
  CPW_PageState* from = held != nullptr ? held : before.get();
  if (recording != Recording::Preview && !from->Complete()) return false;

  if (!change(view)) return false;
  HostPageGenerateContent(HostPageViewGetPage(view));
  const ZPD_Document document = HostPageViewGetDocument(view);
  HostDocSetChanged(document);
  RefreshDocumentViews(view, nullptr);
  if (recording == Recording::Preview) return true;

  auto after = std::make_unique<CPW_PageState>(*app);
  auto* record = new (std::nothrow) CPWUndoItem(app, view, from, after.get(), kUndoModeChanged);
  const std::u16string text = app->LoadResourceString(title);
  PushUndoItem(document, text.c_str(), record);
  if (recording == Recording::HeldStep) app->DropHeldPageState();
  return true;
}

}  // namespace

bool ChangeSelection(CPagewrightApp* app, uint32_t title, Recording recording,
                     const std::function<void(ZPD_PageView)>& change) {
  return RunChange(app, title, recording, [&](ZPD_PageView view) {
    change(view);
    return true;
  });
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
