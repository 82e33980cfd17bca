// Windows and timers of the user-interface stand-in: a tree of windows in
// memory with their rectangles, visibility and stacking order, the messages a
// window object handles (paint, erase, mouse, timer, command), invalidation
// with an update log, the mouse capture, the key state and the position of
// the last mouse message as the session's input leaves them, and timers on a
// virtual clock that tests advance.
//
// Handles are numbers never reused in the process, so a destroyed window's
// handle stays recognisable and is simply not alive. One desktop is current at
// a time (the one made last, or a default one); everything runs on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_geometry.h"
#include "platform/user_objects.h"

namespace platform {

class DeviceContext;
class Surface;

using WindowHandle = struct WindowHandle_Opaque*;

// Key and button state carried by mouse messages (the MK_ bits).
enum : uint32_t {
  kMouseLeftButton = 0x1,
  kMouseRightButton = 0x2,
  kMouseShift = 0x4,
  kMouseControl = 0x8,
};

// Where the pointer is over a window (the hit-test codes of WM_SETCURSOR).
enum class HitArea { Client, NonClient };

// Scroll bars, scroll codes and what a window scrolls by (a scrolling view's
// sizes): positions run from 0 to total - page.
enum class ScrollBar { Horizontal, Vertical };
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, Top, Bottom };
struct ScrollSizes {
  Size total;
  Size page;
  Size line;
};

// What a window object does with the messages sent to it. Every handler has a
// default, so an object overrides only what it handles.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // Answers true when the background is dealt with (erased, or deliberately
  // left); false lets the class background erase it.
  virtual bool OnEraseBackground(DeviceContext& /*dc*/) { return false; }
  virtual void OnPaint(DeviceContext& /*dc*/) {}
  virtual void OnMouseMove(Point /*client*/, uint32_t /*keys*/) {}
  virtual void OnLButtonDown(Point /*client*/, uint32_t /*keys*/) {}
  virtual void OnTimer(uintptr_t /*timer_id*/) {}
  // A command chosen from a popup menu the window owns (WM_COMMAND).
  virtual void OnCommand(uint32_t /*command*/) {}
  virtual void OnLButtonUp(Point /*client*/, uint32_t /*keys*/) {}
  virtual void OnLButtonDblClk(Point /*client*/, uint32_t /*keys*/) {}
  // A key pressed or let go while the window has the keyboard focus; flags as
  // the system's key messages carry them (repeat count, scan code, bits).
  virtual void OnKeyDown(uint32_t /*virtual_key*/, uint32_t /*flags*/) {}
  virtual void OnKeyUp(uint32_t /*virtual_key*/, uint32_t /*flags*/) {}
  // False for a window whose owner routes its keys itself (a host's view
  // passes them to the active tool): keys sent to it count as not taken.
  virtual bool TakesKeys() const { return true; }
  // The pointer moved over the window: answers true when the window set the
  // cursor itself, false to let the class cursor show.
  virtual bool OnSetCursor(HitArea /*area*/) { return false; }
  // The client area took a new size.
  virtual void OnSize(Size /*client*/) {}
  // The scroll position changed by a scroll bar or the wheel (the default
  // scrolling has run).
  virtual void OnScrolled() {}
  // The wheel turned over the window (delta in 120ths of a notch, positive
  // away from the user): answers true when the window dealt with it, false
  // to let the default scrolling run.
  virtual bool OnMouseWheel(int32_t /*delta*/, uint32_t /*keys*/) { return false; }
  // A message of the program's own (SendMessage); answers its result.
  virtual intptr_t OnMessage(uint32_t /*message*/, uintptr_t /*wparam*/, intptr_t /*lparam*/) { return 0; }
  // The window is gone (destroyed itself or with its parent); its handle is
  // no longer alive. No message follows.
  virtual void OnDestroyed() {}
};

enum class ClassStyle : uint32_t {
  None = 0,
  RedrawOnWidthChange = 1,   // the whole window is redrawn when its width changes
  RedrawOnHeightChange = 2,  // likewise for its height
};
constexpr ClassStyle operator|(ClassStyle a, ClassStyle b) {
  return static_cast<ClassStyle>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasStyle(ClassStyle set, ClassStyle bit) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bit)) != 0;
}

enum class ClassBackground { None, Color };

struct WindowClass {
  ClassStyle style = ClassStyle::None;
  CursorHandle cursor = nullptr;
  ClassBackground background = ClassBackground::None;
  ColorRef background_color = 0;  // with ClassBackground::Color
  IconHandle icon = nullptr;
};

enum class WindowKind { TopLevel, Child };
enum class Visibility { Hidden, Shown };

struct WindowCreateParams {
  std::string class_name;
  std::u16string title;
  WindowKind kind = WindowKind::TopLevel;
  Visibility visibility = Visibility::Hidden;
  Rect rect;                    // in the parent's client area (the screen for a top-level window)
  WindowHandle parent = nullptr;  // required for a child
  // A top-level window may have an owner: it stays above the owner and is
  // pictured with it (Snapshot).
  WindowHandle owner = nullptr;
  int32_t id = 0;
};

enum class ZOrder { Unchanged, Top, Bottom };
enum class PlacementFlags : uint32_t { None = 0, NoSendChanging = 1 };
enum class EraseMode { Keep, Erase };

// One entry of the update log.
struct UpdateEntry {
  enum class Kind { Created, Destroyed, Shown, Hidden, Placed, Invalidated, Erased, Painted };
  Kind kind;
  WindowHandle window;
  Rect rect;                                 // Placed: the new rectangle; Invalidated, Painted: the area
  EraseMode erase = EraseMode::Keep;         // Invalidated
  ZOrder z_order = ZOrder::Unchanged;        // Placed
  PlacementFlags flags = PlacementFlags::None;  // Placed
};

// Keys by their virtual-key codes, whose state a program reads at the time of
// a call (GetKeyState); any other key is VirtualKey{code}.
enum class VirtualKey : uint32_t {
  Back = 0x08,
  Tab = 0x09,
  Return = 0x0D,
  Shift = 0x10,
  Control = 0x11,
  Alt = 0x12,  // VK_MENU
  Escape = 0x1B,
  Space = 0x20,
  PageUp = 0x21,
  PageDown = 0x22,
  End = 0x23,
  Home = 0x24,
  Left = 0x25,
  Up = 0x26,
  Right = 0x27,
  Down = 0x28,
  Insert = 0x2D,
  Delete = 0x2E,
  F1 = 0x70,  // to F12 = 0x7B
};

class PopupMenuResponder;

// A thread timer's callback: the timer's id and the clock's time.
using TimerCallback = void (*)(uintptr_t timer_id, uint32_t now);

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The desktop made last that still exists, else a default one.
  static Desktop& Current();

  // ---- Window classes
  // Registers a class with those attributes and answers its name; the same
  // attributes answer the same name.
  std::string RegisterWindowClass(const WindowClass& window_class);
  bool IsClassRegistered(const std::string& name) const { return classes_.count(name) != 0; }

  // ---- Windows
  // Null when the class is unknown, a child has no live parent, or the
  // rectangle is inverted. The handler (which may be null) receives the
  // window's messages until the window is destroyed.
  WindowHandle Create(const WindowCreateParams& params, WindowHandler* handler);
  // Destroys the window and its children (children first); false when not alive.
  bool Destroy(WindowHandle window);
  bool IsAlive(WindowHandle window) const;
  // The object that receives the window's messages; null for none or a dead
  // window. A program that loads a plug-in built from the same headers
  // reaches the plug-in's window objects through it.
  WindowHandler* HandlerOf(WindowHandle window) const;
  WindowHandle ParentOf(WindowHandle window) const;
  // Children from the top of the stacking order down.
  std::vector<WindowHandle> ChildrenOf(WindowHandle window) const;
  // The window's own visibility flag.
  bool IsShown(WindowHandle window) const;
  // Shown with every ancestor shown.
  bool IsVisible(WindowHandle window) const;
  // Answers whether it was shown before. Showing invalidates the whole
  // window with erase.
  bool Show(WindowHandle window, Visibility visibility);
  // Moves and sizes the window (rectangle in the parent's client area) and
  // places it in the stacking order. A change of size invalidates the whole
  // window with erase.
  bool SetPlacement(WindowHandle window, ZOrder z_order, const Rect& rect, PlacementFlags flags);
  // In the parent's client area (the screen for a top-level window).
  Rect WindowRect(WindowHandle window) const;
  // (0, 0, width, height); empty for a dead window.
  Rect ClientRect(WindowHandle window) const;
  // The control id it was created with (GetDlgCtrlID); 0 for a dead window.
  int32_t ControlId(WindowHandle window) const;
  Point ClientToScreen(WindowHandle window, Point client) const;
  Point ScreenToClient(WindowHandle window, Point screen) const;
  // The topmost visible descendant under a point of the window's client area,
  // the window itself when none.
  WindowHandle WindowAt(WindowHandle window, Point client) const;

  // ---- Painting
  // Adds the rectangle (the whole client area for null) to the update area.
  void Invalidate(WindowHandle window, const Rect* rect, EraseMode erase);
  // Paints the window now when it is visible and has an update area: erase
  // (when asked for), then paint, through a device context clipped to the area.
  void Update(WindowHandle window);
  // Paints every visible window with an update area, parents first: what a
  // message loop does when it runs dry.
  void PaintPending();
  Rect UpdateArea(WindowHandle window) const;
  // The window's pixels (its client area), made on first paint; null before.
  const Surface* SurfaceOf(WindowHandle window) const;
  // What a person sees of the window: a copy of its pixels with its shown
  // descendants' pixels over them, then the shown top-level windows it owns
  // (popup menus) at their places, each with its descendants; null before
  // its first paint.
  std::unique_ptr<Surface> Snapshot(WindowHandle window);
  // The drawing calls of the window's last paint, erase included, kept while
  // paint logging is on (as it is on a new desktop: a host drawing large
  // pages turns it off, since each paint would spell out every call).
  std::vector<std::string> LastPaintCalls(WindowHandle window) const;
  void SetPaintLogging(bool on) { paint_logging_ = on; }
  // A device context over the window's client area, for measuring or drawing
  // outside a paint; null for a dead window.
  std::unique_ptr<DeviceContext> WindowDC(WindowHandle window);
  const std::vector<UpdateEntry>& update_log() const { return update_log_; }
  void ClearUpdateLog() { update_log_.clear(); }

  // The owner of a top-level window; null for none or a child.
  WindowHandle OwnerOf(WindowHandle window) const;

  // ---- Input, sent to the window that is under the point (WindowAt), or
  // to the window that holds the mouse capture. Answers the window that
  // received the message, null when none.
  WindowHandle SendMouseMove(WindowHandle window, Point client, uint32_t keys);
  WindowHandle SendLButtonDown(WindowHandle window, Point client, uint32_t keys);
  WindowHandle SendLButtonUp(WindowHandle window, Point client, uint32_t keys);
  WindowHandle SendLButtonDblClk(WindowHandle window, Point client, uint32_t keys);
  // The wheel over the window under the point: its handler first, then the
  // default scrolling of the first window up the parent chain that has a
  // vertical scroll range (three lines a notch). Answers the window under
  // the point.
  WindowHandle SendMouseWheel(WindowHandle window, Point client, int32_t delta, uint32_t keys);
  // A command to the window (WM_COMMAND); false for a dead window.
  bool SendCommand(WindowHandle window, uint32_t command);
  // Keys to the window with the keyboard focus; false when none took it.
  bool SendKeyDown(uint32_t virtual_key, uint32_t flags);
  bool SendKeyUp(uint32_t virtual_key, uint32_t flags);
  // WM_SETCURSOR to the window under the point (or the capture holder):
  // when its handler does not set the cursor, the class cursor is shown.
  WindowHandle SendSetCursor(WindowHandle window, Point client);
  // A program's own message (SendMessage): the handler's answer, 0 for a dead window.
  intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

  // ---- Keyboard focus
  // Answers the window that had it; a dead window takes nothing.
  WindowHandle SetFocus(WindowHandle window);
  // The holder, null when none (a destroyed holder lets it go).
  WindowHandle GetFocus() const;

  // ---- Scrolling. A window's scroll sizes bound its scroll position to
  // 0 .. total - page on each axis; a window without sizes does not scroll.
  void SetScrollSizes(WindowHandle window, const ScrollSizes& sizes);
  ScrollSizes GetScrollSizes(WindowHandle window) const;
  Point ScrollPosition(WindowHandle window) const;
  // Moves the position (bounded); answers the position taken.
  Point SetScrollPosition(WindowHandle window, Point position);
  // A scroll bar's message: the default scrolling, then the handler hears
  // of it. `thumb` is the position for ScrollCode::ThumbPosition.
  bool SendScroll(WindowHandle window, ScrollBar bar, ScrollCode code, int32_t thumb);

  // ---- Mouse capture: while a window holds it, the session's mouse
  // messages go to that window wherever the pointer is.
  // Answers the window that held it before; a dead window takes nothing
  // and null is answered.
  WindowHandle SetCapture(WindowHandle window);
  // False when no window held it.
  bool ReleaseCapture();
  // The holder, null when none (a destroyed holder lets it go).
  WindowHandle GetCapture() const { return capture_; }

  // ---- Cursor and keyboard, as the input of the session leaves them
  CursorHandle cursor() const { return cursor_; }
  // Shows the cursor; answers the one shown before.
  CursorHandle SetCursor(CursorHandle cursor);
  // Whether the key is down now; the one who feeds the input sets it.
  bool IsKeyDown(VirtualKey key) const;
  void SetKeyDown(VirtualKey key, bool down);
  // The toggle of a lock key (Insert, Caps Lock...): the low bit of its key
  // state, flipped by every press.
  bool IsKeyToggled(VirtualKey key) const;
  void SetKeyToggled(VirtualKey key, bool on);
  // Where the pointer was at the last mouse message, in screen coordinates
  // (GetMessagePos); the one who feeds the input sets it.
  Point MessagePos() const { return message_pos_; }
  void SetMessagePos(Point screen) { message_pos_ = screen; }

  // ---- Popup menus (platform/popup_menu.h): who chooses from them. Without
  // a responder every popup menu is dismissed.
  void SetPopupMenuResponder(PopupMenuResponder* responder) { popup_menu_responder_ = responder; }
  PopupMenuResponder* popup_menu_responder() const { return popup_menu_responder_; }

  // ---- Timers. Every timer repeats until killed; a timer killed or restarted
  // from inside its own callback is safe.
  // A window timer by id: setting an id the window already uses restarts it.
  // Answers the id, 0 for a dead window or a zero id.
  uintptr_t SetWindowTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds);
  bool KillWindowTimer(WindowHandle window, uintptr_t id);
  // A thread timer without a window: answers a new id (never 0).
  uintptr_t SetThreadTimer(uint32_t milliseconds, TimerCallback callback);
  bool KillThreadTimer(uintptr_t id);
  size_t TimerCount() const { return timers_.size(); }
  bool HasWindowTimer(WindowHandle window, uintptr_t id) const;
  bool HasThreadTimer(uintptr_t id) const;
  // The virtual clock in milliseconds, and moving it on: due timers fire in
  // time order, each as often as its period fits.
  uint32_t Now() const { return now_; }
  void Advance(uint32_t milliseconds);

 private:
  struct WindowRecord;
  struct TimerKey {
    uintptr_t window;  // 0 for a thread timer
    uintptr_t id;
    friend bool operator<(const TimerKey& a, const TimerKey& b) {
      return a.window != b.window ? a.window < b.window : a.id < b.id;
    }
  };
  struct Timer {
    uint32_t period;
    uint64_t due;
    uint64_t generation;  // changes whenever the timer is (re)started
    TimerCallback callback;
  };

  WindowRecord* Find(WindowHandle window) const;
  // Sends a mouse message to the window under the point, in its coordinates.
  WindowHandle Deliver(WindowHandle window, Point client, uint32_t keys,
                       void (WindowHandler::*message)(Point, uint32_t));
  void DestroyRecord(uintptr_t handle);
  void Log(UpdateEntry entry) { update_log_.push_back(entry); }
  void PaintRecord(WindowRecord* record);

  Desktop* previous_ = nullptr;
  std::map<std::string, WindowClass> classes_;
  std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows_;
  bool paint_logging_ = true;
  std::vector<UpdateEntry> update_log_;
  std::map<TimerKey, Timer> timers_;
  uint64_t clock_ = 0;  // full-width time; Now() is its low 32 bits, as tick counts wrap
  uint32_t now_ = 0;
  uint64_t next_generation_ = 1;
  CursorHandle cursor_ = nullptr;
  std::vector<VirtualKey> keys_down_;
  std::vector<VirtualKey> keys_toggled_;
  WindowHandle capture_ = nullptr;
  WindowHandle focus_ = nullptr;
  Point message_pos_;
  PopupMenuResponder* popup_menu_responder_ = nullptr;
};

}  // namespace platform
