// Host operations of matrices, document views and page views.
#include <algorithm>
#include <cmath>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

DocView* ResolveDocView(ZPD_DocView handle, const char* op) {
  return CurrentHost().Resolve<DocView>(handle, HandleKind::DocView, op);
}

PageView* ResolvePageView(ZPD_PageView handle, const char* op) {
  return CurrentHost().Resolve<PageView>(handle, HandleKind::PageView, op);
}

// The page view of a page index; an index outside the document is a fault.
PageView* PageViewAt(DocView* view, int32_t page_index, const char* op) {
  if (page_index >= 0 && static_cast<size_t>(page_index) < view->page_views().size()) {
    return view->page_views()[static_cast<size_t>(page_index)].get();
  }
  CurrentHost().Error(std::string(op) + ": no page " + std::to_string(page_index));
  return nullptr;
}

Matrix InverseOrIdentity(const Matrix& m) {
  // Starts as identity, so the result is kIdentity unless Invert writes an inverse into it.
  Matrix inverse = kIdentity;
  Invert(m, &inverse);
  return inverse;
}

// The saved floats are, in order, zoom, origin x and origin y.
constexpr int32_t kSavedStateFloats = 3;

// True when the matrix neither skews nor turns by an odd angle. Either it keeps the axes (b and c
// zero), or it swaps them (a and d zero). A 90° turn such as a=0, b=1, c=-1, d=0 qualifies.
bool IsQuarterTurn(const Matrix& m) { return (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0); }

}  // namespace

// ---- Matrices

HostMatrixRecord* HostMatrixInverse(HostMatrixRecord* out, HostMatrixRecord matrix) {
  // Returns out even when it is null, so the caller gets back what it passed in.
  if (CheckOut(out, "HostMatrixInverse")) *out = InverseOrIdentity(matrix);
  return out;
}

void HostMatrixTransformPoint(HostMatrixRecord matrix, float x, float y, float* out_x, float* out_y) {
  if (!CheckOut(out_x, "HostMatrixTransformPoint") || !CheckOut(out_y, "HostMatrixTransformPoint")) return;
  TransformPoint(matrix, x, y, out_x, out_y);
}

HostMatrixRecord* HostMatrixConcat(HostMatrixRecord* out, HostMatrixRecord a, HostMatrixRecord b) {
  if (CheckOut(out, "HostMatrixConcat")) *out = Concat(a, b);
  return out;
}

float HostMatrixTransformDistance(HostMatrixRecord m, float distance) {
  // Scales by the square root of the absolute determinant, the geometric mean of the two axis
  // scales. With a=2, d=8 and b=c=0 the factor is 4, so a distance of 3 becomes 12.
  return distance * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

HostMatrixRecord* HostMatrixTranslate(HostMatrixRecord* out, HostMatrixRecord matrix, float x, float y) {
  // The pure translation is the second operand of Concat, with the given matrix first.
  if (CheckOut(out, "HostMatrixTranslate")) *out = Concat(matrix, Matrix{1, 0, 0, 1, x, y});
  return out;
}

HostPageRect* HostMatrixTransformRect(HostPageRect* out, HostMatrixRecord matrix, HostPageRect rect) {
  if (!CheckOut(out, "HostMatrixTransformRect")) return out;
  // The corners are ordered first, so a rect given as left 10, right 2 is transformed as left 2,
  // right 10.
  const Box ordered{std::min(rect.left, rect.right), std::min(rect.bottom, rect.top), std::max(rect.left, rect.right),
                    std::max(rect.bottom, rect.top)};
  *out = TransformBox(matrix, ordered);
  return out;
}

// ---- Document views

void HostDocViewRefresh(ZPD_DocView view_handle) {
  if (DocView* view = ResolveDocView(view_handle, "HostDocViewRefresh")) {
    // The refresh is recorded with an empty rect, and the whole window is invalidated through the
    // null rect.
    view->redraws.push_back(Redraw{Redraw::Kind::Refresh, HostDeviceRect{}});
    CurrentHost().desktop().Invalidate(view->window(), nullptr, platform::EraseMode::Erase);
  }
}

void HostDocViewInvalidateRect(ZPD_DocView view_handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (DocView* view = ResolveDocView(view_handle, "HostDocViewInvalidateRect")) {
    // The rect is recorded as given, but the desktop gets it with corners ordered.
    view->redraws.push_back(Redraw{Redraw::Kind::InvalidateRect, HostDeviceRect{left, top, right, bottom}});
    const platform::Rect rect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                              std::max(top, bottom)};
    CurrentHost().desktop().Invalidate(view->window(), &rect, platform::EraseMode::Erase);
  }
}

int32_t HostDocViewCountVisiblePages(ZPD_DocView view_handle) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewCountVisiblePages");
  return view != nullptr ? static_cast<int32_t>(view->VisiblePageViews().size()) : 0;
}

ZPD_PageView HostDocViewGetVisiblePageView(ZPD_DocView view_handle, int32_t index) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewGetVisiblePageView");
  if (view == nullptr) return nullptr;
  // The visible list is built once per call, and the index counts within it, not within all page
  // views.
  const std::vector<PageView*> visible = view->VisiblePageViews();
  if (index < 0 || static_cast<size_t>(index) >= visible.size()) return nullptr;
  return ToHandle<ZPD_PageView>(visible[static_cast<size_t>(index)]->handle());
}

void HostDocViewScrollTo(ZPD_DocView view_handle, int32_t page_index, float x, float y) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewScrollTo");
  if (view == nullptr) return;
  PageView* page_view = PageViewAt(view, page_index, "HostDocViewScrollTo");
  if (page_view == nullptr) return;
  float device_x, device_y;
  TransformPoint(page_view->DisplayMatrix(), x, y, &device_x, &device_y);
  // The page point is mapped into window coordinates and added to the current scroll, less the
  // margin, so the point ends up kMargin from the top-left. With scroll_y 100, device_y 250 and a
  // margin of 10, the new scroll_y is 340.
  view->ScrollTo(view->scroll_x() + device_x - DocView::kMargin, view->scroll_y() + device_y - DocView::kMargin);
}

void HostDocViewGotoPage(ZPD_DocView view_handle, int32_t page_index) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewGotoPage");
  if (view == nullptr) return;
  if (PageView* page_view = PageViewAt(view, page_index, "HostDocViewGotoPage")) {
    // Scrolls so the page's top sits kMargin below the window's top, and resets the horizontal
    // scroll to 0.
    view->ScrollTo(0, page_view->layout_y - DocView::kMargin);
  }
}

int32_t HostDocViewCountPageViews(ZPD_DocView view_handle) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewCountPageViews");
  return view != nullptr ? static_cast<int32_t>(view->page_views().size()) : 0;
}

ZPD_PageView HostDocViewGetPageView(ZPD_DocView view_handle, int32_t index) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewGetPageView");
  if (view == nullptr || index < 0 || static_cast<size_t>(index) >= view->page_views().size()) return nullptr;
  return ToHandle<ZPD_PageView>(view->page_views()[static_cast<size_t>(index)]->handle());
}

// The saved state: the view's rotation as the int, then its zoom and where
// the page's top-left lay in the window.
void HostDocViewRestoreState(ZPD_DocView view_handle, int32_t page_index, int32_t saved, const float* values,
                             int32_t count) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewRestoreState");
  if (view == nullptr) return;
  // The float count must be exactly kSavedStateFloats (3); a shorter or longer list is refused
  // before any change.
  if (values == nullptr || count != kSavedStateFloats) {
    CurrentHost().Error("HostDocViewRestoreState: " + std::to_string(count) + " values, the host saved " +
                        std::to_string(kSavedStateFloats));
    return;
  }
  PageView* page_view = PageViewAt(view, page_index, "HostDocViewRestoreState");
  if (page_view == nullptr) return;
  // Zoom and rotation are set before scrolling, because the scroll target uses the page's layout
  // position. The scroll then puts the page's top-left at the saved window offset. With layout_y
  // 1200 and a saved offset of 50, scroll_y becomes 1150.
  view->SetZoom(values[0]);
  view->SetRotation(static_cast<float>(saved));
  view->ScrollTo(page_view->layout_x - values[1], page_view->layout_y - values[2]);
}

ZPD_Document HostDocViewGetDocument(ZPD_DocView view_handle) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewGetDocument");
  return view != nullptr ? ToHandle<ZPD_Document>(view->document()->handle()) : nullptr;
}

ZPD_PageView HostDocViewGetPageViewAtPoint(ZPD_DocView view_handle, int32_t x, int32_t y) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewGetPageViewAtPoint");
  PageView* page_view = view != nullptr ? view->PageViewAt(x, y) : nullptr;
  return page_view != nullptr ? ToHandle<ZPD_PageView>(page_view->handle()) : nullptr;
}

void HostDocViewScrollToRect(ZPD_DocView view_handle, int32_t page_index, float left, float bottom, float right,
                             float top) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewScrollToRect");
  if (view == nullptr) return;
  PageView* page_view = PageViewAt(view, page_index, "HostDocViewScrollToRect");
  if (page_view == nullptr) return;
  const Box device = TransformBox(page_view->DisplayMatrix(), Box{left, bottom, right, top});
  // Device boxes keep the upper edge in "bottom".
  if (device.left >= 0 && device.bottom >= 0 && device.right <= static_cast<float>(view->window_width()) &&
      device.top <= static_cast<float>(view->window_height())) {
    return;
  }
  // Otherwise the box's left and upper edges are brought to kMargin from the window's top-left.
  view->ScrollTo(view->scroll_x() + device.left - DocView::kMargin, view->scroll_y() + device.bottom - DocView::kMargin);
}

ZPD_PageView HostDocViewGetCurrentPageView(ZPD_DocView view_handle) {
  DocView* view = ResolveDocView(view_handle, "HostDocViewGetCurrentPageView");
  if (view == nullptr) return nullptr;
  const std::vector<PageView*> visible = view->VisiblePageViews();
  // The pressed page view wins while it is visible. Otherwise the first visible one is chosen, or
  // null when none is visible.
  for (const PageView* page_view : visible) {
    if (page_view == view->pressed_page_view) return ToHandle<ZPD_PageView>(page_view->handle());
  }
  return visible.empty() ? nullptr : ToHandle<ZPD_PageView>(visible.front()->handle());
}

// ---- Page views

ZPD_Document HostPageViewGetDocument(ZPD_PageView view_handle) {
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetDocument");
  return view != nullptr ? ToHandle<ZPD_Document>(view->page()->document()->handle()) : nullptr;
}

ZPD_DocView HostPageViewGetDocView(ZPD_PageView view_handle) {
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetDocView");
  return view != nullptr ? ToHandle<ZPD_DocView>(view->doc_view()->handle()) : nullptr;
}

ZPD_Page HostPageViewGetPage(ZPD_PageView view_handle) {
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetPage");
  return view != nullptr ? ToHandle<ZPD_Page>(view->page()->handle()) : nullptr;
}

HostMatrixRecord* HostPageViewGetDisplayMatrix(HostMatrixRecord* out, ZPD_PageView view_handle) {
  if (!CheckOut(out, "HostPageViewGetDisplayMatrix")) return out;
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetDisplayMatrix");
  *out = view != nullptr ? view->DisplayMatrix() : kIdentity;
  return out;
}

HostDeviceRect* HostPageViewPageRectToDevice(ZPD_PageView view_handle, const HostPageRect* rect, HostDeviceRect* out) {
  if (!CheckOut(out, "HostPageViewPageRectToDevice")) return out;
  *out = HostDeviceRect{};
  PageView* view = ResolvePageView(view_handle, "HostPageViewPageRectToDevice");
  if (view == nullptr || !CheckOut(rect, "HostPageViewPageRectToDevice")) return out;
  const Matrix m = view->DisplayMatrix();
  // Under a quarter turn, the top-left and bottom-right corners are mapped one by one and kept in
  // that order. The result is not reordered, so a turn or flip can give left greater than right.
  if (IsQuarterTurn(m)) {
    float left, top, right, bottom;
    TransformPoint(m, rect->left, rect->top, &left, &top);
    TransformPoint(m, rect->right, rect->bottom, &right, &bottom);
    *out = HostDeviceRect{RoundToInt(left), RoundToInt(top), RoundToInt(right), RoundToInt(bottom)};
  } else {
    // Any other matrix gives the bounding box of the mapped rect instead.
    const Box box = TransformBox(m, *rect);  // y down: "bottom" holds the top edge
    *out = HostDeviceRect{RoundToInt(box.left), RoundToInt(box.bottom), RoundToInt(box.right), RoundToInt(box.top)};
  }
  return out;
}

ZPD_Window HostPageViewGetWindow(ZPD_PageView view_handle) {
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetWindow");
  return view != nullptr ? reinterpret_cast<ZPD_Window>(view->doc_view()->window()) : nullptr;
}

void HostPageViewInvalidate(ZPD_PageView view_handle) {
  if (PageView* view = ResolvePageView(view_handle, "HostPageViewInvalidate")) {
    ++view->invalidations;
    // The invalidation counter grows even if the window is not redrawn. Only the page's own device
    // rect is invalidated, not the whole window.
    const HostDeviceRect r = view->DeviceRect();
    const platform::Rect rect{r.left, r.top, r.right, r.bottom};
    CurrentHost().desktop().Invalidate(view->doc_view()->window(), &rect, platform::EraseMode::Erase);
  }
}

HostPageRect* HostPageViewDeviceRectToPage(ZPD_PageView view_handle, const HostDeviceRect* rect, HostPageRect* out) {
  if (!CheckOut(out, "HostPageViewDeviceRectToPage")) return out;
  *out = HostPageRect{};
  PageView* view = ResolvePageView(view_handle, "HostPageViewDeviceRectToPage");
  if (view == nullptr || !CheckOut(rect, "HostPageViewDeviceRectToPage")) return out;
  // The device corners are ordered first, then mapped back through the inverse of the display
  // matrix.
  const Box device{
      static_cast<float>(std::min(rect->left, rect->right)), static_cast<float>(std::min(rect->top, rect->bottom)),
      static_cast<float>(std::max(rect->left, rect->right)), static_cast<float>(std::max(rect->top, rect->bottom))};
  *out = TransformBox(InverseOrIdentity(view->DisplayMatrix()), device);
  return out;
}

HostPagePoint* HostPageViewDeviceToPagePoint(HostPagePoint* out, ZPD_PageView view_handle, int32_t x, int32_t y) {
  if (!CheckOut(out, "HostPageViewDeviceToPagePoint")) return out;
  *out = HostPagePoint{};
  PageView* view = ResolvePageView(view_handle, "HostPageViewDeviceToPagePoint");
  if (view == nullptr) return out;
  // Device coordinates are mapped back to page space through the inverse display matrix.
  TransformPoint(InverseOrIdentity(view->DisplayMatrix()), static_cast<float>(x), static_cast<float>(y), &out->x,
                 &out->y);
  return out;
}

int HostPageViewSaveState(ZPD_PageView view_handle, int32_t* saved, float* values, int32_t* count) {
  // Values is not checked here, because a null values pointer is the size query.
  if (!CheckOut(saved, "HostPageViewSaveState") || !CheckOut(count, "HostPageViewSaveState")) return 0;
  PageView* view = ResolvePageView(view_handle, "HostPageViewSaveState");
  if (view == nullptr) return 0;
  *saved = static_cast<int32_t>(std::lround(view->doc_view()->rotation()));
  // A null values pointer asks for the size: count is set to 3 and nothing else is written.
  if (values == nullptr) {
    *count = kSavedStateFloats;
    return 1;
  }
  const float state[kSavedStateFloats] = {view->doc_view()->zoom(), view->origin_x, view->origin_y};
  // At most the caller's count is written, within 0 to 3. With *count 2, zoom and origin x are
  // copied and count stays 2.
  const int32_t n = std::clamp(*count, 0, kSavedStateFloats);
  std::copy(state, state + n, values);
  *count = n;
  return 1;
}

HostDeviceRect* HostPageViewGetDeviceRect(ZPD_PageView view_handle, HostDeviceRect* out) {
  if (!CheckOut(out, "HostPageViewGetDeviceRect")) return out;
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetDeviceRect");
  *out = view != nullptr ? view->DeviceRect() : HostDeviceRect{};
  return out;
}

void HostPageViewPageToDevicePoint(ZPD_PageView view_handle, float x, float y, int32_t* out_x, int32_t* out_y) {
  if (!CheckOut(out_x, "HostPageViewPageToDevicePoint") || !CheckOut(out_y, "HostPageViewPageToDevicePoint")) return;
  *out_x = 0;
  *out_y = 0;
  PageView* view = ResolvePageView(view_handle, "HostPageViewPageToDevicePoint");
  if (view == nullptr) return;
  float device_x, device_y;
  TransformPoint(view->DisplayMatrix(), x, y, &device_x, &device_y);
  *out_x = RoundToInt(device_x);
  *out_y = RoundToInt(device_y);
}

int32_t HostPageViewGetPageIndex(ZPD_PageView view_handle) {
  PageView* view = ResolvePageView(view_handle, "HostPageViewGetPageIndex");
  // -1 when the handle does not resolve.
  return view != nullptr ? view->page()->Index() : -1;
}

}  // namespace hostsim::ops
