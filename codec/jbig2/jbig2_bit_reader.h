// The reader over a JBIG2 data block: bytes big-endian, bits most significant
// first. Positions never pass the end of the data.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_module_interface.h"

class CJBig2_BitReader : public CJBig2_Object {
 public:
  CJBig2_BitReader(CJBig2_Module* module, const uint8_t* data, uint32_t size)
      : CJBig2_Object(module), data_(data), size_(data ? size : 0) {}

  // Reads min(n, bits left) bits into *value, most significant first; -1 when
  // no bit is left at all (n > 0), so a loop of reads always ends with the data.
  int32_t ReadBits(uint32_t n, uint32_t* value);
  // One bit, or -1 at the end.
  int32_t ReadBit(uint32_t* bit);
  // Whole bytes at the byte position (the bit position is ignored); -1, and
  // no move, when they are not all there.
  int32_t ReadByte(uint8_t* value);
  int32_t ReadShort(uint16_t* value);
  int32_t ReadInteger(uint32_t* value);
  // To the next whole byte when the bit position is not 0.
  void AlignByte() {
    if (bit_pos_ != 0) {
      bit_pos_ = 0;
      Advance(1);
    }
  }

  uint32_t GetByteOffset() const { return byte_pos_; }
  uint32_t GetBitPosition() const { return bit_pos_; }
  // Moves to a byte offset (bit position 0), clamped to the end of the data.
  void SetOffset(uint64_t offset) {
    byte_pos_ = offset < size_ ? static_cast<uint32_t>(offset) : size_;
    bit_pos_ = 0;
  }
  // Moves forward `count` bytes, stopping at the end of the data.
  void Advance(uint64_t count) { SetByteOffsetKeepBit(byte_pos_ + count); }
  // Moves to a bit offset, clamped to the end.
  void SetBitOffset(uint64_t bits) {
    if (bits >= static_cast<uint64_t>(size_) * 8) {
      byte_pos_ = size_;
      bit_pos_ = 0;
    } else {
      byte_pos_ = static_cast<uint32_t>(bits >> 3);
      bit_pos_ = static_cast<uint32_t>(bits & 7);
    }
  }
  uint64_t GetBitOffset() const { return static_cast<uint64_t>(byte_pos_) * 8 + bit_pos_; }

  uint32_t GetSize() const { return size_; }
  const uint8_t* GetData() const { return data_; }
  uint32_t BytesLeft() const { return size_ - byte_pos_; }
  const uint8_t* GetPointer() const { return data_ + byte_pos_; }

 private:
  // The bit at the position, which then moves on; the caller checks the end.
  uint32_t NextBit() {
    const uint32_t bit = (data_[byte_pos_] >> (7 - bit_pos_)) & 1;
    if (++bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
    return bit;
  }
  void SetByteOffsetKeepBit(uint64_t offset) {
    if (offset >= size_) {
      byte_pos_ = size_;
      bit_pos_ = 0;
    } else {
      byte_pos_ = static_cast<uint32_t>(offset);
    }
  }

  const uint8_t* data_;
  uint32_t size_;
  uint32_t byte_pos_ = 0;
  uint32_t bit_pos_ = 0;  // the next bit within the current byte, 0 = most significant
};
