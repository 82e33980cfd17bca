// The tip: a one-line text window over a page view's window, near the
// pointer (an object's description, the size while resizing, the angle while
// rotating), shown at once or after a delay of 500 ms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"
#include "platform/desktop.h"
#include "platform/device_context.h"

namespace pagewright {

class ITip {
 public:
  // Show with a text: at once, or with `delayed` hidden until timer 1 ends.
  // Otherwise hides the tip, stops the delay and empties the text.
  virtual void Show(int32_t show, int32_t delayed) = 0;
  // The pointer point in the owner's client area; the tip goes 10 pixels
  // right of it and 15 below.
  virtual void SetPosition(const DevicePoint& point) = 0;
  // Sets the text and repaints at once.
  virtual void SetText(const std::u16string& text) = 0;
  virtual ~ITip() = default;
};

inline constexpr uintptr_t kTipTimerId = 1;
inline constexpr uint32_t kTipDelayMilliseconds = 500;

// The tip's child window.
class CTipWnd : public platform::WindowHandler {
 public:
  CTipWnd() = default;
  ~CTipWnd() override;
  CTipWnd(const CTipWnd&) = delete;
  CTipWnd& operator=(const CTipWnd&) = delete;

  // Makes the window, hidden, as a child of the owner, and its font; false
  // when the window cannot be made.
  bool Create(platform::WindowHandle owner);
  platform::WindowHandle handle() const { return handle_; }
  bool IsAlive() const;
  void DestroyWindow();

  void SetText(const std::u16string& text);
  void SetPosition(const DevicePoint& point);
  void Show(int32_t show, int32_t delayed);
  // Measures the text, keeps the window inside the owner's client area on
  // the right and at the bottom, brings it to the top and shows it.
  void PlaceAndShow();

  const std::u16string& text() const { return text_; }
  DevicePoint position() const { return position_; }
  uintptr_t pending_timer() const { return pending_timer_; }

  // Messages.
  bool OnEraseBackground(platform::DeviceContext& dc) override;
  void OnPaint(platform::DeviceContext& dc) override;
  void OnMouseMove(platform::Point client, uint32_t keys) override;
  void OnLButtonDown(platform::Point client, uint32_t keys) override;
  void OnTimer(uintptr_t timer_id) override;
  void OnDestroyed() override { handle_ = nullptr; }

 private:
  void Hide();

  platform::WindowHandle handle_ = nullptr;
  std::u16string text_;
  DevicePoint position_{0, 0};
  // The last pointer point over the tip, and whether one is stored since the
  // tip was last shown or hidden.
  DevicePoint last_point_{0, 0};
  bool last_point_stored_ = false;
  uintptr_t pending_timer_ = 0;
  std::unique_ptr<platform::Font> font_;
};

class CTip : public ITip {
 public:
  explicit CTip(ZPD_Window owner) : owner_(owner) {}
  // Destroys the tip window.
  ~CTip() override;
  CTip(const CTip&) = delete;
  CTip& operator=(const CTip&) = delete;

  void Show(int32_t show, int32_t delayed) override;
  void SetPosition(const DevicePoint& point) override;
  void SetText(const std::u16string& text) override;

  ZPD_Window owner() const { return owner_; }
  // The window object, null before first use or after a failed creation.
  CTipWnd* window() const { return window_.get(); }

 private:
  // The tip window, made when missing and made again when its window is not
  // alive; null when it cannot be made.
  CTipWnd* GetWindow();

  ZPD_Window owner_;
  std::unique_ptr<CTipWnd> window_;
};

}  // namespace pagewright
