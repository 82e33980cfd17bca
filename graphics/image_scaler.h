// The stretcher: resamples a bitmap to another size, row by row into a
// composer, either by quick nearest sampling or through the filter engine.
// Large sources are worked through in steps that a pause object can stop.
#pragma once

#include <cstdint>
#include <memory>

#include "core/geometry.h"
#include "graphics/resample_engine.h"

class CZV_DIBSource;
class IZV_PauseCheck;
class IZV_ScanlineComposer;

class CZV_ImageScaler {
 public:
  CZV_ImageScaler() = default;
  ~CZV_ImageScaler();
  CZV_ImageScaler(const CZV_ImageScaler&) = delete;
  CZV_ImageScaler& operator=(const CZV_ImageScaler&) = delete;

  // Starts stretching `source` to `dest_width` by `dest_height` (negative
  // sizes mirror), of which the `clip` window (inside 0, 0, |width|,
  // |height|) goes to the composer. True when work is left for Continue
  // (sources of more than 999999 pixels); false when done or failed.
  bool Start(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_width,
             int32_t dest_height, const CZV_IntRect& clip, int32_t flags);
  // Goes on with the work; true when the pause object asked to stop.
  bool Continue(IZV_PauseCheck* pause);
  // Start and Continue in one go without a pause object, the filter engine
  // streaming (CZV_ResampleEngine::RunStreaming): the same rows reach the
  // composer. True when every row was composed.
  bool Run(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_width, int32_t dest_height,
           const CZV_IntRect& clip, int32_t flags);
  // True once a step has failed: the composer has not had every row.
  bool Failed() const { return failed_; }

  int32_t GetDestFormat() const { return dest_format_; }
  const CZV_ResampleEngine* GetEngine() const { return engine_.get(); }

 private:
  // Everything up to the engine's first pass; false on failure.
  bool Setup(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_width, int32_t dest_height,
             const CZV_IntRect& clip, int32_t flags);
  bool ContinueQuick(IZV_PauseCheck* pause);

  IZV_ScanlineComposer* composer_ = nullptr;
  const CZV_DIBSource* source_ = nullptr;
  std::unique_ptr<CZV_ResampleEngine> engine_;
  int32_t flags_ = 0;
  bool flip_x_ = false;
  bool flip_y_ = false;
  int32_t dest_width_ = 0;
  int32_t dest_height_ = 0;
  CZV_IntRect clip_;
  int32_t current_row_ = 0;
  int32_t dest_bpp_ = 0;
  uint8_t* row_ = nullptr;
  uint8_t* alpha_row_ = nullptr;
  int32_t dest_format_ = 0;
  int32_t sampled_row_ = -1;  // the source row the row buffers hold
  bool failed_ = false;
};
