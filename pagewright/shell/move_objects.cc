#include "pagewright/shell/move_objects.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/selection_change.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {
namespace {

constexpr uint32_t kMoveObjectsTitle = 7140;    // "Move Objects"
constexpr uint32_t kResizeObjectsTitle = 7142;  // "Resize Objects"

enum class Side { Left, Bottom, Right, Top };
struct Step {
  Side side;
  int sign;
};

// Which page-space side an arrow moves, and which way, in a view turned by
// 0, 90, 180 or 270 degrees: rows are the keys 37 to 40, columns the turns.
// A whole-box move names the side by its axis (Left: x, Bottom: y).
constexpr Step kMoves[4][4] = {
    {{Side::Left, -1}, {Side::Bottom, -1}, {Side::Left, +1}, {Side::Bottom, +1}},
    {{Side::Bottom, +1}, {Side::Left, -1}, {Side::Bottom, -1}, {Side::Left, +1}},
    {{Side::Left, +1}, {Side::Bottom, +1}, {Side::Left, -1}, {Side::Bottom, -1}},
    {{Side::Bottom, -1}, {Side::Left, +1}, {Side::Bottom, +1}, {Side::Left, -1}},
};
// The edge shown at the right (left and right keys) or at the bottom (up and
// down keys), moved in the arrow's direction on screen.
constexpr Step kEdges[4][4] = {
    {{Side::Right, -1}, {Side::Top, -1}, {Side::Left, +1}, {Side::Bottom, +1}},
    {{Side::Bottom, +1}, {Side::Right, -1}, {Side::Top, -1}, {Side::Left, +1}},
    {{Side::Right, +1}, {Side::Top, +1}, {Side::Left, -1}, {Side::Bottom, -1}},
    {{Side::Bottom, -1}, {Side::Right, +1}, {Side::Top, +1}, {Side::Left, -1}},
};

bool FindStep(const Step (&table)[4][4], int32_t key, int32_t rotation, Step* step) {
  if (key < kKeyLeft || key > kKeyDown || rotation % 90 != 0 || rotation < 0 || rotation > 270) return false;
  *step = table[key - kKeyLeft][rotation / 90];
  return true;
}

float& SideOf(HostPageRect& box, Side side) {
  switch (side) {
    case Side::Left: return box.left;
    case Side::Bottom: return box.bottom;
    case Side::Right: return box.right;
    case Side::Top: return box.top;
  }
  return box.left;
}

HostPageRect ObjectPageBox(ZPD_PageObject object) {
  HostPageRect box{0, 0, 0, 0};
  HostPageObjectGetBBox(&box, object);
  return box;
}

// How every change of the selection ends: the document marked changed and
// the property panel shown again.
void FinishChange(ZPD_PageView view) {
  HostDocSetChanged(HostPageViewGetDocument(view));
  RefreshPropertyPanel();
}

// A move to be recorded needs every object in its "before" snapshot, or its
// undo could not put them back: without one it does not happen.
// Nor does a change of objects of another page than the view's: the step
// would put back the view's page only.
bool CanRecord(const CPW_PageState& before, int32_t record_undo) {
  return before.HoldsAll() && (record_undo != 1 || before.Complete());
}

bool MoveWithinView(CPagewrightApp* app, ZPD_PageView view, DevicePoint offset, int32_t record_undo) {
  auto before = std::make_unique<CPW_PageState>(*app);
  if (!CanRecord(*before, record_undo)) return false;
  const std::vector<ZPD_PageObject> objects = app->selection;
  for (ZPD_PageObject object : objects) {
    const HostDeviceRect old_box = GetObjectDeviceBox(view, object);
    TransformObjectBetweenDeviceBoxes(object, view, old_box, OffsetDeviceBox(old_box, offset));
  }
  RefreshDocumentViews(view, nullptr);
  HostPageGenerateContent(HostPageViewGetPage(view));
  auto after = std::make_unique<CPW_PageState>(*app);
  if (record_undo == 1) {
    auto* record = new (std::nothrow) CPWUndoItem(app, view, before.get(), after.get(), kUndoModeChanged);
    const std::u16string title = app->LoadResourceString(kMoveObjectsTitle);
    PushUndoItem(HostPageViewGetDocument(view), title.c_str(), record);
  }
  return true;
}

bool MoveToOtherView(CPagewrightApp* app, ZPD_PageView source, ZPD_PageView target, DevicePoint offset,
                     int32_t record_undo) {
  auto before = std::make_unique<CPW_PageState>(*app);
  if (!CanRecord(*before, record_undo)) return false;
  std::vector<ZPD_PageObject> clones;
  ZPD_PageObject new_focus = nullptr;
  const std::vector<ZPD_PageObject> objects = app->selection;
  for (ZPD_PageObject object : objects) {
    const HostDeviceRect old_box = GetObjectDeviceBox(source, object);
    const bool focus = object == app->focus_object;
    const ZPD_PageObject clone = MoveObjectToPage(object, source, target);
    if (clone == nullptr) continue;  // not in its page: it stays where it is
    clones.push_back(clone);
    if (focus) new_focus = clone;
    TransformObjectBetweenDeviceBoxes(clone, source, old_box, target, OffsetDeviceBox(old_box, offset));
    if (ContainsTextObject(clone) != 0) {
      HostPageViewInvalidate(source);
      HostPageViewInvalidate(target);
    }
  }
  RefreshDocumentViews(source, nullptr);
  HostPageGenerateContent(HostPageViewGetPage(source));
  HostPageGenerateContent(HostPageViewGetPage(target));

  app->SetCurrentPageView(target, false);
  app->SetFocusObject(new_focus, false);
  for (ZPD_PageObject clone : clones) app->AddToSelection(clone, true);
  app->OnSelectionChanged(0);

  auto after = std::make_unique<CPW_PageState>(*app);
  if (record_undo == 1) {
    auto* group = new (std::nothrow) CPWGroupUndoItem();
    if (group != nullptr) {
      group->Append(new (std::nothrow) CPWUndoItem(app, source, before.get(), nullptr, kUndoModeRemoved));
      group->Append(new (std::nothrow) CPWUndoItem(app, target, nullptr, after.get(), kUndoModeAdded));
    }
    const std::u16string title = app->LoadResourceString(kMoveObjectsTitle);
    PushUndoItem(HostPageViewGetDocument(source), title.c_str(), group);
  }
  return true;
}

}  // namespace

void MoveSelectedObjects(CPagewrightApp* app, ZPD_PageView source, ZPD_PageView target, DevicePoint offset,
                         int32_t record_undo) {
  if (source == nullptr || target == nullptr) return;
  const bool moved = source == target ? MoveWithinView(app, source, offset, record_undo)
                                      : MoveToOtherView(app, source, target, offset, record_undo);
  if (moved) FinishChange(source);
}

void FinishKeyNudge(CPagewrightApp* app, int32_t key, int32_t resize) {
  const ZPD_PageView view = app->current_page_view;
  app->GetDragMark()->Clear();
  if (view == nullptr) return;
  auto before = std::make_unique<CPW_PageState>(*app);
  // As every change of the selection: objects of another page, or objects
  // the snapshot could not hold, would keep the nudge through its undo.
  if (!before->HoldsAll() || !before->Complete()) return;
  const int32_t rotation = GetPageViewRotation(view);
  const std::vector<ZPD_PageObject> objects = app->selection;
  bool moved = false;
  for (ZPD_PageObject object : objects) {
    if (object == nullptr) continue;
    const HostDeviceRect old_box = GetObjectDeviceBox(view, object);
    const HostPageRect box = resize != 0 ? NudgePageBoxEdge(object, key, rotation, app->nudge_distance)
                                         : NudgePageBox(object, key, rotation, app->nudge_distance);
    HostDeviceRect new_box{0, 0, 0, 0};
    HostPageViewPageRectToDevice(view, &box, &new_box);
    new_box = NormalizeDeviceBox(new_box);
    if (resize == 0) {
      // A move keeps the device size: only the new top-left counts.
      new_box.right = new_box.left + (old_box.right - old_box.left);
      new_box.bottom = new_box.top + (old_box.bottom - old_box.top);
    }
    if (TransformObjectBetweenDeviceBoxes(object, view, old_box, new_box)) moved = true;
  }
  // Nothing the keys could move (an object without extent): no step that
  // would change nothing.
  if (!moved) return;
  HostPageGenerateContent(HostPageViewGetPage(view));
  HostDocSetChanged(HostPageViewGetDocument(view));
  RefreshDocumentViews(view, nullptr);
  auto after = std::make_unique<CPW_PageState>(*app);
  // Moves and resizes alike are titled "Resize Objects".
  auto* record = new (std::nothrow) CPWUndoItem(app, view, before.get(), after.get(), kUndoModeChanged);
  const std::u16string title = app->LoadResourceString(kResizeObjectsTitle);
  PushUndoItem(HostPageViewGetDocument(view), title.c_str(), record);
  ShowSelectionFontSize(*app);
  RefreshPropertyPanel();
}

HostPageRect NudgeBox(const HostPageRect& box, int32_t key, int32_t rotation, float distance) {
  Step step{};
  if (!FindStep(kMoves, key, rotation, &step)) return box;
  HostPageRect moved = box;
  const float d = static_cast<float>(step.sign) * distance;
  if (step.side == Side::Left) {
    moved.left += d, moved.right += d;
  } else {
    moved.bottom += d, moved.top += d;
  }
  return moved;
}

HostPageRect NudgeBoxEdge(const HostPageRect& box, int32_t key, int32_t rotation, float distance) {
  Step step{};
  if (!FindStep(kEdges, key, rotation, &step)) return box;
  HostPageRect moved = box;
  SideOf(moved, step.side) += static_cast<float>(step.sign) * distance;
  if (moved.right < moved.left) std::swap(moved.left, moved.right);
  if (moved.top < moved.bottom) std::swap(moved.bottom, moved.top);
  return moved;
}

HostPageRect NudgePageBox(ZPD_PageObject object, int32_t key, int32_t rotation, float distance) {
  return NudgeBox(ObjectPageBox(object), key, rotation, distance);
}

HostPageRect NudgePageBoxEdge(ZPD_PageObject object, int32_t key, int32_t rotation, float distance) {
  return NudgeBoxEdge(ObjectPageBox(object), key, rotation, distance);
}

}  // namespace pagewright
