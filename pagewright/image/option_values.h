// What every tool option dialog shares: the percent and byte conversions,
// the blend-mode list with its codes, the strings the dialogs show, the
// meter rebuild from the stored settings, and the editor the dialogs report
// to (the image view and the ribbon).
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class Control;
class Dialog;
struct Rect;
}  // namespace platform

namespace pagewright {

class CIE_ImageToolOption;
struct BitmapView;

// 100 % gives 255, 50 % gives 127 (the product is rounded to a float first).
int32_t PercentToByte(int32_t percent);
// Truncated toward zero.
int32_t ByteToPercent(int32_t byte);

// The blend-mode list: sixteen entries, string ids and the code each selects.
struct BlendModeEntry {
  int32_t string_id;
  int32_t code;
};
inline constexpr int32_t kBlendModeCount = 16;
inline constexpr int32_t kBlendModeNormalPosition = 11;
const BlendModeEntry* BlendModeList();
// The code of a list position; 255 for a position outside the list.
int32_t BlendCodeAt(int32_t position);

// The strings and dialog translation the dialogs use; null means none, and
// the dialogs then open with empty combo boxes and their templates' texts.
class IImageStrings {
 public:
  virtual ~IImageStrings() = default;
  virtual std::u16string GetString(int32_t id) const = 0;
  virtual void TranslateDialog(platform::Dialog& /*dialog*/, int32_t /*template_id*/) const {}
};
// The plug-in's own text of a string, untranslated; empty when it has none.
std::u16string PlugInText(int32_t id);
// The text in the user's language through the module's language service,
// the plug-in's own where that gives none (or before the module runs).
std::u16string ImageModuleText(int32_t id);
// The plug-in's own texts; dialogs stay untranslated.
const IImageStrings& EnglishImageStrings();

// Fills a drop-down list with the blend modes and selects "Normal"; without
// strings the list stays empty.
void FillBlendModeList(platform::Control& combo, const IImageStrings* strings);

// Rebuilds the meter of a Brush, Clone Stamp, Eraser, Dodge or Burn tool from
// the stored settings (a quarter of the spacing diameter as the step); other
// tools have none and nothing happens.
void RebuildToolMeter(CIE_ImageToolOption& options, int32_t tool);

// What the dialogs need of the editor around them: the module toolbar
// answers for the edit's view.
class IImageEditorLink {
 public:
  virtual ~IImageEditorLink() = default;
  // Gives the keyboard focus back to the image view.
  virtual void FocusView() = 0;
  // The module toolbar's brush-attribute flag (0 for the Eraser's Block).
  virtual void SetBrushAttributeFlag(int32_t /*flag*/) {}
  virtual void RecompositeFloating(int32_t /*opacity*/, int32_t /*fill*/, int32_t /*blend_code*/) {}
  virtual void AdjustColorChannel(int32_t /*channel*/, int32_t /*percent*/) {}
  // The working image's 24-bit bitmap; false without a view, image or bitmap.
  virtual bool WorkingBitmap(BitmapView* /*view*/) { return false; }
};

}  // namespace pagewright
