/*
 * Decodes RunLength-coded data one row at a time into a zeroed buffer of whole 32-bit words.
 * Create walks the stream once to refuse data too short for the image. ReadNextLine then fills
 * rows, carrying a run that spans rows in run_byte_ and offset_, and Rewind goes back to the first
 * row. Length byte 128, or the end of the data, ends decoding.
 */
#include "codec/run_length_decoder.h"

#include <cstring>

CCodec_RLScanlineDecoder::~CCodec_RLScanlineDecoder() { ZV_Release(row_, 0); }

uint64_t CCodec_RLScanlineDecoder::DecodedSize(const uint8_t* source, uint32_t size) {
  uint64_t total = 0;
  uint32_t i = 0;
  while (i < size) {
    const uint8_t length = source[i];
    const uint32_t after = size - i - 1;  // bytes after the length byte
    if (length < 128) {
      // A literal cut short by the end of the data counts only what is there.
      total += length + 1u < after ? length + 1u : after;
      // E.g. length 2 with 5 bytes after counts 3 and steps 4; with 1 byte after it counts 1 and
      // steps to the end.
      i += after < length + 1u ? after + 1 : length + 2u;
    } else if (length > 128) {
      if (after > 0) total += 257u - length;
      i += after > 0 ? 2 : 1;
    } else {
      break;
    }
    // Stops early: a total past 32 bits already covers any image Create accepts.
    if (total > UINT32_MAX) return UINT64_MAX;
  }
  return total;
}

bool CCodec_RLScanlineDecoder::Create(const uint8_t* source, uint32_t size, int32_t width, int32_t height,
                                      int32_t components, int32_t bits) {
  uint64_t row_bits = 0;
  uint64_t image_bits = 0;
  if (!SetImageGeometry(width, height, components, bits, &row_bits) ||
      __builtin_mul_overflow(row_bits, static_cast<uint64_t>(height), &image_bits)) {
    return false;
  }
  // E.g. 10 pixels of 3 8-bit components: 240 bits, 8 words, a pitch of 32 bytes against 30 row
  // bytes.
  const uint64_t pitch = (row_bits / 32 + (row_bits % 32 != 0)) * 4;  // whole 32-bit words
  if (pitch > ZV_MAX_ALLOCATION_SIZE) return false;
  // The stream must hold the whole image: one walk over it before any row.
  const uint64_t needed = image_bits / 8 + (image_bits % 8 != 0);
  if (DecodedSize(source, size) < needed || needed > UINT32_MAX) return false;

  source_ = source;
  source_size_ = size;
  pitch_ = static_cast<int32_t>(pitch);
  row_bytes_ = static_cast<uint32_t>((row_bits + 7) / 8);
  row_ = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(pitch), 1, ZV_ALLOC_MAY_FAIL));
  if (!row_) return false;
  std::memset(row_, 0, static_cast<size_t>(pitch));
  return true;
}

bool CCodec_RLScanlineDecoder::Rewind() {
  std::memset(row_, 0, static_cast<size_t>(pitch_));
  offset_ = 0;
  end_ = false;
  run_byte_ = 0;
  return true;
}

void CCodec_RLScanlineDecoder::FetchRunByte() {
  if (offset_ < source_size_) {
    run_byte_ = source_[offset_++];
  } else {
    // 128 marks the end of data, which ReadNextLine stops on.
    run_byte_ = 128;
  }
}

void CCodec_RLScanlineDecoder::ConsumeRun(uint32_t n) {
  if (run_byte_ > 128) {
    // A repeat run leaves 257 − run_byte_ copies, and taking some raises run_byte_: 250 (7 copies)
    // less 3 becomes 253 (4 copies).
    if (n < 257u - run_byte_) {
      run_byte_ = static_cast<uint8_t>(run_byte_ + n);
      return;
    }
    if (offset_ < source_size_) ++offset_;  // past the repeated byte
    FetchRunByte();
    return;
  }
  offset_ += n;
  if (n < run_byte_ + 1u) {
    // A literal keeps run_byte_ + 1 − n bytes: 5 less 4 becomes 1, with 2 bytes left.
    run_byte_ = static_cast<uint8_t>(run_byte_ - n);
    if (offset_ >= source_size_) run_byte_ = 128;
    return;
  }
  FetchRunByte();
}

const uint8_t* CCodec_RLScanlineDecoder::ReadNextLine() {
  // offset_ 0 means nothing has been read since Create or Rewind, so the first length byte is
  // fetched.
  if (offset_ == 0) {
    FetchRunByte();
  } else if (end_) {
    return nullptr;
  }
  // Cleared each row, so a row cut short by the end of data ends in zeros.
  std::memset(row_, 0, static_cast<size_t>(pitch_));
  uint32_t column = 0;
  bool full = false;
  while (offset_ < source_size_ && !full) {
    if (run_byte_ == 128) {
      end_ = true;
      break;
    }
    const uint32_t room = row_bytes_ - column;
    uint32_t count;
    if (run_byte_ > 128) {
      count = 257u - run_byte_;
      if (count >= room) {
        count = room;
        full = true;
      }
      std::memset(row_ + column, source_[offset_], count);
    } else {
      count = run_byte_ + 1u;
      if (count >= room) {
        count = room;
        full = true;
      }
      const uint32_t available = source_size_ - offset_;
      if (count >= available) {
        count = available;
        end_ = true;
      }
      std::memcpy(row_ + column, source_ + offset_, count);
    }
    column += count;
    ConsumeRun(count);
  }
  return row_;
}
