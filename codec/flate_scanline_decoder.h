// The row decoder of flate data, with the PNG and TIFF predictors. Inflates
// one row at a time; rows past the end of the data are zero.
#pragma once

#include <cstdint>

#include "codec/predictor.h"
#include "codec/scanline_decoder.h"

struct z_stream_s;

class CCodec_FlateScanlineDecoder : public CCodec_ScanlineDecoder {
 public:
  enum class PredictorKind { kNone, kTiff, kPng };

  CCodec_FlateScanlineDecoder() = default;
  ~CCodec_FlateScanlineDecoder() override;

  // See ICodec_FlateModule::CreateDecoder; false when the geometry or the
  // predictor parameters are refused or memory runs out.
  bool Create(const uint8_t* source, uint32_t size, int32_t width, int32_t height, int32_t components, int32_t bits,
              int32_t predictor, int32_t colours, int32_t predictor_bits, int32_t columns);
  // Deletes the decoder.
  virtual void Release() { delete this; }

  int32_t GetSourceOffset() override;
  PredictorKind GetPredictorKind() const { return predictor_; }

 protected:
  bool Rewind() override;
  const uint8_t* ReadNextLine() override;
  void OnOutputSizeChanged(int32_t, int32_t) override {}

 private:
  // Inflates the next predictor row and undoes the predictor into `out`
  // (TIFF rows with the given geometry).
  void ReadPredictorRow(uint8_t* out, const CCodec_PredictorGeometry& tiff_geometry);

  z_stream_s* stream_ = nullptr;
  const uint8_t* source_ = nullptr;
  uint32_t source_size_ = 0;
  uint8_t* row_ = nullptr;                // pitch bytes
  uint8_t* previous_row_ = nullptr;       // predictor row bytes, zero at the start
  uint8_t* predictor_output_ = nullptr;   // predictor row bytes
  uint8_t* predictor_input_ = nullptr;    // predictor row bytes + 1
  PredictorKind predictor_ = PredictorKind::kNone;
  CCodec_PredictorGeometry geometry_;     // of the predictor rows
  CCodec_PredictorGeometry image_geometry_;  // of the image rows, for TIFF rows that are image rows
  int32_t leftover_ = 0;  // bytes of predictor_output_ not yet handed to an image row
};
