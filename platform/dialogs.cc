/*
 * Draws and drives an in-process model of dialogs. System colours sit in a static table, dialog
 * units come from a font's measured letters, and Control objects hold each control's text,
 * selection, list items, check state or track position. Dialog objects own their controls, open a
 * window through Desktop, paint every control on its own surface and route input. Simulated
 * gestures and raw mouse calls go first to the matching ControlHandler or DialogHandler, and fall
 * back to default behaviour only when the handler returns false. Commands end in SendCommand,
 * which turns OK and Cancel clicks into EndDialog; RunModal loops on the DialogHost until then.
 */
#include "platform/dialogs.h"

#include <algorithm>
#include <cstdint>

#include "platform/popup_menu.h"

namespace platform {
namespace {

struct ColorEntry {
  SystemColor index;
  ColorRef color;
};
// The system's defaults (0x00BBGGRR).
constexpr ColorEntry kDefaultColors[] = {
    {SystemColor::Window, 0xFFFFFF},       {SystemColor::WindowText, 0x000000},
    {SystemColor::Highlight, 0xD77800},    {SystemColor::HighlightText, 0xFFFFFF},
    {SystemColor::ButtonFace, 0xF0F0F0},   {SystemColor::ButtonShadow, 0xA0A0A0},
    {SystemColor::GrayText, 0x6D6D6D},     {SystemColor::ButtonText, 0x000000},
    {SystemColor::ButtonHighlight, 0xFFFFFF}, {SystemColor::DarkShadow, 0x696969},
    {SystemColor::Light, 0xE3E3E3},
};
// A function-local static built from the defaults on first use. SetSystemColor edits entries in
// place and ResetSystemColors restores the defaults.
std::vector<ColorEntry>& Colors() {
  static std::vector<ColorEntry> colors(std::begin(kDefaultColors), std::end(kDefaultColors));
  return colors;
}

// Set by SetDialogHost. RunModal reads it again on every loop pass, so the host may change while a
// modal dialog runs.
DialogHost* g_dialog_host = nullptr;

// Holds the dialogs whose window is open, in opening order: Open appends and Teardown removes.
std::vector<Dialog*>& OpenList() {
  static std::vector<Dialog*> open;
  return open;
}

// Rounds as MulDiv does: half away from zero.
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
  // The product is taken in 64 bits so large factors cannot overflow before the division. Halves
  // round away from zero: 6/4 gives 2 and -6/4 gives -2.
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const int64_t half = denominator / 2;
  return static_cast<int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Height of the caption strip drawn on a Modal-framed dialog. The window adds this plus 2 for the
// frame, and the client starts at kCaptionHeight + 1.
constexpr int32_t kCaptionHeight = 22;
// Width of a drop-down list's arrow button, and of the scroll bar of a scrolled dialog.
constexpr int32_t kScrollBarWidth = 17;
constexpr int32_t kThumbWidth = 11;
// Inset of a track bar's channel at each end; the thumb's centre moves between the two insets.
constexpr int32_t kTrackMargin = 8;

// Labels, check boxes and buttons show their text as MenuItemLabel gives it, not the raw control
// text.
std::u16string Label(const std::u16string& text) { return MenuItemLabel(text, nullptr); }

void Line(DeviceContext& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ColorRef color) {
  // A line is a filled rectangle, with ends exclusive, so a one-pixel line spans one unit between
  // the two coordinates.
  dc.FillSolidRect(Rect{x0, y0, x1, y1}, color);
}

// Two-tone edges: top and left in one colour, bottom and right in the other.
void Edges(DeviceContext& dc, const Rect& r, ColorRef top_left, ColorRef bottom_right) {
  // The top edge stops one pixel short of the right, so the bottom-right colour owns that corner.
  // The bottom and right edges are drawn last and span their full length.
  Line(dc, r.left, r.top, r.right - 1, r.top + 1, top_left);
  Line(dc, r.left, r.top, r.left + 1, r.bottom - 1, top_left);
  Line(dc, r.left, r.bottom - 1, r.right, r.bottom, bottom_right);
  Line(dc, r.right - 1, r.top, r.right, r.bottom, bottom_right);
}

// Shrinks all four sides: {0,0,10,10} deflated by 2 gives {2,2,8,8}.
Rect Deflate(const Rect& r, int32_t by) { return Rect{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

// ---- System metrics and colours

int32_t GetSystemMetric(SystemMetric metric) {
  // Only the edge metrics have a value; every other metric gives 0.
  switch (metric) {
    case SystemMetric::CxEdge:
    case SystemMetric::CyEdge: return 2;
  }
  return 0;
}

ColorRef GetSystemColor(SystemColor index) {
  // An index missing from the table gives 0.
  for (const ColorEntry& entry : Colors()) {
    if (entry.index == index) return entry.color;
  }
  return 0;
}

void SetSystemColor(SystemColor index, ColorRef color) {
  // An index missing from the table is ignored; this never adds an entry.
  for (ColorEntry& entry : Colors()) {
    if (entry.index == index) entry.color = color;
  }
}

void ResetSystemColors() { Colors().assign(std::begin(kDefaultColors), std::end(kDefaultColors)); }

// Returns the area inside the frame: one pixel in from a flat frame, two from a raised or pushed
// one.
Rect DrawPushButtonFrame(DeviceContext& dc, const Rect& rect, uint32_t state) {
  dc.FillSolidRect(rect, GetSystemColor(SystemColor::ButtonFace));
  if ((state & kFrameFlat) != 0) {
    dc.FrameRect(rect, GetSystemColor(SystemColor::ButtonShadow));
    return Deflate(rect, 1);
  }
  // A pushed frame swaps the colour pairs, so the dark edges fall on the top-left.
  if ((state & kFramePushed) != 0) {
    Edges(dc, rect, GetSystemColor(SystemColor::DarkShadow), GetSystemColor(SystemColor::ButtonHighlight));
    Edges(dc, Deflate(rect, 1), GetSystemColor(SystemColor::ButtonShadow), GetSystemColor(SystemColor::Light));
  } else {
    Edges(dc, rect, GetSystemColor(SystemColor::ButtonHighlight), GetSystemColor(SystemColor::DarkShadow));
    Edges(dc, Deflate(rect, 1), GetSystemColor(SystemColor::Light), GetSystemColor(SystemColor::ButtonShadow));
  }
  return Deflate(rect, 2);
}

// ---- Dialog units

DialogBaseUnits BaseUnitsOf(const Font& font) {
  // Finds the average letter width, rounded. A total of 364 pixels gives 364 / 26 = 14, then (14 +
  // 1) / 2 = 7.
  const Size letters = font.Measure(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return DialogBaseUnits{(letters.width / 26 + 1) / 2, font.height()};
}

// A horizontal unit is a quarter of base.x and a vertical unit an eighth of base.y. With base {6,
// 13}, 100 units are 150 by 163 pixels.
int32_t DluToPixelsX(int32_t units, const DialogBaseUnits& base) { return MulDiv(units, base.x, 4); }
int32_t DluToPixelsY(int32_t units, const DialogBaseUnits& base) { return MulDiv(units, base.y, 8); }

void SetDialogHost(DialogHost* host) { g_dialog_host = host; }
DialogHost* GetDialogHost() { return g_dialog_host; }

// ---- Controls

Control::Control(Dialog* dialog, const ControlTemplate& t, const Rect& rect)
    : dialog_(dialog),
      id_(t.id),
      kind_(t.kind),
      style_(t.style),
      rect_(rect),
      visible_((t.style & kControlHidden) == 0),
      enabled_((t.style & kControlDisabled) == 0),
      text_(t.text) {}

// Control rectangles are in content coordinates; Dialog::Invalidate shifts them for the frame and
// the scroll offset.
void Control::Invalidate() { dialog_->Invalidate(&rect_); }

void Control::Show(bool shown) {
  // Setting the same visibility repaints nothing.
  if (visible_ == shown) return;
  visible_ = shown;
  dialog_->Invalidate(&rect_);
}

void Control::Enable(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

void Control::Move(const Rect& rect) {
  // The old place and the new one are both repainted, the old first.
  dialog_->Invalidate(&rect_);
  rect_ = rect;
  Invalidate();
}

void Control::Notify(uint32_t code) {
  // A handler that takes the reflected notification keeps it from reaching the dialog as a
  // command.
  if (handler_ != nullptr && handler_->OnReflectedNotify(*this, code)) return;
  dialog_->SendCommand(id_, code);
}

void Control::SetText(const std::u16string& text) {
  text_ = text;
  Invalidate();
  // For an edit, a new text also collapses the selection to the start, forgets the undo step and
  // sends a change notification. Other kinds only repaint.
  if (kind_ != ControlKind::Edit) return;
  sel_start_ = sel_end_ = 0;
  can_undo_ = false;
  undo_text_.clear();
  Notify(kNotifyEditChange);
}

void Control::SetReadOnly(bool read_only) {
  // Only the read-only bit changes. DefaultChar and DefaultKeyDown check that bit before they
  // edit.
  style_ = read_only ? (style_ | kEditReadOnly) : (style_ & ~kEditReadOnly);
  Invalidate();
}

void Control::SetSelection(size_t start, size_t end) {
  // Both ends are clamped to the text and come out in order. (9, 2) on a five-character text gives
  // 2 to 5.
  sel_start_ = std::min(start, text_.size());
  sel_end_ = std::min(end, text_.size());
  if (sel_end_ < sel_start_) std::swap(sel_start_, sel_end_);
  Invalidate();
}

void Control::ReplaceSelection(const std::u16string& text) {
  // The whole text is saved before each replacement, so undo goes back one step.
  undo_text_ = text_;
  can_undo_ = true;
  text_.replace(sel_start_, sel_end_ - sel_start_, text);
  // The caret lands after the inserted text: replacing 2 to 5 with "ab" leaves it at 4.
  sel_start_ = sel_end_ = sel_start_ + text.size();
  Invalidate();
  Notify(kNotifyEditChange);
}

void Control::Undo() {
  if (!can_undo_) return;
  std::swap(text_, undo_text_);  // a second undo redoes, as the system's edit does
  // After an undo, the caret moves to the end of the restored text.
  sel_start_ = sel_end_ = text_.size();
  Invalidate();
  Notify(kNotifyEditChange);
}

void Control::DefaultChar(char16_t character) {
  if (kind_ != ControlKind::Edit || read_only()) return;
  // Backspace with only a caret widens the selection one character to the left, then deletes it.
  // At position 0 it does nothing.
  if (character == u'\b') {
    if (sel_start_ == sel_end_) {
      if (sel_start_ == 0) return;
      --sel_start_;
    }
    ReplaceSelection(u"");
    return;
  }
  // Enter inserts "\r\n" only in a multi-line edit; a single-line edit drops it.
  if (character == u'\r') {
    if ((style_ & kEditMultiLine) != 0) ReplaceSelection(u"\r\n");
    return;
  }
  // Other control characters are dropped, including the codes that Ctrl with a letter produces.
  if (character < 0x20) return;
  // A number edit accepts only the digits 0 to 9.
  if ((style_ & kEditNumber) != 0 && (character < u'0' || character > u'9')) return;
  ReplaceSelection(std::u16string(1, character));
}

void Control::DefaultKeyDown(VirtualKey key) {
  if (kind_ != ControlKind::Edit) return;
  switch (key) {
    // Left collapses the selection to one before its start. Right collapses it to one after its
    // end, and SetSelection clamps that at the text's end.
    case VirtualKey::Left: SetSelection(sel_start_ > 0 ? sel_start_ - 1 : 0, sel_start_ > 0 ? sel_start_ - 1 : 0); break;
    case VirtualKey::Right: SetSelection(sel_end_ + 1, sel_end_ + 1); break;
    case VirtualKey::Home: SetSelection(0, 0); break;
    case VirtualKey::End: SetSelection(text_.size(), text_.size()); break;
    // Delete with only a caret widens the selection one character to the right, then deletes it.
    // At the text's end it does nothing.
    case VirtualKey::Delete:
      if (read_only()) return;
      if (sel_start_ == sel_end_) {
        if (sel_end_ == text_.size()) return;
        ++sel_end_;
      }
      ReplaceSelection(u"");
      break;
    default: break;
  }
}

void Control::SetIcon(IconHandle icon) {
  icon_ = icon;
  Invalidate();
}

void Control::SetChecked(bool checked) {
  checked_ = checked;
  Invalidate();
}

// Returns the new item's index. The current selection is kept and nothing is repainted.
int32_t Control::AddItem(const std::u16string& text, intptr_t data) {
  items_.push_back(ListItem{text, data});
  return static_cast<int32_t>(items_.size()) - 1;
}

void Control::ClearItems() {
  items_.clear();
  selected_ = -1;
  Invalidate();
}

void Control::SetSelected(int32_t index) {
  // An out-of-range index clears the selection to -1.
  selected_ = index >= 0 && index < static_cast<int32_t>(items_.size()) ? index : -1;
  Invalidate();
}

void Control::SetRange(int32_t minimum, int32_t maximum) {
  range_min_ = minimum;
  // A maximum below the minimum collapses the range to the minimum. The current position is then
  // clamped into the new range.
  range_max_ = std::max(minimum, maximum);
  SetPosition(position_);
}

void Control::SetPosition(int32_t position) {
  position_ = std::clamp(position, range_min_, range_max_);
  Invalidate();
}

Rect Control::ThumbRect() const {
  // Span and range are both at least 1, so the division cannot be by zero. A 116-pixel track with
  // range 0 to 10 at position 5 has span 100, so its centre is left + 8 + 50.
  const int32_t span = std::max(rect_.Width() - 2 * kTrackMargin, 1);
  const int32_t range = std::max(range_max_ - range_min_, 1);
  const int32_t centre =
      rect_.left + kTrackMargin + static_cast<int32_t>(static_cast<int64_t>(position_ - range_min_) * span / range);
  const int32_t middle = rect_.top + rect_.Height() / 2;
  // The thumb is 11 pixels wide and 21 high around the control's middle line.
  return Rect{centre - kThumbWidth / 2, middle - 10, centre - kThumbWidth / 2 + kThumbWidth, middle + 11};
}

void Control::DefaultPaint(DeviceContext& dc, bool focused) {
  // Paints in the control's own coordinates; Dialog::OnPaint gives it a surface of its own and
  // copies that into place.
  const Rect local{0, 0, rect_.Width(), rect_.Height()};
  const ColorRef text_color =
      enabled_ ? GetSystemColor(SystemColor::WindowText) : GetSystemColor(SystemColor::GrayText);
  const Font* font = dialog_->font();
  dc.SelectFont(font);
  dc.SetBackgroundMode(BackgroundMode::Transparent);
  dc.SetTextColor(text_color);
  // Without a font, lines are 13 pixels apart.
  const int32_t line_height = font != nullptr ? font->height() : 13;
  // Owner-drawn parts go to the dialog's handler as a DrawItem; without a handler nothing is drawn
  // for them.
  auto draw_item = [&](int32_t item, uint32_t state, const Rect& area) {
    DrawItem draw{this, item, state, area, &dc};
    if (dialog_->handler_ != nullptr) dialog_->handler_->OnDrawItem(*dialog_, draw);
  };
  switch (kind_) {
    case ControlKind::Edit: {
      const bool plain = enabled_ && !read_only();
      dc.FillSolidRect(local, plain ? GetSystemColor(SystemColor::Window) : GetSystemColor(SystemColor::ButtonFace));
      dc.FrameRect(local, 0x7A7A7A);
      // Lines at "\r\n"; the selection shows in the highlight colour.
      int32_t y = (style_ & kEditMultiLine) != 0 ? 2 : (local.Height() - line_height) / 2;
      size_t start = 0;
      // The test is <=, so an empty text, or one that ends in "\r\n", still gets its last, empty
      // line and a caret there.
      while (start <= text_.size()) {
        size_t end = text_.find(u"\r\n", start);
        if (end == std::u16string::npos) end = text_.size();
        // A multi-line edit shows whole lines only (its first always).
        if (start > 0 && y + line_height > local.Height()) break;
        const std::u16string line = text_.substr(start, end - start);
        dc.DrawTextAt(Point{3, y}, line);
        // Each line draws the part of the selection that overlaps it; a and b are offsets within
        // the line.
        if (focused && sel_end_ > sel_start_ && sel_start_ <= end && sel_end_ >= start) {
          const size_t a = std::max(sel_start_, start) - start;
          const size_t b = std::min(sel_end_, end) - start;
          const int32_t x0 = 3 + dc.MeasureText(line.substr(0, a)).width;
          const int32_t x1 = 3 + dc.MeasureText(line.substr(0, b)).width;
          dc.FillSolidRect(Rect{x0, y, x1, y + line_height}, GetSystemColor(SystemColor::Highlight));
          dc.SetTextColor(GetSystemColor(SystemColor::HighlightText));
          dc.DrawTextAt(Point{x0, y}, line.substr(a, b - a));
          dc.SetTextColor(text_color);
        } else if (focused && sel_start_ == sel_end_ && sel_start_ >= start && sel_start_ <= end) {
          const int32_t x = 3 + dc.MeasureText(line.substr(0, sel_start_ - start)).width;
          dc.FillSolidRect(Rect{x, y, x + 1, y + line_height}, text_color);
        }
        // Stops after the last line; otherwise the two-character break is skipped.
        if (end == text_.size()) break;
        start = end + 2;
        y += line_height;
      }
      break;
    }
    case ControlKind::Label: {
      const std::u16string label = Label(text_);
      const int32_t width = dc.MeasureText(label).width;
      int32_t x = 0;
      // With both alignment bits set, centring wins because it is applied last.
      if ((style_ & kLabelRight) != 0) x = local.Width() - width;
      if ((style_ & kLabelCenter) != 0) x = (local.Width() - width) / 2;
      dc.DrawTextAt(Point{x, 0}, label);
      break;
    }
    case ControlKind::Picture:
      if (icon_ != nullptr) dc.DrawIcon(Point{0, 0}, *icon_);
      break;
    case ControlKind::PushButton:
    case ControlKind::DefaultButton: {
      Rect frame = local;
      // A default button gets an extra one-pixel outline in colour 0, and its frame moves inside
      // it.
      if (kind_ == ControlKind::DefaultButton) {
        dc.FrameRect(frame, 0);
        frame = Deflate(frame, 1);
      }
      // The button looks pushed while it is the dialog's pressed_ control, from MouseDown until
      // MouseUp.
      DrawPushButtonFrame(dc, frame, dialog_->pressed_ == this ? kFramePushed : 0u);
      const std::u16string label = Label(text_);
      const Size size = dc.MeasureText(label);
      dc.DrawTextAt(Point{(local.Width() - size.width) / 2, (local.Height() - size.height) / 2}, label);
      break;
    }
    case ControlKind::OwnerDrawButton: {
      uint32_t state = 0;
      if (dialog_->pressed_ == this) state |= kDrawSelected;
      if (!enabled_) state |= kDrawDisabled;
      if (focused) state |= kDrawFocus;
      // The handler receives item -1 and state bits for pressed, disabled and focused.
      draw_item(-1, state, local);
      break;
    }
    case ControlKind::CheckBox: {
      // A 13-pixel box, centred vertically; the label starts at x 17.
      const Rect box{0, (local.Height() - 13) / 2, 13, (local.Height() - 13) / 2 + 13};
      dc.FillSolidRect(box, GetSystemColor(SystemColor::Window));
      dc.FrameRect(box, 0x333333);
      if (checked_) {
        dc.SelectPen(PenStyle::Solid, 2, text_color);
        dc.MoveTo(Point{box.left + 3, box.top + 6});
        dc.LineTo(Point{box.left + 5, box.top + 9});
        dc.LineTo(Point{box.left + 10, box.top + 3});
      }
      dc.DrawTextAt(Point{17, (local.Height() - line_height) / 2}, Label(text_));
      break;
    }
    case ControlKind::DropDownList: {
      dc.FillSolidRect(local, enabled_ ? GetSystemColor(SystemColor::Window) : GetSystemColor(SystemColor::ButtonFace));
      dc.FrameRect(local, 0x7A7A7A);
      // The arrow button fills the right kScrollBarWidth pixels inside the border; the item area
      // is whatever lies to its left.
      const Rect button{local.right - kScrollBarWidth, 1, local.right - 1, local.bottom - 1};
      DrawPushButtonFrame(dc, button, 0);
      PathPaint paint;
      paint.fill_argb = 0xFF000000;
      const float cx = (button.left + button.right) / 2.0f;
      const float cy = (button.top + button.bottom) / 2.0f;
      dc.DrawPath({{cx - 4, cy - 2, PathVerb::MoveTo, false}, {cx + 4, cy - 2, PathVerb::LineTo, false},
                   {cx, cy + 2, PathVerb::LineTo, true}},
                  paint);
      const Rect item{1, 1, button.left, local.bottom - 1};
      // An owner-draw fixed list passes its selected index to the handler, even -1. With focus,
      // the item is drawn as selected.
      if ((style_ & kListOwnerDrawFixed) != 0) {
        uint32_t state = enabled_ ? 0u : uint32_t{kDrawDisabled};
        if (focused) state |= kDrawSelected | kDrawFocus;
        draw_item(selected_, state, item);
      } else if (selected_ >= 0) {
        dc.DrawTextAt(Point{4, (local.Height() - line_height) / 2}, items_[selected_].text);
      }
      break;
    }
    case ControlKind::TrackBar: {
      const int32_t middle = local.Height() / 2;
      const Rect channel{kTrackMargin, middle - 2, local.Width() - kTrackMargin, middle + 2};
      dc.FillSolidRect(channel, 0xE7EAEA);
      Edges(dc, channel, GetSystemColor(SystemColor::ButtonShadow), GetSystemColor(SystemColor::ButtonHighlight));
      // ThumbRect is in dialog coordinates, so it is shifted back by the control's origin.
      const Rect thumb = ThumbRect().Offset(-rect_.left, -rect_.top);
      // The thumb looks pushed while the track bar is capture_, which Slide sets during its drag.
      DrawPushButtonFrame(dc, thumb, dialog_->capture_ == this ? kFramePushed : 0u);
      break;
    }
  }
}

// ---- Dialogs

const std::vector<Dialog*>& Dialog::OpenDialogs() { return OpenList(); }

Dialog::Dialog(const DialogTemplate& t, DialogHandler* handler)
    : template_id_(t.id), caption_(t.caption), handler_(handler) {
  FontRequest request;
  request.face_name = t.font_face;
  // Converts points to a negative pixel height at 96 per inch: 9 points gives -MulDiv(9, 96, 72) =
  // -12.
  request.height = -MulDiv(t.font_points, 96, 72);
  font_ = Font::Create(request);
  // Without a font the system's usual base units stand in.
  base_ = font_ != nullptr ? BaseUnitsOf(*font_) : DialogBaseUnits{6, 13};
  // Base units of zero or less from a measured font are replaced by 6 by 13.
  if (base_.x <= 0 || base_.y <= 0) base_ = DialogBaseUnits{6, 13};
  size_ = Size{DluToPixelsX(t.width, base_), DluToPixelsY(t.height, base_)};
  for (const ControlTemplate& c : t.controls) {
    // Each edge converts on its own, so the size is the difference of two rounded edges. With base
    // {6, 13}, x 5 and width 50 give left 8 and right 83.
    Rect rect{DluToPixelsX(c.x, base_), DluToPixelsY(c.y, base_), DluToPixelsX(c.x + c.width, base_),
              DluToPixelsY(c.y + c.height, base_)};
    // A drop-down list's template height is that of its open list; closed,
    // it is one line high.
    if (c.kind == ControlKind::DropDownList) {
      const int32_t closed = (font_ != nullptr ? font_->height() : 13) + 8;
      // A 13-pixel font caps the closed height at 21 pixels, or less if the template's height was
      // smaller.
      rect.bottom = rect.top + std::min(rect.Height(), closed);
    }
    controls_.push_back(std::make_unique<Control>(this, c, rect));
  }
}

Dialog::~Dialog() {
  // Destroying a dialog while its window is open tears it down, which calls OnDestroy and removes
  // it from the open list.
  if (window_ != nullptr) Teardown();
}

Control* Dialog::Find(int32_t id) {
  for (const auto& control : controls_) {
    // When ids repeat, the first control with the id wins.
    if (control->id() == id) return control.get();
  }
  return nullptr;
}

void Dialog::SetCaption(const std::u16string& caption) {
  caption_ = caption;
  Invalidate();
}

void Dialog::Resize(Size size) {
  size_ = size;
  if (window_ == nullptr) return;
  Desktop& desktop = Desktop::Current();
  const Rect old = desktop.WindowRect(window_);
  // A Modal frame adds the caption and a one-pixel border on each side to the client size. The
  // window keeps its old top-left corner.
  const int32_t extra = kind_ == DialogKind::Modal ? kCaptionHeight + 2 : 0;
  const int32_t side = kind_ == DialogKind::Modal ? 2 : 0;
  desktop.SetPlacement(window_, ZOrder::Unchanged,
                       Rect{old.left, old.top, old.left + size.width + side, old.top + size.height + extra},
                       PlacementFlags::None);
}

Rect Dialog::ScreenRect() const {
  if (window_ == nullptr) return Rect{};
  Desktop& desktop = Desktop::Current();
  const Point origin = desktop.ClientToScreen(window_, Point{0, 0});
  // Takes the client's screen origin and the size of the whole window rectangle.
  return Rect{origin.x, origin.y, origin.x + desktop.WindowRect(window_).Width(),
              origin.y + desktop.WindowRect(window_).Height()};
}

void Dialog::Invalidate(const Rect* rect) {
  if (window_ == nullptr) return;
  Desktop& desktop = Desktop::Current();
  if (rect == nullptr) {
    // A null rectangle repaints the whole window.
    desktop.Invalidate(window_, nullptr, EraseMode::Erase);
    return;
  }
  // Converts a content rectangle to window coordinates: past the border and caption of a Modal
  // frame, then up by the scroll offset.
  const int32_t dx = kind_ == DialogKind::Modal ? int32_t{1} : int32_t{0};
  const int32_t dy = (kind_ == DialogKind::Modal ? int32_t{kCaptionHeight + 1} : int32_t{0}) - scroll_offset_;
  const Rect area = rect->Offset(dx, dy);
  desktop.Invalidate(window_, &area, EraseMode::Erase);
}

void Dialog::SetFocus(Control* control) {
  if (focus_ == control) return;
  Control* lost = focus_;
  // The old and the new focus both repaint. OnFocusLost runs after focus_ has moved, so the
  // handler sees the new focus.
  if (focus_ != nullptr) focus_->Invalidate();
  focus_ = control;
  if (focus_ != nullptr) focus_->Invalidate();
  if (lost != nullptr && handler_ != nullptr) handler_->OnFocusLost(*this, *lost);
}

void Dialog::CaptureMouse(Control* control) {
  // With capture_set_ on and a null control, mouse input goes to the dialog's own handler instead
  // of to a control.
  capture_set_ = true;
  capture_ = control;
}

void Dialog::ReleaseMouse() {
  capture_set_ = false;
  capture_ = nullptr;
}

void Dialog::SetScrollRange(int32_t content_height) {
  // Content height is clamped at 0, and the current offset is clamped again to the new range.
  content_height_ = std::max(content_height, 0);
  ScrollTo(scroll_offset_);
}

void Dialog::ScrollTo(int32_t offset) {
  // The largest offset puts the content's bottom at the client's bottom: 500 of content in a
  // 200-pixel client allows offsets 0 to 300.
  const int32_t most = std::max(content_height_ - size_.height, 0);
  scroll_offset_ = std::clamp(offset, 0, most);
  Invalidate();
}

void Dialog::Open(WindowHandle parent_or_owner, const Rect& rect, bool child) {
  Desktop& desktop = Desktop::Current();
  WindowCreateParams params;
  // A window class with an arrow cursor and no background is registered each time a dialog opens.
  params.class_name = desktop.RegisterWindowClass(
      WindowClass{ClassStyle::None, StockCursor(StockCursorId::Arrow), ClassBackground::None, 0, nullptr});
  params.title = caption_;
  params.kind = child ? WindowKind::Child : WindowKind::TopLevel;
  params.visibility = Visibility::Shown;
  params.rect = rect;
  if (child) {
    params.parent = parent_or_owner;
  } else {
    params.owner = parent_or_owner;
  }
  params.id = static_cast<int32_t>(template_id_);
  // The dialog passes itself to Desktop along with the window. ended_ and result_ are reset, so a
  // closed dialog can run again.
  window_ = desktop.Create(params, this);
  ended_ = false;
  result_ = 0;
  OpenList().push_back(this);
}

void Dialog::Teardown() {
  // Capture is dropped first. The handler's OnDestroy then runs while window_ is still set.
  if (capture_set_) ReleaseMouse();
  if (handler_ != nullptr) handler_->OnDestroy(*this);
  auto& open = OpenList();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  // window_ is cleared before Destroy, so the destructor and any later Close find the dialog
  // already closed.
  WindowHandle window = window_;
  window_ = nullptr;
  if (window != nullptr) Desktop::Current().Destroy(window);
}

intptr_t Dialog::RunModal(WindowHandle owner, DialogKind kind, const Point* at) {
  // A dialog that is already open cannot run modally. -1 also reports a window that failed to
  // open.
  if (window_ != nullptr) return -1;
  Desktop& desktop = Desktop::Current();
  // The Child kind cannot run modally, so it gets the Modal frame instead.
  kind_ = kind == DialogKind::Child ? DialogKind::Modal : kind;
  const int32_t extra = kind_ == DialogKind::Modal ? kCaptionHeight + 2 : 0;
  const int32_t side = kind_ == DialogKind::Modal ? 2 : 0;
  Point origin{};
  if (at != nullptr) {
    // Without a position or a live owner, the dialog opens at 0,0.
    origin = *at;
  } else if (desktop.IsAlive(owner)) {
    // Centred over the owner, as the system places a dialog.
    const Point o = desktop.ClientToScreen(owner, Point{0, 0});
    const Rect c = desktop.ClientRect(owner);
    // An 800-pixel owner client and a 300-pixel dialog give an x offset of 250. A dialog wider
    // than its owner lines up with the owner's left edge.
    origin = Point{o.x + std::max((c.Width() - size_.width) / 2, 0), o.y + std::max((c.Height() - size_.height) / 2, 0)};
  }
  Open(owner, Rect{origin.x, origin.y, origin.x + size_.width + side, origin.y + size_.height + extra}, false);
  if (window_ == nullptr) return -1;
  if (handler_ != nullptr) handler_->OnInitDialog(*this);
  desktop.PaintPending();
  // Loops until EndDialog sets ended_; each pass lets the host feed input to this dialog.
  while (!ended_) {
    DialogHost* host = GetDialogHost();
    if (host == nullptr || !host->FeedModal(*this)) {
      // No one left to answer: the dialog is cancelled.
      if (!ended_) SendCommand(kIdCancel, kNotifyClicked);
      if (!ended_) EndDialog(kIdCancel);
    }
  }
  // The host hears of the close before teardown, as in Close.
  if (DialogHost* host = GetDialogHost()) host->OnDialogClosing(*this);
  Teardown();
  return result_;
}

bool Dialog::CreateChild(WindowHandle parent, Point at) {
  if (window_ != nullptr || !Desktop::Current().IsAlive(parent)) return false;
  kind_ = DialogKind::Child;
  Open(parent, Rect{at.x, at.y, at.x + size_.width, at.y + size_.height}, true);
  if (window_ == nullptr) return false;
  if (handler_ != nullptr) handler_->OnInitDialog(*this);
  return true;
}

bool Dialog::CreateModeless(WindowHandle owner, Point at, DialogKind frame) {
  if (window_ != nullptr) return false;
  kind_ = frame == DialogKind::Popup ? DialogKind::Popup : DialogKind::Modal;
  const int32_t extra = kind_ == DialogKind::Modal ? kCaptionHeight + 2 : 0;
  const int32_t side = kind_ == DialogKind::Modal ? 2 : 0;
  Open(owner, Rect{at.x, at.y, at.x + size_.width + side, at.y + size_.height + extra}, false);
  if (window_ == nullptr) return false;
  if (handler_ != nullptr) handler_->OnInitDialog(*this);
  return true;
}

void Dialog::Close() {
  if (window_ == nullptr) return;
  if (DialogHost* host = GetDialogHost()) host->OnDialogClosing(*this);
  Teardown();
}

void Dialog::EndDialog(intptr_t result) {
  // Only records the result. RunModal's loop notices it, while a modeless dialog stays open until
  // Close.
  ended_ = true;
  result_ = result;
}

void Dialog::SendCommand(int32_t id, uint32_t code) {
  // A handler that returns true consumes the command. Otherwise clicks on OK and Cancel end the
  // dialog with their own id as the result.
  if (handler_ != nullptr && handler_->OnCommand(*this, id, code)) return;
  if (code != kNotifyClicked) return;
  if (id == kIdOk) EndDialog(kIdOk);
  if (id == kIdCancel) EndDialog(kIdCancel);
}

// ---- Painting

void Dialog::OnPaint(DeviceContext& dc) {
  // The same frame offsets as Invalidate, but without the scroll offset, because the frame itself
  // does not scroll.
  const int32_t dx = kind_ == DialogKind::Modal ? int32_t{1} : int32_t{0};
  const int32_t dy = kind_ == DialogKind::Modal ? int32_t{kCaptionHeight + 1} : int32_t{0};
  // The whole window: the client plus one-pixel borders at the sides and bottom, and the caption
  // on top.
  const Rect whole{0, 0, size_.width + 2 * dx, size_.height + dy + dx};
  dc.FillSolidRect(whole, GetSystemColor(SystemColor::ButtonFace));
  if (kind_ == DialogKind::Modal) {
    dc.FillSolidRect(Rect{0, 0, whole.right, kCaptionHeight + 1}, 0xFFFFFF);
    dc.FrameRect(whole, 0x646464);
    dc.SelectFont(font_.get());
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.SetTextColor(0);
    const int32_t height = font_ != nullptr ? font_->height() : 13;
    dc.DrawTextAt(Point{8, (kCaptionHeight - height) / 2 + 1}, caption_);
  }
  // The client is built on its own surface and copied in below the caption at the end.
  std::unique_ptr<Surface> client = Surface::Create(std::max(size_.width, 1), std::max(size_.height, 1));
  if (client == nullptr) return;
  // The surface takes 0xAARRGGBB, so the red and blue bytes of the ColorRef are swapped and alpha
  // is set to opaque.
  client->Fill(0xFF000000 | ((GetSystemColor(SystemColor::ButtonFace) & 0xFF) << 16) |
               (GetSystemColor(SystemColor::ButtonFace) & 0xFF00) |
               ((GetSystemColor(SystemColor::ButtonFace) >> 16) & 0xFF));
  DeviceContext client_dc(client.get());
  for (const auto& control : controls_) {
    if (!control->visible()) continue;
    const Rect& r = control->rect();
    // Each visible control gets a surface of its own size. Its handler paints it or, when the
    // handler declines, DefaultPaint does.
    std::unique_ptr<Surface> surface = Surface::Create(std::max(r.Width(), 1), std::max(r.Height(), 1));
    if (surface == nullptr) continue;
    surface->Fill(0xFFF0F0F0);
    DeviceContext control_dc(surface.get());
    ControlHandler* handler = control->handler();
    if (handler == nullptr || !handler->OnPaint(*control, control_dc)) {
      control->DefaultPaint(control_dc, focus_ == control.get());
    }
    // Copied to the control's content position, moved up by the scroll offset.
    client_dc.CopyFrom(r.Offset(0, -scroll_offset_), control_dc, Point{0, 0});
  }
  // The dialog's handler paints last, over the controls.
  if (handler_ != nullptr) handler_->OnPaint(*this, client_dc);
  if (content_height_ > size_.height) {
    // The vertical scroll bar of a scrolled child.
    const Rect bar{size_.width - kScrollBarWidth, 0, size_.width, size_.height};
    client_dc.FillSolidRect(bar, 0xF0F0F0);
    // The thumb's length follows the visible share, with a minimum of 8. A 200-pixel client over
    // 800 of content gives 50, and offset 300 of 600 puts its top at 75.
    const int32_t thumb_height = std::max(size_.height * size_.height / content_height_, 8);
    const int32_t most = content_height_ - size_.height;
    const int32_t top = (size_.height - thumb_height) * scroll_offset_ / std::max(most, 1);
    client_dc.FillSolidRect(Rect{bar.left + 2, top, bar.right - 2, top + thumb_height}, 0xCDCDCD);
  }
  dc.CopyFrom(Rect{dx, dy, dx + size_.width, dy + size_.height}, client_dc, Point{0, 0});
}

// ---- Gestures

Control* Dialog::ControlAt(Point client) {
  const Point content{client.x, client.y + scroll_offset_};
  // Searched from the last control back, so later controls win where controls overlap; hidden and
  // disabled controls are skipped.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control* control = it->get();
    if (control->visible() && control->enabled() && control->rect().Contains(content)) return control;
  }
  return nullptr;
}

namespace {
// Turns a client point into the control's own coordinates, adding the scroll offset back.
Point Local(const Control& control, Point client, int32_t scroll) {
  return Point{client.x - control.rect().left, client.y + scroll - control.rect().top};
}
bool Usable(const Control* control) { return control != nullptr && control->visible() && control->enabled(); }
}  // namespace

bool Dialog::TypeText(int32_t id, const std::u16string& text) {
  Control* control = Find(id);
  if (!Usable(control) || control->kind() != ControlKind::Edit) return false;
  SetFocus(control);
  // The whole text is selected first, so typing replaces it.
  control->SetSelection(0, control->text().size());
  for (char16_t character : text) {
    // Stops if a handler ended the dialog partway through.
    if (ended_) break;
    ControlHandler* handler = control->handler();
    if (handler == nullptr || !handler->OnChar(*control, character, 0)) control->DefaultChar(character);
  }
  return true;
}

bool Dialog::PressKey(int32_t id, VirtualKey key, uint32_t held) {
  // Id 0 sends the key to the dialog itself. Enter and Escape take their usual paths, and other
  // keys go to the dialog's handler.
  if (id == 0) {
    if (key == VirtualKey::Return) {
      PressEnter();
    } else if (key == VirtualKey::Escape) {
      PressEscape();
    } else if (handler_ != nullptr) {
      handler_->OnKeyDown(*this, key);
    }
    return true;
  }
  Control* control = Find(id);
  if (!Usable(control)) return false;
  SetFocus(control);
  if (key == VirtualKey::Tab && (control->style() & kEditMultiLine) == 0) {
    // The dialog manager's navigation: labels and pictures take no focus.
    const auto at = std::find_if(controls_.begin(), controls_.end(), [&](const auto& c) { return c.get() == control; });
    const auto count = static_cast<std::ptrdiff_t>(controls_.size());
    // Shift steps by count - 1, which modulo count moves one back. With 5 controls, starting at
    // index 0 it visits 4, 3, 2, 1.
    const std::ptrdiff_t step = (held & kHeldShift) != 0 ? count - 1 : 1;
    // Tries every other control once; if none can take focus, focus stays where it is.
    for (std::ptrdiff_t i = 1; i < count; ++i) {
      Control* next = controls_[static_cast<size_t>((at - controls_.begin() + i * step) % count)].get();
      if (Usable(next) && next->kind() != ControlKind::Label && next->kind() != ControlKind::Picture) {
        SetFocus(next);
        break;
      }
    }
    return true;
  }
  ControlHandler* handler = control->handler();
  if (handler != nullptr && handler->OnKeyDown(*control, key, held)) return true;
  const uint32_t code = static_cast<uint32_t>(key);
  if (control->kind() == ControlKind::TrackBar) {
    uint32_t scroll = kTrackEndTrack;
    int32_t position = control->position();
    // A page is a fifth of the range, at least 1, so a range of 0 to 100 pages by 20.
    const int32_t page = std::max((control->range_max() - control->range_min()) / 5, 1);
    switch (key) {
      case VirtualKey::Left:
      case VirtualKey::Up: scroll = kTrackLineUp; position -= 1; break;
      case VirtualKey::Right:
      case VirtualKey::Down: scroll = kTrackLineDown; position += 1; break;
      case VirtualKey::PageUp: scroll = kTrackPageUp; position -= page; break;
      case VirtualKey::PageDown: scroll = kTrackPageDown; position += page; break;
      case VirtualKey::Home: scroll = kTrackTop; position = control->range_min(); break;
      case VirtualKey::End: scroll = kTrackBottom; position = control->range_max(); break;
      default: return true;
    }
    // SetPosition clamps, so the handler hears the clamped position, then an end-track.
    control->SetPosition(position);
    if (handler_ != nullptr) {
      handler_->OnHScroll(*this, *control, scroll, control->position());
      handler_->OnHScroll(*this, *control, kTrackEndTrack, control->position());
    }
    return true;
  }
  // Enter in a single-line control, and Escape in any control, act for the whole dialog.
  if (key == VirtualKey::Return && (control->style() & kEditMultiLine) == 0) {
    PressEnter();
    return true;
  }
  if (key == VirtualKey::Escape) {
    PressEscape();
    return true;
  }
  // Any other key reaches only edits.
  if (control->kind() != ControlKind::Edit) return true;
  // The character the key translates to: Ctrl with a letter gives its
  // control code, as the system's translation does.
  char16_t character = 0;
  // Letter keys give the lower-case letter, the upper-case one with Shift, or codes 1 to 26 with
  // Ctrl. Ctrl+C gives 3, which DefaultChar drops unless a handler takes it.
  if (code >= 'A' && code <= 'Z') {
    character = (held & kHeldControl) != 0 ? static_cast<char16_t>(code - 'A' + 1)
                                            : static_cast<char16_t>((held & kHeldShift) != 0 ? code : code + 32);
  } else if (code >= '0' && code <= '9' && (held & kHeldControl) == 0) {
    character = static_cast<char16_t>(code);
  } else if (key == VirtualKey::Back) {
    character = u'\b';
  } else if (key == VirtualKey::Return) {
    character = u'\r';
  } else if (key == VirtualKey::Space) {
    character = u' ';
  }
  if (character == 0) {
    // Keys with no character, such as arrows, Home, End and Delete, go to the edit's key handling.
    control->DefaultKeyDown(key);
    return true;
  }
  if (handler == nullptr || !handler->OnChar(*control, character, held)) control->DefaultChar(character);
  return true;
}

bool Dialog::Click(int32_t id) {
  Control* control = Find(id);
  if (!Usable(control)) return false;
  switch (control->kind()) {
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
    case ControlKind::OwnerDrawButton:
    // Buttons and check boxes get a press and release at their centre in client coordinates, so
    // they follow the same path as the mouse.
    case ControlKind::CheckBox: {
      const Rect& r = control->rect();
      const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - scroll_offset_};
      MouseDown(centre);
      MouseUp(centre);
      return true;
    }
    case ControlKind::Picture: {
      const Rect& r = control->rect();
      // Pictures get a Press, which stops after MouseDown if that ended the dialog.
      Press(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - scroll_offset_});
      return true;
    }
    // Any other kind only takes focus.
    default: SetFocus(control); return true;
  }
}

bool Dialog::SetCheck(int32_t id, bool on) {
  Control* control = Find(id);
  if (!Usable(control) || control->kind() != ControlKind::CheckBox) return false;
  // A click toggles, so it happens only when the state differs; the toggle and its notification
  // then follow as for a mouse click.
  if (control->checked() != on) Click(id);
  return true;
}

bool Dialog::SelectItem(int32_t id, int32_t index) {
  Control* control = Find(id);
  if (!Usable(control) || control->kind() != ControlKind::DropDownList) return false;
  if (index < 0 || index >= static_cast<int32_t>(control->items().size())) return false;
  SetFocus(control);
  control->SetSelected(index);
  // Selection, focus and the change notification come in the same order as a choice made with the
  // mouse.
  control->Notify(kNotifySelectionChange);
  return true;
}

bool Dialog::Slide(int32_t id, int32_t position) {
  Control* control = Find(id);
  if (!Usable(control) || control->kind() != ControlKind::TrackBar) return false;
  SetFocus(control);
  const int32_t target = std::clamp(position, control->range_min(), control->range_max());
  const int32_t from = control->position();
  // capture_ is set directly, without capture_set_, so mouse routing does not change.
  capture_ = control;  // the thumb shows pushed while dragged
  // A drag of the thumb: thumb-track moves, then its position, then the end.
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    // From 0 to 10 the steps are 2, 5, 7, 10. After the first step, a step that lands on the
    // current position is skipped.
    const int32_t p = from + (target - from) * i / kSteps;
    if (i > 1 && p == control->position()) continue;
    control->SetPosition(p);
    if (handler_ != nullptr) handler_->OnHScroll(*this, *control, kTrackThumbTrack, p);
  }
  capture_ = nullptr;
  control->Invalidate();
  if (handler_ != nullptr) {
    // The closing messages carry the target, which is already clamped to the range.
    handler_->OnHScroll(*this, *control, kTrackThumbPosition, target);
    handler_->OnHScroll(*this, *control, kTrackEndTrack, target);
  }
  return true;
}

bool Dialog::RightClick(int32_t id) {
  Control* control = Find(id);
  if (!Usable(control)) return false;
  SetFocus(control);
  const Rect& r = control->rect();
  // The handler gets a right-button-up at the control's centre; without a handler only the focus
  // changes.
  if (ControlHandler* handler = control->handler()) handler->OnRButtonUp(*control, Point{r.Width() / 2, r.Height() / 2});
  return true;
}

void Dialog::MouseDown(Point client) {
  // Under capture every press goes to the capturing control's handler, or to the dialog's when no
  // control holds capture, even outside the client.
  if (capture_set_) {
    if (capture_ != nullptr) {
      if (ControlHandler* handler = capture_->handler()) handler->OnLButtonDown(*capture_, Local(*capture_, client, scroll_offset_));
    } else if (handler_ != nullptr) {
      handler_->OnLButtonDown(*this, client);
    }
    return;
  }
  // Presses outside the client skip the control search and go to the dialog's handler.
  const bool inside = client.x >= 0 && client.y >= 0 && client.x < size_.width && client.y < size_.height;
  Control* control = inside ? ControlAt(client) : nullptr;
  if (control == nullptr) {
    if (handler_ != nullptr) handler_->OnLButtonDown(*this, client);
    return;
  }
  SetFocus(control);
  ControlHandler* handler = control->handler();
  // A handler that takes the press stops the default, so the button never becomes pressed_.
  if (handler != nullptr && handler->OnLButtonDown(*control, Local(*control, client, scroll_offset_))) return;
  switch (control->kind()) {
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
    case ControlKind::OwnerDrawButton:
    case ControlKind::CheckBox:
      // MouseUp completes the click.
      pressed_ = control;
      control->Invalidate();
      break;
    default: break;
  }
}

void Dialog::MouseMove(Point client) {
  // Under capture, moves go to the capturing control, or to the dialog's handler when capture is
  // held without a control.
  Control* control = capture_set_ ? capture_ : ControlAt(client);
  if (capture_set_ && control == nullptr) {
    if (handler_ != nullptr) handler_->OnMouseMove(*this, client);
    return;
  }
  if (control != nullptr) {
    if (ControlHandler* handler = control->handler()) handler->OnMouseMove(*control, Local(*control, client, scroll_offset_));
    return;
  }
  if (handler_ != nullptr) handler_->OnMouseMove(*this, client);
}

void Dialog::MouseUp(Point client) {
  if (capture_set_) {
    if (capture_ != nullptr) {
      if (ControlHandler* handler = capture_->handler()) handler->OnLButtonUp(*capture_, Local(*capture_, client, scroll_offset_));
    } else if (handler_ != nullptr) {
      handler_->OnLButtonUp(*this, client);
    }
    return;
  }
  // pressed_ is cleared before any notification, so a repaint during the handler draws the button
  // released.
  Control* pressed = pressed_;
  pressed_ = nullptr;
  Control* control = ControlAt(client);
  if (pressed != nullptr) {
    pressed->Invalidate();
    if (control != pressed) return;  // released elsewhere: no click
    // A check box toggles before the clicked notification, so the handler sees the new state.
    if (pressed->kind() == ControlKind::CheckBox) pressed->SetChecked(!pressed->checked());
    pressed->Notify(kNotifyClicked);
    return;
  }
  // With no button pressed, the release goes to the handler of the control under the point, or to
  // the dialog's.
  if (control != nullptr) {
    if (ControlHandler* handler = control->handler()) handler->OnLButtonUp(*control, Local(*control, client, scroll_offset_));
    return;
  }
  if (handler_ != nullptr) handler_->OnLButtonUp(*this, client);
}

void Dialog::Press(Point client) {
  MouseDown(client);
  // MouseDown may end the dialog through a handler; then no release follows.
  if (ended_) return;
  MouseUp(client);
}

void Dialog::Hover(Point client) { MouseMove(client); }

void Dialog::Drag(Point from, Point to) {
  MouseDown(from);
  constexpr int kSteps = 4;
  // Makes four evenly spaced moves: (0,0) to (8,4) passes through (2,1), (4,2), (6,3) and (8,4).
  for (int i = 1; i <= kSteps && !ended_; ++i) {
    MouseMove(Point{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
  }
  if (!ended_) MouseUp(to);
}

void Dialog::RightPress(Point client) {
  Control* control = ControlAt(client);
  // Under capture, a right press goes to the dialog's handler rather than a control.
  if (control != nullptr && !capture_set_) {
    SetFocus(control);
    if (ControlHandler* handler = control->handler()) handler->OnRButtonUp(*control, Local(*control, client, scroll_offset_));
    return;
  }
  if (handler_ != nullptr) handler_->OnRButtonDown(*this, client);
}

bool Dialog::PressOk() {
  Control* ok = Find(kIdOk);
  // If an OK control exists, the press is a real click and fails when that control is hidden or
  // disabled. Without one, the command is sent directly.
  if (ok != nullptr) return Click(kIdOk);
  SendCommand(kIdOk, kNotifyClicked);
  return true;
}

bool Dialog::PressCancel() {
  Control* cancel = Find(kIdCancel);
  if (cancel != nullptr) return Click(kIdCancel);
  SendCommand(kIdCancel, kNotifyClicked);
  return true;
}

void Dialog::PressEscape() {
  // The handler sees Escape first; if it declines, Escape acts as Cancel.
  if (handler_ != nullptr && handler_->OnKeyDown(*this, VirtualKey::Escape)) return;
  SendCommand(kIdCancel, kNotifyClicked);
}

void Dialog::PressEnter() {
  if (handler_ != nullptr && handler_->OnKeyDown(*this, VirtualKey::Return)) return;
  // The default button answers Enter; without one, OK does.
  for (const auto& control : controls_) {
    if (control->kind() == ControlKind::DefaultButton && Usable(control.get())) {
      control->Notify(kNotifyClicked);
      return;
    }
  }
  SendCommand(kIdOk, kNotifyClicked);
}

void Dialog::LoseActivation() {
  if (handler_ != nullptr) handler_->OnActivateLost(*this);
}

}  // namespace platform
