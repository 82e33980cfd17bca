/*
 * The shell's shared state and the operations that keep it consistent. The selection, focus, hover
 * and current page view change through methods that end any open field typing and drop the held
 * snapshot when the selection moves. Objects leaving a page are retired, and FreeRetiredObjects
 * destroys them only once RefersTo finds no reference in the selection, focus, hover, edit target
 * or preview. Most state changes end by calling FreeRetiredObjects. It also caches resources and
 * per-document fonts, and owns the service object, drag mark, tip and held snapshot. App() gives
 * the single instance.
 */
#include "pagewright/shell/pagewright_app.h"

#include <algorithm>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/format_controls.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/property_pages.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/pointer_feedback.h"
#include "pagewright/shell/resource_loading.h"
#include "pagewright/shell/service_object.h"

namespace pagewright {
namespace {

constexpr uint32_t kTextToolsTitle = 49033;  // "Text Tools"
// How far device boxes are grown when redrawn: 1 for the selection frame, 4 for the hover frame.
constexpr int32_t kSelectionFramePixels = 1;
constexpr int32_t kHoverFramePixels = 4;
constexpr size_t kFontMapBuckets = 10;
constexpr uint32_t kPageViewIconId = 1031;
constexpr uint32_t kNoColorId = 1160;
constexpr uint32_t kNoColorDisabledId = 1161;

}  // namespace

// Only the field typing is made here. Everything else starts empty or is made on demand.
CPagewrightApp::CPagewrightApp() : field_typing_(std::make_unique<FieldTyping>()) {}

CPagewrightApp::~CPagewrightApp() {
  // The plug-in is going: its handles mean nothing to the host any more.
  font_maps_.clear();
  added_font_names.clear();
}

// ---- Selection

int32_t CPagewrightApp::GetSelectionCount() const { return static_cast<int32_t>(selection.size()); }

ZPD_PageObject CPagewrightApp::GetSelectedObject(int32_t index) const {
  if (index < 0 || index >= GetSelectionCount()) return nullptr;
  return selection[static_cast<size_t>(index)];
}

// A linear search from the end, so the most recently selected objects are found first.
// SelectionAdder exists to avoid this cost in loops.
bool CPagewrightApp::IsSelected(ZPD_PageObject object) const {
  return std::find(selection.rbegin(), selection.rend(), object) != selection.rend();
}

// The box is grown so the selection frame drawn just outside the object is repainted too.
void CPagewrightApp::RedrawObject(ZPD_PageObject object) {
  if (current_page_view == nullptr) return;
  const HostDeviceRect box = InflateDeviceBox(GetObjectDeviceBox(current_page_view, object), kSelectionFramePixels);
  RefreshDocumentViews(current_page_view, &box);
}

void CPagewrightApp::AddToSelection(ZPD_PageObject object, bool redraw) {
  if (object == nullptr || IsSelected(object) || !IsSelectablePageObject(object)) return;
  // A typing belongs to the selection it changed.
  EndFieldTyping(this);
  selection.push_back(object);
  // A held preview belongs to the selection it was taken of.
  DropHeldPageState();
  if (redraw) RedrawObject(object);
}

// Seeds the set from the current selection, so objects already selected are refused.
CPagewrightApp::SelectionAdder::SelectionAdder(CPagewrightApp* app)
    : app_(app), selected_(app->selection.size()) {
  for (ZPD_PageObject object : app->selection) selected_.Insert(object);
}

// Same rules and order as AddToSelection, but without a redraw. The set and the vector are kept in
// step.
void CPagewrightApp::SelectionAdder::Add(ZPD_PageObject object) {
  if (object == nullptr || selected_.Contains(object) || !IsSelectablePageObject(object)) return;
  EndFieldTyping(app_);
  selected_.Insert(object);
  app_->selection.push_back(object);
  app_->DropHeldPageState();
}

void CPagewrightApp::RemoveFromSelection(ZPD_PageObject object, bool redraw) {
  // The walk runs backwards, so erasing at i never skips an element not yet visited.
  for (size_t i = selection.size(); i-- > 0;) {
    if (selection[i] != object) continue;
    EndFieldTyping(this);
    selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(i));
    DropHeldPageState();
    if (redraw) RedrawObject(object);
  }
  // The object may have been the last reference keeping a retired object alive.
  FreeRetiredObjects();
}

void CPagewrightApp::ClearSelection(bool redraw) {
  const bool had_objects = !selection.empty();
  if (had_objects) EndFieldTyping(this);
  selection.clear();
  if (had_objects) DropHeldPageState();
  // The whole views are refreshed, since there is no single box to repaint.
  if (redraw && had_objects && current_page_view != nullptr) RefreshDocumentViews(current_page_view, nullptr);
  FreeRetiredObjects();
}

// Example: a text and a path answer -1, two paths answer kPageObjectPath.
int32_t CPagewrightApp::GetSelectionType() const {
  if (selection.empty()) return -1;
  const int32_t type = HostPageObjectGetType(selection.front());
  for (size_t i = 1; i < selection.size(); ++i) {
    if (HostPageObjectGetType(selection[i]) != type) return -1;
  }
  return type;
}

HostDeviceRect CPagewrightApp::GetSelectionDeviceBox() const {
  HostDeviceRect box{0, 0, 0, 0};
  if (current_page_view == nullptr) return box;
  // A box without width or height counts as any other: a straight line
  // turns about its own middle, not about the window's corner.
  for (size_t i = 0; i < selection.size(); ++i) {
    const HostDeviceRect b = GetObjectDeviceBox(current_page_view, selection[i]);
    // The first box starts the union, so the empty box {0,0,0,0} never widens the result.
    box = i == 0 ? b
                 : HostDeviceRect{std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                                  std::max(box.bottom, b.bottom)};
  }
  return box;
}

HostPageRect CPagewrightApp::GetSelectionPageBox(const HostPageRect& box) const {
  HostPageRect result = box;
  for (size_t i = 0; i < selection.size(); ++i) {
    HostPageRect b{0, 0, 0, 0};
    HostPageObjectGetBBox(&b, selection[i]);
    if (i == 0) {
      result = b;
    } else {
      // The smallest left and bottom and the largest right and top of the boxes.
      result = HostPageRect{std::min(result.left, b.left), std::min(result.bottom, b.bottom),
                            std::max(result.right, b.right), std::max(result.top, b.top)};
    }
  }
  return result;
}

// ---- Focus, hover, page view, edit target

void CPagewrightApp::SetFocusObject(ZPD_PageObject object, bool redraw) {
  // Setting the same object again neither redraws nor frees anything.
  if (object == focus_object) return;
  focus_object = object;
  if (redraw && current_page_view != nullptr) RefreshDocumentViews(current_page_view, nullptr);
  FreeRetiredObjects();
}

void CPagewrightApp::InvalidateHoverFrame(ZPD_PageView view, ZPD_PageObject object) {
  // Erase::No invalidates the area without erasing it first.
  InvalidateViewRect(view, InflateDeviceBox(GetObjectDeviceBox(view, object), kHoverFramePixels), Erase::No);
}

void CPagewrightApp::SetHoverObject(ZPD_PageView view, ZPD_PageObject object) {
  if (view == hover_page_view && object == hover_object) return;
  const ZPD_PageView old_view = hover_page_view;
  const ZPD_PageObject old_object = hover_object;
  hover_page_view = view;
  hover_object = object;
  if (view != nullptr && object != nullptr) InvalidateHoverFrame(view, object);
  // The old frame is invalidated too, so the hover mark does not stay behind on the old object.
  if (old_view != nullptr && old_object != nullptr) InvalidateHoverFrame(old_view, old_object);
  // The previous hover object may have been a retired object's last reference.
  FreeRetiredObjects();
}

void CPagewrightApp::SetCurrentPageView(ZPD_PageView view, bool redraw) {
  if (view == current_page_view) return;
  paste_point = DevicePoint{0, 0};
  EndFieldTyping(this);
  DropHeldPageState();
  // The focus object is one of the selection's: kept, its grips would be hit
  // in the new view and a press there would select it off that view's page.
  SetFocusObject(nullptr, redraw);
  // ClearSelection runs while current_page_view is still the old view, so its redraw repaints the
  // view that showed the selection.
  ClearSelection(redraw);
  // 0 leaves the ribbon and format bar alone.
  OnSelectionChanged(0);
  current_page_view = view;
  // The new view registers with its document as the holder of the selection.
  if (view != nullptr) HostDocSetSelection(HostPageViewGetDocument(view), kSelectionHandlerName, view);
}

void CPagewrightApp::SetEditTarget(ZPD_PageView view, ZPD_PageObject object, DevicePoint point) {
  if (service_ != nullptr) service_->SetEditTarget(view, object, point);
  FreeRetiredObjects();
}

// ---- Notification

void CPagewrightApp::OnSelectionChanged(int32_t show_category) {
  // Outside ribbon mode, a selection made only of paths brings up the shape toolbar. In ribbon
  // mode with show_category 1, a single text, image or path shows the titled format bar. A path
  // also saves the active ribbon category and activates the bar. An empty selection hides the bar
  // and restores the saved category. Selections of two or more objects leave the bar as it is.
  UpdateFormatControls(this);
  const bool ribbon = HostAppIsRibbonMode() == 1;
  if (!ribbon && GetSelectionType() == kPageObjectPath) {
    if (ZPD_Toolbar toolbar = HostAppGetToolbarByName("ShapeFormat")) HostToolbarShow(toolbar);
  }
  RefreshPropertyPanel();

  if (show_category != 1 || !ribbon) return;
  const ZPD_RibbonBar ribbon_bar = HostAppGetRibbonBar();
  const ZPD_FormatBar format_bar = HostFormatBarGet();
  if (format_bar == nullptr) return;
  const int32_t count = GetSelectionCount();
  const int32_t type = count == 1 ? GetSelectionType() : -1;
  if (count == 1 && (type == kPageObjectText || type == kPageObjectImage || type == kPageObjectPath)) {
    const std::u16string title = LoadResourceString(kTextToolsTitle);
    HostFormatBarSetTitle(format_bar, title.c_str(), 0);
    HostFormatBarShow(format_bar, 1, 0);
    if (type == kPageObjectPath) {
      if (ribbon_bar != nullptr) saved_ribbon_category = HostRibbonBarGetActiveCategory(ribbon_bar);
      HostFormatBarActivate(format_bar, 0);
    }
  } else if (count == 0) {
    HostFormatBarShow(format_bar, 0, 0);
    if (saved_ribbon_category != nullptr) {
      if (ribbon_bar != nullptr) HostRibbonBarSetActiveCategory(ribbon_bar, saved_ribbon_category);
      saved_ribbon_category = nullptr;
    }
  }
}

// ---- Held page state

void CPagewrightApp::HoldPageState() {
  // The old snapshot and its clones are destroyed before the new one is taken. Without a current
  // page view the new snapshot is empty.
  held_page_state_.reset();
  held_page_state_ = std::make_unique<CPW_PageState>(*this);
}

void CPagewrightApp::DropHeldPageState() { held_page_state_.reset(); }

void CPagewrightApp::ResetTransientState() {
  DropHeldPageState();
  DeleteTip();
  DeleteDragMark();
}

// ---- Retired objects

bool CPagewrightApp::RefersTo(ZPD_PageObject object) const {
  // The held snapshot is not consulted, because it holds clones rather than page objects.
  const ZPD_PageObject target = service_ != nullptr ? service_->GetTargetObject() : nullptr;
  return IsSelected(object) || object == focus_object || object == hover_object || object == target ||
         object == preview.object;
}

void CPagewrightApp::SetPreview(ZPD_PageView view, ZPD_PageObject object, const HostMatrixRecord& matrix) {
  preview = Preview{view, object, matrix};
}

void CPagewrightApp::TakeGestureCapture(ZPD_Document document, ZPD_PageObject object) {
  // A null document takes no capture and leaves capture_document as it was.
  if (document == nullptr) return;
  HostDocSetCapture(document, kCaptureHandlerName, object);
  capture_document = document;
}

void CPagewrightApp::ReleaseGestureCapture() {
  if (capture_document != nullptr) HostDocReleaseCapture(capture_document);
  capture_document = nullptr;
}

void CPagewrightApp::AbandonGesture() {
  ReleaseGestureCapture();
  left_button_down = right_button_down = dragging = 0;
  // 1 is the body grip, the value for a plain move.
  drag_grip = 1;
  key_nudge = 0;
  nudge_distance = 0;
  nudge_resize = 0;
  ClearPreview();
  if (drag_mark_ != nullptr) drag_mark_->Clear();
}

void CPagewrightApp::RetireObject(ZPD_PageObject object) {
  if (object == nullptr) return;
  // An object leaving the page under a press, a drag or a nudge (a cut, a
  // delete or an undo that arrived meanwhile) ends that gesture: what it
  // pressed may be this object, and nothing of it is applied.
  if (GestureRuns()) AbandonGesture();
  // Out of every page, it is no longer the person's to select, press or
  // copy: kept, a press on its grips would select it again, and Copy and
  // Paste would bring back what a command took away.
  RemoveFromSelection(object, false);
  if (focus_object == object) focus_object = nullptr;
  if (hover_object == object) hover_page_view = nullptr, hover_object = nullptr;
  // Retiring the same object twice keeps a single entry, so it is destroyed only once.
  if (std::find(retired_.begin(), retired_.end(), object) == retired_.end()) retired_.push_back(object);
  FreeRetiredObjects();
}

void CPagewrightApp::FreeRetiredObjects() {
  // i advances only when an object is kept, since erase shifts the next object into slot i.
  for (size_t i = 0; i < retired_.size();) {
    if (RefersTo(retired_[i])) {
      ++i;
      continue;
    }
    const ZPD_PageObject object = retired_[i];
    retired_.erase(retired_.begin() + static_cast<std::ptrdiff_t>(i));
    // Removed from the list before being destroyed, so the list never holds a freed handle.
    HostPageObjectDestroy(object);
  }
}

// Every reference RefersTo checks is cleared here before the final FreeRetiredObjects, so that
// call can destroy the retired objects.
void CPagewrightApp::ForgetPageObjects() {
  // The documents closed before: a typing still open has no list to go to.
  field_typing_->Abandon();
  DropHeldPageState();
  ClearPreview();
  rectangle = RectangleSelection{};
  capture_document = nullptr;
  left_button_down = right_button_down = dragging = 0;
  drag_grip = 1;
  down_point = last_drag_point = last_move_offset = last_mouse_point = DevicePoint{0, 0};
  key_nudge = 0;
  nudge_distance = 0;
  selection.clear();
  focus_object = nullptr;
  hover_page_view = nullptr;
  hover_object = nullptr;
  if (service_ != nullptr) service_->ForgetEditTarget();
  current_page_view = nullptr;
  paste_point = DevicePoint{0, 0};
  saved_ribbon_category = nullptr;
  FreeRetiredObjects();
}

// ---- Resources and caches

void CPagewrightApp::CreateServiceObject() { service_ = std::make_unique<CAppEx>(this); }

void CPagewrightApp::DeleteServiceObject() { service_.reset(); }

IDragMark* CPagewrightApp::GetDragMark() {
  // Made on the first call and kept until DeleteDragMark or ResetTransientState.
  if (drag_mark_ == nullptr) drag_mark_ = std::make_unique<CPW_DragMark>();
  return drag_mark_.get();
}

void CPagewrightApp::DeleteDragMark() { drag_mark_.reset(); }

ITip* CPagewrightApp::GetTip(ZPD_Window window) {
  // A tip of the same window is reused. A tip of another window is replaced.
  if (tip_ != nullptr && tip_->owner() == window) return tip_.get();
  DeleteTip();
  tip_ = std::make_unique<CTip>(window);
  return tip_.get();
}

void CPagewrightApp::DeleteTip() {
  if (tip_ == nullptr) return;
  // Hidden before it is deleted.
  tip_->Show(0, 0);
  tip_.reset();
}

std::u16string CPagewrightApp::LoadResourceString(uint32_t id) const { return LoadWideString(PlugInResources(), id); }

ZPD_Bitmap CPagewrightApp::GetPageViewIcon() {
  // A failed load leaves the cache null, so the next call tries again.
  if (page_view_icon == nullptr) page_view_icon = LoadPngResource(kPageViewIconId);
  return page_view_icon;
}

platform::BitmapHandle CPagewrightApp::GetPropertyBitmap(PropertyBitmap which) {
  const bool disabled = which == PropertyBitmap::Disabled;
  // A reference to the matching cache field, so loading fills that field directly.
  platform::BitmapHandle& slot = disabled ? property_bitmap_disabled : property_bitmap;
  if (slot == nullptr) {
    slot = platform::LoadBitmapResource(PlugInResources(), disabled ? kNoColorDisabledId : kNoColorId);
  }
  return slot;
}

void CPagewrightApp::FreePropertyBitmaps() {
  platform::ReleaseBitmap(property_bitmap);
  platform::ReleaseBitmap(property_bitmap_disabled);
  property_bitmap = nullptr;
  property_bitmap_disabled = nullptr;
}

void CPagewrightApp::FreeCachedPictures() {
  if (page_view_icon != nullptr) {
    HostBitmapDestroy(page_view_icon);
    page_view_icon = nullptr;
  }
  FreePropertyBitmaps();
}

void CPagewrightApp::SetDocumentFont(ZPD_PdfDocument document, const std::u16string& name, ZPD_Font font) {
  auto it = font_maps_.find(document);
  if (it == font_maps_.end()) {
    // The inner map is made at the document's first font.
    it = font_maps_.emplace(document, std::unordered_map<std::u16string, ZPD_Font>(kFontMapBuckets)).first;
  }
  // A name set again replaces the earlier font.
  it->second[name] = font;
}

// Answers null when the document or the name is unknown.
ZPD_Font CPagewrightApp::FindDocumentFont(ZPD_PdfDocument document, const std::u16string& name) const {
  auto it = font_maps_.find(document);
  if (it == font_maps_.end()) return nullptr;
  auto font = it->second.find(name);
  return font != it->second.end() ? font->second : nullptr;
}

void CPagewrightApp::DropDocumentFonts(ZPD_PdfDocument document) { font_maps_.erase(document); }

CPagewrightApp& App() {
  // A function-local static: made on the first call and destroyed at program exit.
  static CPagewrightApp app;
  return app;
}

}  // namespace pagewright
