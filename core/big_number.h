// Arbitrary-precision signed integers (sign and magnitude over 32-bit words,
// least significant first) with the arithmetic that public-key signature
// checks need, and the two checks built on them (core/signature.h).
//
// Results are new numbers. Words come from the core allocator; a number that
// could not get them is failed: it keeps its old capacity, every result
// computed from it is failed too, it equals nothing, and the checks built on
// it answer false. Test IsValid where a result matters.
#pragma once

#include <cstddef>
#include <cstdint>

class ZV_BigNumber {
 public:
  // Zero.
  ZV_BigNumber() = default;
  explicit ZV_BigNumber(uint32_t value);
  // Big-endian bytes; leading zero bytes are skipped, and the size becomes the
  // rounded word count of the rest.
  ZV_BigNumber(const uint8_t* bytes, size_t count);
  ZV_BigNumber(const ZV_BigNumber& other);
  ZV_BigNumber(ZV_BigNumber&& other) noexcept;
  ZV_BigNumber& operator=(const ZV_BigNumber& other);
  ZV_BigNumber& operator=(ZV_BigNumber&& other) noexcept;
  ~ZV_BigNumber();

  // 2^k.
  static ZV_BigNumber PowerOfTwo(uint32_t k);
  // The words reserved for a number of n words: 2, 2, 2, 4, 4, 8, 8, 8, 8 for
  // n = 0..8, then 16, 32, 64, then the next power of two not below n; 0 when
  // that passes 2^31.
  static uint32_t RoundedSize(uint32_t n);

  // One key-blob entry (a 4-byte big-endian byte count, then that many
  // big-endian bytes): the bytes consumed (count + 4), or 0 when the entry
  // runs past the available bytes or memory fails (the number is then
  // unchanged, or failed).
  size_t ReadBlob(const uint8_t* data, size_t available);
  // The value of count big-endian bytes, leading zeros kept as words. False
  // when memory fails.
  bool SetBytes(const uint8_t* bytes, size_t count);
  // The magnitude as exactly count big-endian bytes (zeros in front); false
  // when it needs more, or the number is failed.
  bool GetBytes(uint8_t* out, size_t count) const;

  // The data block as laid out: capacity, size (words in use, perhaps with
  // leading zero words), the words, the sign (0 non-negative, 1 negative).
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetSize() const { return size_; }
  const uint32_t* GetWords() const { return words_; }
  uint32_t GetSign() const { return sign_; }
  bool IsValid() const { return !failed_; }

  // Of the magnitude.
  uint32_t GetByteCount() const { return (GetBitCount() + 7) / 8; }
  uint32_t GetBitCount() const;
  // The size without leading zero words.
  uint32_t GetWordCount() const;
  bool TestBit(uint32_t bit) const;
  bool IsOdd() const { return size_ > 0 && (words_[0] & 1); }
  bool IsEven() const { return !IsOdd(); }
  bool IsZero() const { return GetWordCount() == 0; }
  bool IsNegative() const { return sign_ != 0; }
  bool IsPositive() const { return sign_ == 0 && !IsZero(); }

  // Signed order: -1, 0, 1.
  int Compare(const ZV_BigNumber& other) const;
  // The same against a non-negative word, without making a number of it.
  int CompareWord(uint32_t word) const;

  ZV_BigNumber Negated() const;
  ZV_BigNumber Add(const ZV_BigNumber& other) const;
  ZV_BigNumber Subtract(const ZV_BigNumber& other) const;
  ZV_BigNumber Multiply(const ZV_BigNumber& other) const;
  ZV_BigNumber AddWord(uint32_t word) const;
  ZV_BigNumber MultiplyWord(uint32_t word) const;
  // Of the magnitude, keeping the sign; a negative number shifted to 0 is 0.
  ZV_BigNumber ShiftLeft(uint32_t bits) const;
  ZV_BigNumber ShiftRight(uint32_t bits) const;

  // Euclidean division: this = quotient * divisor + remainder with
  // 0 <= remainder < |divisor|, whatever the signs (floor division when the
  // divisor is positive). Either output may be null. A zero divisor gives
  // false and leaves both untouched; a failed operand or failed memory gives
  // false with failed outputs.
  bool DivMod(const ZV_BigNumber& divisor, ZV_BigNumber* quotient, ZV_BigNumber* remainder) const;
  // The same by one word (remainder in 0..divisor-1); false for 0.
  bool DivModWord(uint32_t divisor, ZV_BigNumber* quotient, uint32_t* remainder) const;
  // The remainder alone (0 for a zero divisor or a failed number).
  uint32_t ModWord(uint32_t divisor) const;

  // base^exponent mod modulus, in 0..modulus-1 (a negative base is reduced
  // first). A failed number for a modulus below 1 or a negative exponent.
  // Odd moduli go through Montgomery multiplication with a sliding window,
  // even ones through square-and-multiply.
  static ZV_BigNumber ModExp(const ZV_BigNumber& base, const ZV_BigNumber& exponent, const ZV_BigNumber& modulus);
  // The inverse modulo a positive modulus, in 1..modulus-1; 0 when none
  // exists (and for a modulus below 2).
  ZV_BigNumber ModInverse(const ZV_BigNumber& modulus) const;

 private:
  // Room for n words (the rounded size); new words are zero. False (and the
  // number failed, its capacity kept) when memory fails.
  bool Reserve(uint32_t n);
  void Trim();
  static ZV_BigNumber MakeFailed();
  static ZV_BigNumber FromMagnitude(const uint32_t* words, uint32_t count, uint32_t sign);
  static ZV_BigNumber AddSigned(const ZV_BigNumber& a, const ZV_BigNumber& b, uint32_t b_sign);

  uint32_t capacity_ = 0;
  uint32_t size_ = 0;
  uint32_t* words_ = nullptr;
  uint32_t sign_ = 0;
  bool failed_ = false;
};

// Equality and order; a failed number equals nothing.
inline bool operator==(const ZV_BigNumber& a, const ZV_BigNumber& b) {
  return a.IsValid() && b.IsValid() && a.Compare(b) == 0;
}
inline bool operator!=(const ZV_BigNumber& a, const ZV_BigNumber& b) { return !(a == b); }
inline bool operator<(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Compare(b) < 0; }
inline bool operator<=(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Compare(b) <= 0; }
inline bool operator>(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Compare(b) > 0; }
inline bool operator>=(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Compare(b) >= 0; }
inline ZV_BigNumber operator+(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Add(b); }
inline ZV_BigNumber operator-(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Subtract(b); }
inline ZV_BigNumber operator*(const ZV_BigNumber& a, const ZV_BigNumber& b) { return a.Multiply(b); }
