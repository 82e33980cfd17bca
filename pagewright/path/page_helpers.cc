/*
 * Walks, edits and redraws a page through the host calls. The index lookup only reads the page's
 * object list. Removal and insertion change that list, regenerate the page content and then redraw
 * the views of the page view's document, so the views follow each change.
 */
#include "pagewright/path/page_helpers.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {

int32_t GetObjectIndexInPage(ZPD_Page page, ZPD_PageObject object) {
  if (page == nullptr) return -1;
  int32_t index = 0;
  // The index advances in step with each HostPageGetNextObject call, so the head object is 0 and
  // the third object is 2; the loop ends once the host sets the position to null.
  for (ZPD_Position position = HostPageGetHeadPosition(page); position != nullptr; ++index) {
    if (HostPageGetObjectAt(page, position) == object) return index;
    HostPageGetNextObject(page, &position);
  }
  return -1;
}

}  // namespace pagewright

namespace pagewright {

void RefreshPageViewRect(ZPD_PageView view, const HostDeviceRect* rect) {
  // Callers redraw after every change, also when nothing was drawn yet.
  if (view == nullptr) return;
  ZPD_Document document = HostPageViewGetDocument(view);
  if (document == nullptr) return;
  const int32_t count = HostDocCountViews(document);
  for (int32_t i = 0; i < count; ++i) {
    ZPD_DocView doc_view = HostDocGetView(document, i);
    if (doc_view == nullptr) continue;
    // A lone view with a rectangle is redrawn only in that rectangle; with two or more views, each
    // is refreshed whole even when a rectangle is given.
    if (count <= 1 && rect != nullptr) {
      HostDocViewInvalidateRect(doc_view, rect->left, rect->top, rect->right, rect->bottom);
    } else {
      HostDocViewRefresh(doc_view);
    }
  }
}

ZPD_PageObject RemovePageObjectAt(ZPD_PageView view, ZPD_Position position) {
  if (view == nullptr) return nullptr;
  ZPD_Page page = HostPageViewGetPage(view);
  if (page == nullptr || position == nullptr) return nullptr;
  ZPD_PageObject removed = HostPageRemoveObject(page, position);
  // Content is regenerated before the redraw, so the views paint the page without the removed
  // object.
  HostPageGenerateContent(page);
  RefreshPageViewRect(view, nullptr);
  return removed;
}

ZPD_Position InsertPageObjectAfter(ZPD_PageView view, ZPD_Position position, ZPD_PageObject object) {
  if (view == nullptr) return nullptr;
  ZPD_Page page = HostPageViewGetPage(view);
  if (page == nullptr || object == nullptr) return nullptr;
  // A null position inserts at the bottom, as the header states; content is regenerated before the
  // redraw here too.
  ZPD_Position inserted = HostPageInsertObject(page, position, object);
  HostPageGenerateContent(page);
  RefreshPageViewRect(view, nullptr);
  return inserted;
}

}  // namespace pagewright
