// Every setting of the image tools, and the six brush meters built from them.
#pragma once

#include <cstdint>

#include "pagewright/image/brush_meters.h"

namespace pagewright {

// Image tool numbers (2, 3 and 14 are not used).
enum : int32_t {
  kToolLasso = 0,
  kToolRectMarquee = 1,
  kToolMagicWand = 4,
  kToolPolygonLasso = 5,
  kToolEraser = 6,
  kToolPencil = 7,
  kToolBrush = 8,
  kToolPaintBucket = 9,
  kToolSpotHealing = 10,
  kToolCloneStamp = 11,
  kToolDodge = 12,
  kToolBurn = 13,
  kToolEyedropper = 15,
};

// Diameter, hardness and spacing diameter of a brush-like tool.
struct BrushBlock {
  int32_t diameter = 1;
  int32_t hardness = 255;
  double spacing_diameter = 1.0;
};

class CIE_ImageToolOption {
 public:
  // The meters are built from the defaults at once.
  CIE_ImageToolOption() { SetDefaults(); }
  virtual ~CIE_ImageToolOption() = default;
  CIE_ImageToolOption(const CIE_ImageToolOption&) = delete;
  CIE_ImageToolOption& operator=(const CIE_ImageToolOption&) = delete;

  // Writes every default and builds the six masks.
  void SetDefaults();

  // Per-tool settings: a setter stores only for the tools that have the
  // setting, a getter answers -1 (-1.0) for the others.
  void SetOpacity(int32_t tool, int32_t value);
  int32_t GetOpacity(int32_t tool) const;
  void SetFlow(int32_t tool, int32_t value);
  int32_t GetFlow(int32_t tool) const;
  void SetBlendMode(int32_t tool, int32_t value);
  int32_t GetBlendMode(int32_t tool) const;
  void SetEraserMode(int32_t tool, int32_t value);
  int32_t GetEraserMode(int32_t tool) const;
  void SetRange(int32_t tool, int32_t value);
  int32_t GetRange(int32_t tool) const;
  void SetExposure(int32_t tool, int32_t value);
  int32_t GetExposure(int32_t tool) const;
  void SetAligned(int32_t tool, int32_t value);
  int32_t GetAligned(int32_t tool) const;
  void SetContinuous(int32_t tool, int32_t value);
  int32_t GetContinuous(int32_t tool) const;
  void SetTolerance(int32_t tool, int32_t value);
  int32_t GetTolerance(int32_t tool) const;
  void SetAutoErase(int32_t tool, int32_t value);
  // Setting the diameter also stores the spacing diameter: the diameter from
  // 20 up, below it the diameter less its remainder modulo 4.
  void SetDiameter(int32_t tool, int32_t value);
  int32_t GetDiameter(int32_t tool) const;
  void SetHardness(int32_t tool, int32_t value);
  int32_t GetHardness(int32_t tool) const;
  void SetSpacingDiameter(int32_t tool, double value);
  double GetSpacingDiameter(int32_t tool) const;

  int32_t current_tool = kToolBrush;
  int32_t previous_tool = kToolBrush;
  int32_t paint_color = 0;  // 0x00BBGGRR
  int32_t background_color = 0xFFFFFF;
  int32_t layer_opacity = 255;
  int32_t layer_fill = 255;
  int32_t layer_blend_code = 0;
  CIE_DIBufPaintMeter brush_meter;
  CIE_DIBufEraserMeter eraser_meter;
  CIE_DIBufCloneStampMeter clone_stamp_meter;
  CIE_DIBufSpothealingMeter spot_healing_meter;
  CIE_DIBufDodgeMeter dodge_meter;
  CIE_DIBufBurnMeter burn_meter;
  BrushBlock brush_block, eraser_block, dodge_block, burn_block, clone_stamp_block;
  int32_t brush_flow = 255, brush_opacity = 255, brush_blend_code = 0;
  int32_t eraser_flow = 255, eraser_opacity = 255, eraser_mode = 0;
  int32_t clone_stamp_flow = 255, clone_stamp_opacity = 255, clone_stamp_blend_code = 0;
  int32_t burn_range = 2, burn_exposure = 128;
  int32_t dodge_range = 2, dodge_exposure = 128;
  int32_t wand_tolerance = 32, wand_continuous = 1;
  int32_t bucket_tolerance = 32, bucket_opacity = 255, bucket_blend_code = 0, bucket_continuous = 1;
  int32_t pencil_opacity = 255, pencil_auto_erase = 0, pencil_blend_code = 0;
  int32_t spot_healing_aligned = 0, clone_stamp_aligned = 0;
  uint8_t eyedropper_sample_size = 0;  // 0 one pixel, 1 3 x 3, 2 5 x 5
  int32_t erase_history = 0;

 private:
  BrushBlock* Block(int32_t tool);
  const BrushBlock* Block(int32_t tool) const { return const_cast<CIE_ImageToolOption*>(this)->Block(tool); }
  int32_t* Opacity(int32_t tool);
  int32_t* Flow(int32_t tool);
  int32_t* BlendMode(int32_t tool);
  int32_t* Range(int32_t tool);
  int32_t* Exposure(int32_t tool);
  int32_t* Aligned(int32_t tool);
  int32_t* Continuous(int32_t tool);
  int32_t* Tolerance(int32_t tool);
};

}  // namespace pagewright
