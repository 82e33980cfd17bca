// T.6 (Group 4) coding of 1-bit rows, for the PostScript writer's images.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits appended most significant first to a buffer from the core heap that
// grows as needed.
class FaxBitWriter {
 public:
  FaxBitWriter() = default;
  ~FaxBitWriter();
  FaxBitWriter(const FaxBitWriter&) = delete;
  FaxBitWriter& operator=(const FaxBitWriter&) = delete;

  // Appends the low `length` bits of `bits` (length at most 16).
  void Put(uint32_t bits, int length);
  // True once memory ran out (or the output would pass the largest
  // allocation); what follows is dropped.
  bool failed() const { return failed_; }
  // Completes the last byte with zero bits and hands over the buffer; false,
  // with *out null and *size 0, after a failure or when nothing was written.
  bool Finish(uint8_t** out, uint32_t* size);

 private:
  void Emit(uint8_t byte);

  uint8_t* buffer_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  uint32_t pending_ = 0;  // the bits not yet in a whole byte
  int pending_count_ = 0;
  bool failed_ = false;
};

// The changing elements of a row of bits (1 = white, `width` pixels) as the
// row decoder keeps them, sentinels included; returns their count. The list
// needs width + 1 + kFaxChangeSentinels entries.
int32_t FaxRowChanges(const uint8_t* row, int32_t width, int32_t* changes);

// A run in the colour's codes: as many 2560 codes as fit, then the make-up
// code of the multiple of 64 when 64 or more are left, then the terminating
// code of the rest.
void FaxEncodeRun(FaxBitWriter& writer, int32_t run, bool black);

// One row of T.6 coding (T.4 4.2.1.3) from its changes against the reference
// row's.
void FaxEncode2DRow(FaxBitWriter& writer, const int32_t* changes, const int32_t* reference, int32_t width);

class FaxG4Encoder {
 public:
  // Rows of `width` pixels, `pitch` bytes apart (at least (width + 7) / 8).
  FaxG4Encoder(const uint8_t* source, int32_t width, int32_t height, int32_t pitch)
      : source_(source), width_(width), height_(height), pitch_(pitch) {}

  // Codes every row, the first against an all-white row, into a new buffer
  // (free with ZV_Release); no EOL or end-of-block code. False, with *out
  // null and *out_size 0, when memory runs out.
  bool Encode(uint8_t** out, uint32_t* out_size);

 private:
  const uint8_t* source_;
  int32_t width_;
  int32_t height_;
  int32_t pitch_;
};
