// The two codings of packed resource payloads: run-length for bitmaps and
// flate for everything else. Decoded blocks come from the core memory
// manager; the caller frees them with ZV_Release.
#pragma once

#include <cstdint>

// The largest block run-length data may decode to.
inline constexpr uint32_t kZV_MaxRunLengthOutput = 0x13FFFFF;

// Decodes run-length data: a byte n below 128 starts a literal run of n + 1
// bytes, above 128 a repeat of the next byte 257 - n times, 128 ends the
// data. A literal run cut short by the end of the data is zero-filled, as is
// a repeat whose byte is missing. Answers the input bytes used (the position
// after the last run, plus one for the end marker, at most the length), or
// -1 when the output would be empty or above kZV_MaxRunLengthOutput or its
// block cannot be allocated; *out is then null.
int32_t DecodeRunLength(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* out_size);

// Decodes zlib data through the global PDF module set's flate module and
// answers what the module does (the input bytes consumed); 0 with nothing
// decoded when there is no module set, codec link or flate module.
int32_t DecodeFlate(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* out_size);
