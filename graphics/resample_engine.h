// The two-pass filter of the stretcher: each source row of the needed window
// is resampled horizontally into an intermediate buffer (resumable), then the
// intermediate rows are resampled vertically into destination rows that go
// to the composer.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/memory.h"
#include "graphics/resample_weights.h"

class CZV_DIBSource;
class IZV_PauseCheck;
class IZV_ScanlineComposer;

class CZV_ResampleEngine : public CZV_Object {
 public:
  // Sets the engine up for the clip window of a destination `dest_width` by
  // `dest_height` (negative: mirrored) in `dest_format`, the stretched format
  // of the source. A window too wide to address leaves the engine failed.
  CZV_ResampleEngine(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_format,
                     int32_t dest_width, int32_t dest_height, const CZV_IntRect& clip, int32_t flags);
  ~CZV_ResampleEngine();
  CZV_ResampleEngine(const CZV_ResampleEngine&) = delete;
  CZV_ResampleEngine& operator=(const CZV_ResampleEngine&) = delete;

  // Allocates the intermediate buffers and the horizontal weights; false
  // (and the engine failed) when it cannot run.
  bool StartHorizontalPass();
  // Runs the horizontal pass on, then the vertical pass; true when the pause
  // object asked to stop (call again to go on), false when done or failed.
  bool Continue(IZV_PauseCheck* pause);
  // Instead of StartHorizontalPass and Continue, for callers without a pause
  // object: both passes in one go, each horizontal row made when the
  // vertical filter first reaches it and kept in a ring of as many rows as
  // one destination row reads, so no intermediate of the whole source window
  // is held. The composer gets the rows Continue gives it. False on failure.
  bool RunStreaming();
  // True once a step has failed: the composer then has not had every row.
  bool Failed() const { return state_ == kFailed; }
  int32_t GetMethod() const { return method_; }
  int32_t GetFlags() const { return flags_; }
  const CZV_IntRect& GetSourceClip() const { return src_clip_; }

 private:
  enum State { kFailed = 0, kHorizontal = 1, kFinished = 2, kIdle = 3 };

  // The intermediate buffers for `rows` rows and the horizontal weights.
  bool AllocateIntermediate(int32_t rows);
  bool ContinueHorizontal(IZV_PauseCheck* pause);
  void HorizontalRow(const uint8_t* src, const uint8_t* src_alpha, uint8_t* out, uint8_t* out_alpha) const;
  // The intermediate rows of source row `row`; in the ring, made first when
  // missing (false when the source has no such row).
  size_t InterIndex(int32_t row) const;
  bool MakeRingRow(int32_t row);
  bool VerticalPass();
  bool VerticalRows(const CZV_ResampleWeights& weights);
  void MakeVectorTable();

  int32_t dest_format_;
  int32_t dest_bpp_;
  int32_t src_bpp_;
  bool src_alpha_;  // an alpha channel to weight by: inline or a mask that exists
  IZV_ScanlineComposer* composer_;
  int32_t dest_width_;
  int32_t dest_height_;
  CZV_IntRect clip_;
  uint8_t* dest_row_ = nullptr;
  uint8_t* dest_alpha_row_ = nullptr;
  CZV_IntRect src_clip_;
  const CZV_DIBSource* source_;
  uint8_t palette_[256][4] = {};  // entries in destination byte order
  int32_t src_width_;
  int32_t src_height_;
  int32_t src_pitch_;
  int32_t inter_pitch_ = 0;
  int32_t inter_alpha_pitch_ = 0;
  uint8_t* inter_ = nullptr;
  uint8_t* inter_alpha_ = nullptr;
  int32_t method_ = 0;
  int32_t flags_;
  CZV_ResampleWeights h_weights_;
  // The horizontal weights as the vector row reads them, when it can.
  int32_t* h_table_ = nullptr;
  int32_t h_taps_ = 0;
  bool h_small_ = false;  // every weight in [0, 1]
  // Nearest sampling of ARGB rows: each source pixel of the window weighted
  // once (an identity table for the vector row, and the weighted pixels).
  // The span pixels go to the columns through span_index_ (each column's
  // pixel of the span). With straight_rows_ (streaming, and every row of
  // the window one source row at full weight too: nearest both ways) they
  // are made straight again first, as the vertical pass would make each
  // column, and the ring's rows are the destination rows.
  int32_t* span_table_ = nullptr;
  uint8_t* span_pixels_ = nullptr;
  int32_t* span_index_ = nullptr;
  bool straight_rows_ = false;
  // ARGB rows handed over premultiplied (the composer asked for them): the
  // vertical pass sums the weighted bytes as they are.
  bool premultiplied_ = false;
  int32_t current_row_ = 0;
  State state_ = kIdle;
  // Streaming: the ring's rows and the source row each one holds (-1: none).
  int32_t ring_rows_ = 0;
  int32_t* ring_tags_ = nullptr;
};
