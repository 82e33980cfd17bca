// Base64 decoding (RFC 4648 section 4, the alphabet with "+" and "/") of
// UTF-16 text. White space (space, tab, CR, LF, FF, VT) between characters is
// skipped; any other character outside the alphabet makes the decode fail,
// as does the padding character anywhere but at the end.
#pragma once

#include <cstdint>

#include "core/string8.h"
#include "core/string_view.h"

class ZV_Base64Decoder {
 public:
  explicit ZV_Base64Decoder(char16_t padding = u'=');

  // A unit's 6-bit value, or 255 outside the alphabet (every unit above 0x7F).
  static uint8_t DecodeValue(char16_t unit);

  // Trailing padding (and white space) is dropped. With a null output, the
  // size: 3 bytes for each group of four characters, plus 1 for a last group
  // of one or two and 2 for a last group of three. Otherwise the bytes are
  // written and their count returned. -1 when the text is refused (the
  // output may then hold part of the bytes).
  int32_t Decode(const char16_t* units, int32_t count, uint8_t* output) const;
  // Into a byte string of exactly the size; the count, or -1 (string emptied).
  int32_t Decode(CZV_String16View units, CZV_String8* out) const;
  // UTF-8 text, read as wide text first.
  int32_t DecodeText(CZV_String8View text, CZV_String8* out) const;

 private:
  uint8_t (*decode_table_)(char16_t unit);
  char16_t padding_;
};
