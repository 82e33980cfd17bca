/*
 * Draws a one-line tip in a hidden child window of the owner and shows it on request, either at
 * once or after a window timer. CTip makes its CTipWnd lazily and makes it again whenever its
 * window has died; it forwards Show, SetPosition and SetText only when that creation succeeds. A
 * delayed Show hides the window and arms timer kTipTimerId, and OnTimer then measures, places and
 * shows the tip before killing the timer. Hiding kills any pending timer and empties the text, so
 * a later Show without a new SetText only hides.
 */
#include "pagewright/shell/tip.h"

#include <cstdlib>

namespace pagewright {
namespace {

using platform::Desktop;

constexpr int32_t kOffsetX = 10;
constexpr int32_t kOffsetY = 15;
constexpr int32_t kExtraWidth = 5;
constexpr int32_t kExtraHeight = 3;
constexpr platform::ColorRef kFillColor = 0xA0A0A0;
constexpr platform::ColorRef kTextColor = 0x0A0A0A;
constexpr platform::ColorRef kTextBackground = 0xDCFAFA;
constexpr platform::ColorRef kFrameColor = 0x000000;
// A move of more than this many pixels over the tip dismisses it.
constexpr int32_t kMoveSlack = 1;

platform::WindowHandle AsWindow(ZPD_Window window) { return reinterpret_cast<platform::WindowHandle>(window); }

}  // namespace

// ---- CTipWnd

CTipWnd::~CTipWnd() { DestroyWindow(); }

// Registers the window class on every call and uses whatever class name the desktop answers. The
// font is made only after the window exists, so a failed creation leaves font_ unset.
bool CTipWnd::Create(platform::WindowHandle owner) {
  Desktop& desktop = Desktop::Current();
  platform::WindowClass window_class;
  window_class.style = platform::ClassStyle::RedrawOnWidthChange | platform::ClassStyle::RedrawOnHeightChange;
  window_class.cursor = platform::StockCursor(platform::StockCursorId::Arrow);
  window_class.background = platform::ClassBackground::None;
  window_class.icon = platform::StockApplicationIcon();
  platform::WindowCreateParams params;
  params.class_name = desktop.RegisterWindowClass(window_class);
  params.kind = platform::WindowKind::Child;
  params.visibility = platform::Visibility::Hidden;
  params.rect = platform::Rect{0, 0, 0, 0};
  params.parent = owner;
  params.id = 0;
  handle_ = desktop.Create(params, this);
  if (handle_ == nullptr) return false;
  platform::FontRequest request;
  request.face_name = "Arial";
  request.height = 15;
  request.weight = platform::FontWeight::Normal;
  request.charset = platform::kDefaultCharset;
  request.family = platform::FontFamilyKind::Swiss;
  font_ = platform::Font::Create(request);
  return true;
}

bool CTipWnd::IsAlive() const { return handle_ != nullptr && Desktop::Current().IsAlive(handle_); }

void CTipWnd::DestroyWindow() {
  if (handle_ == nullptr) return;
  // handle_ is cleared before Destroy, so a call that reaches DestroyWindow again during
  // destruction returns at the first check.
  const platform::WindowHandle handle = handle_;
  handle_ = nullptr;
  Desktop::Current().Destroy(handle);
}

void CTipWnd::SetText(const std::u16string& text) {
  text_ = text;
  Desktop& desktop = Desktop::Current();
  // Erases and repaints at once, so new text shows even in a visible tip. The window keeps its
  // size until PlaceAndShow measures the text again.
  desktop.Invalidate(handle_, nullptr, platform::EraseMode::Erase);
  desktop.Update(handle_);
}

// Example: a pointer at (100, 40) puts the tip's top-left corner at (110, 55).
void CTipWnd::SetPosition(const DevicePoint& point) { position_ = DevicePoint{point.x + kOffsetX, point.y + kOffsetY}; }

void CTipWnd::Show(int32_t show, int32_t delayed) {
  // Whatever the pointer did before no longer counts.
  last_point_ = DevicePoint{0, 0};
  last_point_stored_ = false;
  Desktop& desktop = Desktop::Current();
  // A Show with empty text falls through to Hide, just like a hide request.
  if (show != 0 && !text_.empty()) {
    if (delayed != 0) {
      desktop.Show(handle_, platform::Visibility::Hidden);
      // The answered id is kept so that Hide can kill the delay before it fires.
      pending_timer_ = desktop.SetWindowTimer(handle_, kTipTimerId, kTipDelayMilliseconds);
    } else {
      PlaceAndShow();
    }
    return;
  }
  Hide();
}

void CTipWnd::Hide() {
  Desktop& desktop = Desktop::Current();
  if (pending_timer_ != 0) {
    desktop.KillWindowTimer(handle_, pending_timer_);
    pending_timer_ = 0;
  }
  desktop.Show(handle_, platform::Visibility::Hidden);
  text_.clear();
}

void CTipWnd::PlaceAndShow() {
  if (text_.empty()) return;
  Desktop& desktop = Desktop::Current();
  platform::Size extent{0, 0};
  // Without a device context the extent stays zero, and the tip is only the extra width and height
  // in size.
  if (std::unique_ptr<platform::DeviceContext> dc = desktop.WindowDC(handle_)) {
    dc->SelectFont(font_.get());
    extent = dc->MeasureText(text_);
  }
  platform::Rect rect{position_.x, position_.y, position_.x + extent.width + kExtraWidth,
                      position_.y + extent.height + kExtraHeight};
  const platform::Rect client = desktop.ClientRect(desktop.ParentOf(handle_));
  // Example: with the client area's right edge at 400, a tip spanning 390 to 450 moves by -50 to
  // span 340 to 400. Left and top edges are not corrected, so a tip can still overhang on those
  // sides.
  if (!client.Encloses(rect)) {
    // Only the right and bottom edges are brought back inside.
    if (rect.right > client.right) rect = rect.Offset(client.right - rect.right, 0);
    if (rect.bottom > client.bottom) rect = rect.Offset(0, client.bottom - rect.bottom);
  }
  desktop.SetPlacement(handle_, platform::ZOrder::Top, rect, platform::PlacementFlags::NoSendChanging);
  desktop.Show(handle_, platform::Visibility::Shown);
}

// Reports the background as erased so nothing is cleared before OnPaint, which covers the whole
// area with its fill and frame.
bool CTipWnd::OnEraseBackground(platform::DeviceContext& /*dc*/) { return true; }

void CTipWnd::OnPaint(platform::DeviceContext& dc) {
  const platform::Rect client = Desktop::Current().ClientRect(handle_);
  const int32_t w = client.Width();
  const int32_t h = client.Height();
  // The fill starts at (1, 1), leaving row and column 0 to the frame. The frame's right and bottom
  // lines at w-1 and h-1 are then drawn over the fill.
  dc.FillSolidRect(platform::Rect{1, 1, w, h}, kFillColor);
  dc.SelectFont(font_.get());
  dc.SetTextColor(kTextColor);
  dc.SetBackgroundColor(kTextBackground);
  dc.SetBackgroundMode(platform::BackgroundMode::Opaque);
  dc.DrawTextAt(platform::Point{2, 1}, text_);
  dc.SelectPen(platform::PenStyle::Solid, 1, kFrameColor);
  dc.MoveTo(platform::Point{0, 0});
  dc.LineTo(platform::Point{w - 1, 0});
  dc.LineTo(platform::Point{w - 1, h - 1});
  dc.LineTo(platform::Point{0, h - 1});
  dc.LineTo(platform::Point{0, 0});
}

void CTipWnd::OnMouseMove(platform::Point client, uint32_t /*keys*/) {
  const DevicePoint point{client.x, client.y};
  // The first move after each Show or hide only stores the point. A later move over a shown tip
  // hides it when either coordinate changes by more than kMoveSlack: a 1-pixel move is tolerated,
  // a 2-pixel move hides it.
  if (Desktop::Current().IsShown(handle_) && last_point_stored_ &&
      (std::abs(point.x - last_point_.x) > kMoveSlack || std::abs(point.y - last_point_.y) > kMoveSlack)) {
    Show(0, 0);
  }
  last_point_ = point;
  last_point_stored_ = true;
}

void CTipWnd::OnLButtonDown(platform::Point /*client*/, uint32_t /*keys*/) { Show(0, 0); }

void CTipWnd::OnTimer(uintptr_t timer_id) {
  // Only the delay timer is handled, and it fires once in effect, since it is killed right after
  // the tip is placed.
  if (timer_id != kTipTimerId) return;
  PlaceAndShow();
  Desktop::Current().KillWindowTimer(handle_, kTipTimerId);
  pending_timer_ = 0;
}

// ---- CTip

CTip::~CTip() {
  // window_ is null when the tip was never used or its window creation failed.
  if (window_ != nullptr) window_->DestroyWindow();
}

CTipWnd* CTip::GetWindow() {
  if (window_ == nullptr) window_ = std::make_unique<CTipWnd>();
  // A window object whose window was destroyed is made again under the same owner. On failure the
  // object is dropped, and the forwarding methods skip their call.
  if (!window_->IsAlive()) {
    window_->DestroyWindow();
    if (!window_->Create(AsWindow(owner_))) {
      window_.reset();
      return nullptr;
    }
  }
  return window_.get();
}

void CTip::Show(int32_t show, int32_t delayed) {
  if (CTipWnd* window = GetWindow()) window->Show(show, delayed);
}

void CTip::SetPosition(const DevicePoint& point) {
  if (CTipWnd* window = GetWindow()) window->SetPosition(point);
}

void CTip::SetText(const std::u16string& text) {
  if (CTipWnd* window = GetWindow()) window->SetText(text);
}

}  // namespace pagewright
