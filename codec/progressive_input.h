// The input of the progressive GIF and BMP decoders: the caller's latest data,
// read in units. A unit is read at the read offset without consuming it;
// when the data runs short the offset goes back to the unit's start and the
// operation asks for more input, and a completed unit is committed. What
// stays uncommitted is what the caller feeds again, followed by new data.
#pragma once

#include <cstdint>
#include <cstring>

struct CCodec_ProgressiveInput {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t committed = 0;  // bytes consumed since the data was fed
  uint32_t offset = 0;     // read offset beyond the committed bytes

  void Feed(const uint8_t* new_data, uint32_t new_size) {
    data = new_data;
    size = new_data ? new_size : 0;
    committed = 0;
    offset = 0;
  }
  void Drop() { Feed(nullptr, 0); }
  uint32_t Available() const { return size - committed; }
  const uint8_t* AvailableData() const { return Available() ? data + committed : nullptr; }
  // The next `count` bytes of the unit, or null when the data ends first.
  const uint8_t* Read(uint32_t count) {
    const uint32_t at = committed + offset;
    if (count > size - at) return nullptr;
    offset += count;
    return data + at;
  }
  // Back to the start of the unit, to be read again after more input.
  void Restart() { offset = 0; }
  void Commit() {
    committed += offset;
    offset = 0;
  }
};

// The first 255 characters of the text into a module's 256-byte error text.
inline void Codec_SetErrorText(char (&error_text)[256], const char* text) {
  std::strncpy(error_text, text, sizeof(error_text) - 1);
  error_text[sizeof(error_text) - 1] = 0;
}
