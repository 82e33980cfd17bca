#include "pagewright/image/option_values.h"

#include <map>

#include "pagewright/image/tool_options.h"
#include "platform/dialogs.h"

namespace pagewright {

int32_t PercentToByte(int32_t percent) {
  const float x = static_cast<float>(percent * 2.55);
  if (255.0f - x < 0.00001f) return 255;
  return static_cast<int32_t>(x);
}

int32_t ByteToPercent(int32_t byte) { return static_cast<int32_t>(byte / 2.55); }

namespace {
constexpr BlendModeEntry kModes[kBlendModeCount] = {
    {20106, 8},  {20107, 9},  {20104, 3},  {20114, 16}, {20115, 17}, {20110, 12}, {20111, 23}, {20105, 4},
    {20113, 14}, {20112, 15}, {20102, 1},  {20101, 0},  {20108, 10}, {20116, 22}, {20103, 2},  {20109, 11},
};

class English final : public IImageStrings {
 public:
  std::u16string GetString(int32_t id) const override {
    static const std::map<int32_t, std::u16string> table = {
        {20101, u"Normal"},       {20102, u"Multiply"},
        {20103, u"Screen"},       {20104, u"Darken"},
        {20105, u"Lighten"},      {20106, u"Color burn"},
        {20107, u"Color dodge"},  {20108, u"Overlay"},
        {20109, u"Soft light"},   {20110, u"Hard light"},
        {20111, u"Hard mix"},     {20112, u"Linear light"},
        {20113, u"Linear dark"},  {20114, u"Difference"},
        {20115, u"Exclusion"},    {20116, u"Pin light"},
        {20118, u"Block"},        {6908, u"Brush"},
        {6920, u"Pencil"},        {20121, u"Shadows"},
        {20122, u"Highlights"},   {6910, u"Replace"},
        {20098, u"      3  By  3 (average)"}, {20099, u"      5  By  5 (average)"},
        {20100, u"      Select pixel Color"},
        {7031, u"Round Lasso"},   {7022, u"Rectangular"},
        {7023, u"Magic Wand"},    {7027, u"Polygonal Lasso"},
        {7029, u"Eraser"},        {7025, u"Brush"},
        {7028, u"Color Fill"},    {7032, u"Spothealing"},
        {7026, u"Clone Stamp"},   {7033, u"Dodge"},
        {7030, u"Burn"},          {7024, u"Pipette"},
    };
    const auto it = table.find(id);
    return it != table.end() ? it->second : std::u16string();
  }
};
}  // namespace

const BlendModeEntry* BlendModeList() { return kModes; }

int32_t BlendCodeAt(int32_t position) {
  return position >= 0 && position < kBlendModeCount ? kModes[position].code : 255;
}

const IImageStrings& EnglishImageStrings() {
  static const English english;
  return english;
}

void FillBlendModeList(platform::Control& combo, const IImageStrings* strings) {
  combo.ClearItems();
  if (strings == nullptr) return;
  for (const BlendModeEntry& mode : kModes) combo.AddItem(strings->GetString(mode.string_id), mode.code);
  combo.SetSelected(kBlendModeNormalPosition);
}

void RebuildToolMeter(CIE_ImageToolOption& o, int32_t tool) {
  const int32_t d = o.GetDiameter(tool);
  const int32_t hardness = o.GetHardness(tool);
  const double step = o.GetSpacingDiameter(tool) * 0.25;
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
      o.dodge_meter.BuildBrushMask(d, d, byte(o.dodge_exposure), o.dodge_range, hardness, step);
      break;
    case kToolBurn:
      o.burn_meter.BuildBrushMask(d, d, byte(o.burn_exposure), o.burn_range, hardness, step);
      break;
    default: break;
  }
}

}  // namespace pagewright
