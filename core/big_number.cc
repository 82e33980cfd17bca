/*
 * Implements signed sign-and-magnitude integers on top of the zv_words word routines. Each
 * operation checks its operands' failed flags, reserves words for a fresh result, lets a zv_words
 * routine fill them, then Trim drops leading zero words and clears the sign of zero. Reserve is
 * the one path that grows a number's block; when the allocator returns null it marks the number
 * failed and keeps the old block, and MakeFailed carries that state into results. DivMod always
 * leaves a non-negative remainder, and ModExp and ModInverse build on it, with odd moduli passed
 * to zv_words::MontgomeryPower.
 */
#include "core/big_number.h"

#include <cstring>
#include <utility>

#include "core/big_number_words.h"
#include "core/byte_order.h"
#include "core/memory.h"

using zv_words::Normalized;
using zv_words::Word;

namespace {

// Sizes stay within what the allocator hands out (0x7FFFFFFF bytes).
constexpr uint32_t kMaxWords = 0x1FFFFFFF;

// Words of scratch from the core allocator, released with the holder.
class ScratchWords {
 public:
  // A count of zero or above kMaxWords gives a null pointer without calling the allocator, so
  // callers test get(). DivMod asks for un + vn + 1 words, enough for zv_words::Divide's
  // normalised dividend (un + 1 words) and divisor (vn words).
  explicit ScratchWords(uint64_t count)
      : words_(count == 0 || count > kMaxWords ? nullptr : static_cast<Word*>(ZV_Allocate(count, sizeof(Word), 0))) {}
  ~ScratchWords() { ZV_Release(words_, 0); }
  ScratchWords(const ScratchWords&) = delete;
  ScratchWords& operator=(const ScratchWords&) = delete;
  Word* get() const { return words_; }

 private:
  Word* words_;
};

}  // namespace

uint32_t ZV_BigNumber::RoundedSize(uint32_t n) {
  static const uint8_t kSmall[9] = {2, 2, 2, 4, 4, 8, 8, 8, 8};
  // n = 5 gives kSmall[5] = 8; n = 300 doubles 128 to 256 to 512.
  if (n <= 8) return kSmall[n];
  if (n <= 16) return 16;
  if (n <= 32) return 32;
  if (n <= 64) return 64;
  // Above 2^31 the doubling could pass the largest power of two a uint32_t holds, so 0 is returned
  // instead.
  if (n > 0x80000000u) return 0;
  uint32_t size = 128;
  while (size < n) size <<= 1;
  return size;
}

bool ZV_BigNumber::Reserve(uint32_t n) {
  if (n <= capacity_) return true;
  const uint32_t rounded = RoundedSize(n);
  // Rounded sizes above kMaxWords + 1 are refused before allocating, which keeps rounded *
  // sizeof(Word) inside the allocator's byte bound.
  auto* words = rounded == 0 || rounded > kMaxWords + 1
                    ? nullptr
                    : static_cast<Word*>(ZV_Allocate(rounded, sizeof(Word), 0));
  if (!words) {
    failed_ = true;
    return false;
  }
  // Every word from size_ up to the new capacity is zeroed; PowerOfTwo, for one, writes a single
  // word and relies on the rest being zero.
  if (size_ > 0) std::memcpy(words, words_, size_ * sizeof(Word));
  std::memset(words + size_, 0, (rounded - size_) * sizeof(Word));
  ZV_Release(words_, 0);
  words_ = words;
  capacity_ = rounded;
  return true;
}

void ZV_BigNumber::Trim() {
  // Normalized gives the count without leading zero words; a zero result loses its sign, so no
  // negative zero survives.
  size_ = Normalized(words_, size_);
  if (size_ == 0) sign_ = 0;
}

ZV_BigNumber ZV_BigNumber::MakeFailed() {
  ZV_BigNumber failed;
  failed.failed_ = true;
  return failed;
}

ZV_BigNumber ZV_BigNumber::FromMagnitude(const Word* words, uint32_t count, uint32_t sign) {
  ZV_BigNumber number;
  // Only the words below the top zero words are copied; on a failed Reserve the result is a failed
  // zero.
  count = Normalized(words, count);
  if (!number.Reserve(count)) return number;
  if (count > 0) std::memcpy(number.words_, words, count * sizeof(Word));
  number.size_ = count;
  number.sign_ = count > 0 ? sign : 0;
  return number;
}

ZV_BigNumber::ZV_BigNumber(uint32_t value) {
  // RoundedSize(1) reserves two words; a value of 0 leaves size 1 with a zero word, which
  // GetWordCount still reads as zero.
  if (!Reserve(1)) return;
  words_[0] = value;
  size_ = 1;
}

ZV_BigNumber::ZV_BigNumber(const uint8_t* bytes, size_t count) {
  while (count > 0 && *bytes == 0) {
    ++bytes;
    --count;
  }
  // Checked before the word count is taken, so the narrowing to uint32_t below cannot truncate.
  if (count > static_cast<size_t>(kMaxWords) * 4) {
    failed_ = true;
    return;
  }
  // Nine bytes need three words, rounded to four, so size_ becomes 4 with one leading zero word;
  // SetBytes and Reserve mark the number failed themselves.
  const uint32_t rounded = RoundedSize(static_cast<uint32_t>((count + 3) / 4));
  if (rounded == 0 || !SetBytes(bytes, count) || !Reserve(rounded)) return;
  size_ = rounded;
}

// Reserve rounds other.size_, not its word count, so leading zero words in other are copied too; a
// failed Reserve leaves a failed zero.
ZV_BigNumber::ZV_BigNumber(const ZV_BigNumber& other) : sign_(other.sign_), failed_(other.failed_) {
  if (!Reserve(other.size_)) return;
  if (other.size_ > 0) std::memcpy(words_, other.words_, other.size_ * sizeof(Word));
  size_ = other.size_;
}

ZV_BigNumber::ZV_BigNumber(ZV_BigNumber&& other) noexcept
    : capacity_(other.capacity_), size_(other.size_), words_(other.words_), sign_(other.sign_),
      failed_(other.failed_) {
  // other is left as an empty zero that its destructor can release.
  other.capacity_ = other.size_ = other.sign_ = 0;
  other.words_ = nullptr;
  other.failed_ = false;
}

ZV_BigNumber& ZV_BigNumber::operator=(const ZV_BigNumber& other) {
  // The copy is made before the move releases the old block, so a failed copy leaves this a failed
  // zero.
  if (this != &other) *this = ZV_BigNumber(other);
  return *this;
}

ZV_BigNumber& ZV_BigNumber::operator=(ZV_BigNumber&& other) noexcept {
  if (this != &other) {
    // The self check keeps a number from releasing the words it is about to take.
    ZV_Release(words_, 0);
    capacity_ = other.capacity_;
    size_ = other.size_;
    words_ = other.words_;
    sign_ = other.sign_;
    failed_ = other.failed_;
    other.capacity_ = other.size_ = other.sign_ = 0;
    other.words_ = nullptr;
    other.failed_ = false;
  }
  return *this;
}

ZV_BigNumber::~ZV_BigNumber() { ZV_Release(words_, 0); }

ZV_BigNumber ZV_BigNumber::PowerOfTwo(uint32_t k) {
  ZV_BigNumber number;
  const uint32_t words = k / 32 + 1;
  if (!number.Reserve(words)) return number;
  // k = 40 gives words = 2, and word 1 gets 1 << 8, which is 2^40; size_ counts every reserved
  // word up to it.
  number.words_[k / 32] = Word{1} << (k % 32);
  number.size_ = words;
  return number;
}

// Unlike the byte constructor, leading zero bytes stay as words. For bytes 01 02 03 04 05, the 05
// lands in the low byte of word 0 and the 01 in the low byte of word 1.
bool ZV_BigNumber::SetBytes(const uint8_t* bytes, size_t count) {
  if (count > static_cast<size_t>(kMaxWords) * 4) {
    failed_ = true;
    return false;
  }
  const auto words = static_cast<uint32_t>((count + 3) / 4);
  if (!Reserve(words)) return false;
  // The loop ORs bytes into place, so old words must be cleared first.
  if (capacity_ > 0) std::memset(words_, 0, capacity_ * sizeof(Word));
  for (size_t i = 0; i < count; ++i) {
    const size_t from_end = count - 1 - i;
    words_[from_end / 4] |= static_cast<Word>(bytes[i]) << (8 * (from_end % 4));
  }
  size_ = words;
  sign_ = 0;
  // A successful load clears an earlier failure, since the number now holds a complete value.
  failed_ = false;
  return true;
}

size_t ZV_BigNumber::ReadBlob(const uint8_t* data, size_t available) {
  if (!data || available < 4) return 0;
  const size_t count = ZV_LoadBigEndian32(data);
  // Written as available - 4 so the bound cannot overflow; with available = 10 and count = 6 the
  // entry takes all 10 bytes.
  if (count > available - 4) return 0;
  // Built in a temporary and moved in only on success, so a short entry leaves the number as it
  // was.
  ZV_BigNumber value(data + 4, count);
  if (!value.IsValid()) {
    failed_ = true;
    return 0;
  }
  *this = std::move(value);
  return count + 4;
}

bool ZV_BigNumber::GetBytes(uint8_t* out, size_t count) const {
  if (failed_ || GetByteCount() > count) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t from_end = count - 1 - i;
    // Byte i of out takes byte position count - 1 - i of the magnitude, and positions past size_
    // give 0, so 0x0102 in four bytes is 00 00 01 02; the sign is not written.
    out[i] = from_end / 4 < size_ ? static_cast<uint8_t>(words_[from_end / 4] >> (8 * (from_end % 4))) : 0;
  }
  return true;
}

uint32_t ZV_BigNumber::GetWordCount() const { return Normalized(words_, size_); }

uint32_t ZV_BigNumber::GetBitCount() const {
  const uint32_t n = GetWordCount();
  if (n == 0) return 0;
  // Words 0x5, 0x1 give 32 * 1 + (32 - 31) = 33 bits; the top word is non-zero here, which
  // __builtin_clz needs.
  return 32 * (n - 1) + (32 - static_cast<uint32_t>(__builtin_clz(words_[n - 1])));
}

bool ZV_BigNumber::TestBit(uint32_t bit) const {
  // Bits at or past size_ read as 0, so any index is accepted.
  return bit / 32 < size_ && ((words_[bit / 32] >> (bit % 32)) & 1);
}

int ZV_BigNumber::Compare(const ZV_BigNumber& other) const {
  // A sign on a zero magnitude is ignored, so zero equals zero whatever its sign.
  const bool negative = sign_ && !IsZero();
  const bool other_negative = other.sign_ && !other.IsZero();
  if (negative != other_negative) return negative ? -1 : 1;
  const int magnitude = zv_words::Compare(words_, GetWordCount(), other.words_, other.GetWordCount());
  // Both negative flips the magnitude order: -5 against -3 has magnitude order 1 and returns -1.
  return negative ? -magnitude : magnitude;
}

int ZV_BigNumber::CompareWord(uint32_t word) const {
  const uint32_t n = GetWordCount();
  if (n == 0) return word == 0 ? 0 : -1;
  // Any non-zero negative number is below a word before its magnitude is read.
  if (sign_) return -1;
  if (n > 1 || words_[0] > word) return 1;
  return words_[0] < word ? -1 : 0;
}

ZV_BigNumber ZV_BigNumber::Negated() const {
  if (failed_) return MakeFailed();
  // FromMagnitude clears the sign of a zero magnitude, so negating zero gives zero.
  ZV_BigNumber result = FromMagnitude(words_, size_, sign_ ^ 1);
  return result;
}

// a + (b with the sign b_sign).
ZV_BigNumber ZV_BigNumber::AddSigned(const ZV_BigNumber& a, const ZV_BigNumber& b, uint32_t b_sign) {
  if (a.failed_ || b.failed_) return MakeFailed();
  const uint32_t an = a.GetWordCount();
  const uint32_t bn = b.GetWordCount();
  const uint32_t a_sign = an ? a.sign_ : 0;
  b_sign = bn ? b_sign : 0;
  ZV_BigNumber result;
  if (a_sign == b_sign) {
    // Equal signs add magnitudes: zv_words::Add walks the shorter operand then carries through the
    // longer, so the longer goes first and its final carry fills word long_n.
    const bool a_longer = an >= bn;
    const uint32_t long_n = a_longer ? an : bn;
    if (!result.Reserve(long_n + 1)) return result;
    result.words_[long_n] = a_longer ? zv_words::Add(result.words_, a.words_, an, b.words_, bn)
                                     : zv_words::Add(result.words_, b.words_, bn, a.words_, an);
    result.size_ = long_n + 1;
    result.sign_ = a_sign;
  } else {
    // Opposite signs subtract the smaller magnitude from the larger and take the larger's sign: 5
    // + (-7) gives 7 - 5 with b's sign, -2; equal magnitudes give zero.
    const int order = zv_words::Compare(a.words_, an, b.words_, bn);
    if (order == 0) return ZV_BigNumber();
    const uint32_t long_n = order > 0 ? an : bn;
    if (!result.Reserve(long_n)) return result;
    if (order > 0) {
      zv_words::Subtract(result.words_, a.words_, an, b.words_, bn);
      result.sign_ = a_sign;
    } else {
      zv_words::Subtract(result.words_, b.words_, bn, a.words_, an);
      result.sign_ = b_sign;
    }
    result.size_ = long_n;
  }
  result.Trim();
  return result;
}

ZV_BigNumber ZV_BigNumber::Add(const ZV_BigNumber& other) const { return AddSigned(*this, other, other.sign_); }

ZV_BigNumber ZV_BigNumber::Subtract(const ZV_BigNumber& other) const {
  return AddSigned(*this, other, other.sign_ ^ 1);
}

ZV_BigNumber ZV_BigNumber::Multiply(const ZV_BigNumber& other) const {
  if (failed_ || other.failed_) return MakeFailed();
  const uint32_t an = GetWordCount();
  const uint32_t bn = other.GetWordCount();
  if (an == 0 || bn == 0) return ZV_BigNumber();
  ZV_BigNumber result;
  // The product of an- and bn-word magnitudes fits an + bn words; the sum is taken in 64 bits so
  // it cannot wrap.
  if (static_cast<uint64_t>(an) + bn > kMaxWords) return MakeFailed();
  if (!result.Reserve(an + bn)) return result;
  zv_words::Multiply(result.words_, words_, an, other.words_, bn);
  result.size_ = an + bn;
  result.sign_ = sign_ ^ other.sign_;
  result.Trim();
  return result;
}

ZV_BigNumber ZV_BigNumber::AddWord(uint32_t word) const {
  ZV_BigNumber other(word);
  return Add(other);
}

ZV_BigNumber ZV_BigNumber::MultiplyWord(uint32_t word) const {
  ZV_BigNumber other(word);
  return Multiply(other);
}

ZV_BigNumber ZV_BigNumber::ShiftLeft(uint32_t bits) const {
  if (failed_) return MakeFailed();
  const uint32_t n = GetWordCount();
  if (n == 0) return ZV_BigNumber();
  const uint32_t word_shift = bits / 32;
  const uint32_t bit_shift = bits % 32;
  // One word beyond n + word_shift takes the bits carried out of the top word.
  const uint64_t total = static_cast<uint64_t>(n) + word_shift + 1;
  if (total > kMaxWords) return MakeFailed();
  ZV_BigNumber result;
  if (!result.Reserve(static_cast<uint32_t>(total))) return result;
  // Words below word_shift stay zero from Reserve.
  Word* out = result.words_ + word_shift;
  Word carry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // A zero bit_shift is handled apart, since shifting a 32-bit word by 32 is undefined.
    out[i] = bit_shift ? (words_[i] << bit_shift | carry) : words_[i];
    carry = bit_shift ? words_[i] >> (32 - bit_shift) : 0;
  }
  out[n] = carry;
  result.size_ = static_cast<uint32_t>(total);
  result.sign_ = sign_;
  result.Trim();
  return result;
}

ZV_BigNumber ZV_BigNumber::ShiftRight(uint32_t bits) const {
  if (failed_) return MakeFailed();
  const uint32_t n = GetWordCount();
  const uint32_t word_shift = bits / 32;
  const uint32_t bit_shift = bits % 32;
  // Shifting every word out gives zero, sign dropped.
  if (word_shift >= n) return ZV_BigNumber();
  const uint32_t out_n = n - word_shift;
  ZV_BigNumber result;
  if (!result.Reserve(out_n)) return result;
  const Word* in = words_ + word_shift;
  for (uint32_t i = 0; i < out_n; ++i) {
    const Word high = i + 1 < out_n ? in[i + 1] : 0;
    // Each output word joins in[i] >> bit_shift with the low bit_shift bits of the next word. The
    // shift acts on the magnitude, so -5 shifted by 1 is -2.
    result.words_[i] = bit_shift ? (in[i] >> bit_shift | high << (32 - bit_shift)) : in[i];
  }
  result.size_ = out_n;
  result.sign_ = sign_;
  result.Trim();
  return result;
}

bool ZV_BigNumber::DivMod(const ZV_BigNumber& divisor, ZV_BigNumber* quotient, ZV_BigNumber* remainder) const {
  if (!failed_ && !divisor.failed_ && divisor.IsZero()) return false;
  auto fail = [&] {
    if (quotient) *quotient = MakeFailed();
    if (remainder) *remainder = MakeFailed();
    return false;
  };
  if (failed_ || divisor.failed_) return fail();
  const uint32_t un = GetWordCount();
  const uint32_t vn = divisor.GetWordCount();
  const uint32_t dividend_sign = un ? sign_ : 0;
  const uint32_t divisor_sign = divisor.sign_;
  ZV_BigNumber q, r;
  // A magnitude below the divisor's gives quotient 0 and the dividend's magnitude as remainder,
  // without any scratch.
  if (zv_words::Compare(words_, un, divisor.words_, vn) < 0) {
    r = FromMagnitude(words_, un, 0);
  } else {
    ScratchWords scratch(static_cast<uint64_t>(un) + vn + 1);
    if (!scratch.get() || !q.Reserve(un - vn + 1) || !r.Reserve(vn)) return fail();
    // Divide writes un - vn + 1 quotient words and vn remainder words; Trim then drops leading
    // zeros.
    zv_words::Divide(words_, un, divisor.words_, vn, q.words_, r.words_, scratch.get());
    q.size_ = un - vn + 1;
    r.size_ = vn;
    q.Trim();
    r.Trim();
  }
  if (!q.IsValid() || !r.IsValid()) return fail();
  // |a| = Q |d| + R. A negative dividend with R > 0 takes R' = |d| - R and
  // one more step of the quotient away from zero, so that R' >= 0.
  if (dividend_sign && !r.IsZero()) {
    // -7 divided by 2: magnitudes give Q = 3, R = 1, so Q becomes 4 and R = 2 - 1 = 1; the sign
    // step makes Q = -4, and -4 * 2 + 1 = -7.
    q = q.AddWord(1);
    r = FromMagnitude(divisor.words_, vn, 0).Subtract(r);
    if (!q.IsValid() || !r.IsValid()) return fail();
  }
  // The quotient's sign is the XOR of both signs, so -7 by -2 gives Q = 4 and 4 * -2 + 1 = -7.
  if (!q.IsZero()) q.sign_ = dividend_sign ^ divisor_sign;
  if (quotient) *quotient = std::move(q);
  if (remainder) *remainder = std::move(r);
  return true;
}

bool ZV_BigNumber::DivModWord(uint32_t divisor, ZV_BigNumber* quotient, uint32_t* remainder) const {
  if (divisor == 0) return false;
  if (failed_) {
    if (quotient) *quotient = MakeFailed();
    return false;
  }
  const uint32_t n = GetWordCount();
  ZV_BigNumber q = FromMagnitude(words_, n, 0);
  if (!q.IsValid()) {
    if (quotient) *quotient = MakeFailed();
    return false;
  }
  Word rest;
  // Divisor 1 counts as 2^0: the mask is 0 and the shift is 0.
  if ((divisor & (divisor - 1)) == 0) {
    // A power of two: the low bits are the remainder, the rest shifts down.
    rest = n ? words_[0] & (divisor - 1) : 0;
    q = q.ShiftRight(static_cast<uint32_t>(__builtin_ctz(divisor)));
  } else {
    // DivideWord divides q's words in place from the top word down and returns the remainder.
    rest = zv_words::DivideWord(q.words_, q.size_, divisor);
    q.Trim();
  }
  const uint32_t sign = n ? sign_ : 0;
  // -7 by 3 gives q = 2, rest = 1, then q = 3 with sign and rest = 2: -3 * 3 + 2 = -7.
  if (sign && rest != 0) {
    q = q.AddWord(1);
    rest = divisor - rest;
  }
  if (!q.IsValid()) {
    if (quotient) *quotient = MakeFailed();
    return false;
  }
  if (!q.IsZero()) q.sign_ = sign;
  if (quotient) *quotient = std::move(q);
  if (remainder) *remainder = rest;
  return true;
}

uint32_t ZV_BigNumber::ModWord(uint32_t divisor) const {
  if (divisor == 0 || failed_) return 0;
  const uint32_t n = GetWordCount();
  uint32_t rest;
  if ((divisor & (divisor - 1)) == 0) {
    rest = n ? words_[0] & (divisor - 1) : 0;
  } else if (divisor <= 5) {
    // 2^32 leaves 1 modulo 3 and modulo 5: the words' sum has the remainder.
    uint64_t sum = 0;
    // Each word is below 2^32 and there are at most kMaxWords of them, so the sum fits in 64 bits.
    for (uint32_t i = 0; i < n; ++i) sum += words_[i];
    rest = static_cast<uint32_t>(sum % divisor);
  } else {
    uint64_t value = 0;
    // From the top word down the running value stays below divisor, so value << 32 | word fits in
    // 64 bits.
    for (uint32_t i = n; i-- > 0;) value = (value << 32 | words_[i]) % divisor;
    rest = static_cast<uint32_t>(value);
  }
  // Matches DivModWord for negative numbers: -7 mod 3 gives 1, returned as 2.
  return sign_ && rest != 0 ? divisor - rest : rest;
}

ZV_BigNumber ZV_BigNumber::ModExp(const ZV_BigNumber& base, const ZV_BigNumber& exponent,
                                  const ZV_BigNumber& modulus) {
  if (!base.IsValid() || !exponent.IsValid() || !modulus.IsValid()) return MakeFailed();
  if (!modulus.IsPositive() || exponent.IsNegative()) return MakeFailed();
  const uint32_t mn = modulus.GetWordCount();
  // Every value is 0 modulo 1.
  if (mn == 1 && modulus.words_[0] == 1) return ZV_BigNumber();
  ZV_BigNumber reduced;
  // Reduces the base into 0..modulus-1; DivMod's non-negative remainder also handles a negative
  // base.
  if (!base.DivMod(modulus, nullptr, &reduced)) return MakeFailed();
  const uint32_t en = exponent.GetWordCount();
  if (en == 0) return ZV_BigNumber(1);

  if (modulus.IsOdd()) {
    // MontgomeryPower reads mn words of the base, so the reduced value gets room for mn words.
    if (!reduced.Reserve(mn)) return MakeFailed();
    ZV_BigNumber result;
    if (!result.Reserve(mn)) return result;
    if (!zv_words::MontgomeryPower(result.words_, reduced.words_, exponent.words_, en, modulus.words_, mn)) {
      return MakeFailed();
    }
    result.size_ = mn;
    result.Trim();
    return result;
  }

  // Right to left: the running power squares once per bit and multiplies in
  // where the bit is set.
  ZV_BigNumber result(1);
  ZV_BigNumber power = std::move(reduced);
  const uint32_t bits = exponent.GetBitCount();
  for (uint32_t bit = 0; bit < bits; ++bit) {
    // Exponent 5 (binary 101): bit 0 multiplies in base, bit 2 multiplies in base^4; the square
    // after the top bit is skipped.
    if (exponent.TestBit(bit) && !(power * result).DivMod(modulus, nullptr, &result)) return MakeFailed();
    if (bit + 1 < bits && !(power * power).DivMod(modulus, nullptr, &power)) return MakeFailed();
  }
  return result;
}

ZV_BigNumber ZV_BigNumber::ModInverse(const ZV_BigNumber& modulus) const {
  if (failed_ || !modulus.IsValid()) return MakeFailed();
  // A modulus below 2 gives zero.
  if (modulus.CompareWord(2) < 0) return ZV_BigNumber();
  ZV_BigNumber a;
  // Reduces this into 0..modulus-1 first, so negative values work.
  if (!DivMod(modulus, nullptr, &a)) return MakeFailed();
  // Extended Euclid on (m, a), keeping only the coefficient of a.
  ZV_BigNumber r0 = modulus, r1 = std::move(a);
  // Keeps r_i equal to t_i * a modulo m: m = 1 * 0 * a and a = 1 * a.
  ZV_BigNumber t0, t1(1);
  while (!r1.IsZero()) {
    ZV_BigNumber q, r2;
    if (!r0.DivMod(r1, &q, &r2)) return MakeFailed();
    ZV_BigNumber t2 = t0 - q * t1;
    if (!t2.IsValid()) return MakeFailed();
    r0 = std::move(r1);
    r1 = std::move(r2);
    t0 = std::move(t1);
    t1 = std::move(t2);
  }
  // r0 ends as the gcd; any gcd other than 1 means no inverse, so zero is returned.
  if (r0.CompareWord(1) != 0) return ZV_BigNumber();
  ZV_BigNumber inverse;
  // t0 may be negative; for a = 3, m = 7 it ends at -2, and the remainder 5 satisfies 3 * 5 = 15,
  // which is 1 modulo 7.
  if (!t0.DivMod(modulus, nullptr, &inverse)) return MakeFailed();
  return inverse;
}
