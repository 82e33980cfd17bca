// Decoding of T.4 and T.6 coded rows, shared by the fax row decoder and
// FaxG4Decode.
//
// A decoded row is kept as its changing elements: the columns where the colour
// changes, strictly increasing and below the width, the first one to black
// (an imaginary white pixel stands before column 0). Two-dimensional coding
// finds b1 and b2 by stepping along the reference row's list, a cost that
// follows the row's colour changes, not its width, and the list is rendered
// into bytes once per row. Codes are read through
// lookup tables; the results are those of reading one bit at a time.
//
// Hostile data cannot move a0 backwards or write outside the row: every
// position is kept within [0, width], a code that would move a0 back ends the
// row, runs saturate at the room left in the row, and each row consumes at
// least one bit, so the work is bounded by the data and the rows asked for.
#pragma once

#include <cstddef>
#include <cstdint>

// The coded data, read by bit position: bit 7 of byte 0 comes first. Past the
// end it reads as zeros; positions run from 0 to `end` (size × 8, kept in 64
// bits).
struct FaxBits {
  FaxBits(const uint8_t* source, uint32_t source_size)
      : data(source), size(source_size), end(static_cast<int64_t>(source_size) * 8) {}
  const uint8_t* data;
  uint32_t size;
  int64_t end;
};

// A change list holds the changes followed by this many copies of the width.
constexpr int32_t kFaxChangeSentinels = 3;

// Reads one run of the colour's code table: make-up codes up to and including
// a terminating code. The sum saturates at `limit`. -1 when a code matches
// nothing (its bits up to the table's longest code length are then consumed,
// as reading one bit at a time would) or the data ends first (the position is
// then the end).
int32_t FaxReadRun(const FaxBits& bits, int64_t* position, bool black, int32_t limit);

// Skips an EOL: eleven or more zero bits and a 1. False, with the position
// unchanged, when there is none at the position.
bool FaxSkipEol(const FaxBits& bits, int64_t* position);

// Decodes a one-dimensional row (T.4 4.1) of `width` pixels into `changes`,
// sentinels included, and returns the number of changes. A code that matches
// nothing is consumed to the longest code length, reading then goes on up to
// and past the next 1 bit, and the row ends; the data running out ends it
// too. Either way the row keeps what was decoded before. `coded` (may be
// null) tells whether a whole run was decoded.
int32_t FaxDecode1DRow(const FaxBits& bits, int64_t* position, int32_t width, int32_t* changes,
                       bool* coded = nullptr);

// Decodes a two-dimensional row (T.4 4.2, T.6) against the reference row's
// changes, as FaxDecode1DRow. The mode 0000000 is taken as an EOL: twelve bits
// from its start are consumed and the row ends. `coded` tells whether a
// whole mode (an EOL aside) was decoded.
int32_t FaxDecode2DRow(const FaxBits& bits, int64_t* position, int32_t width, const int32_t* reference,
                       int32_t* changes, bool* coded = nullptr);

// The entries a change list needs for rows of `width` pixels decoded from
// `bits`: a row has fewer changes than pixels, and no more than the bits it
// consumes, plus one. Never more than width + 1 + sentinels.
size_t FaxChangeCapacity(int32_t width, const FaxBits& bits);

// Sets a list to an all-white row of `width` pixels (no changes).
void FaxSetWhite(int32_t* changes, int32_t width);

// Clears the bits of columns [start, end) of a row (1 = white).
void FaxFillBlack(uint8_t* row, int32_t start, int32_t end);

// Writes a row of `bytes` bytes: all white (0xFF), then the black runs of the
// changes cleared.
void FaxRenderRow(const int32_t* changes, int32_t count, int32_t width, uint8_t* row, size_t bytes);

// The reference and current change lists of a decoder, from the core heap.
class FaxChangeRows {
 public:
  FaxChangeRows() = default;
  ~FaxChangeRows();
  FaxChangeRows(const FaxChangeRows&) = delete;
  FaxChangeRows& operator=(const FaxChangeRows&) = delete;

  // Two lists of `capacity` entries for rows of `width` pixels; false when
  // they cannot be allocated. The reference row starts white.
  bool Allocate(int32_t width, size_t capacity);
  int32_t* reference() { return reference_; }
  int32_t* current() { return current_; }
  int32_t reference_count() const { return reference_count_; }
  // The current row, `count` changes, becomes the reference row.
  void Advance(int32_t count);
  void ResetReference();

 private:
  int32_t* reference_ = nullptr;
  int32_t* current_ = nullptr;
  int32_t reference_count_ = 0;
  int32_t width_ = 0;
};
