// Dialogs and their controls as models: a template (caption, font, size in
// dialog units, controls) becomes a dialog whose controls keep their text,
// selection, check, list and track-bar state in memory. A program handles the
// dialog's messages through a DialogHandler and may subclass a control with
// a ControlHandler, as window procedures do. The person's gestures (typing,
// keys, clicks, drags) are methods, so a test or the simulated host plays
// the person; a modal run takes its gestures from the modal input source.
// Dialogs are painted on a window of the desktop, so they show in snapshots
// of the window that owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/device_context.h"
#include "platform/ui_geometry.h"

namespace platform {

// ---- System metrics and colours

enum class SystemMetric { CxEdge = 45, CyEdge = 46 };
int32_t GetSystemMetric(SystemMetric metric);

// Colour indices as the system numbers them (COLOR_).
enum class SystemColor : int32_t {
  Window = 5,
  WindowText = 8,
  Highlight = 13,
  HighlightText = 14,
  ButtonFace = 15,
  ButtonShadow = 16,
  GrayText = 17,
  ButtonText = 18,
  ButtonHighlight = 20,
  DarkShadow = 21,
  Light = 22,
};
// The system's default colours until set otherwise.
ColorRef GetSystemColor(SystemColor index);
void SetSystemColor(SystemColor index, ColorRef color);
void ResetSystemColors();

// DrawFrameControl for push buttons (DFCS_ state bits).
enum : uint32_t { kFramePushed = 0x0200, kFrameFlat = 0x4000 };
// Draws the frame and fills the face; answers the inside left for content.
Rect DrawPushButtonFrame(DeviceContext& dc, const Rect& rect, uint32_t state);

// ---- Templates

enum class ControlKind {
  Edit,
  Label,          // a static text
  Picture,        // a static without text of its own (boxes a program subclasses)
  PushButton,
  DefaultButton,
  OwnerDrawButton,
  CheckBox,
  DropDownList,
  TrackBar,
};

// Style bits of a control template (our own numbering).
enum : uint32_t {
  kControlHidden = 0x1,
  kControlDisabled = 0x2,
  kEditMultiLine = 0x10,
  kEditNumber = 0x20,  // digits only (ES_NUMBER)
  kEditReadOnly = 0x40,
  kLabelRight = 0x100,
  kLabelCenter = 0x200,
  kListOwnerDrawFixed = 0x1000,
};

struct ControlTemplate {
  int32_t id = 0;
  ControlKind kind = ControlKind::Label;
  std::u16string text;
  // Left, top, width, height in dialog units.
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
};

enum class DialogKind { Modal, Popup, Child };

struct DialogTemplate {
  uint32_t id = 0;
  std::u16string caption;
  std::string font_face = "Tahoma";
  int32_t font_points = 9;
  int32_t width = 0, height = 0;  // dialog units
  std::vector<ControlTemplate> controls;
};

// Dialog base units of a font at a point size, as the system computes them:
// the average width of the 52 Latin letters rounded, and the cell height.
struct DialogBaseUnits {
  int32_t x = 0;
  int32_t y = 0;
};
DialogBaseUnits BaseUnitsOf(const Font& font);
// Pixels of dialog units: x * base.x / 4 and y * base.y / 8, rounded as MulDiv.
int32_t DluToPixelsX(int32_t units, const DialogBaseUnits& base);
int32_t DluToPixelsY(int32_t units, const DialogBaseUnits& base);

// ---- Notification and message codes

inline constexpr uint32_t kNotifyClicked = 0;        // BN_CLICKED
inline constexpr uint32_t kNotifyEditChange = 0x0300;  // EN_CHANGE
inline constexpr uint32_t kNotifySelectionChange = 1;  // CBN_SELCHANGE
inline constexpr int32_t kIdOk = 1;
inline constexpr int32_t kIdCancel = 2;

// Track-bar scroll codes (TB_), in the system's order.
enum : uint32_t {
  kTrackLineUp = 0,
  kTrackLineDown = 1,
  kTrackPageUp = 2,
  kTrackPageDown = 3,
  kTrackThumbPosition = 4,
  kTrackThumbTrack = 5,
  kTrackTop = 6,
  kTrackBottom = 7,
  kTrackEndTrack = 8,
};

// Key modifiers held with a key or character.
enum : uint32_t { kHeldControl = 1, kHeldShift = 2, kHeldAlt = 4 };

// Draw-item states (ODS_).
enum : uint32_t { kDrawSelected = 0x1, kDrawDisabled = 0x4, kDrawFocus = 0x10 };

class Dialog;
class Control;

struct DrawItem {
  Control* control = nullptr;
  int32_t item = -1;  // a list's item, -1 for a button or an empty list
  uint32_t state = 0;
  Rect rect;
  DeviceContext* dc = nullptr;
};

// A control's subclass. Each handler answers true when it dealt with the
// message; false lets the control's own handling run.
class ControlHandler {
 public:
  virtual ~ControlHandler() = default;
  virtual bool OnChar(Control& /*control*/, char16_t /*character*/, uint32_t /*held*/) { return false; }
  virtual bool OnKeyDown(Control& /*control*/, VirtualKey /*key*/, uint32_t /*held*/) { return false; }
  virtual bool OnRButtonUp(Control& /*control*/, Point /*client*/) { return false; }
  virtual bool OnLButtonDown(Control& /*control*/, Point /*client*/) { return false; }
  virtual bool OnMouseMove(Control& /*control*/, Point /*client*/) { return false; }
  virtual bool OnLButtonUp(Control& /*control*/, Point /*client*/) { return false; }
  // Paints the control's client area (origin at the control's top-left).
  virtual bool OnPaint(Control& /*control*/, DeviceContext& /*dc*/) { return false; }
  // A notification the control sends its dialog, reflected to the control
  // first; true keeps it from the dialog.
  virtual bool OnReflectedNotify(Control& /*control*/, uint32_t /*code*/) { return false; }
};

struct ListItem {
  std::u16string text;
  intptr_t data = 0;
};

class Control {
 public:
  Control(Dialog* dialog, const ControlTemplate& t, const Rect& rect);

  Dialog& dialog() const { return *dialog_; }
  int32_t id() const { return id_; }
  ControlKind kind() const { return kind_; }
  uint32_t style() const { return style_; }
  const Rect& rect() const { return rect_; }  // in the dialog's client area
  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }
  void Show(bool shown);
  void Enable(bool enabled);
  void Move(const Rect& rect);
  void Invalidate();
  void SetHandler(ControlHandler* handler) { handler_ = handler; }
  ControlHandler* handler() const { return handler_; }

  // ---- Text: edits, labels, buttons. Setting an edit's text notifies its
  // change as typing does (EN_CHANGE), and clears its undo.
  const std::u16string& text() const { return text_; }
  void SetText(const std::u16string& text);

  // ---- Edits
  bool read_only() const { return (style_ & kEditReadOnly) != 0; }
  void SetReadOnly(bool read_only);
  // Selection [start, end) as character offsets, clamped to the text.
  void SetSelection(size_t start, size_t end);
  size_t selection_start() const { return sel_start_; }
  size_t selection_end() const { return sel_end_; }
  // Replaces the selection, the caret after the new text; one undo step.
  void ReplaceSelection(const std::u16string& text);
  bool CanUndo() const { return can_undo_; }
  void Undo();
  // The edit's own handling of a character (what a subclass falls back to).
  void DefaultChar(char16_t character);
  void DefaultKeyDown(VirtualKey key);

  // ---- Pictures: the icon shown (STM_SETICON); the caller keeps it and
  // sets null before it releases it.
  IconHandle icon() const { return icon_; }
  void SetIcon(IconHandle icon);

  // ---- Check boxes
  bool checked() const { return checked_; }
  void SetChecked(bool checked);

  // ---- Drop-down lists
  int32_t AddItem(const std::u16string& text, intptr_t data);
  const std::vector<ListItem>& items() const { return items_; }
  void ClearItems();
  int32_t selected() const { return selected_; }
  void SetSelected(int32_t index);  // -1 for none; no notification

  // ---- Track bars: range (default 0 to 100) and position, clamped.
  void SetRange(int32_t minimum, int32_t maximum);
  int32_t range_min() const { return range_min_; }
  int32_t range_max() const { return range_max_; }
  int32_t position() const { return position_; }
  void SetPosition(int32_t position);
  // The thumb's rectangle in the dialog's client area.
  Rect ThumbRect() const;

  // Paints the control as the system does (no subclass).
  void DefaultPaint(DeviceContext& dc, bool focused);

 private:
  friend class Dialog;
  void Notify(uint32_t code);

  Dialog* dialog_;
  int32_t id_;
  ControlKind kind_;
  uint32_t style_;
  Rect rect_;
  bool visible_;
  bool enabled_;
  std::u16string text_;
  size_t sel_start_ = 0;
  size_t sel_end_ = 0;
  std::u16string undo_text_;
  bool can_undo_ = false;
  bool checked_ = false;
  std::vector<ListItem> items_;
  int32_t selected_ = -1;
  int32_t range_min_ = 0;
  int32_t range_max_ = 100;
  int32_t position_ = 0;
  ControlHandler* handler_ = nullptr;
  IconHandle icon_ = nullptr;
};

// What a program does with its dialog's messages.
class DialogHandler {
 public:
  virtual ~DialogHandler() = default;
  // Before the dialog shows (WM_INITDIALOG).
  virtual void OnInitDialog(Dialog& /*dialog*/) {}
  // A control's notification or a command; answer true when handled. OK and
  // Cancel not handled end the dialog with 1 and 2.
  virtual bool OnCommand(Dialog& /*dialog*/, int32_t /*id*/, uint32_t /*code*/) { return false; }
  virtual void OnHScroll(Dialog& /*dialog*/, Control& /*track*/, uint32_t /*code*/, int32_t /*position*/) {}
  virtual void OnDrawItem(Dialog& /*dialog*/, const DrawItem& /*item*/) {}
  // After the controls painted, for what the dialog draws itself.
  virtual void OnPaint(Dialog& /*dialog*/, DeviceContext& /*dc*/) {}
  // Mouse on the dialog's own client area (not on a control), or anywhere
  // while the dialog holds the capture; points in client coordinates.
  virtual void OnLButtonDown(Dialog& /*dialog*/, Point /*client*/) {}
  virtual void OnMouseMove(Dialog& /*dialog*/, Point /*client*/) {}
  virtual void OnLButtonUp(Dialog& /*dialog*/, Point /*client*/) {}
  virtual void OnRButtonDown(Dialog& /*dialog*/, Point /*client*/) {}
  // A key to the dialog itself; true when handled.
  virtual bool OnKeyDown(Dialog& /*dialog*/, VirtualKey /*key*/) { return false; }
  virtual void OnActivateLost(Dialog& /*dialog*/) {}
  // The keyboard focus left the control for another of the dialog.
  virtual void OnFocusLost(Dialog& /*dialog*/, Control& /*control*/) {}
  virtual void OnDestroy(Dialog& /*dialog*/) {}
};

// Who plays the person while a modal dialog or popup runs.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Performs the person's next gesture on the dialog; false when there is
  // none, which cancels the dialog.
  virtual bool FeedModal(Dialog& dialog) = 0;
  // The dialog is about to close (after its result is known).
  virtual void OnDialogClosing(const Dialog& /*dialog*/) {}
};
// The current dialog host; null cancels every modal run at once.
void SetDialogHost(DialogHost* host);
DialogHost* GetDialogHost();

class Dialog : public WindowHandler {
 public:
  Dialog(const DialogTemplate& t, DialogHandler* handler);
  ~Dialog() override;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally, owned by the window (its top-left at the
  // owner's client origin plus 20 pixels, or at `at` in screen coordinates
  // for a popup), until EndDialog; answers the result, -1 when it cannot show.
  intptr_t RunModal(WindowHandle owner, DialogKind kind = DialogKind::Modal, const Point* at = nullptr);
  // A child dialog in the parent's client area at the point, shown, until Close.
  bool CreateChild(WindowHandle parent, Point at);
  // A modeless dialog the window owns, its top-left at `at` in screen
  // coordinates, shown, until Close. `frame` is Modal for the captioned frame
  // of a modal dialog, Popup for none.
  bool CreateModeless(WindowHandle owner, Point at, DialogKind frame);
  void Close();
  void EndDialog(intptr_t result);
  bool ended() const { return ended_; }
  intptr_t result() const { return result_; }
  bool is_open() const { return window_ != nullptr; }
  DialogKind kind() const { return kind_; }

  uint32_t template_id() const { return template_id_; }
  const std::u16string& caption() const { return caption_; }
  void SetCaption(const std::u16string& caption);
  WindowHandle window() const { return window_; }
  const Font* font() const { return font_.get(); }
  DialogBaseUnits base_units() const { return base_; }
  // Client size in pixels; a program may resize (popups size themselves).
  Size client_size() const { return size_; }
  void Resize(Size size);
  Rect ScreenRect() const;

  Control* Find(int32_t id);
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  Control* focus() const { return focus_; }
  void SetFocus(Control* control);
  // Repaints (the whole dialog, or a rectangle of its client area).
  void Invalidate(const Rect* rect = nullptr);

  // Mouse capture: while set, the dialog's mouse gestures go to the control
  // (or, for null, the dialog itself) wherever the pointer is.
  void CaptureMouse(Control* control);
  void ReleaseMouse();
  bool has_capture() const { return capture_set_; }

  // Scrolling of a child dialog taller than its parent's area: the content
  // moves up by `offset` pixels; the range is the content height.
  void SetScrollRange(int32_t content_height);
  int32_t scroll_offset() const { return scroll_offset_; }
  int32_t content_height() const { return content_height_; }
  void ScrollTo(int32_t offset);

  // ---- The person's gestures; false (changing nothing) when the control
  // is missing, hidden, disabled or of another kind.
  bool TypeText(int32_t id, const std::u16string& text);
  // Id 0 sends the key to the dialog itself (a popup without controls).
  // Tab (Shift+Tab) in a control other than a multi-line edit moves the
  // focus to the next (previous) visible, enabled control that takes it.
  bool PressKey(int32_t id, VirtualKey key, uint32_t held);
  bool Click(int32_t id);
  bool SetCheck(int32_t id, bool on);
  bool SelectItem(int32_t id, int32_t index);
  bool Slide(int32_t id, int32_t position);
  bool RightClick(int32_t id);
  // In the client area (points outside it are outside the dialog).
  void Press(Point client);
  // The pointer moved there with no button down.
  void Hover(Point client);
  void Drag(Point from, Point to);
  void RightPress(Point client);
  bool PressOk();
  bool PressCancel();
  void PressEscape();
  void PressEnter();
  void LoseActivation();

  // ---- WindowHandler
  void OnPaint(DeviceContext& dc) override;
  bool OnEraseBackground(DeviceContext&) override { return true; }

  // Dialogs open now, in the order they opened (the one in front last).
  static const std::vector<Dialog*>& OpenDialogs();

 private:
  void Open(WindowHandle parent_or_owner, const Rect& rect, bool child);
  void Teardown();
  void SendCommand(int32_t id, uint32_t code);
  Control* ControlAt(Point client);
  void MouseDown(Point client);
  void MouseMove(Point client);
  void MouseUp(Point client);

  uint32_t template_id_;
  std::u16string caption_;
  DialogHandler* handler_;
  std::unique_ptr<Font> font_;
  DialogBaseUnits base_{};
  Size size_{};
  std::vector<std::unique_ptr<Control>> controls_;
  DialogKind kind_ = DialogKind::Modal;
  WindowHandle window_ = nullptr;
  Control* focus_ = nullptr;
  bool capture_set_ = false;
  Control* capture_ = nullptr;
  bool ended_ = false;
  intptr_t result_ = 0;
  int32_t scroll_offset_ = 0;
  int32_t content_height_ = 0;
  Control* pressed_ = nullptr;  // a button held down
  friend class Control;
};

}  // namespace platform
