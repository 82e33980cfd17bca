// The "Appearance" page of a selected text object: font, size, horizontal
// scale, character and word spacing, render mode, stroke and fill colours in
// a chosen model, and opacity.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/shell/property_pages.h"

namespace pagewright {

class CDlgPropertyTextApp : public CAppearancePage {
 public:
  static constexpr uint32_t kTemplate = 1158;
  static constexpr int32_t kFont = 1022, kFontSize = 1026, kHorzScale = 1027, kCharSpace = 1028, kWordSpace = 1029;
  static constexpr int32_t kMode = 1023;
  static constexpr int32_t kStrokeModel = 1024, kStrokeButton = 1025, kStrokeSlider = 1033;
  static constexpr int32_t kFillModel = 1030, kFillButton = 1031, kFillSlider = 1034;
  static constexpr int32_t kOpacity = 1032, kOpacitySlider = 1035;

  explicit CDlgPropertyTextApp(CPagewrightApp* app)
      : CAppearancePage(app, kTemplate, PageColor{kStrokeModel, kStrokeButton, kStrokeSlider},
                        PageColor{kFillModel, kFillButton, kFillSlider}, kOpacity, kOpacitySlider) {}

  void RefreshFromSelection() override;
  // The format bar's font names, in its order; nothing without a bar.
  void FillFontList();
  // Enables the colour controls the selected render mode uses.
  void UpdateTextModeControls();

  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;

  int32_t bold() const { return bold_; }
  int32_t italic() const { return italic_; }

 private:
  void SelectFontName(const std::u16string& name, bool add_when_missing);
  void OnFontChoice();

  int32_t bold_ = 0;
  int32_t italic_ = 0;
  CPW_NumberEdit size_;
  CPW_NumberEdit scale_;
  CPW_NumberEdit char_space_;
  CPW_NumberEdit word_space_;
};

}  // namespace pagewright
