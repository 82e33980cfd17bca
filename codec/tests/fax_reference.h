// A second fax decoder written the plain way, for comparing with the module's
// table-driven one: codes read one bit at a time and matched against the code
// list of their length, rows kept as bits, b1 and b2 found by walking the
// reference row's pixels, black runs cleared pixel by pixel. It follows the
// same rules for damaged data, EOLs and the end of the data (positions kept
// within the row, a0 never moving back, the bits a failed code consumes), so
// the two must agree bit for bit on any input. Being written to the same
// rules, it cannot tell whether a rule is right: the tests check the rules
// themselves on hand-worked rows. Used by the tests and the fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/fax_tables.h"

namespace fax_reference {

class Bits {
 public:
  Bits(const uint8_t* data, uint32_t size, int64_t position)
      : data_(data), end_(static_cast<int64_t>(size) * 8), position_(position) {}
  // The next bit, or -1 at the end.
  int Next() {
    if (position_ >= end_) return -1;
    const int bit = (data_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
    ++position_;
    return bit;
  }
  int64_t position() const { return position_; }
  int64_t end() const { return end_; }
  void Seek(int64_t position) { position_ = position < end_ ? position : end_; }

 private:
  const uint8_t* data_;
  int64_t end_;
  int64_t position_;
};

// One code of the colour's table: its run, or -1 (at the end of the data, or
// past the longest length's bits when nothing matched up to it).
inline int32_t ReadCode(Bits& bits, bool black) {
  const FaxRunCode* codes = black ? kFaxBlackCodes : kFaxWhiteCodes;
  const int longest = black ? kFaxBlackMaxLength : kFaxWhiteMaxLength;
  uint32_t value = 0;
  for (int length = 1; length <= longest; ++length) {
    const int bit = bits.Next();
    if (bit < 0) return -1;
    value = value << 1 | static_cast<uint32_t>(bit);
    for (size_t i = 0; i < kFaxRunCodeCount; ++i) {
      if (codes[i].length == length && codes[i].bits == value) return codes[i].run;
    }
  }
  return -1;
}

// Codes summed up to a terminating code; -1 on failure.
inline int64_t ReadRun(Bits& bits, bool black) {
  int64_t run = 0;
  for (;;) {
    const int32_t code = ReadCode(bits, black);
    if (code < 0) return -1;
    run += code;
    if (code < 64) return run;
  }
}

inline bool SkipEol(Bits& bits) {
  const int64_t start = bits.position();
  int zeros = 0;
  for (;;) {
    const int bit = bits.Next();
    if (bit < 0) break;
    if (bit == 1) {
      if (zeros >= 11) return true;
      break;
    }
    ++zeros;
  }
  bits.Seek(start);
  return false;
}

// Pixels of a row of bits, 1 = white; column -1 is white.
inline bool IsBlack(const uint8_t* row, int64_t x) { return x >= 0 && ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0; }

inline void FillBlack(uint8_t* row, int64_t from, int64_t to) {
  for (int64_t x = from < 0 ? 0 : from; x < to; ++x) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

// Returns whether a whole run was decoded.
inline bool Decode1D(Bits& bits, int64_t width, uint8_t* row) {
  int64_t a0 = 0;
  bool black = false;
  bool coded = false;
  for (;;) {
    const int64_t run = ReadRun(bits, black);
    if (run < 0) {
      for (int bit = 0; bit == 0;) bit = bits.Next();  // up to and past the next 1, or the end
      return coded;
    }
    coded = true;
    const int64_t a1 = a0 + run < width ? a0 + run : width;
    if (black) FillBlack(row, a0, a1);
    a0 = a1;
    if (a0 >= width) return coded;
    black = !black;
  }
}

// The 2-D mode at the position, or -1 at the end of the data.
inline int ReadMode(Bits& bits) {
  uint32_t value = 0;
  for (int length = 1; length <= 7; ++length) {
    const int bit = bits.Next();
    if (bit < 0) return -1;
    value = value << 1 | static_cast<uint32_t>(bit);
    for (int mode = 0; mode <= static_cast<int>(FaxMode::kEol); ++mode) {
      if (kFaxModeCodes[mode].length == length && kFaxModeCodes[mode].bits == value) return mode;
    }
  }
  return -1;  // not reached: the mode codes cover every 7 bits
}

// Returns whether a whole mode other than an EOL was decoded.
inline bool Decode2D(Bits& bits, int64_t width, const uint8_t* reference, uint8_t* row) {
  int64_t a0 = -1;
  bool black = false;
  bool coded = false;
  while (a0 < width) {
    const int64_t start = bits.position();
    const int mode = ReadMode(bits);
    if (mode < 0) return coded;
    int64_t b1 = width;
    for (int64_t x = a0 + 1; x < width; ++x) {
      if (IsBlack(reference, x) != IsBlack(reference, x - 1) && IsBlack(reference, x) != black) {
        b1 = x;
        break;
      }
    }
    int64_t b2 = width;
    for (int64_t x = b1 + 1; x < width; ++x) {
      if (IsBlack(reference, x) != IsBlack(reference, x - 1)) {
        b2 = x;
        break;
      }
    }
    if (mode <= static_cast<int>(FaxMode::kVerticalR3)) {
      coded = true;
      int64_t a1 = b1 + mode - 3;
      if (a1 < 0 || a1 < a0) return coded;
      if (a1 > width) a1 = width;
      if (black) FillBlack(row, a0, a1);
      if (a1 >= width) return coded;
      a0 = a1;
      black = !black;
    } else if (mode == static_cast<int>(FaxMode::kHorizontal)) {
      const int64_t run1 = ReadRun(bits, black);
      if (run1 < 0) return coded;
      const int64_t run2 = ReadRun(bits, !black);
      if (run2 < 0) return coded;
      coded = true;
      const int64_t from = a0 < 0 ? 0 : a0;
      const int64_t a1 = from + run1 < width ? from + run1 : width;
      const int64_t a2 = a1 + run2 < width ? a1 + run2 : width;
      if (black) {
        FillBlack(row, from, a1);
      } else {
        FillBlack(row, a1, a2);
      }
      a0 = a2;
    } else if (mode == static_cast<int>(FaxMode::kPass)) {
      coded = true;
      if (black) FillBlack(row, a0, b2);
      a0 = b2;
    } else if (mode == static_cast<int>(FaxMode::kExtension)) {
      for (int i = 0; i < 3; ++i) {
        if (bits.Next() < 0) return coded;
      }
      coded = true;
    } else {
      bits.Seek(start + 12);
      return coded;
    }
  }
  return coded;
}

// The row decoder's steps, row after row.
class Decoder {
 public:
  Decoder(const uint8_t* data, uint32_t size, int32_t k, bool end_of_line, bool byte_align, bool black_is_1,
          int32_t columns)
      : data_(data),
        bits_(data, size, 0),
        k_(k),
        end_of_line_(end_of_line),
        byte_align_(byte_align),
        black_is_1_(black_is_1),
        width_(columns),
        pitch_((static_cast<size_t>(columns) + 31) / 32 * 4),
        row_(pitch_),
        reference_(pitch_, 0xFF) {}

  // The next row (pitch bytes), or null past the end of the data.
  const uint8_t* Next() {
    if (ended_) return nullptr;
    int eols = eol_after_row_ ? 1 : 0;
    eol_after_row_ = false;
    if (!eols_in_use_) Align();
    while (eols < 2 && SkipEol(bits_)) {
      ++eols;
      eols_in_use_ = true;
    }
    Align();
    if (eols >= 2 || bits_.position() >= bits_.end()) return End();
    std::memset(row_.data(), 0xFF, pitch_);
    bool two_dimensional = k_ < 0;
    if (k_ > 0) {
      two_dimensional = bits_.Next() == 0;
      const int64_t tag_end = bits_.position();
      if (SkipEol(bits_)) return End();
      bits_.Seek(tag_end);
    }
    const bool coded = two_dimensional ? Decode2D(bits_, width_, reference_.data(), row_.data())
                                       : Decode1D(bits_, width_, row_.data());
    if (!coded && bits_.position() >= bits_.end()) return End();
    if (k_ != 0) reference_ = row_;
    if (end_of_line_) eol_after_row_ = SkipEol(bits_);
    if (black_is_1_) {
      for (uint8_t& byte : row_) byte = static_cast<uint8_t>(~byte);
    }
    return row_.data();
  }
  size_t pitch() const { return pitch_; }
  int64_t position() const { return bits_.position(); }

 private:
  const uint8_t* End() {
    ended_ = true;
    return nullptr;
  }
  // To the next byte boundary when the bits skipped are all 0; a 1 among
  // them turns alignment off for the rest.
  void Align() {
    const int64_t position = bits_.position();
    if (!byte_align_ || position % 8 == 0 || position >= bits_.end()) return;
    const int64_t boundary = (position + 7) / 8 * 8;
    bool ones = false;
    for (int64_t p = position; p < boundary; ++p) ones |= ((data_[p >> 3] >> (7 - (p & 7))) & 1) != 0;
    if (ones) {
      byte_align_ = false;
    } else {
      bits_.Seek(boundary);
    }
  }

  const uint8_t* data_;
  Bits bits_;
  int32_t k_;
  bool end_of_line_;
  bool byte_align_;
  bool black_is_1_;
  int64_t width_;
  size_t pitch_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> reference_;
  bool ended_ = false;
  bool eol_after_row_ = false;
  bool eols_in_use_ = end_of_line_;
};

// FaxG4Decode's rows: (width + 7) / 8 bytes each, 1 = white. Returns the
// position after them.
inline int64_t G4Decode(const uint8_t* data, uint32_t size, int64_t position, int32_t width, int32_t height,
                        std::vector<uint8_t>* rows) {
  const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
  rows->assign(row_bytes * static_cast<size_t>(height), 0xFF);
  std::vector<uint8_t> white(row_bytes, 0xFF);
  Bits bits(data, size, position);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* reference = y == 0 ? white.data() : rows->data() + (y - 1) * row_bytes;
    Decode2D(bits, width, reference, rows->data() + y * row_bytes);
  }
  return bits.position();
}

}  // namespace fax_reference
