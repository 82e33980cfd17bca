/*
 * Keeps every image tool's settings in named fields and reaches them by tool number. Private
 * lookups return the address of the tool's field, or null when the tool lacks that setting. The
 * public Set and Get pairs pass that pointer through Store and Read, so a setter ignores such a
 * tool and a getter answers -1 for it. SetDefaults rewrites every field and then builds the six
 * brush masks from the new values. The setters change fields only and rebuild no meter.
 */
#include "pagewright/image/tool_options.h"

namespace pagewright {
namespace {

// A null field means the tool has no such setting, so the write is dropped without error.
void Store(int32_t* field, int32_t value) {
  if (field != nullptr) *field = value;
}
// Answers -1 for a tool without the setting, so a stored -1 reads the same as an absent setting.
int32_t Read(const int32_t* field) { return field != nullptr ? *field : -1; }

}  // namespace

// Every field write must come before the mask builds below, because those builds read eraser,
// clone stamp, dodge and burn values from the fields.
void CIE_ImageToolOption::SetDefaults() {
  current_tool = previous_tool = kToolBrush;
  paint_color = 0;
  background_color = 0xFFFFFF;
  layer_opacity = layer_fill = 255;
  layer_blend_code = 0;
  // BrushBlock{} gives diameter 1, hardness 255 and spacing diameter 1.0, so all five blocks start
  // equal.
  brush_block = eraser_block = dodge_block = burn_block = clone_stamp_block = BrushBlock{};
  brush_flow = brush_opacity = 255, brush_blend_code = 0;
  eraser_flow = eraser_opacity = 255, eraser_mode = 0;
  clone_stamp_flow = clone_stamp_opacity = 255, clone_stamp_blend_code = 0;
  burn_range = dodge_range = 2;
  burn_exposure = dodge_exposure = 128;
  wand_tolerance = 32, wand_continuous = 1;
  bucket_tolerance = 32, bucket_opacity = 255, bucket_blend_code = 0, bucket_continuous = 1;
  pencil_opacity = 255, pencil_auto_erase = 0, pencil_blend_code = 0;
  spot_healing_aligned = clone_stamp_aligned = 0;
  eyedropper_sample_size = 0;
  erase_history = 0;

  // The brush mask takes literals rather than brush fields. They match the defaults just written:
  // flow and opacity 255, diameter 1, blend 0, hardness 255 and spacing 1.0 × 0.25.
  brush_meter.BuildBrushMask(255, 255, 1, 1, 0, 255, 0.25);
  // Passes a quarter of the spacing diameter, so the default 1.0 becomes 0.25.
  eraser_meter.BuildBrushMask(static_cast<uint8_t>(eraser_flow), static_cast<uint8_t>(eraser_opacity),
                              eraser_block.diameter, eraser_block.diameter, eraser_mode, eraser_block.hardness,
                              eraser_block.spacing_diameter * 0.25);
  clone_stamp_meter.BuildBrushMask(static_cast<uint8_t>(clone_stamp_flow), static_cast<uint8_t>(clone_stamp_opacity),
                                   clone_stamp_block.diameter, clone_stamp_block.diameter, clone_stamp_blend_code,
                                   clone_stamp_block.hardness, clone_stamp_block.spacing_diameter * 0.25);
  // Dodge and burn take the diameters first, then exposure and range, and they take no flow or
  // opacity.
  dodge_meter.BuildBrushMask(dodge_block.diameter, dodge_block.diameter, static_cast<uint8_t>(dodge_exposure),
                             dodge_range, dodge_block.hardness, dodge_block.spacing_diameter * 0.25);
  burn_meter.BuildBrushMask(burn_block.diameter, burn_block.diameter, static_cast<uint8_t>(burn_exposure), burn_range,
                            burn_block.hardness, burn_block.spacing_diameter * 0.25);
  spot_healing_meter.BuildBrushMask(100, 100);
}

// Only the five brush-like tools have a block. The diameter, hardness and spacing accessors treat
// null as "not this tool".
BrushBlock* CIE_ImageToolOption::Block(int32_t tool) {
  switch (tool) {
    case kToolEraser: return &eraser_block;
    case kToolBrush: return &brush_block;
    case kToolCloneStamp: return &clone_stamp_block;
    case kToolDodge: return &dodge_block;
    case kToolBurn: return &burn_block;
    default: return nullptr;
  }
}

// Opacity exists for eraser, pencil, brush, paint bucket and clone stamp.
int32_t* CIE_ImageToolOption::Opacity(int32_t tool) {
  switch (tool) {
    case kToolEraser: return &eraser_opacity;
    case kToolPencil: return &pencil_opacity;
    case kToolBrush: return &brush_opacity;
    case kToolPaintBucket: return &bucket_opacity;
    case kToolCloneStamp: return &clone_stamp_opacity;
    default: return nullptr;
  }
}

// Flow exists only for eraser, brush and clone stamp.
int32_t* CIE_ImageToolOption::Flow(int32_t tool) {
  switch (tool) {
    case kToolEraser: return &eraser_flow;
    case kToolBrush: return &brush_flow;
    case kToolCloneStamp: return &clone_stamp_flow;
    default: return nullptr;
  }
}

// Eraser is absent here because its mode is a separate field, set through SetEraserMode.
int32_t* CIE_ImageToolOption::BlendMode(int32_t tool) {
  switch (tool) {
    case kToolPencil: return &pencil_blend_code;
    case kToolBrush: return &brush_blend_code;
    case kToolPaintBucket: return &bucket_blend_code;
    case kToolCloneStamp: return &clone_stamp_blend_code;
    default: return nullptr;
  }
}

// Range and Exposure exist only for dodge and burn.
int32_t* CIE_ImageToolOption::Range(int32_t tool) {
  return tool == kToolDodge ? &dodge_range : tool == kToolBurn ? &burn_range : nullptr;
}

int32_t* CIE_ImageToolOption::Exposure(int32_t tool) {
  return tool == kToolDodge ? &dodge_exposure : tool == kToolBurn ? &burn_exposure : nullptr;
}

// Aligned exists only for spot healing and clone stamp.
int32_t* CIE_ImageToolOption::Aligned(int32_t tool) {
  return tool == kToolSpotHealing ? &spot_healing_aligned : tool == kToolCloneStamp ? &clone_stamp_aligned : nullptr;
}

// Continuous and Tolerance exist only for magic wand and paint bucket.
int32_t* CIE_ImageToolOption::Continuous(int32_t tool) {
  return tool == kToolMagicWand ? &wand_continuous : tool == kToolPaintBucket ? &bucket_continuous : nullptr;
}

int32_t* CIE_ImageToolOption::Tolerance(int32_t tool) {
  return tool == kToolMagicWand ? &wand_tolerance : tool == kToolPaintBucket ? &bucket_tolerance : nullptr;
}

void CIE_ImageToolOption::SetOpacity(int32_t tool, int32_t value) { Store(Opacity(tool), value); }
int32_t CIE_ImageToolOption::GetOpacity(int32_t tool) const {
  // The cast lets the const getter reuse the non-const lookup, and the pointer is only read.
  return Read(const_cast<CIE_ImageToolOption*>(this)->Opacity(tool));
}
void CIE_ImageToolOption::SetFlow(int32_t tool, int32_t value) { Store(Flow(tool), value); }
int32_t CIE_ImageToolOption::GetFlow(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->Flow(tool));
}
void CIE_ImageToolOption::SetBlendMode(int32_t tool, int32_t value) { Store(BlendMode(tool), value); }
int32_t CIE_ImageToolOption::GetBlendMode(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->BlendMode(tool));
}
// The eraser mode has no lookup, so the setter tests the tool directly, and the getter below
// answers -1 for any other tool.
void CIE_ImageToolOption::SetEraserMode(int32_t tool, int32_t value) {
  if (tool == kToolEraser) eraser_mode = value;
}
int32_t CIE_ImageToolOption::GetEraserMode(int32_t tool) const { return tool == kToolEraser ? eraser_mode : -1; }
void CIE_ImageToolOption::SetRange(int32_t tool, int32_t value) { Store(Range(tool), value); }
int32_t CIE_ImageToolOption::GetRange(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->Range(tool));
}
void CIE_ImageToolOption::SetExposure(int32_t tool, int32_t value) { Store(Exposure(tool), value); }
int32_t CIE_ImageToolOption::GetExposure(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->Exposure(tool));
}
void CIE_ImageToolOption::SetAligned(int32_t tool, int32_t value) { Store(Aligned(tool), value); }
int32_t CIE_ImageToolOption::GetAligned(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->Aligned(tool));
}
void CIE_ImageToolOption::SetContinuous(int32_t tool, int32_t value) { Store(Continuous(tool), value); }
int32_t CIE_ImageToolOption::GetContinuous(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->Continuous(tool));
}
void CIE_ImageToolOption::SetTolerance(int32_t tool, int32_t value) { Store(Tolerance(tool), value); }
int32_t CIE_ImageToolOption::GetTolerance(int32_t tool) const {
  return Read(const_cast<CIE_ImageToolOption*>(this)->Tolerance(tool));
}
void CIE_ImageToolOption::SetAutoErase(int32_t tool, int32_t value) {
  if (tool == kToolPencil) pencil_auto_erase = value;
}

void CIE_ImageToolOption::SetDiameter(int32_t tool, int32_t value) {
  BrushBlock* block = Block(tool);
  if (block == nullptr) return;
  block->diameter = value;
  // At 20 and up the spacing equals the diameter. Below 20 it rounds toward zero to a multiple of
  // 4: 13 gives 12, 3 gives 0, -5 gives -4. This overwrites any spacing set earlier.
  block->spacing_diameter = value >= 20 ? value : value - value % 4;
}
int32_t CIE_ImageToolOption::GetDiameter(int32_t tool) const {
  const BrushBlock* block = Block(tool);
  return block != nullptr ? block->diameter : -1;
}
void CIE_ImageToolOption::SetHardness(int32_t tool, int32_t value) {
  if (BrushBlock* block = Block(tool)) block->hardness = value;
}
int32_t CIE_ImageToolOption::GetHardness(int32_t tool) const {
  const BrushBlock* block = Block(tool);
  return block != nullptr ? block->hardness : -1;
}
void CIE_ImageToolOption::SetSpacingDiameter(int32_t tool, double value) {
  // Stores the value unrounded, and a later SetDiameter replaces it.
  if (BrushBlock* block = Block(tool)) block->spacing_diameter = value;
}
double CIE_ImageToolOption::GetSpacingDiameter(int32_t tool) const {
  const BrushBlock* block = Block(tool);
  return block != nullptr ? block->spacing_diameter : -1.0;
}

}  // namespace pagewright
