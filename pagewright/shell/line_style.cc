/*
 * Draws and runs the two dash-style pickers. The path page's list is owner-drawn: each item's data
 * is a style index, and LineStylePattern turns that index into on/off runs drawn one pixel high.
 * The ribbon popup cuts seven previews from one bitmap strip, frames the highlighted item and
 * applies a choice through SetDashStyle. Popups live in a static list that owns them: a popup
 * marks itself closed, and the next Open or CloseAll frees it.
 */
#include "pagewright/shell/line_style.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/dialog_templates.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/service_object.h"

namespace pagewright {
namespace {

// The strip's resource and the size of each preview cut from it; the seven previews sit side by
// side.
constexpr uint32_t kPreviewPicture = 1131;
constexpr int32_t kPreviewWidth = 90;
constexpr int32_t kPreviewHeight = 8;
constexpr uint32_t kHighlightFill = 0x329BC5CE;
constexpr uint32_t kHighlightFrame = 0x329BC5FF;

// Popups open now, and closed ones waiting to be freed: a popup closes from
// inside its own message handling, so it is freed later, never there.
std::vector<std::unique_ptr<CLineStyleDlg>>& Popups() {
  static std::vector<std::unique_ptr<CLineStyleDlg>> popups;
  return popups;
}

}  // namespace

// Runs alternate drawn and skipped lengths, starting with a drawn one, and repeat along the line.
std::vector<int32_t> LineStylePattern(int32_t style) {
  switch (style) {
    case 1: return {1, 1};
    case 2: return {2, 1};
    case 3: return {3, 1};
    case 4: return {3, 1, 1, 1};
    case 5: return {3, 2, 6, 2};
    case 6: return {5, 2, 2, 2};
    default: return {};
  }
}

// ---- The path page's list

void CPW_LineStyleBox::Fill(platform::Control* list) {
  if (list == nullptr) return;
  list->ClearItems();
  // Items carry no text; DrawItem reads the style from each item's data.
  for (int32_t i = 0; i < kDashStyleCount; ++i) list->AddItem(u"", i);
}

void CPW_LineStyleBox::DrawItem(const platform::DrawItem& item) {
  if (item.dc == nullptr || item.control == nullptr) return;
  platform::DeviceContext& dc = *item.dc;
  const platform::Rect& r = item.rect;
  const bool disabled = (item.state & platform::kDrawDisabled) != 0;
  platform::ColorRef back = 0xFFFFFF;
  if (disabled) {
    back = 0xF0F0F0;
  } else if ((item.state & platform::kDrawSelected) != 0) {
    back = platform::GetSystemColor(platform::SystemColor::Highlight);
  }
  dc.FillSolidRect(r, back);
  const auto& items = item.control->items();
  // A bad index still gets its background but no line.
  if (item.item < 0 || item.item >= static_cast<int32_t>(items.size())) return;
  const int32_t style = static_cast<int32_t>(items[static_cast<size_t>(item.item)].data);
  const platform::ColorRef ink = disabled ? 0xC0C0C0 : 0x000000;
  // One pixel wide from left + 5 up to (not including) left + 93, the runs
  // starting with one that is drawn.
  const int32_t y = r.top + 10;
  const int32_t end = r.left + 93;
  const std::vector<int32_t> runs = LineStylePattern(style);
  if (runs.empty()) {
    dc.FillSolidRect(platform::Rect{r.left + 5, y, end, y + 1}, ink);
    return;
  }
  int32_t x = r.left + 5;
  // The index cycles through the runs and even runs are drawn. Style 4, {3, 1, 1, 1}: draw
  // x+5..x+8, skip 1, draw 1, skip 1, repeat; min cuts the last run at end.
  for (size_t i = 0; x < end; i = (i + 1) % runs.size()) {
    const int32_t next = std::min(x + runs[i], end);
    if (i % 2 == 0) dc.FillSolidRect(platform::Rect{x, y, next, y + 1}, ink);
    x = next;
  }
}

// ---- The ribbon's popup

CLineStyleDlg::CLineStyleDlg(CPagewrightApp* app, const platform::DialogTemplate& t) : app_(app), dialog_(t, this) {}

// Close runs OnDestroy, which frees the previews and sets closed_.
CLineStyleDlg::~CLineStyleDlg() {
  // The window goes first: its destruction frees the previews.
  if (dialog_.is_open()) dialog_.Close();
}

CLineStyleDlg* CLineStyleDlg::Open(CPagewrightApp* app, ZPD_Window parent, int32_t x, int32_t y) {
  auto& popups = Popups();
  // Closed popups are freed here, outside their own message handling.
  popups.erase(std::remove_if(popups.begin(), popups.end(), [](const auto& p) { return p->closed_; }),
               popups.end());
  const platform::DialogTemplate* t = FindDialogTemplate(kLineStyleDialogTemplate);
  if (app == nullptr || t == nullptr) return nullptr;
  std::unique_ptr<CLineStyleDlg> popup(new CLineStyleDlg(app, *t));
  // If creation fails, the unique_ptr deletes the handler before it is listed.
  if (!popup->dialog_.CreateChild(reinterpret_cast<platform::WindowHandle>(parent), platform::Point{x, y})) {
    return nullptr;
  }
  popups.push_back(std::move(popup));
  // The list keeps ownership; the pointer stays valid until a later Open or CloseAll, after the
  // popup has closed.
  return popups.back().get();
}

// Each destructor closes a window that is still open.
void CLineStyleDlg::CloseAll() { Popups().clear(); }

void CLineStyleDlg::OnInitDialog(platform::Dialog& /*dialog*/) {
  // The previews are cut from one strip of seven.
  if (CAppEx* service = app_->GetServiceObject()) {
    // The strip is freed at the end of this scope, while the clones remain until OnDestroy. Item 2
    // is cut from x 180 to 270, rows 0 to 8.
    HostOwned<HostBitmapDestroy> strip(service->LoadPngBitmap(kPreviewPicture));
    if (strip != nullptr) {
      for (int32_t i = 0; i < kDashStyleCount; ++i) {
        const HostDeviceRect area{kPreviewWidth * i, 0, kPreviewWidth * (i + 1), kPreviewHeight};
        previews_[static_cast<size_t>(i)] = HostBitmapClone(strip.get(), &area);
      }
    }
  }
  // A negative common style starts the highlight at item 0.
  highlighted_ = std::max(GetCommonDashStyle(*app_), 0);
}

void CLineStyleDlg::OnPaint(platform::Dialog& /*dialog*/, platform::DeviceContext& dc) {
  // The host device wraps this paint's context and is destroyed at the end.
  const ZPD_RenderDevice device = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(&dc));
  if (device == nullptr) return;
  if (highlighted_ >= 0 && highlighted_ < kDashStyleCount) {
    const platform::Rect r = ItemRect(highlighted_);
    HostOwned<HostPathDestroy> path(HostPathNew());
    HostOwned<HostGraphStateDestroy> state(HostGraphStateNew());
    HostGraphStateSetLineWidth(state.get(), 1);
    HostPathAppendRect(path.get(), static_cast<float>(r.left), static_cast<float>(r.bottom),
                       static_cast<float>(r.right), static_cast<float>(r.top));
    HostRenderDrawPath(device, path.get(), kIdentityMatrix, state.get(), kHighlightFill, kHighlightFrame,
                       kFillModeWinding, 0, 0, 0);
  }
  // The previews are dark lines on a clear ground: merged by OR into the
  // light face they would vanish, so they are drawn over it at their size.
  for (int32_t i = 0; i < kDashStyleCount; ++i) {
    const ZPD_Bitmap preview = previews_[static_cast<size_t>(i)];
    if (preview == nullptr) continue;
    const platform::Rect r = ItemRect(i);
    // Centred in the 20-pixel row: (20 - 8) / 2 puts the preview 6 pixels below the item's top.
    HostRenderDrawBitmap(device, preview, r.left + 5, r.top + (r.Height() - kPreviewHeight) / 2, 0);
  }
  HostWindowsDeviceDestroy(device);
}

// Items are 100 by 20, stacked from y = 2; the point (50, 45) lies in item 2, which spans 42 to
// 62.
int32_t CLineStyleDlg::ItemAt(platform::Point client) {
  for (int32_t i = 0; i < kDashStyleCount; ++i) {
    if (ItemRect(i).Contains(client)) return i;
  }
  return -1;
}

void CLineStyleDlg::OnMouseMove(platform::Dialog& dialog, platform::Point client) {
  if (closed_) return;
  const int32_t item = ItemAt(client);
  // A point outside every item, or over the one already highlighted, causes no repaint.
  if (item < 0 || item == highlighted_) return;
  highlighted_ = item;
  dialog.Invalidate();
}

void CLineStyleDlg::OnLButtonDown(platform::Dialog& /*dialog*/, platform::Point client) {
  // A click anywhere closes the popup, but only a click on an item applies a style.
  if (closed_) return;
  const int32_t item = ItemAt(client);
  if (item >= 0) Apply(item);
  Finish();
}

bool CLineStyleDlg::OnKeyDown(platform::Dialog& dialog, platform::VirtualKey key) {
  // Keys are swallowed once the popup is closing.
  if (closed_) return true;
  switch (key) {
    // Both arrows wrap: Down from 6 gives 0, and Up from 0 gives 6.
    case platform::VirtualKey::Down: highlighted_ = (highlighted_ + 1) % kDashStyleCount; break;
    case platform::VirtualKey::Up: highlighted_ = (highlighted_ + kDashStyleCount - 1) % kDashStyleCount; break;
    case platform::VirtualKey::Return:
      Apply(highlighted_);
      Finish();
      return true;
    // Other keys return false and are left to the dialog.
    default: return false;
  }
  dialog.Invalidate();
  return true;
}

void CLineStyleDlg::OnActivateLost(platform::Dialog& /*dialog*/) {
  // Losing activation closes the popup without applying a style.
  if (!closed_) Finish();
}

void CLineStyleDlg::OnDestroy(platform::Dialog& /*dialog*/) {
  for (ZPD_Bitmap& preview : previews_) {
    if (preview != nullptr) HostBitmapDestroy(preview);
    preview = nullptr;
  }
  // Marks the handler for the next Open or CloseAll to free.
  closed_ = true;
}

void CLineStyleDlg::Apply(int32_t index) { SetDashStyle(app_, index, 1); }

// closed_ is set before Close, so messages sent while the window is being destroyed are ignored.
void CLineStyleDlg::Finish() {
  closed_ = true;
  dialog_.Close();
}

}  // namespace pagewright
