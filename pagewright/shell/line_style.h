// The dash-style lists: the path page's owner-drawn drop-down
// (CPW_LineStyleBox) and the ribbon's small popup list (CLineStyleDlg),
// each offering the seven dash presets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"
#include "platform/dialogs.h"

namespace pagewright {

class CPagewrightApp;

inline constexpr int32_t kDashStyleCount = 7;

// The on and off runs of a preset's preview line, in pixels; empty for
// solid (0) and for indices outside 0 to 6.
std::vector<int32_t> LineStylePattern(int32_t style);

// The path page's dash list: seven owner-drawn items 20 pixels high, each
// item's data its dash style.
class CPW_LineStyleBox {
 public:
  static constexpr int32_t kItemHeight = 20;
  // Empties the list and adds the seven items.
  static void Fill(platform::Control* list);
  // Draws one item (the list's draw-item message).
  static void DrawItem(const platform::DrawItem& item);
};

// The ribbon's dash popup: seven previews, the highlighted one framed; a
// click or Enter applies a style to the selection, and the popup closes on
// a click or when it loses activation. It lives on by itself once open.
class CLineStyleDlg : public platform::DialogHandler {
 public:
  // Creates the popup as a child of the window, its top-left at the point of
  // the window's client area, and shows it; null when it cannot open.
  static CLineStyleDlg* Open(CPagewrightApp* app, ZPD_Window parent, int32_t x, int32_t y);
  // Closes and frees every popup still open (shut-down).
  static void CloseAll();

  int32_t highlighted() const { return highlighted_; }
  platform::Dialog& dialog() { return dialog_; }
  static constexpr platform::Rect ItemRect(int32_t index) {
    return platform::Rect{2, 2 + 20 * index, 102, 22 + 20 * index};
  }

  // ---- DialogHandler
  void OnInitDialog(platform::Dialog& dialog) override;
  void OnPaint(platform::Dialog& dialog, platform::DeviceContext& dc) override;
  void OnMouseMove(platform::Dialog& dialog, platform::Point client) override;
  void OnLButtonDown(platform::Dialog& dialog, platform::Point client) override;
  bool OnKeyDown(platform::Dialog& dialog, platform::VirtualKey key) override;
  void OnActivateLost(platform::Dialog& dialog) override;
  void OnDestroy(platform::Dialog& dialog) override;

  ~CLineStyleDlg() override;

 private:
  CLineStyleDlg(CPagewrightApp* app, const platform::DialogTemplate& t);
  void Apply(int32_t index);
  void Finish();
  static int32_t ItemAt(platform::Point client);

  CPagewrightApp* app_;
  platform::Dialog dialog_;
  std::array<ZPD_Bitmap, kDashStyleCount> previews_{};
  int32_t highlighted_ = 0;
  bool closed_ = false;
};

}  // namespace pagewright
