// The two codings of packed resource payloads: run-length for bitmaps and
// flate for everything else. Decoded blocks come from the core memory
// manager; the caller frees them with ZV_Release.
#pragma once

#include <cstdint>

// The largest block run-length data may decode to.
inline constexpr uint32_t kZV_MaxRunLengthOutput = 0x13FFFFF;
// The largest menu template: room for the most items a menu is built with
// (platform::kMaxMenuItems) at 16 bytes each, a standard item with a text of
// five characters; far beyond any menu a person walks, and refused by
// inflating a megabyte rather than the general cap's twenty.
inline constexpr uint32_t kZV_MaxMenuTemplate = 1u << 20;

// Decodes run-length data: a byte n below 128 starts a literal run of n + 1
// bytes, above 128 a repeat of the next byte 257 - n times, 128 ends the
// data. A literal run cut short by the end of the data is zero-filled, as is
// a repeat whose byte is missing. Answers the input bytes used (the position
// after the last run, plus one for the end marker, at most the length), or
// -1 when the output would be empty or above kZV_MaxRunLengthOutput or its
// block cannot be allocated; *out is then null.
int32_t DecodeRunLength(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* out_size);

// The most a payload of a resource type decodes to: a string block 16
// strings of at most 65,535 UTF-16 units after their lengths (2,097,152
// bytes); a toolbar its four words and at most 65,535 command identifiers;
// an icon or cursor group directory its 6-byte header and at most 65,535
// entries of 14 bytes; a menu template kZV_MaxMenuTemplate, refused before
// any item is built; every other type kZV_MaxRunLengthOutput, the bitmaps'
// cap. A hostile payload that inflates past its type's room is refused
// rather than inflated whole on every read.
uint32_t ZV_MaxPayloadSize(uint32_t type);

// Decodes zlib data, when the global PDF module set has a flate module, with
// the codec's whole-buffer inflate and answers what the module's own decoding
// does (the input bytes consumed); 0 with nothing decoded when there is no
// module set, codec link or flate module; -1 with nothing decoded when the
// output would pass `limit` bytes.
int32_t DecodeFlate(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* out_size,
                    uint32_t limit = kZV_MaxRunLengthOutput);
