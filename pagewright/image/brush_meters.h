// Brush meters: the precomputed footprint of one dab of a brush-like tool (a
// mask of flags and weights) with the step spacing and the stroke walk's
// running state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pagewright/image/stroke_point.h"

namespace pagewright {

// Mask size of a diameter: 1 -> 2, 2 -> 3, 3 -> 5, 4 -> 7, other d -> d + 3.
int32_t BrushMaskSize(int32_t diameter);
// Hardness threshold of a mask size and hardness byte.
int32_t HardnessThreshold(int32_t size, int32_t hardness);
// The raised-cosine weight of a distance from the centre of a mask of size D.
double RaisedCosineWeight(int32_t size, double distance);

class IDIB_BufMeter {
 public:
  IDIB_BufMeter() = default;
  IDIB_BufMeter(const IDIB_BufMeter&) = delete;
  IDIB_BufMeter& operator=(const IDIB_BufMeter&) = delete;

  virtual ~IDIB_BufMeter() = default;
  virtual void SetDiameter(int32_t diameter) { diameter_ = diameter; }
  virtual int32_t GetDiameter() { return diameter_; }
  virtual void SetHardness(int32_t hardness) { hardness_ = hardness; }
  virtual int32_t GetHardness() { return hardness_; }
  virtual void SetStepSpacing(double spacing) { step_spacing_ = spacing; }
  virtual double GetStepSpacing() { return step_spacing_; }
  virtual double GetStrokeOffset() { return stroke_offset_; }
  virtual int32_t GetStrength() { return 0; }
  virtual uintptr_t GetUserPointer() { return 0; }
  virtual double GetUserValue() { return 0.0; }
  virtual void SetUserPointer(uintptr_t) {}
  virtual void SetUserValue(double) {}
  virtual int32_t GetToolNumber() { return 0; }
  virtual int32_t GetRange() { return 0; }
  virtual int32_t GetMaskWidth() { return 0; }
  virtual int32_t GetExposure() { return 0; }
  virtual const uint8_t* GetMaskFlags() { return nullptr; }
  virtual const uint8_t* GetMaskValues() { return nullptr; }
  virtual void SetStrokeOffset(double offset) { stroke_offset_ = offset; }
  virtual void Reserved() {}
  virtual double SoftEdgeWeight(int32_t /*size*/, double /*distance*/) { return 0.0; }

  // Deletes every stored stroke point.
  void ClearPoints() { stroke_points.clear(); }
  int32_t mode() const { return mode_; }

  std::vector<std::unique_ptr<CIE_Point>> stroke_points;

 protected:
  int32_t diameter_ = 0;
  int32_t hardness_ = 255;
  double step_spacing_ = 0;
  double stroke_offset_ = 0;
  int32_t mode_ = -1;
};

// The dab mask: W x H flags (1 inside) and weights, row by row.
struct DabMask {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> flags;
  std::vector<uint8_t> values;
};

// Brush, Eraser and Clone Stamp: the stroke walk reads and writes the public
// fields directly.
class CIE_DIBufPaintMeter : public IDIB_BufMeter {
 public:
  double SoftEdgeWeight(int32_t size, double distance) override { return RaisedCosineWeight(size, distance); }
  void BuildBrushMask(uint8_t flow, uint8_t opacity, int32_t diameter_across, int32_t diameter_down,
                      int32_t blend_code, int32_t hardness, double step_spacing);
  // Stores the blend code only; the mask stays.
  void SetBlendMode(int32_t blend_code) { mode_ = blend_code; }

  double weight_scale = 0;
  uintptr_t last_vertical = 0;
  uint8_t flow = 0;
  uint8_t opacity = 255;
  DabMask mask;
};

class CIE_DIBufCloneStampMeter : public CIE_DIBufPaintMeter {};

class CIE_DIBufEraserMeter : public IDIB_BufMeter {
 public:
  double SoftEdgeWeight(int32_t size, double distance) override { return RaisedCosineWeight(size, distance); }
  // Mode 0 Block, 1 Pencil, 2 Brush.
  void BuildBrushMask(uint8_t flow, uint8_t opacity, int32_t diameter_across, int32_t diameter_down,
                      int32_t eraser_mode, int32_t hardness, double step_spacing);

  double weight_scale = 0;
  uintptr_t last_vertical = 0;
  uint8_t flow = 0;
  uint8_t opacity = 255;
  DabMask mask;
};

class CIE_DIBufSpothealingMeter : public IDIB_BufMeter {
 public:
  // An ellipse W wide and H high, filled through a host bitmap device, with
  // cosine weights.
  void BuildBrushMask(int32_t width, int32_t height);

  DabMask mask;
};

// Dodge and Burn: their accessors answer the strength, range, exposure and
// mask.
class CIE_DIBufDodgeMeter : public IDIB_BufMeter {
 public:
  CIE_DIBufDodgeMeter() { mode_ = 12; }
  int32_t GetStrength() override { return strength; }
  uintptr_t GetUserPointer() override { return last_vertical_; }
  double GetUserValue() override { return weight_scale_; }
  void SetUserPointer(uintptr_t marker) override { last_vertical_ = marker; }
  void SetUserValue(double scale) override { weight_scale_ = scale; }
  int32_t GetToolNumber() override { return mode_; }
  int32_t GetRange() override { return range_; }
  int32_t GetMaskWidth() override { return mask_.width; }
  int32_t GetExposure() override { return exposure_; }
  const uint8_t* GetMaskFlags() override { return mask_.flags.data(); }
  const uint8_t* GetMaskValues() override { return mask_.values.data(); }
  double SoftEdgeWeight(int32_t size, double distance) override { return RaisedCosineWeight(size, distance); }
  void BuildBrushMask(int32_t diameter_across, int32_t diameter_down, uint8_t exposure, int32_t range,
                      int32_t hardness, double step_spacing);
  const DabMask& mask() const { return mask_; }

  // 17 for Highlights, 51 for Shadows; the option dialog writes it before a
  // rebuild.
  int32_t strength = 17;

 private:
  double weight_scale_ = 0;
  uintptr_t last_vertical_ = 0;
  int32_t exposure_ = 128;
  int32_t range_ = -1;
  DabMask mask_;
};

class CIE_DIBufBurnMeter : public CIE_DIBufDodgeMeter {
 public:
  CIE_DIBufBurnMeter() { mode_ = 13; }
};

}  // namespace pagewright
