/*
 * Arranges the current selection on the current page view: aligning to a reference box, centring
 * on the page, spreading evenly, sizing to a reference, and moving to the bottom or top of the
 * stacking order. AlignPageBox, CenterPageBox and SizePageBox compute each object's new page box
 * from the view's rotation, so left, top, width and height mean what is seen on screen;
 * MoveEachToBox applies those boxes in device space inside ChangeSelectionIfChanged. Stacking
 * moves instead reorder page positions, regenerate the page content and push their own undo item.
 */
#include "pagewright/shell/selection_arrangement.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/selection_change.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {
namespace {

constexpr uint32_t kRotateTitle = 7141;      // "Rotate Objects", also the stacking moves'
constexpr uint32_t kAlignTitle = 7143;       // "Align Objects"
constexpr uint32_t kDistributeTitle = 7144;  // "Distribute Objects"

HostPageRect PageBoxOf(ZPD_PageObject object) {
  HostPageRect box{0, 0, 0, 0};
  HostPageObjectGetBBox(&box, object);
  return box;
}

// Page boxes keep top above bottom: {left 10, bottom 20, right 30, top 50} is 20 wide and 30 high;
// the examples below use this box.
float Width(const HostPageRect& b) { return b.right - b.left; }
float Height(const HostPageRect& b) { return b.top - b.bottom; }

// Moves the box to a new left (bottom, right, top), keeping its size.
HostPageRect WithLeft(HostPageRect b, float left) { return HostPageRect{left, b.bottom, left + Width(b), b.top}; }
// With the box above, WithBottom(b, 0) gives {10, 0, 30, 30}.
HostPageRect WithBottom(HostPageRect b, float bottom) {
  return HostPageRect{b.left, bottom, b.right, bottom + Height(b)};
}
HostPageRect WithRight(const HostPageRect& b, float right) { return WithLeft(b, right - Width(b)); }
HostPageRect WithTop(const HostPageRect& b, float top) { return WithBottom(b, top - Height(b)); }
// Centres on r's centre: with r from 0 to 100 across, the box's left becomes 50 - 10 = 40.
HostPageRect WithXCentre(const HostPageRect& b, const HostPageRect& r) {
  return WithLeft(b, (r.left + r.right) * 0.5f - 0.5f * Width(b));
}
HostPageRect WithYCentre(const HostPageRect& b, const HostPageRect& r) {
  return WithBottom(b, (r.bottom + r.top) * 0.5f - 0.5f * Height(b));
}

// Only 0, 90, 180 and 270 map to quarters 0 to 3; anything else, 45 or 360 included, gives -1 and
// the arrange functions return the box unchanged.
int32_t Quarter(int32_t rotation) {
  if (rotation < 0 || rotation > 270 || rotation % 90 != 0) return -1;
  return rotation / 90;
}

// Takes each selected object but `skipped` to the page box `rule` gives it;
// records a step only when an object changed (a straight line sized to a
// height it cannot take, objects already aligned).
template <class Rule>
bool MoveEachToBox(CPagewrightApp* app, uint32_t title, Rule rule, ZPD_PageObject skipped = nullptr) {
  return ChangeSelectionIfChanged(app, title, [&](ZPD_PageView view) {
    bool changed = false;
    // The loop walks a copy, so a change to app->selection during a transform cannot disturb it.
    const std::vector<ZPD_PageObject> objects = app->selection;
    for (ZPD_PageObject object : objects) {
      if (object == nullptr || object == skipped) continue;
      const HostPageRect box = rule(object, PageBoxOf(object));
      HostDeviceRect device{0, 0, 0, 0};
      // The page box goes through the view into device space; NormalizeDeviceBox orders the
      // converted edges before the transform compares them with the current device box.
      HostPageViewPageRectToDevice(view, &box, &device);
      // The transform is called before `|| changed`, so every object is moved even after an
      // earlier one has changed.
      changed = TransformObjectBetweenDeviceBoxes(object, view, GetObjectDeviceBox(view, object),
                                                  NormalizeDeviceBox(device)) ||
                changed;
    }
    return changed;
  });
}

// The selected objects the page holds with their places, bottom first,
// found in one walk of the page: the ribbon asks for the stacking order on
// every update, and a walk per selected object grows with the square of a
// large selection.
std::vector<PosUndoEntry> StackingEntries(const CPagewrightApp& app, ZPD_Page page,
                                          std::vector<ZPD_Position>* positions = nullptr) {
  std::vector<PosUndoEntry> entries;
  if (app.selection.empty()) return entries;
  const std::unordered_set<ZPD_PageObject> selected(app.selection.begin(), app.selection.end());
  int32_t index = 0;
  // index counts every object on the page, so old_index is a place among all objects, not among
  // the selected; new_index stays -1 until MoveInStackingOrder fills it.
  for (ZPD_Position position = HostPageGetHeadPosition(page); position != nullptr; ++index) {
    const ZPD_Position here = position;
    const ZPD_PageObject object = HostPageGetNextObject(page, &position);
    if (selected.count(object) == 0) continue;
    entries.push_back(PosUndoEntry{object, index, -1});
    if (positions != nullptr) positions->push_back(here);
  }
  return entries;
}

void MoveInStackingOrder(CPagewrightApp* app, int32_t direction) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr || app->GetSelectionCount() == 0) return;
  const ZPD_Page page = HostPageViewGetPage(view);
  std::vector<ZPD_Position> positions;
  std::vector<PosUndoEntry> entries = StackingEntries(*app, page, &positions);
  // Positions move with their objects, so those of the walk stay good.
  ZPD_Position anchor = direction == kStackingUp ? HostPageGetTailPosition(page) : nullptr;
  // Each move's returned position becomes the anchor for the next, so the selected objects move in
  // their bottom-first order; up starts from the tail, down from no anchor.
  for (ZPD_Position position : positions) anchor = HostPageMoveObjectAfter(page, position, anchor);
  std::unordered_map<ZPD_PageObject, int32_t> new_indices;
  new_indices.reserve(entries.size());
  int32_t index = 0;
  // A second walk after the moves reads every object's new place; an object missing from it keeps
  // -1.
  for (ZPD_Position position = HostPageGetHeadPosition(page); position != nullptr; ++index) {
    new_indices.emplace(HostPageGetNextObject(page, &position), index);
  }
  bool changed = false;
  for (PosUndoEntry& entry : entries) {
    const auto found = new_indices.find(entry.object);
    entry.new_index = found != new_indices.end() ? found->second : -1;
    changed = changed || entry.new_index != entry.old_index;
  }
  // A selection already at the bottom or top changes no index, so nothing is regenerated and no
  // undo step is pushed.
  if (!changed) return;
  HostPageGenerateContent(page);
  const ZPD_Document document = HostPageViewGetDocument(view);
  HostDocSetChanged(document);
  RefreshDocumentViews(view, nullptr);
  // The entries, holding each object's old and new index, are moved into the undo item along with
  // the direction.
  auto* record = new (std::nothrow) CPWPosUndoItem(app, view, std::move(entries), direction);
  const std::u16string title = app->LoadResourceString(kRotateTitle);
  PushUndoItem(document, title.c_str(), record);
  RefreshPropertyPanel();
}

}  // namespace

// Example: kAlignLeft at rotation 0 with r.left 0 gives {0, 20, 20, 50}; at rotation 90 it uses
// WithBottom(b, r.bottom) instead, giving {10, 0, 30, 30} for r.bottom 0.
HostPageRect AlignPageBox(const HostPageRect& b, const HostPageRect& r, int32_t command, int32_t rotation) {
  const int32_t q = Quarter(rotation);
  if (q < 0) return b;
  switch (command) {
    case kAlignLeft: {
      const HostPageRect boxes[4] = {WithLeft(b, r.left), WithBottom(b, r.bottom), WithRight(b, r.right),
                                     WithTop(b, r.top)};
      return boxes[q];
    }
    case kAlignRight: {
      const HostPageRect boxes[4] = {WithRight(b, r.right), WithTop(b, r.top), WithLeft(b, r.left),
                                     WithBottom(b, r.bottom)};
      return boxes[q];
    }
    case kAlignTop: {
      const HostPageRect boxes[4] = {WithTop(b, r.top), WithLeft(b, r.left), WithBottom(b, r.bottom),
                                     WithRight(b, r.right)};
      return boxes[q];
    }
    case kAlignBottom: {
      const HostPageRect boxes[4] = {WithBottom(b, r.bottom), WithRight(b, r.right), WithTop(b, r.top),
                                     WithLeft(b, r.left)};
      return boxes[q];
    }
    // Vertical alignment lines up x centres on an upright or half-turned view and y centres on a
    // quarter-turned one; horizontal does the reverse.
    case kAlignVertically: return q % 2 == 0 ? WithXCentre(b, r) : WithYCentre(b, r);
    case kAlignHorizontally: return q % 2 == 0 ? WithYCentre(b, r) : WithXCentre(b, r);
    default: return b;
  }
}

HostPageRect CenterPageBox(const HostPageRect& b, float dx, float dy, int32_t command, int32_t rotation) {
  const int32_t q = Quarter(rotation);
  if (q < 0) return b;
  // dx and dy are page offsets; on a quarter-turned view vertical centring on screen shifts page
  // x, so the flags swap.
  const bool turned = q % 2 == 1;
  bool shift_x = false, shift_y = false;
  switch (command) {
    case kCenterVertically: (turned ? shift_x : shift_y) = true; break;
    case kCenterHorizontally: (turned ? shift_y : shift_x) = true; break;
    case kCenterBoth: shift_x = shift_y = true; break;
    default: return b;
  }
  HostPageRect moved = b;
  if (shift_x) moved.left += dx, moved.right += dx;
  if (shift_y) moved.bottom += dy, moved.top += dy;
  return moved;
}

// Example at rotation 0 with kSizeBoth, width 40 and height 10: bottom becomes 50 - 10 = 40 and
// right 10 + 40 = 50, giving {10, 40, 50, 50} with top and left kept.
HostPageRect SizePageBox(const HostPageRect& b, float width, float height, int32_t command, int32_t rotation) {
  const int32_t q = Quarter(rotation);
  if (q < 0 || command < kSizeHeight || command > kSizeBoth) return b;
  HostPageRect s = b;
  // The height shown on screen, then the width shown, each keeping the edge
  // shown at the top or the left.
  if (command != kSizeWidth) {
    switch (q) {
      case 0: s.bottom = s.top - height; break;
      case 1: s.right = s.left + width; break;
      case 2: s.top = s.bottom + height; break;
      default: s.left = s.right - width; break;
    }
  }
  if (command != kSizeHeight) {
    switch (q) {
      case 0: s.right = s.left + width; break;
      case 1: s.top = s.bottom + height; break;
      case 2: s.left = s.right - width; break;
      default: s.bottom = s.top - height; break;
    }
  }
  return s;
}

void AlignSelection(CPagewrightApp* app, int32_t command) {
  if (app->GetSelectionCount() < 2 || app->current_page_view == nullptr) return;
  // The reference box is the focus object's when there is one, otherwise the whole selection's
  // page box; at least two objects are needed.
  const HostPageRect reference = app->focus_object != nullptr ? PageBoxOf(app->focus_object)
                                                              : app->GetSelectionPageBox(HostPageRect{0, 0, 0, 0});
  const int32_t rotation = GetPageViewRotation(app->current_page_view);
  if (MoveEachToBox(app, kAlignTitle, [&](ZPD_PageObject, const HostPageRect& box) {
        return AlignPageBox(box, reference, command, rotation);
      })) {
    RefreshPropertyPanel();
  }
}

void CenterSelectionOnPage(CPagewrightApp* app, int32_t command) {
  if (app->GetSelectionCount() < 1 || app->current_page_view == nullptr) return;
  HostPageRect page{0, 0, 0, 0};
  HostPageGetBBox(HostPageViewGetPage(app->current_page_view), &page);
  const HostPageRect s = app->GetSelectionPageBox(HostPageRect{0, 0, 0, 0});
  // Example: a page from 0 to 600 across and a selection from 100 to 200 give dx = 300 - 150 =
  // 150; every object moves by the same offset, so the group keeps its layout.
  const float dx = (page.left + page.right) * 0.5f - (s.left + s.right) * 0.5f;
  const float dy = (page.bottom + page.top) * 0.5f - (s.bottom + s.top) * 0.5f;
  const int32_t rotation = GetPageViewRotation(app->current_page_view);
  if (MoveEachToBox(app, kAlignTitle, [&](ZPD_PageObject, const HostPageRect& box) {
        return CenterPageBox(box, dx, dy, command, rotation);
      })) {
    RefreshPropertyPanel();
  }
}

void DistributeSelection(CPagewrightApp* app, int32_t command) {
  const int32_t n = app->GetSelectionCount();
  if (n < 3 || app->current_page_view == nullptr) return;
  struct Entry {
    ZPD_PageObject object;
    HostPageRect box;
  };
  std::vector<Entry> entries;
  for (ZPD_PageObject object : app->selection) entries.push_back(Entry{object, PageBoxOf(object)});
  const int32_t rotation = GetPageViewRotation(app->current_page_view);
  const bool upright = rotation == 0 || rotation == 180;
  const bool turned = rotation == 90 || rotation == 270;
  const bool vertical =
      (upright && command == kDistributeVertically) || (turned && command == kDistributeHorizontally);
  // Comparing sums of edges orders centres without halving; the stable sort keeps selection order
  // for equal centres.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return vertical ? a.box.bottom + a.box.top < b.box.bottom + b.box.top
                    : a.box.left + a.box.right < b.box.left + b.box.right;
  });
  auto centre = [&](ZPD_PageObject object) {
    const HostPageRect b = PageBoxOf(object);
    return vertical ? (b.bottom + b.top) * 0.5f : (b.left + b.right) * 0.5f;
  };
  const float c0 = centre(entries.front().object);
  const float c1 = centre(entries.back().object);
  // Example: four objects with outer centres 0 and 30 give step 10, so the inner two get centres
  // 10 and 20.
  const float step = (c1 - c0) / static_cast<float>(n - 1);
  const bool changed = ChangeSelectionIfChanged(app, kDistributeTitle, [&](ZPD_PageView view) {
    bool moved = false;
    // The first and last sorted objects stay put; only the inner ones move, each keeping its size.
    for (size_t i = 1; i + 1 < entries.size(); ++i) {
      const ZPD_PageObject object = entries[i].object;
      HostPageRect box = PageBoxOf(object);
      const float c = c0 + static_cast<float>(i) * step;
      box = vertical ? WithBottom(box, c - 0.5f * Height(box)) : WithLeft(box, c - 0.5f * Width(box));
      HostDeviceRect device{0, 0, 0, 0};
      HostPageViewPageRectToDevice(view, &box, &device);
      moved = TransformObjectBetweenDeviceBoxes(object, view, GetObjectDeviceBox(view, object),
                                                NormalizeDeviceBox(device)) ||
              moved;
    }
    return moved;
  });
  if (changed) RefreshPropertyPanel();
}

void SizeSelection(CPagewrightApp* app, int32_t command) {
  const int32_t n = app->GetSelectionCount();
  if (n < 2 || app->current_page_view == nullptr) return;
  // The reference is the focus object, or else the selected object at index n - 1; its width and
  // height go to the others, and it is itself skipped.
  const ZPD_PageObject reference = app->focus_object != nullptr ? app->focus_object : app->GetSelectedObject(n - 1);
  const HostPageRect r = PageBoxOf(reference);
  const int32_t rotation = GetPageViewRotation(app->current_page_view);
  if (MoveEachToBox(
          app, kAlignTitle,
          [&](ZPD_PageObject, const HostPageRect& box) { return SizePageBox(box, Width(r), Height(r), command, rotation); },
          reference)) {
    RefreshPropertyPanel();
  }
}

void SendSelectionToBack(CPagewrightApp* app) { MoveInStackingOrder(app, kStackingDown); }
void BringSelectionToFront(CPagewrightApp* app) { MoveInStackingOrder(app, kStackingUp); }

// 1 when some selected object sits above the lowest count places: three selected at 0, 1 and 2
// give 0, at 0, 1 and 4 give 1.
int32_t CanSendSelectionBack(CPagewrightApp* app) {
  if (app->current_page_view == nullptr) return 0;
  const ZPD_Page page = HostPageViewGetPage(app->current_page_view);
  const int32_t count = app->GetSelectionCount();
  for (const PosUndoEntry& entry : StackingEntries(*app, page)) {
    if (entry.old_index >= count) return 1;
  }
  return 0;
}

int32_t CanBringSelectionForward(CPagewrightApp* app) {
  if (app->current_page_view == nullptr) return 0;
  const ZPD_Page page = HostPageViewGetPage(app->current_page_view);
  // With ten objects and two selected, limit is 8: selected objects at 8 and 9 give 0, one at 7
  // gives 1.
  const int32_t limit = HostPageCountObjects(page) - app->GetSelectionCount();
  for (const PosUndoEntry& entry : StackingEntries(*app, page)) {
    if (entry.old_index < limit) return 1;
  }
  return 0;
}

}  // namespace pagewright
