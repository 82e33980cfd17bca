// The "Appearance" page of a selected path: stroke and fill colours in a
// chosen model, line width, dash, miter limit, join, cap and opacity.
#pragma once

#include <cstdint>

#include "pagewright/shell/property_pages.h"

namespace pagewright {

class CDlgPropertyPathApp : public CAppearancePage {
 public:
  static constexpr uint32_t kTemplate = 1157;
  static constexpr int32_t kStrokeModel = 1034, kStrokeButton = 1023, kStrokeSlider = 1032;
  static constexpr int32_t kFillModel = 1035, kFillButton = 1036, kFillSlider = 1037;
  static constexpr int32_t kLineWidth = 1038, kDash = 1029, kMiterLimit = 1039, kJoin = 1040, kCap = 1041;
  static constexpr int32_t kOpacity = 1043, kOpacitySlider = 1044;

  explicit CDlgPropertyPathApp(CPagewrightApp* app)
      : CAppearancePage(app, kTemplate, PageColor{kStrokeModel, kStrokeButton, kStrokeSlider},
                        PageColor{kFillModel, kFillButton, kFillSlider}, kOpacity, kOpacitySlider) {}

  void RefreshFromSelection() override;
  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;
  void OnDrawItem(platform::Dialog& dialog, const platform::DrawItem& item) override;

 private:
  // Selects the first item whose data is the value; none matching keeps the
  // list's selection.
  void SelectByData(int32_t id, int32_t value);

  CPW_NumberEdit width_;
  CPW_NumberEdit miter_;
};

}  // namespace pagewright
