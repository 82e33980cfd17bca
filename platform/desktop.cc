/*
 * Simulates the window manager in memory. Each live window is a WindowRecord in a map keyed by its
 * handle, holding its class, placement, children in stacking order, pending update area, scroll
 * state and last painted surface. Constructing a Desktop makes it current and destroying it
 * restores the previous one, so desktops nest. Changes are logged as UpdateEntry records, while
 * painting happens only when Update or PaintPending runs. Input goes to handlers by hit test or
 * capture, and timers fire only when Advance moves the simulated clock.
 */
#include "platform/desktop.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/device_context.h"

namespace platform {
namespace {

// The top of the nest of desktops; each Desktop remembers the one before it in previous_.
Desktop* current_desktop = nullptr;

// Handles and thread-timer ids are unique in the process, across desktops.
uintptr_t next_window_handle = 0x20000;
// Thread timers are stored under window key 0, which no window takes because handles start at
// 0x20000 and only grow.
uintptr_t next_thread_timer_id = 1;

// The handle is the key itself, so a null handle maps to 0, the value records use for no parent
// and no owner.
uintptr_t Key(WindowHandle window) { return reinterpret_cast<uintptr_t>(window); }
WindowHandle HandleOf(uintptr_t key) { return reinterpret_cast<WindowHandle>(key); }

// USER clamps shorter periods to this many milliseconds.
constexpr uint32_t kMinimumTimerPeriod = 10;

}  // namespace

// One window's state. update accumulates invalidated client rectangles until the next paint.
// surface holds what the last paint or WindowDC drew, and is recreated when the size no longer
// matches.
struct Desktop::WindowRecord {
  uintptr_t handle = 0;
  WindowClass window_class;
  std::u16string title;
  WindowKind kind = WindowKind::TopLevel;
  uintptr_t parent = 0;
  uintptr_t owner = 0;              // top-level windows only
  std::vector<uintptr_t> children;  // top of the stacking order first
  Rect rect;
  bool shown = false;
  int32_t id = 0;
  WindowHandler* handler = nullptr;
  Rect update;
  bool erase_pending = false;
  ScrollSizes scroll_sizes;
  Point scroll_position;
  std::unique_ptr<Surface> surface;
  std::vector<std::string> last_paint_calls;
};

// The new desktop is current until it is destroyed.
Desktop::Desktop() : previous_(current_desktop) { current_desktop = this; }

Desktop::~Desktop() {
  // Top-level windows first; each takes its children with it.
  std::vector<uintptr_t> top_level;
  for (const auto& [handle, record] : windows_) {
    if (record->parent == 0) top_level.push_back(handle);
  }
  // Destroying through DestroyRecord tells every handler OnDestroyed before the desktop goes.
  for (uintptr_t handle : top_level) DestroyRecord(handle);
  // Restores the previous desktop only while this one is the current one.
  if (current_desktop == this) current_desktop = previous_;
}

Desktop& Desktop::Current() {
  if (current_desktop != nullptr) return *current_desktop;
  // Without any constructed desktop, a function-local one is made on first use and lives until the
  // program exits.
  static Desktop fallback;
  return fallback;
}

std::string Desktop::RegisterWindowClass(const WindowClass& c) {
  char name[160];
  // The name is built from the class's fields, so two equal classes get the same name. Because
  // emplace does not replace an existing key, the first registration stays.
  std::snprintf(name, sizeof name, "Class:%x:%p:%d:%06x:%p", static_cast<unsigned>(c.style),
                static_cast<const void*>(c.cursor), static_cast<int>(c.background),
                static_cast<unsigned>(c.background_color), static_cast<const void*>(c.icon));
  classes_.emplace(name, c);
  return name;
}

Desktop::WindowRecord* Desktop::Find(WindowHandle window) const {
  auto it = windows_.find(Key(window));
  return it == windows_.end() ? nullptr : it->second.get();
}

// Returns null for an unknown class name, an inverted rectangle, or a child whose parent is not
// alive.
WindowHandle Desktop::Create(const WindowCreateParams& params, WindowHandler* handler) {
  auto window_class = classes_.find(params.class_name);
  if (window_class == classes_.end()) return nullptr;
  if (params.rect.right < params.rect.left || params.rect.bottom < params.rect.top) return nullptr;
  WindowRecord* parent = Find(params.parent);
  if (params.kind == WindowKind::Child && parent == nullptr) return nullptr;

  auto record = std::make_unique<WindowRecord>();
  record->handle = next_window_handle;
  // Stepping by 4 keeps every handle distinct and nonzero.
  next_window_handle += 4;
  record->window_class = window_class->second;
  record->title = params.title;
  record->kind = params.kind;
  record->parent = parent != nullptr ? parent->handle : 0;
  if (params.kind == WindowKind::TopLevel) {
    // An owner that is not alive is dropped. Child windows never record an owner.
    if (const WindowRecord* owner = Find(params.owner)) record->owner = owner->handle;
  }
  record->rect = params.rect;
  record->id = params.id;
  record->handler = handler;
  const uintptr_t handle = record->handle;
  // A new child goes to the front, the top of the stacking order.
  if (parent != nullptr) parent->children.insert(parent->children.begin(), handle);
  windows_.emplace(handle, std::move(record));
  Log(UpdateEntry{UpdateEntry::Kind::Created, HandleOf(handle), params.rect});
  // Showing comes after the Created entry, so the log reads Created then Shown, and Show
  // invalidates the whole client area.
  if (params.visibility == Visibility::Shown) Show(HandleOf(handle), Visibility::Shown);
  return HandleOf(handle);
}

bool Desktop::Destroy(WindowHandle window) {
  if (Find(window) == nullptr) return false;
  DestroyRecord(Key(window));
  return true;
}

void Desktop::DestroyRecord(uintptr_t handle) {
  auto it = windows_.find(handle);
  if (it == windows_.end()) return;
  // Children go first, each with its own children.
  const std::vector<uintptr_t> children = it->second->children;
  // The copy is walked because each child's destruction removes it from this window's children.
  for (uintptr_t child : children) DestroyRecord(child);

  // The window is looked up again, since the recursive calls and their handlers' OnDestroyed may
  // have changed windows_.
  it = windows_.find(handle);
  // The record leaves the map before its handler is told, so OnDestroyed already sees the window
  // as not alive.
  std::unique_ptr<WindowRecord> record = std::move(it->second);
  windows_.erase(it);
  if (WindowRecord* parent = Find(HandleOf(record->parent))) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
  }
  // Its window timers go with it; thread timers are under key 0 and stay.
  for (auto timer = timers_.begin(); timer != timers_.end();) {
    timer = timer->first.window == handle ? timers_.erase(timer) : std::next(timer);
  }
  // Capture is released here. Focus is not, because GetFocus checks that the focused window is
  // still alive.
  if (Key(capture_) == handle) capture_ = nullptr;
  // Windows it owned go with it, as the system destroys owned windows.
  std::vector<uintptr_t> owned;
  for (const auto& [other, other_record] : windows_) {
    if (other_record->owner == handle) owned.push_back(other);
  }
  for (uintptr_t other : owned) DestroyRecord(other);
  Log(UpdateEntry{UpdateEntry::Kind::Destroyed, HandleOf(handle), record->rect});
  // The handler hears last, after the Destroyed entry is logged.
  if (record->handler != nullptr) record->handler->OnDestroyed();
}

bool Desktop::IsAlive(WindowHandle window) const { return Find(window) != nullptr; }

WindowHandler* Desktop::HandlerOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->handler : nullptr;
}

WindowHandle Desktop::OwnerOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? HandleOf(record->owner) : nullptr;
}

WindowHandle Desktop::ParentOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? HandleOf(record->parent) : nullptr;
}

std::vector<WindowHandle> Desktop::ChildrenOf(WindowHandle window) const {
  std::vector<WindowHandle> children;
  if (const WindowRecord* record = Find(window)) {
    for (uintptr_t child : record->children) children.push_back(HandleOf(child));
  }
  return children;
}

bool Desktop::IsShown(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->shown;
}

bool Desktop::IsVisible(WindowHandle window) const {
  // A window is visible only when it and every ancestor up to a top-level window are shown. A
  // chain that ends at a parent no longer alive counts as hidden.
  for (const WindowRecord* record = Find(window); record != nullptr; record = Find(HandleOf(record->parent))) {
    if (!record->shown) return false;
    if (record->parent == 0) return true;
  }
  return false;
}

bool Desktop::Show(WindowHandle window, Visibility visibility) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  const bool was_shown = record->shown;
  const bool show = visibility == Visibility::Shown;
  // Like ShowWindow, the call returns the previous state. A request that matches the current state
  // logs nothing and invalidates nothing.
  if (show == was_shown) return was_shown;
  record->shown = show;
  Log(UpdateEntry{show ? UpdateEntry::Kind::Shown : UpdateEntry::Kind::Hidden, window, record->rect});
  if (show) {
    Invalidate(window, nullptr, EraseMode::Erase);
  } else if (WindowRecord* parent = Find(HandleOf(record->parent))) {
    // What the window covered shows the parent again.
    Rect uncovered = record->rect;
    // A child's rect is in its parent's client coordinates, so it marks exactly the uncovered
    // part. A hidden top-level window invalidates nothing.
    Invalidate(HandleOf(parent->handle), &uncovered, EraseMode::Erase);
  }
  return was_shown;
}

bool Desktop::SetPlacement(WindowHandle window, ZOrder z_order, const Rect& rect, PlacementFlags flags) {
  WindowRecord* record = Find(window);
  if (record == nullptr || rect.right < rect.left || rect.bottom < rect.top) return false;
  // Only a change of width or height repaints and calls OnSize. Moving 0,0,100,50 to 10,10,110,60
  // just logs the placement.
  const bool resized = rect.Width() != record->rect.Width() || rect.Height() != record->rect.Height();
  record->rect = rect;
  // z_order reorders siblings only for a window with a live parent. Top puts it first and any
  // other value except Unchanged puts it last.
  if (WindowRecord* parent = Find(HandleOf(record->parent)); parent != nullptr && z_order != ZOrder::Unchanged) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), record->handle), siblings.end());
    if (z_order == ZOrder::Top) {
      siblings.insert(siblings.begin(), record->handle);
    } else {
      siblings.push_back(record->handle);
    }
  }
  UpdateEntry entry{UpdateEntry::Kind::Placed, window, rect};
  entry.z_order = z_order;
  entry.flags = flags;
  Log(entry);
  if (resized) {
    Invalidate(window, nullptr, EraseMode::Erase);
    if (record->handler != nullptr) record->handler->OnSize(Size{rect.Width(), rect.Height()});
  }
  return true;
}

Rect Desktop::WindowRect(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->rect : Rect{};
}

int32_t Desktop::ControlId(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->id : 0;
}

Rect Desktop::ClientRect(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  // The client area is the whole window: no frame is taken off.
  return record != nullptr ? Rect{0, 0, record->rect.Width(), record->rect.Height()} : Rect{};
}

Point Desktop::ClientToScreen(WindowHandle window, Point client) const {
  // Adds each rect origin up the parent chain; a top-level rect is in screen coordinates. With a
  // top-level window at (100,100) and a child at (10,20), the child's client (5,5) is screen
  // (115,125).
  for (const WindowRecord* record = Find(window); record != nullptr; record = Find(HandleOf(record->parent))) {
    client.x += record->rect.left;
    client.y += record->rect.top;
  }
  return client;
}

Point Desktop::ScreenToClient(WindowHandle window, Point screen) const {
  const Point origin = ClientToScreen(window, Point{0, 0});
  return Point{screen.x - origin.x, screen.y - origin.y};
}

WindowHandle Desktop::WindowAt(WindowHandle window, Point client) const {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return nullptr;
  // Children are tried from the top of the stacking order, skipping hidden ones. The first child
  // that contains the point is descended into, with the point shifted into its client.
  for (uintptr_t child : record->children) {
    const WindowRecord* c = Find(HandleOf(child));
    if (c != nullptr && c->shown && c->rect.Contains(client)) {
      return WindowAt(HandleOf(child), Point{client.x - c->rect.left, client.y - c->rect.top});
    }
  }
  return window;
}

// ---- Painting

void Desktop::Invalidate(WindowHandle window, const Rect* rect, EraseMode erase) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  const Rect client{0, 0, record->rect.Width(), record->rect.Height()};
  // A null rect means the whole client; any other rect is clipped to it.
  const Rect area = rect != nullptr ? Intersect(*rect, client) : client;
  UpdateEntry entry{UpdateEntry::Kind::Invalidated, window, area};
  entry.erase = erase;
  Log(entry);
  // An empty area is still logged but adds nothing to the update area.
  if (area.IsEmpty()) return;
  record->update = Union(record->update, area);
  // Once set, the erase request stays until the next paint, even if later invalidations ask for
  // none.
  if (erase == EraseMode::Erase) record->erase_pending = true;
}

Rect Desktop::UpdateArea(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->update : Rect{};
}

void Desktop::PaintRecord(WindowRecord* record) {
  const uintptr_t handle = record->handle;
  const Rect area = record->update;
  const bool erase = record->erase_pending;
  // The pending area and erase flag are cleared before any handler runs, so an invalidation made
  // while painting waits for the next paint.
  record->update = Rect{};
  record->erase_pending = false;

  const int32_t width = record->rect.Width();
  const int32_t height = record->rect.Height();
  if (record->surface == nullptr || record->surface->width() != width || record->surface->height() != height) {
    record->surface = Surface::Create(width, height);
  }
  // If Create yields no surface, this paint is dropped and its area is already cleared.
  if (record->surface == nullptr) return;
  DeviceContext dc(record->surface.get());
  dc.SetRecording(paint_logging_);
  dc.SetClip(area);
  if (erase) {
    const bool handled = record->handler != nullptr && record->handler->OnEraseBackground(dc);
    // The handler may have destroyed the window, so the handle is looked up again before record is
    // used.
    if (Find(HandleOf(handle)) == nullptr) return;
    // The class background is filled only when the handler did not erase.
    if (!handled && record->window_class.background == ClassBackground::Color) {
      dc.FillSolidRect(area, record->window_class.background_color);
    }
    Log(UpdateEntry{UpdateEntry::Kind::Erased, HandleOf(handle), area});
  }
  if (record->handler != nullptr) record->handler->OnPaint(dc);
  // After OnPaint the window may be gone. Its calls are kept and Painted is logged only if it
  // survived.
  if (WindowRecord* still = Find(HandleOf(handle))) {
    still->last_paint_calls = dc.calls();
    Log(UpdateEntry{UpdateEntry::Kind::Painted, HandleOf(handle), area});
  }
}

void Desktop::Update(WindowHandle window) {
  WindowRecord* record = Find(window);
  // A hidden window keeps its update area until it is visible and updated.
  if (record == nullptr || record->update.IsEmpty() || !IsVisible(window)) return;
  PaintRecord(record);
}

void Desktop::PaintPending() {
  // Parents before children: walk each tree from its top-level window.
  std::vector<uintptr_t> order;
  for (const auto& [handle, record] : windows_) {
    if (record->parent == 0) order.push_back(handle);
  }
  // order grows while it is walked, giving a breadth-first order in which every parent precedes
  // its children. Top-level T with children [A, B], A on top, paints T, B, A.
  for (size_t i = 0; i < order.size(); ++i) {
    if (const WindowRecord* record = Find(HandleOf(order[i]))) {
      // Bottom child first, so the topmost is painted last.
      order.insert(order.end(), record->children.rbegin(), record->children.rend());
    }
  }
  for (uintptr_t handle : order) Update(HandleOf(handle));
}

const Surface* Desktop::SurfaceOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->surface.get() : nullptr;
}

// Composes already painted surfaces into a new picture; nothing is painted here. Windows without a
// surface are left out.
std::unique_ptr<Surface> Desktop::Snapshot(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->surface == nullptr) return nullptr;
  std::unique_ptr<Surface> copy = Surface::Create(record->surface->width(), record->surface->height());
  if (copy == nullptr) return nullptr;
  DeviceContext dc(copy.get());
  // A window, then each shown descendant from the bottom of the stacking
  // order up, at its place.
  auto picture_tree = [&](uintptr_t root, Point root_at) {
    std::vector<std::pair<uintptr_t, Point>> order{{root, root_at}};
    for (size_t i = 0; i < order.size(); ++i) {
      WindowRecord* r = Find(HandleOf(order[i].first));
      // The root is pictured even when hidden. A hidden descendant is skipped together with its
      // subtree, because its children are never queued.
      if (i > 0 && !r->shown) continue;
      if (r->surface != nullptr) {
        DeviceContext source(r->surface.get());
        const Point at = order[i].second;
        // Each surface lands at its offset from the root: the sum of rect origins down the tree.
        dc.CopyFrom(Rect{at.x, at.y, at.x + r->surface->width(), at.y + r->surface->height()}, source, Point{0, 0});
      }
      for (auto child = r->children.rbegin(); child != r->children.rend(); ++child) {
        const WindowRecord* c = Find(HandleOf(*child));
        order.emplace_back(*child, Point{order[i].second.x + c->rect.left, order[i].second.y + c->rect.top});
      }
    }
  };
  picture_tree(record->handle, Point{0, 0});
  // Then the shown top-level windows it owns (and those they own), in the
  // order they were made, at their places relative to its screen origin. A
  // window owned by a child is owned by the child's top-level window, as the
  // system has it.
  const Point origin = ClientToScreen(window, Point{0, 0});
  std::vector<uintptr_t> owners;
  auto add_owner_tree = [&](uintptr_t root) {
    const size_t first = owners.size();
    owners.push_back(root);
    for (size_t i = first; i < owners.size(); ++i) {
      // Adds the root's descendants, so windows owned by any of its children are found too.
      for (uintptr_t child : Find(HandleOf(owners[i]))->children) owners.push_back(child);
    }
  };
  add_owner_tree(record->handle);
  for (size_t k = 0; k < owners.size(); ++k) {
    for (const auto& [handle, other] : windows_) {
      // owners grows as owned windows are found, so windows owned by owned windows are reached in
      // later rounds.
      if (other->owner != owners[k]) continue;
      add_owner_tree(handle);
      // An owned window is placed at its screen position minus the window's screen origin. Even
      // when it is hidden, windows it owns are still drawn if shown.
      if (other->shown) picture_tree(handle, Point{other->rect.left - origin.x, other->rect.top - origin.y});
    }
  }
  return copy;
}

std::vector<std::string> Desktop::LastPaintCalls(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->last_paint_calls : std::vector<std::string>{};
}

std::unique_ptr<DeviceContext> Desktop::WindowDC(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return nullptr;
  // At least 1×1, so a window of zero size still gets a surface. Drawing here is not logged or
  // invalidated.
  const int32_t width = std::max(record->rect.Width(), 1);
  const int32_t height = std::max(record->rect.Height(), 1);
  if (record->surface == nullptr || record->surface->width() != width || record->surface->height() != height) {
    record->surface = Surface::Create(width, height);
  }
  if (record->surface == nullptr) return nullptr;
  return std::make_unique<DeviceContext>(record->surface.get());
}

// ---- Input

WindowHandle Desktop::Deliver(WindowHandle window, Point client, uint32_t keys,
                              void (WindowHandler::*message)(Point, uint32_t)) {
  // Capture overrides the hit test. The point goes from the given window's client area to the
  // target's through screen coordinates. With a child at (10,10), (15,15) arrives as (5,5).
  const WindowHandle target = capture_ != nullptr ? capture_ : WindowAt(window, client);
  WindowRecord* record = Find(target);
  if (record == nullptr) return nullptr;
  const Point local = ScreenToClient(target, ClientToScreen(window, client));
  if (record->handler != nullptr) (record->handler->*message)(local, keys);
  return target;
}

WindowHandle Desktop::SendMouseMove(WindowHandle window, Point client, uint32_t keys) {
  return Deliver(window, client, keys, &WindowHandler::OnMouseMove);
}

WindowHandle Desktop::SendLButtonDown(WindowHandle window, Point client, uint32_t keys) {
  return Deliver(window, client, keys, &WindowHandler::OnLButtonDown);
}

WindowHandle Desktop::SendLButtonUp(WindowHandle window, Point client, uint32_t keys) {
  return Deliver(window, client, keys, &WindowHandler::OnLButtonUp);
}

WindowHandle Desktop::SendLButtonDblClk(WindowHandle window, Point client, uint32_t keys) {
  return Deliver(window, client, keys, &WindowHandler::OnLButtonDblClk);
}

WindowHandle Desktop::SendMouseWheel(WindowHandle window, Point client, int32_t delta, uint32_t keys) {
  const WindowHandle target = capture_ != nullptr ? capture_ : WindowAt(window, client);
  WindowRecord* record = Find(target);
  if (record == nullptr) return nullptr;
  // If the handler does not take the wheel, the nearest window up the parent chain whose content
  // is taller than a page scrolls.
  if (record->handler != nullptr && record->handler->OnMouseWheel(delta, keys)) return target;
  for (WindowRecord* r = record; r != nullptr; r = Find(HandleOf(r->parent))) {
    const ScrollSizes& sizes = r->scroll_sizes;
    if (sizes.total.height <= sizes.page.height) continue;
    // Three lines a notch, against the turn: turning away scrolls up.
    const int64_t lines = -int64_t{delta} * 3 / 120;
    // delta 120 gives -3 lines; with a line height of 16 that is a 48-pixel scroll up. Division
    // truncates, so delta 30 gives 0 and moves nothing.
    const int64_t step = lines * std::max(sizes.line.height, 1);
    // Clamped to int32 here; SetScrollPosition then clamps it to the scroll range.
    const int64_t y = std::clamp<int64_t>(int64_t{r->scroll_position.y} + step, INT32_MIN, INT32_MAX);
    SetScrollPosition(HandleOf(r->handle), Point{r->scroll_position.x, static_cast<int32_t>(y)});
    if (r->handler != nullptr) r->handler->OnScrolled();
    // Only the first scrollable window scrolls. OnScrolled is called even when the position was
    // already at its limit.
    break;
  }
  return target;
}

bool Desktop::SendKeyDown(uint32_t virtual_key, uint32_t flags) {
  WindowRecord* record = Find(focus_);
  // Keys go only to a live focus whose handler TakesKeys; false tells the caller they were not
  // taken. IsKeyDown is unchanged by this, since only SetKeyDown sets it.
  if (record == nullptr || record->handler == nullptr || !record->handler->TakesKeys()) return false;
  record->handler->OnKeyDown(virtual_key, flags);
  return true;
}

bool Desktop::SendKeyUp(uint32_t virtual_key, uint32_t flags) {
  WindowRecord* record = Find(focus_);
  if (record == nullptr || record->handler == nullptr || !record->handler->TakesKeys()) return false;
  record->handler->OnKeyUp(virtual_key, flags);
  return true;
}

WindowHandle Desktop::SendSetCursor(WindowHandle window, Point client) {
  const WindowHandle target = capture_ != nullptr ? capture_ : WindowAt(window, client);
  WindowRecord* record = Find(target);
  if (record == nullptr) return nullptr;
  const Point local = ScreenToClient(target, ClientToScreen(window, client));
  // NonClient when the point falls outside the target's client area, as under capture or with a
  // point outside the window itself.
  const HitArea area = ClientRect(target).Contains(local) ? HitArea::Client : HitArea::NonClient;
  const bool set = record->handler != nullptr && record->handler->OnSetCursor(area);
  // The class cursor applies when the handler declined, looked up again in case the handler
  // destroyed the window.
  if (!set && (record = Find(target)) != nullptr && record->window_class.cursor != nullptr) {
    SetCursor(record->window_class.cursor);
  }
  return target;
}

intptr_t Desktop::SendMessage(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  WindowRecord* record = Find(window);
  // Goes straight to the handler; 0 for a dead window or one without a handler.
  if (record == nullptr || record->handler == nullptr) return 0;
  return record->handler->OnMessage(message, wparam, lparam);
}

// ---- Keyboard focus

WindowHandle Desktop::SetFocus(WindowHandle window) {
  // Focusing a dead window fails with null and keeps the focus. TakesKeys is not checked here.
  if (Find(window) == nullptr) return nullptr;
  // The previous focus is returned only if it is still alive.
  const WindowHandle before = GetFocus();
  focus_ = window;
  return before;
}

WindowHandle Desktop::GetFocus() const { return Find(focus_) != nullptr ? focus_ : nullptr; }

// ---- Scrolling

void Desktop::SetScrollSizes(WindowHandle window, const ScrollSizes& sizes) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  record->scroll_sizes = sizes;
  // Re-clamps the current position to the new sizes. With total 1000 and page 400, position 800
  // becomes 600.
  SetScrollPosition(window, record->scroll_position);
}

ScrollSizes Desktop::GetScrollSizes(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->scroll_sizes : ScrollSizes{};
}

Point Desktop::ScrollPosition(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->scroll_position : Point{};
}

Point Desktop::SetScrollPosition(WindowHandle window, Point position) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return Point{};
  const ScrollSizes& s = record->scroll_sizes;
  // The range is [0, total - page], collapsing to 0 when the page covers the total.
  const int32_t max_x = std::max(s.total.width - s.page.width, 0);
  const int32_t max_y = std::max(s.total.height - s.page.height, 0);
  record->scroll_position = Point{std::clamp(position.x, 0, max_x), std::clamp(position.y, 0, max_y)};
  return record->scroll_position;
}

bool Desktop::SendScroll(WindowHandle window, ScrollBar bar, ScrollCode code, int32_t thumb) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  const bool across = bar == ScrollBar::Horizontal;
  const ScrollSizes& s = record->scroll_sizes;
  // Line and page steps are at least 1. The arithmetic is done in 64 bits, so large thumbs or
  // totals cannot overflow before the clamp.
  const int64_t line = std::max(across ? s.line.width : s.line.height, 1);
  const int64_t page = std::max(across ? s.page.width : s.page.height, 1);
  const int64_t total = across ? s.total.width : s.total.height;
  int64_t at = across ? record->scroll_position.x : record->scroll_position.y;
  switch (code) {
    case ScrollCode::LineUp: at -= line; break;
    case ScrollCode::LineDown: at += line; break;
    case ScrollCode::PageUp: at -= page; break;
    case ScrollCode::PageDown: at += page; break;
    case ScrollCode::ThumbPosition: at = thumb; break;
    case ScrollCode::Top: at = 0; break;
    // Bottom asks for the total, which the clamp brings to total - page. With total 500 and page
    // 200 it lands at 300.
    case ScrollCode::Bottom: at = total; break;
  }
  const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
  Point position = record->scroll_position;
  (across ? position.x : position.y) = value;
  SetScrollPosition(window, position);
  // OnScrolled is called even when clamping left the position unchanged.
  if (record->handler != nullptr) record->handler->OnScrolled();
  return true;
}

bool Desktop::SendCommand(WindowHandle window, uint32_t command) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  // A live window answers true even without a handler to take the command.
  if (record->handler != nullptr) record->handler->OnCommand(command);
  return true;
}

// ---- Mouse capture

WindowHandle Desktop::SetCapture(WindowHandle window) {
  // Capturing a dead window fails with null and keeps the current capture.
  if (Find(window) == nullptr) return nullptr;
  return std::exchange(capture_, window);
}

// True only if a window had the capture.
bool Desktop::ReleaseCapture() { return std::exchange(capture_, nullptr) != nullptr; }

// ---- Cursor and keyboard

CursorHandle Desktop::SetCursor(CursorHandle cursor) { return std::exchange(cursor_, cursor); }

bool Desktop::IsKeyDown(VirtualKey key) const {
  return std::find(keys_down_.begin(), keys_down_.end(), key) != keys_down_.end();
}

bool Desktop::IsKeyToggled(VirtualKey key) const {
  return std::find(keys_toggled_.begin(), keys_toggled_.end(), key) != keys_toggled_.end();
}

void Desktop::SetKeyToggled(VirtualKey key, bool on) {
  // The early return keeps each key listed at most once, so the erase below only runs for a key
  // that is present.
  if (on == IsKeyToggled(key)) return;
  if (on) {
    keys_toggled_.push_back(key);
  } else {
    keys_toggled_.erase(std::find(keys_toggled_.begin(), keys_toggled_.end(), key));
  }
}

void Desktop::SetKeyDown(VirtualKey key, bool down) {
  // As for toggles, each key is listed at most once.
  if (down == IsKeyDown(key)) return;
  if (down) {
    keys_down_.push_back(key);
  } else {
    keys_down_.erase(std::find(keys_down_.begin(), keys_down_.end(), key));
  }
}

// ---- Timers

uintptr_t Desktop::SetWindowTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds) {
  // Id 0 is refused and 0 reports the failure. Setting an existing id replaces the timer,
  // restarting its period and its place in ties.
  if (Find(window) == nullptr || id == 0) return 0;
  // Asking for 1 ms gives a 10 ms period, first due at clock + 10.
  const uint32_t period = std::max(milliseconds, kMinimumTimerPeriod);
  timers_[TimerKey{Key(window), id}] = Timer{period, clock_ + period, next_generation_++, nullptr};
  return id;
}

bool Desktop::KillWindowTimer(WindowHandle window, uintptr_t id) {
  return timers_.erase(TimerKey{Key(window), id}) != 0;
}

uintptr_t Desktop::SetThreadTimer(uint32_t milliseconds, TimerCallback callback) {
  // Thread timer ids count on their own, separate from window timer ids.
  const uintptr_t id = next_thread_timer_id++;
  const uint32_t period = std::max(milliseconds, kMinimumTimerPeriod);
  timers_[TimerKey{0, id}] = Timer{period, clock_ + period, next_generation_++, callback};
  return id;
}

bool Desktop::KillThreadTimer(uintptr_t id) { return timers_.erase(TimerKey{0, id}) != 0; }

bool Desktop::HasWindowTimer(WindowHandle window, uintptr_t id) const {
  return timers_.count(TimerKey{Key(window), id}) != 0;
}

bool Desktop::HasThreadTimer(uintptr_t id) const { return timers_.count(TimerKey{0, id}) != 0; }

void Desktop::Advance(uint32_t milliseconds) {
  // Every timer due up to end fires, one at a time in due order, and a short period fires several
  // times. From clock 0, a 30 ms timer and Advance(100) fire at 30, 60 and 90, leaving the clock
  // at 100 with the timer due at 120.
  const uint64_t end = clock_ + milliseconds;
  for (;;) {
    // The earliest due timer; ties go to the one started first.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      // Each round scans all timers again, so a timer set or killed by a callback counts at once.
      if (it->second.due > end) continue;
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.generation < next->second.generation)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    const TimerKey key = next->first;
    // Key and timer are copied because the callback may erase or replace the entry next points to.
    const Timer timer = next->second;
    clock_ = timer.due;
    // now_ is the clock's low 32 bits, wrapping as a millisecond tick count does.
    now_ = static_cast<uint32_t>(clock_);
    // Scheduled again before the callback, which may kill or restart it.
    next->second.due = timer.due + timer.period;
    if (key.window == 0) {
      if (timer.callback != nullptr) timer.callback(key.id, now_);
    } else if (WindowRecord* record = Find(HandleOf(key.window)); record != nullptr && record->handler != nullptr) {
      record->handler->OnTimer(key.id);
    }
  }
  // The clock ends exactly at the requested time, even when the last timer fired earlier.
  clock_ = end;
  now_ = static_cast<uint32_t>(clock_);
}

}  // namespace platform
