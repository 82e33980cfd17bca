#include "core/big_number_words.h"

#include <cstring>

#include "core/memory.h"

namespace zv_words {

int Compare(const Word* a, uint32_t an, const Word* b, uint32_t bn) {
  if (an != bn) return an < bn ? -1 : 1;
  for (uint32_t i = an; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

Word Add(Word* r, const Word* a, uint32_t an, const Word* b, uint32_t bn) {
  uint64_t carry = 0;
  uint32_t i = 0;
  for (; i < bn; ++i) {
    carry += static_cast<uint64_t>(a[i]) + b[i];
    r[i] = static_cast<Word>(carry);
    carry >>= 32;
  }
  for (; i < an; ++i) {
    carry += a[i];
    r[i] = static_cast<Word>(carry);
    carry >>= 32;
  }
  return static_cast<Word>(carry);
}

void Subtract(Word* r, const Word* a, uint32_t an, const Word* b, uint32_t bn) {
  Word borrow = 0;
  uint32_t i = 0;
  for (; i < bn; ++i) {
    const uint64_t d = static_cast<uint64_t>(a[i]) - b[i] - borrow;
    r[i] = static_cast<Word>(d);
    borrow = static_cast<Word>(d >> 63);
  }
  for (; i < an; ++i) {
    const uint64_t d = static_cast<uint64_t>(a[i]) - borrow;
    r[i] = static_cast<Word>(d);
    borrow = static_cast<Word>(d >> 63);
  }
}

void Multiply(Word* r, const Word* a, uint32_t an, const Word* b, uint32_t bn) {
  std::memset(r, 0, (static_cast<size_t>(an) + bn) * sizeof(Word));
  for (uint32_t i = 0; i < an; ++i) {
    const uint64_t ai = a[i];
    if (ai == 0) continue;
    uint64_t carry = 0;
    Word* row = r + i;
    for (uint32_t j = 0; j < bn; ++j) {
      carry += ai * b[j] + row[j];
      row[j] = static_cast<Word>(carry);
      carry >>= 32;
    }
    row[bn] = static_cast<Word>(carry);
  }
}

Word DivideWord(Word* w, uint32_t n, Word divisor) {
  uint64_t rest = 0;
  for (uint32_t i = n; i-- > 0;) {
    rest = rest << 32 | w[i];
    w[i] = static_cast<Word>(rest / divisor);
    rest %= divisor;
  }
  return static_cast<Word>(rest);
}

void Divide(const Word* u, uint32_t un, const Word* v, uint32_t vn, Word* q, Word* r, Word* scratch) {
  if (vn == 1) {
    Word* quotient = scratch;
    std::memcpy(quotient, u, un * sizeof(Word));
    const Word rest = DivideWord(quotient, un, v[0]);
    if (q) std::memcpy(q, quotient, un * sizeof(Word));
    if (r) r[0] = rest;
    return;
  }
  // D1: normalise so that the divisor's top bit is set.
  int shift = 0;
  for (Word top = v[vn - 1]; !(top & 0x80000000u); top <<= 1) ++shift;
  Word* un_ = scratch;        // un + 1 words
  Word* vn_ = scratch + un + 1;  // vn words
  for (uint32_t i = vn - 1; i > 0; --i) {
    vn_[i] = shift ? (v[i] << shift | v[i - 1] >> (32 - shift)) : v[i];
  }
  vn_[0] = v[0] << shift;
  un_[un] = shift ? u[un - 1] >> (32 - shift) : 0;
  for (uint32_t i = un - 1; i > 0; --i) {
    un_[i] = shift ? (u[i] << shift | u[i - 1] >> (32 - shift)) : u[i];
  }
  un_[0] = u[0] << shift;

  const uint64_t base = uint64_t{1} << 32;
  const uint64_t top = vn_[vn - 1];
  const uint64_t next = vn_[vn - 2];
  for (uint32_t j = un - vn + 1; j-- > 0;) {
    // D3: estimate the quotient word from the top two words, then correct it.
    const uint64_t numerator = static_cast<uint64_t>(un_[j + vn]) << 32 | un_[j + vn - 1];
    uint64_t qhat = numerator / top;
    uint64_t rhat = numerator % top;
    while (qhat >= base || qhat * next > (rhat << 32 | un_[j + vn - 2])) {
      --qhat;
      rhat += top;
      if (rhat >= base) break;
    }
    // D4: multiply and subtract.
    int64_t borrow = 0;
    int64_t t;
    for (uint32_t i = 0; i < vn; ++i) {
      const uint64_t p = qhat * vn_[i];
      t = static_cast<int64_t>(un_[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFFu);
      un_[i + j] = static_cast<Word>(t);
      borrow = static_cast<int64_t>(p >> 32) - (t >> 32);
    }
    t = static_cast<int64_t>(un_[j + vn]) - borrow;
    un_[j + vn] = static_cast<Word>(t);
    // D5, D6: the estimate was one too large; add the divisor back.
    if (t < 0) {
      --qhat;
      uint64_t carry = 0;
      for (uint32_t i = 0; i < vn; ++i) {
        carry += static_cast<uint64_t>(un_[i + j]) + vn_[i];
        un_[i + j] = static_cast<Word>(carry);
        carry >>= 32;
      }
      un_[j + vn] = static_cast<Word>(un_[j + vn] + carry);
    }
    if (q) q[j] = static_cast<Word>(qhat);
  }
  // D8: unnormalise the remainder.
  if (r) {
    for (uint32_t i = 0; i < vn; ++i) {
      r[i] = shift ? (un_[i] >> shift | un_[i + 1] << (32 - shift)) : un_[i];
    }
  }
}

int WindowBits(uint32_t exponent_bits) {
  if (exponent_bits <= 17) return 1;
  if (exponent_bits <= 24) return 2;
  if (exponent_bits <= 70) return 3;
  if (exponent_bits <= 197) return 4;
  if (exponent_bits <= 539) return 5;
  if (exponent_bits <= 1434) return 6;
  return 7;
}

namespace {

// Montgomery arithmetic over limbs of L bits with double-width D: 64-bit
// limbs where the compiler has a 128-bit type, else the 32-bit words.
#if defined(__SIZEOF_INT128__)
using Limb = uint64_t;
using DoubleLimb = unsigned __int128;
#else
using Limb = uint32_t;
using DoubleLimb = uint64_t;
#endif
constexpr int kLimbBits = sizeof(Limb) * 8;
constexpr uint32_t kWordsPerLimb = sizeof(Limb) / sizeof(Word);

void WordsToLimbs(Limb* out, size_t limbs, const Word* in, uint32_t words) {
  for (size_t k = 0; k < limbs; ++k) {
    Limb value = 0;
    for (uint32_t part = 0; part < kWordsPerLimb; ++part) {
      const size_t index = k * kWordsPerLimb + part;
      if (index < words) value |= static_cast<Limb>(in[index]) << (32 * part);
    }
    out[k] = value;
  }
}

void LimbsToWords(Word* out, uint32_t words, const Limb* in) {
  for (uint32_t i = 0; i < words; ++i) out[i] = static_cast<Word>(in[i / kWordsPerLimb] >> (32 * (i % kWordsPerLimb)));
}

class Montgomery {
 public:
  // t holds 2n limbs of scratch.
  Montgomery(const Limb* m, size_t n, Limb* t) : m_(m), n_(n), t_(t) {
    // -m^-1 mod 2^L by Newton's iteration; each step doubles the correct bits
    // (an odd m is its own inverse modulo 8).
    Limb inverse = m[0];
    for (int bits = 3; bits < kLimbBits; bits *= 2) inverse *= 2 - m[0] * inverse;
    minus_inverse_ = static_cast<Limb>(0) - inverse;
  }

  // r = a * b * R^-1 mod m; r may be a or b. Product scanning with the
  // reduction folded in (the "finely integrated" order): each column of
  // a * b + u * m is summed in a three-limb accumulator, so no partial
  // product is stored and loaded again.
  void Multiply(Limb* r, const Limb* a, const Limb* b) {
    const size_t n = n_;
    const Limb* m = m_;
    Limb* u = t_;       // the reduction's multipliers, n limbs
    Limb* out = t_ + n;  // the result before the last subtraction, n limbs
    DoubleLimb low = 0;  // the accumulator's two lower limbs
    Limb high = 0;       // and its top limb
    auto add = [&low, &high](Limb x, Limb y) {
      const DoubleLimb p = static_cast<DoubleLimb>(x) * y;
      low += p;
      high += low < p;
    };
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < i; ++j) {
        add(a[j], b[i - j]);
        add(u[j], m[i - j]);
      }
      add(a[i], b[0]);
      u[i] = static_cast<Limb>(low) * minus_inverse_;
      add(u[i], m[0]);  // clears the column's low limb
      low = (low >> kLimbBits) | static_cast<DoubleLimb>(high) << kLimbBits;
      high = 0;
    }
    for (size_t i = n; i < 2 * n; ++i) {
      for (size_t j = i - n + 1; j < n; ++j) {
        add(a[j], b[i - j]);
        add(u[j], m[i - j]);
      }
      out[i - n] = static_cast<Limb>(low);
      low = (low >> kLimbBits) | static_cast<DoubleLimb>(high) << kLimbBits;
      high = 0;
    }
    Finish(r, out, static_cast<Limb>(low));
  }

  // r = a * a * R^-1 mod m, in the same order: each column's products off
  // the diagonal are summed once and doubled, then the square on the
  // diagonal and the reduction's terms join.
  void Square(Limb* r, const Limb* a) {
    const size_t n = n_;
    const Limb* m = m_;
    Limb* u = t_;
    Limb* out = t_ + n;
    DoubleLimb low = 0;
    Limb high = 0;
    auto add = [&low, &high](Limb x, Limb y) {
      const DoubleLimb p = static_cast<DoubleLimb>(x) * y;
      low += p;
      high += low < p;
    };
    for (size_t i = 0; i < 2 * n; ++i) {
      DoubleLimb off_low = 0;
      Limb off_high = 0;
      for (size_t j = i < n ? 0 : i - n + 1; j < i - j; ++j) {
        const DoubleLimb p = static_cast<DoubleLimb>(a[j]) * a[i - j];
        off_low += p;
        off_high += off_low < p;
      }
      const DoubleLimb doubled = off_low << 1;
      low += doubled;
      high += (low < doubled) + (off_high << 1) + static_cast<Limb>(off_low >> (2 * kLimbBits - 1));
      if ((i & 1) == 0) add(a[i / 2], a[i / 2]);
      if (i < n) {
        for (size_t j = 0; j < i; ++j) add(u[j], m[i - j]);
        u[i] = static_cast<Limb>(low) * minus_inverse_;
        add(u[i], m[0]);
      } else {
        for (size_t j = i - n + 1; j < n; ++j) add(u[j], m[i - j]);
        out[i - n] = static_cast<Limb>(low);
      }
      low = (low >> kLimbBits) | static_cast<DoubleLimb>(high) << kLimbBits;
      high = 0;
    }
    Finish(r, out, static_cast<Limb>(low));
  }

 private:
  // r = the n-limb value below 2m whose carry limb is high, less m when it
  // is not below m.
  void Finish(Limb* r, const Limb* upper, Limb high) {
    const size_t n = n_;
    const Limb* m = m_;
    bool subtract = high != 0;
    if (!subtract) {
      subtract = true;  // equal counts as not below
      for (size_t k = n; k-- > 0;) {
        if (upper[k] != m[k]) {
          subtract = upper[k] > m[k];
          break;
        }
      }
    }
    if (subtract) {
      Limb borrow = 0;
      for (size_t k = 0; k < n; ++k) {
        const Limb x = upper[k];
        const Limb d = x - m[k] - borrow;
        borrow = (x < m[k]) || (x == m[k] && borrow) ? 1 : 0;
        r[k] = d;
      }
    } else {
      std::memmove(r, upper, n * sizeof(Limb));
    }
  }

  const Limb* m_;
  size_t n_;
  Limb* t_;
  Limb minus_inverse_;
};

bool ExponentBit(const Word* e, uint32_t bit) { return (e[bit / 32] >> (bit % 32)) & 1; }

}  // namespace

bool MontgomeryPower(Word* result, const Word* base, const Word* exponent, uint32_t en, const Word* m, uint32_t mn) {
  const size_t n = (mn + kWordsPerLimb - 1) / kWordsPerLimb;
  const uint32_t bits = en == 0 ? 0 : 32 * (en - 1) + (32 - static_cast<uint32_t>(__builtin_clz(exponent[en - 1])));
  const int window = WindowBits(bits);
  const size_t table_size = size_t{1} << (window - 1);
  // R^2 mod m, with R = 2^(L n), comes from one division of 2^(2 L n).
  const uint32_t square_words = static_cast<uint32_t>(2 * n * kWordsPerLimb + 1);
  // Limbs: m, t (2n), accumulator, R^2, one, the table; words: the power of
  // two, its remainder and the division's scratch.
  const size_t limb_count = n * (1 + 2 + 1 + 1 + 1 + table_size);
  const size_t word_count = square_words + mn + (square_words + mn + 1);
  auto* block = static_cast<Limb*>(
      ZV_Allocate(limb_count * sizeof(Limb) + word_count * sizeof(Word), 1, 0));
  if (!block) return false;
  Limb* ml = block;
  Limb* t = ml + n;
  Limb* accumulator = t + 2 * n;
  Limb* r2 = accumulator + n;
  Limb* one = r2 + n;
  Limb* table = one + n;
  Word* power = reinterpret_cast<Word*>(table + n * table_size);
  Word* remainder = power + square_words;
  Word* scratch = remainder + mn;

  std::memset(power, 0, square_words * sizeof(Word));
  power[square_words - 1] = 1;
  Divide(power, square_words, m, mn, nullptr, remainder, scratch);
  WordsToLimbs(ml, n, m, mn);
  WordsToLimbs(r2, n, remainder, mn);
  std::memset(one, 0, n * sizeof(Limb));
  one[0] = 1;

  Montgomery mont(ml, n, t);
  // Table of the odd powers base^1, base^3, ..., base^(2^window - 1).
  WordsToLimbs(table, n, base, mn);
  mont.Multiply(table, table, r2);
  if (table_size > 1) {
    mont.Square(accumulator, table);
    for (size_t k = 1; k < table_size; ++k) mont.Multiply(table + k * n, table + (k - 1) * n, accumulator);
  }

  // Left to right: zeros square; a window of at most `window` bits that ends
  // in a 1 squares once per bit and multiplies by its odd power.
  bool started = false;
  int64_t i = static_cast<int64_t>(bits) - 1;
  while (i >= 0) {
    if (!ExponentBit(exponent, static_cast<uint32_t>(i))) {
      mont.Square(accumulator, accumulator);
      --i;
      continue;
    }
    int64_t low = i - window + 1 < 0 ? 0 : i - window + 1;
    while (!ExponentBit(exponent, static_cast<uint32_t>(low))) ++low;
    uint32_t value = 0;
    for (int64_t k = i; k >= low; --k) value = value << 1 | (ExponentBit(exponent, static_cast<uint32_t>(k)) ? 1 : 0);
    const Limb* odd_power = table + (value >> 1) * n;
    if (started) {
      for (int64_t k = i; k >= low; --k) mont.Square(accumulator, accumulator);
      mont.Multiply(accumulator, accumulator, odd_power);
    } else {
      std::memcpy(accumulator, odd_power, n * sizeof(Limb));
      started = true;
    }
    i = low - 1;
  }
  if (!started) mont.Multiply(accumulator, one, r2);  // exponent 0: R mod m
  mont.Multiply(accumulator, accumulator, one);       // out of Montgomery form
  LimbsToWords(result, mn, accumulator);
  ZV_Release(block, 0);
  return true;
}

}  // namespace zv_words
