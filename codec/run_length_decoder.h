// The row decoder of PDF RunLength data (a length byte L: L + 1 literal bytes
// below 128, 257 - L copies of the next byte above 128, 128 ends the data).
#pragma once

#include <cstdint>

#include "codec/scanline_decoder.h"

class CCodec_RLScanlineDecoder : public CCodec_ScanlineDecoder {
 public:
  CCodec_RLScanlineDecoder() = default;
  ~CCodec_RLScanlineDecoder() override;

  // Checks the geometry and walks the whole stream first: false when it
  // decodes to fewer bytes than width x height x components x bits needs.
  bool Create(const uint8_t* source, uint32_t size, int32_t width, int32_t height, int32_t components, int32_t bits);

  int32_t GetSourceOffset() override { return static_cast<int32_t>(offset_); }

  // The bytes a RunLength stream decodes to, counting only the bytes that are
  // there; UINT64_MAX past 32 bits.
  static uint64_t DecodedSize(const uint8_t* source, uint32_t size);

 protected:
  bool Rewind() override;
  const uint8_t* ReadNextLine() override;
  void OnOutputSizeChanged(int32_t, int32_t) override {}

 private:
  void FetchRunByte();
  // Takes n decoded bytes from the current run.
  void ConsumeRun(uint32_t n);

  uint8_t* row_ = nullptr;  // pitch bytes
  const uint8_t* source_ = nullptr;
  uint32_t source_size_ = 0;
  uint32_t row_bytes_ = 0;
  uint32_t offset_ = 0;
  bool end_ = false;
  uint8_t run_byte_ = 0;
};
