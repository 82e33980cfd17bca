/*
 * Shared helpers for the tool option dialogs: percent/byte conversions, the blend-mode table with
 * its list order, string lookup with a fallback to the plug-in's own resources, and meter
 * rebuilding. FillBlendModeList and BlendCodeAt both index kModes, so a list position and its code
 * stay paired.
 */
#include "pagewright/image/option_values.h"

#include "pagewright/image/image_module.h"
#include "pagewright/image/tool_options.h"
#include "pagewright/shell/plugin_resources.h"
#include "platform/dialogs.h"
#include "platform/resources.h"

namespace pagewright {

int32_t PercentToByte(int32_t percent) {
  // The double product is narrowed to float: 50 gives 127.5, which truncates to 127.
  const float x = static_cast<float>(percent * 2.55);
  // A product at or above 255, within float rounding, gives 255, so 100 % and anything larger both
  // give 255.
  if (255.0f - x < 0.00001f) return 255;
  return static_cast<int32_t>(x);
}

// Truncates, so 127 gives 49.8, which becomes 49.
int32_t ByteToPercent(int32_t byte) { return static_cast<int32_t>(byte / 2.55); }

namespace {
// Position 11 holds code 0, which is why kBlendModeNormalPosition selects Normal.
constexpr BlendModeEntry kModes[kBlendModeCount] = {
    {20106, 8},  {20107, 9},  {20104, 3},  {20114, 16}, {20115, 17}, {20110, 12}, {20111, 23}, {20105, 4},
    {20113, 14}, {20112, 15}, {20102, 1},  {20101, 0},  {20108, 10}, {20116, 22}, {20103, 2},  {20109, 11},
};

class PlugInStrings final : public IImageStrings {
 public:
  std::u16string GetString(int32_t id) const override { return PlugInText(id); }
};
}  // namespace

const BlendModeEntry* BlendModeList() { return kModes; }

int32_t BlendCodeAt(int32_t position) {
  return position >= 0 && position < kBlendModeCount ? kModes[position].code : 255;
}

std::u16string PlugInText(int32_t id) {
  if (id < 0) return std::u16string();
  char16_t text[1024];
  const int32_t length = platform::LoadStringResource(PlugInResources(), static_cast<uint32_t>(id), text, 1024);
  return std::u16string(text, text + length);
}

std::u16string ImageModuleText(int32_t id) {
  if (CIEModuleLanguage* language = GetImageModuleLanguage()) {
    std::u16string text = language->GetString(id);
    // An empty translation counts as none and falls through to the plug-in text.
    if (!text.empty()) return text;
  }
  return PlugInText(id);
}

const IImageStrings& EnglishImageStrings() {
  // Built on the first call and shared by every caller after that.
  static const PlugInStrings strings;
  return strings;
}


void FillBlendModeList(platform::Control& combo, const IImageStrings* strings) {
  // Clearing first keeps a second fill from adding duplicate entries.
  combo.ClearItems();
  if (strings == nullptr) return;
  // Each item's data is its blend code, so the selection gives the code directly.
  for (const BlendModeEntry& mode : kModes) combo.AddItem(strings->GetString(mode.string_id), mode.code);
  combo.SetSelected(kBlendModeNormalPosition);
}

void RebuildToolMeter(CIE_ImageToolOption& o, int32_t tool) {
  const int32_t d = o.GetDiameter(tool);
  const int32_t hardness = o.GetHardness(tool);
  const double step = o.GetSpacingDiameter(tool) * 0.25;
  // Keeps only the low eight bits, so a stored value above 255 wraps.
  const auto byte = [](int32_t v) { return static_cast<uint8_t>(v); };
  switch (tool) {
    case kToolBrush:
      o.brush_meter.BuildBrushMask(byte(o.brush_flow), byte(o.brush_opacity), d, d, o.brush_blend_code, hardness, step);
      break;
    case kToolCloneStamp:
      o.clone_stamp_meter.BuildBrushMask(byte(o.clone_stamp_flow), byte(o.clone_stamp_opacity), d, d,
                                         o.clone_stamp_blend_code, hardness, step);
      break;
    case kToolEraser:
      o.eraser_meter.BuildBrushMask(byte(o.eraser_flow), byte(o.eraser_opacity), d, d, o.eraser_mode, hardness, step);
      break;
    case kToolDodge:
      // Dodge and Burn meters take the size first, then exposure and range, with no flow or blend
      // code.
      o.dodge_meter.BuildBrushMask(d, d, byte(o.dodge_exposure), o.dodge_range, hardness, step);
      break;
    case kToolBurn:
      o.burn_meter.BuildBrushMask(d, d, byte(o.burn_exposure), o.burn_range, hardness, step);
      break;
    default: break;
  }
}

}  // namespace pagewright
