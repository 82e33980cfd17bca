// The GIF image data decoder: variable-width LZW codes packed least
// significant bit first, decoded into the caller's output in pieces. A string
// that does not fit the output waits on the decoder's stack and comes first
// from the next call.
#pragma once

#include <cstdint>

#include "core/memory.h"

class CCodec_GifLzwDecoder : public CZV_Object {
 public:
  enum Status { kError = 0, kEnd = 1, kNeedInput = 2, kOutputFull = 3 };

  // Starts a frame's data with its minimum code size; false outside 1 to 11,
  // where the 4096-entry table cannot hold the roots and the two codes.
  bool Start(uint8_t code_size);
  // The next data sub-block; the decoder reads it in place until kNeedInput.
  void SetInput(const uint8_t* data, uint32_t size) {
    input_ = data;
    input_size_ = size;
  }
  // Decodes into `out` up to *size bytes and sets *size to the bytes written.
  Status Decode(uint8_t* out, uint32_t* size);

 private:
  void Reset();
  void AddEntry(uint16_t prefix, uint8_t suffix);

  uint8_t code_size_ = 0;
  uint32_t code_width_ = 0;
  uint32_t clear_code_ = 0;
  uint32_t next_free_ = 0;
  int32_t previous_ = -1;
  uint32_t bits_ = 0;
  uint32_t bit_count_ = 0;
  const uint8_t* input_ = nullptr;
  uint32_t input_size_ = 0;
  uint32_t stack_size_ = 0;
  uint16_t prefix_[4096];
  uint8_t suffix_[4096];
  uint8_t first_[4096];
  uint8_t stack_[4096];
};
