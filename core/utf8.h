// UTF-8 decoding into UTF-16 and encoding from it, with the core's own rules
// for invalid input rather than a strict validator's:
// - decoding takes lead bytes C0..FD (sequences of 2 to 6 bytes) without any
//   check for overlong forms; a continuation byte with nothing pending and the
//   bytes FE and FF are ignored; a new lead byte or an ASCII byte discards an
//   unfinished sequence, and one unfinished at the end produces nothing; code
//   points below 0x10000 become one unit whatever their value (surrogates
//   included), 0x10000..0x10FFFF a surrogate pair, larger ones nothing;
// - encoding writes a surrogate pair as four bytes and a lone low surrogate in
//   the three-byte form; a high surrogate followed by anything but a low one
//   is dropped together with that unit, and one left at the end is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/data_buffer.h"
#include "core/string16.h"
#include "core/string8.h"

struct ZV_UTF8Decoder {
  explicit ZV_UTF8Decoder(ZV_AllocatorHooks* hooks = nullptr) : buffer(hooks) {}

  void Input(uint8_t byte);
  // The same as Input of each byte in turn, faster.
  void InputBytes(const uint8_t* bytes, size_t length);
  void AppendCodePoint(uint32_t code_point);
  CZV_String16View GetResult() const { return buffer.GetWideView(); }
  // True when the output could not grow: the result is then incomplete.
  bool HasFailed() const { return buffer.HasFailed(); }
  void Clear() {
    pending = 0;
    code_point = 0;
    buffer.Clear();
  }

  int32_t pending = 0;  // continuation bytes still expected
  uint32_t code_point = 0;
  CZV_TextBuffer16 buffer;
};

struct ZV_UTF8Encoder {
  explicit ZV_UTF8Encoder(ZV_AllocatorHooks* hooks = nullptr) : buffer(hooks) {}

  void Input(char16_t unit);
  // The same as Input of each unit in turn, faster.
  void InputUnits(const char16_t* units, size_t length);
  CZV_String8View GetResult() const { return buffer.GetByteView(); }
  bool HasFailed() const { return buffer.HasFailed(); }

  CZV_DataBuffer buffer;
  char16_t pending_high = 0;  // 0 when none
};

// The units (negative length: up to the terminating zero; null: empty) as
// UTF-8; the empty string when the output could not be allocated.
CZV_String8 ZV_UTF8EncodeText(const char16_t* units, int32_t length = -1);
CZV_String8 ZV_UTF8EncodeString16(const CZV_String16& text);
