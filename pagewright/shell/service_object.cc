/*
 * Serves the editing modules through CAppEx, which forwards most calls to the owning
 * CPagewrightApp, to the plug-in's resource module, or to the page-state and undo types. It keeps
 * three pieces of state of its own: a cursor cache filled on first use and released on
 * destruction, the edit target (page view, object and point), and one page display-state snapshot.
 * BeginPageUpdate takes that snapshot and EndPageUpdate gives it back, in that order.
 * IsPageViewAlive searches every open document's views so EndPageUpdate never restores into a page
 * view that has gone.
 */
#include "pagewright/shell/service_object.h"

#include <new>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"

namespace pagewright {

// Each cached cursor is released and its slot nulled.
CAppEx::~CAppEx() {
  for (platform::CursorHandle& cursor : cursors_) {
    platform::ReleaseCursor(cursor);
    cursor = nullptr;
  }
}

platform::ModuleHandle CAppEx::GetResourceInstance() { return PlugInResources(); }

// Indices outside 0 to kCursorCount - 1 give null; a cursor is loaded from kCursorResourceIds on
// first request and cached, and a failed load leaves the slot null so the next call tries again.
platform::CursorHandle CAppEx::GetCursor(int32_t index) {
  if (index < 0 || index >= kCursorCount) return nullptr;
  platform::CursorHandle& cursor = cursors_[index];
  if (cursor == nullptr) cursor = platform::LoadCursorResource(PlugInResources(), kCursorResourceIds[index]);
  return cursor;
}

ZPD_Bitmap CAppEx::LoadPngBitmap(uint32_t id) { return LoadPngResource(id); }

platform::BitmapHandle CAppEx::LoadBitmapResource(uint32_t id) {
  return platform::LoadBitmapResource(PlugInResources(), id);
}

// The text goes into the caller's string and the answer refers to it, so it lives as long as
// `out`.
const std::u16string& CAppEx::LoadString(std::u16string* out, uint32_t id) {
  *out = LoadWideString(PlugInResources(), id);
  return *out;
}

platform::MenuHandle CAppEx::LoadMenuResource(uint32_t id) { return platform::LoadMenuResource(PlugInResources(), id); }

const DevicePoint& CAppEx::GetTargetPoint(DevicePoint* out) {
  *out = target_point_;
  return *out;
}

IDragMark* CAppEx::GetDragMark() { return app_->GetDragMark(); }

void CAppEx::SetTargetObject(ZPD_PageObject object) {
  target_object_ = object;
  // A retired object that was the target may be freed now.
  app_->FreeRetiredObjects();
}

// Sets all three fields at once, without freeing retired objects as SetTargetObject does.
void CAppEx::SetEditTarget(ZPD_PageView view, ZPD_PageObject object, DevicePoint point) {
  target_page_view_ = view;
  target_object_ = object;
  target_point_ = point;
}

void CAppEx::ForgetEditTarget() { SetEditTarget(nullptr, nullptr, DevicePoint{0, 0}); }

ITip* CAppEx::GetTip(ZPD_Window window) { return app_->GetTip(window); }

IPageState* CAppEx::CreatePageState(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) {
  // Null on allocation failure.
  return new (std::nothrow) CPW_PageState(view, objects);
}

IUndoItem* CAppEx::CreateUndoItem(ZPD_PageView view, IPageState* before, IPageState* after) {
  // `before` and `after` must be page states made by CreatePageState, since they are cast to
  // CPW_PageState without a check.
  auto* record = new (std::nothrow) CPWUndoItem(app_, view, static_cast<CPW_PageState*>(before),
                                                static_cast<CPW_PageState*>(after), kUndoModeChanged);
  return record;
}

int32_t CAppEx::PushUndoItem(ZPD_Document document, const char16_t* title, IUndoItem* item) {
  return pagewright::PushUndoItem(document, title, UndoRecordOf(item));
}

// Null on allocation failure; otherwise each item's undo record is appended in the given order.
IUndoItem* CAppEx::CreateGroupUndoItem(const std::vector<IUndoItem*>& items) {
  auto* group = new (std::nothrow) CPWGroupUndoItem();
  if (group == nullptr) return nullptr;
  for (IUndoItem* item : items) group->Append(UndoRecordOf(item));
  return group;
}

void CAppEx::SelectObject(ZPD_PageObject object) {
  // The object is added to the selection before the change is announced.
  app_->AddToSelection(object, true);
  app_->OnSelectionChanged(0);
}

void CAppEx::BeginPageUpdate(ZPD_PageView view) {
  // The host is asked twice: first with no buffer for the count, then with a buffer of that size.
  int32_t saved = 0;
  int32_t count = 0;
  HostPageViewSaveState(view, &saved, nullptr, &count);
  // A negative count is treated as 0; with count 3, three floats are made for the second call to
  // fill.
  std::vector<float> values(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) HostPageViewSaveState(view, &saved, values.data(), &count);
  // Trimmed to the count the second call reports; any earlier snapshot is replaced without being
  // restored.
  values.resize(static_cast<size_t>(count > 0 ? count : 0));
  page_update_.values = std::move(values);
  page_update_.page_view = view;
  page_update_.saved = saved;
  page_update_.pending = true;
}

void CAppEx::EndPageUpdate() {
  // Without a pending snapshot this does nothing.
  if (!page_update_.pending) return;
  const ZPD_PageView view = page_update_.page_view;
  // The page view may have closed since BeginPageUpdate, so it is looked up among the open ones
  // before restoring through its doc view and page index.
  if (IsPageViewAlive(view)) {
    HostDocViewRestoreState(HostPageViewGetDocView(view), HostPageViewGetPageIndex(view), page_update_.saved,
                            page_update_.values.data(), static_cast<int32_t>(page_update_.values.size()));
  }
  // Cleared whether or not the restore ran.
  page_update_ = PageUpdate{};
}

ITimer* CAppEx::CreateTimer(TimerCallback callback, void* user_data) {
  return new (std::nothrow) CPA_Timer(callback, user_data);
}

float CAppEx::GetObjectFontHeight(ZPD_PageObject object) { return pagewright::GetObjectFontHeight(object); }

const std::u16string& CAppEx::GetObjectFontName(std::u16string* out, ZPD_PageObject object) {
  *out = pagewright::GetObjectFontName(app_, object, nullptr);
  return *out;
}

ZPD_Font CAppEx::FindDocumentFont(ZPD_PdfDocument document, const std::u16string& name) {
  return app_->FindDocumentFont(document, name);
}

const std::u16string& CAppEx::GetFontDisplayName(std::u16string* out, ZPD_Font font) {
  *out = pagewright::GetFontDisplayName(app_, font);
  return *out;
}

// Null is never alive; otherwise a linear search over every page view of every view of every open
// document.
bool IsPageViewAlive(ZPD_PageView view) {
  if (view == nullptr) return false;
  const int32_t documents = HostAppCountDocuments();
  for (int32_t d = 0; d < documents; ++d) {
    const ZPD_Document document = HostAppGetDocumentByIndex(d);
    const int32_t views = HostDocCountViews(document);
    for (int32_t v = 0; v < views; ++v) {
      const ZPD_DocView doc_view = HostDocGetView(document, v);
      const int32_t page_views = HostDocViewCountPageViews(doc_view);
      for (int32_t p = 0; p < page_views; ++p) {
        if (HostDocViewGetPageView(doc_view, p) == view) return true;
      }
    }
  }
  return false;
}

}  // namespace pagewright
