/*
 * Codes 1-bit rows in T.6 two-dimensional coding into a heap buffer. FaxBitWriter packs codes most
 * significant bit first. FaxRowChanges turns a row into the columns where its colour flips, padded
 * with sentinels equal to the width. FaxEncode2DRow codes those changes against the previous row's
 * list. FaxG4Encoder::Encode runs the rows top to bottom, with FaxChangeRows making each row's
 * list the next row's reference, and then Finish hands the buffer over.
 */
#include "codec/fax_encoder.h"

#include "codec/fax_row_decoder.h"
#include "codec/fax_tables.h"
#include "core/memory.h"

FaxBitWriter::~FaxBitWriter() { ZV_Release(buffer_, 0); }

void FaxBitWriter::Put(uint32_t bits, int length) {
  // Fewer than 8 bits are left pending between calls and length is at most 16, so at most 23 bits
  // are held: pending 101 followed by Put(0b11110, 5) gives 10111110, which is emitted.
  pending_ = (pending_ << length) | (bits & ((1u << length) - 1));
  pending_count_ += length;
  while (pending_count_ >= 8) {
    pending_count_ -= 8;
    Emit(static_cast<uint8_t>(pending_ >> pending_count_));
  }
  // Drops the bits already emitted, leaving zero once pending_count_ is 0.
  pending_ &= (1u << pending_count_) - 1;
}

void FaxBitWriter::Emit(uint8_t byte) {
  if (failed_) return;
  if (size_ == capacity_) {
    // Grows by half (at least 10 KB) so that long outputs are not copied over
    // and over.
    size_t grown = capacity_ + (capacity_ / 2 > 10240 ? capacity_ / 2 : 10240);
    if (grown > ZV_MAX_ALLOCATION_SIZE) grown = ZV_MAX_ALLOCATION_SIZE;
    // At the allocation cap, grown equals capacity_, so the writer fails rather than reallocating
    // to the same size.
    auto* bigger = grown > capacity_ ? static_cast<uint8_t*>(ZV_Reallocate(buffer_, grown, 1, ZV_ALLOC_MAY_FAIL))
                                     : nullptr;
    if (!bigger) {
      failed_ = true;
      return;
    }
    buffer_ = bigger;
    capacity_ = grown;
  }
  buffer_[size_++] = byte;
}

bool FaxBitWriter::Finish(uint8_t** out, uint32_t* size) {
  // Pads the last byte with zero bits.
  if (pending_count_ > 0) Put(0, 8 - pending_count_);
  *out = nullptr;
  *size = 0;
  if (failed_ || size_ == 0) return false;
  *out = buffer_;
  *size = static_cast<uint32_t>(size_);
  buffer_ = nullptr;
  size_ = capacity_ = 0;
  return true;
}

namespace {

// The first column from x on whose pixel is black (or white), or the width.
int32_t NextPixel(const uint8_t* row, int32_t x, int32_t width, bool black) {
  const uint8_t flip = black ? 0xFF : 0x00;  // the pixels sought become 1 bits
  int32_t byte = x >> 3;
  const int32_t last = (width - 1) >> 3;
  // Masks off the columns left of x in the first byte.
  uint32_t bits = static_cast<uint8_t>(row[byte] ^ flip) & (0xFFu >> (x & 7));
  while (bits == 0) {
    if (++byte > last) return width;
    bits = static_cast<uint8_t>(row[byte] ^ flip);
  }
  // bits holds one byte in a 32-bit value, so clz counts 24 extra zeros: 0x20 gives 26, column 2
  // of the byte.
  const int32_t found = byte * 8 + __builtin_clz(bits) - 24;
  // Padding bits past the width in the last byte can match, so the result is clamped to the width.
  return found < width ? found : width;
}

void PutCode(FaxBitWriter& writer, const FaxRunCode& code) { writer.Put(code.bits, code.length); }

void PutMode(FaxBitWriter& writer, FaxMode mode) {
  const FaxModeCode& code = kFaxModeCodes[static_cast<int>(mode)];
  writer.Put(code.bits, code.length);
}

}  // namespace

int32_t FaxRowChanges(const uint8_t* row, int32_t width, int32_t* changes) {
  int32_t count = 0;
  bool black = false;  // the colour left of x
  // Rows start white, so the list alternates between white-to-black and black-to-white changes:
  // width 8, byte 0xF0 gives [4], then sentinels of 8.
  for (int32_t x = 0; (x = NextPixel(row, x, width, !black)) < width; black = !black) changes[count++] = x;
  for (int32_t i = 0; i < kFaxChangeSentinels; ++i) changes[count + i] = width;
  return count;
}

void FaxEncodeRun(FaxBitWriter& writer, int32_t run, bool black) {
  // 3000 codes as 2560, then the make-up code for 384, then the terminating code for 56.
  for (; run >= 2560; run -= 2560) PutCode(writer, FaxMakeUpCode(black, 2560));
  if (run >= 64) {
    PutCode(writer, FaxMakeUpCode(black, run));
    run %= 64;
  }
  PutCode(writer, FaxTerminatingCode(black, run));
}

void FaxEncode2DRow(FaxBitWriter& writer, const int32_t* changes, const int32_t* reference, int32_t width) {
  int32_t a0 = -1;
  int32_t colour = 0;  // 0 white, 1 black
  int32_t a = 0;       // index of a1 in the row's list
  int32_t b = 0;       // index of b1 in the reference list
  while (a0 < width) {
    // a1: the first change right of a0, which is always to the other colour;
    // b1, b2 as the decoder finds them.
    while (changes[a] <= a0) ++a;
    const int32_t a1 = changes[a];
    while (b > 0 && reference[b - 1] > a0) --b;
    while (reference[b] <= a0) ++b;
    // b1 must change to the colour opposite a0's, which is an even index when a0 is white and an
    // odd one when it is black.
    b += (b & 1) ^ colour;
    const int32_t b1 = reference[b];
    const int32_t b2 = reference[b + 1];
    if (b2 < a1) {
      PutMode(writer, FaxMode::kPass);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      PutMode(writer, FaxVerticalMode(a1 - b1));
      a0 = a1;
      colour ^= 1;
    } else {
      const int32_t a2 = changes[a + 1];
      PutMode(writer, FaxMode::kHorizontal);
      // a0 starts at -1, before the row, so the first run counts from column 0.
      FaxEncodeRun(writer, a1 - (a0 < 0 ? 0 : a0), colour != 0);
      FaxEncodeRun(writer, a2 - a1, colour == 0);
      a0 = a2;
    }
  }
}

bool FaxG4Encoder::Encode(uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  FaxChangeRows rows;
  if (!rows.Allocate(width_, static_cast<size_t>(width_) + 1 + kFaxChangeSentinels)) return false;
  FaxBitWriter writer;
  // Stops early once the writer fails, and Finish then reports false.
  for (int32_t y = 0; y < height_ && !writer.failed(); ++y) {
    const int32_t count = FaxRowChanges(source_ + static_cast<size_t>(y) * pitch_, width_, rows.current());
    FaxEncode2DRow(writer, rows.current(), rows.reference(), width_);
    rows.Advance(count);
  }
  return writer.Finish(out, out_size);
}
