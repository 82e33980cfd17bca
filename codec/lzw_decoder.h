// LZW decoding as PDF's LZWDecode filter and TIFF use it: codes read most
// significant bit first, 9 to 12 bits wide, 256 clears the table, 257 ends the
// data; with early change the width grows one code sooner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

// A working object for one decode at a time (its code table is 43 KB).
class CCodec_LzwDecoder : public CZV_Object {
 public:
  enum Result : int32_t {
    kOk = 0,
    kCodeWithoutPredecessor = 2,  // a table code before any string
    kOutputFull = -5,             // more output than the limit allows
    kNoMemory = -6,               // no memory for the output buffer
  };

  explicit CCodec_LzwDecoder(bool early_change) : early_change_(early_change ? 1 : 0) {}

  // Decodes `size` bytes of source into a buffer of `capacity` bytes; null
  // output counts without writing. `length` receives the output length and
  // `consumed` the source bytes read, (bits read + 7) / 8.
  Result Decode(const uint8_t* source, uint32_t size, uint8_t* output, uint64_t capacity, uint64_t* length,
                uint32_t* consumed);
  // Decodes into a new buffer from ZV_Allocate holding the output (at most
  // `limit` bytes) and one terminating zero. Without an estimate (0) the
  // output is counted first and the codes decoded again into exactly that
  // room, reading only the bytes the count consumed. With one, a single pass
  // decodes into a buffer of the estimate (no more than the source can
  // make), which grows should the estimate fall short and is cut to the
  // output when less than half of it was used. The caller frees it with
  // ZV_Release; null when nothing was decoded or memory ran out (kNoMemory).
  // A failed decode still hands over what decoded before the failure.
  Result DecodeToNewBuffer(const uint8_t* source, uint32_t size, uint64_t limit, uint8_t** output, uint64_t* length,
                           uint32_t* consumed, uint64_t estimate = 0);

 private:
  static constexpr int32_t kMaxEntries = 4094;

  struct Output;
  template <bool kCounting>
  Result Run(const uint8_t* source, uint32_t size, Output& output, uint32_t* consumed);
  // Moves a growable output to room for at least `needed` bytes (no more
  // than its limit), the table's strings with it; false when it may not
  // grow or memory ran out.
  bool Grow(Output& output, uint64_t needed, uint32_t entries);

  // The code table, indexed by code. A string of a table code (258 and up)
  // is the previous string and the first byte of the one after it, which
  // stand next to each other in the output: the table keeps where it starts
  // and how long it is. Codes 0-255 are their byte (length 1); 256, 257 and
  // codes not (yet) in the table have length 0, which sends them to the
  // slow path.
  const uint32_t early_change_;
  // Entries past code 4095 are counted but no 12-bit code reaches them.
  static constexpr int32_t kTableSize = 258 + kMaxEntries;
  uint16_t lengths_[kTableSize];
  const uint8_t* starts_[kTableSize];  // not kept while counting
};
