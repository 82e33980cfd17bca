// Magnitude arithmetic on word arrays (least significant first) under
// ZV_BigNumber: the schoolbook operations, Knuth's division and Montgomery
// multiplication. Lengths are in words; outputs never alias inputs unless a
// routine says so. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv_words {

using Word = uint32_t;

// The length without leading zero words.
inline uint32_t Normalized(const Word* w, uint32_t n) {
  while (n > 0 && w[n - 1] == 0) --n;
  return n;
}

// -1, 0, 1 of two normalized magnitudes.
int Compare(const Word* a, uint32_t an, const Word* b, uint32_t bn);
// r = a + b with an >= bn; r has an words (may be a); the carry out.
Word Add(Word* r, const Word* a, uint32_t an, const Word* b, uint32_t bn);
// r = a - b with a >= b and an >= bn; r has an words (may be a).
void Subtract(Word* r, const Word* a, uint32_t an, const Word* b, uint32_t bn);
// r = a * b; r has an + bn words and aliases neither.
void Multiply(Word* r, const Word* a, uint32_t an, const Word* b, uint32_t bn);
// Divides u (un words) by v (vn words, v[vn-1] != 0, un >= vn): q gets
// un - vn + 1 words (may be null), r gets vn words (may be null). scratch
// holds un + vn + 1 words. (Knuth, TAOCP vol. 2, 4.3.1, Algorithm D.)
void Divide(const Word* u, uint32_t un, const Word* v, uint32_t vn, Word* q, Word* r, Word* scratch);
// Divides in place by one word; the remainder.
Word DivideWord(Word* w, uint32_t n, Word divisor);

// Sliding-window exponentiation in Montgomery form for an odd modulus m (mn
// words, normalized, m > 1). base (mn words) is already below m; exponent has
// en normalized words. result gets mn words. False when memory fails.
bool MontgomeryPower(Word* result, const Word* base, const Word* exponent, uint32_t en, const Word* m,
                     uint32_t mn);

// The window size for an exponent of that many bits.
int WindowBits(uint32_t exponent_bits);

}  // namespace zv_words
