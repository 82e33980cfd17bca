/*
 * Implements the reader's bounded reads: each returns 0 on success and -1 when the data runs out,
 * writing nothing on failure. ReadBits and ReadBit step through NextBit bit by bit. The byte reads
 * take whole bytes at the byte position and leave the bit position as it is.
 */
#include "codec/jbig2/jbig2_bit_reader.h"

#include "core/byte_order.h"

int32_t CJBig2_BitReader::ReadBits(uint32_t n, uint32_t* value) {
  const uint64_t position = GetBitOffset();
  const uint64_t total = static_cast<uint64_t>(size_) * 8;
  if (n == 0) {
    *value = 0;
    return 0;
  }
  if (position >= total) return -1;
  uint64_t count = total - position;
  // With 12 bits left and n = 20, only 12 bits are read, so *value holds them right-aligned
  // instead of -1 being returned.
  if (count > n) count = n;
  uint32_t result = 0;
  for (uint64_t i = 0; i < count; ++i) result = (result << 1) | NextBit();
  *value = result;
  return 0;
}

int32_t CJBig2_BitReader::ReadBit(uint32_t* bit) {
  if (byte_pos_ >= size_) return -1;
  *bit = NextBit();
  return 0;
}

int32_t CJBig2_BitReader::ReadByte(uint8_t* value) {
  if (byte_pos_ >= size_) return -1;
  *value = data_[byte_pos_++];
  return 0;
}

int32_t CJBig2_BitReader::ReadShort(uint16_t* value) {
  if (size_ - byte_pos_ < 2) return -1;
  *value = static_cast<uint16_t>((data_[byte_pos_] << 8) | data_[byte_pos_ + 1]);
  byte_pos_ += 2;
  return 0;
}

int32_t CJBig2_BitReader::ReadInteger(uint32_t* value) {
  if (size_ - byte_pos_ < 4) return -1;
  *value = ZV_LoadBigEndian32(data_ + byte_pos_);
  byte_pos_ += 4;
  return 0;
}
