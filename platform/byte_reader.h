// Little-endian reads from a block of outside data (packed resources, binary
// templates) where every read is checked against the block's end: a read that
// does not fit gives 0 and leaves the reader failed, so a parser can read a
// whole record and test once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ByteReader {
 public:
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  size_t remaining() const { return ok_ ? size_ - position_ : 0; }

  // The next n bytes, or null (and failed) when fewer remain.
  const uint8_t* Take(size_t n) {
    if (!ok_ || n > size_ - position_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* at = data_ + position_;
    position_ += n;
    return at;
  }
  bool Skip(size_t n) { return Take(n) != nullptr || n == 0; }
  bool Seek(size_t position) {
    if (!ok_ || position > size_) return ok_ = false;
    position_ = position;
    return true;
  }
  // To the next multiple of `unit` from the block's start; padding cut off by
  // the block's end is no failure (compilers leave the last item unpadded).
  bool Align(size_t unit) {
    if (!ok_) return false;
    const size_t padding = (unit - position_ % unit) % unit;
    position_ = padding < size_ - position_ ? position_ + padding : size_;
    return true;
  }

  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                   static_cast<uint32_t>(p[3]) << 24
             : 0;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // A zero-terminated UTF-16 text; false when the block ends first.
  bool Text16(std::u16string* text) {
    text->clear();
    for (;;) {
      const uint16_t unit = U16();
      if (!ok_) return false;
      if (unit == 0) return true;
      text->push_back(static_cast<char16_t>(unit));
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace platform
