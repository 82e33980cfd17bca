// The signature checks and the big-integer arithmetic under them on arbitrary
// key blobs, signatures and numbers: no crash, overread or hang, and the
// arithmetic keeps its identities; Montgomery exponentiation agrees with
// plain square-and-multiply through division.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/big_number.h"
#include "core/signature.h"

namespace {

// a^e mod m by multiplications and Euclidean remainders only.
ZV_BigNumber PlainPower(const ZV_BigNumber& a, const ZV_BigNumber& e, const ZV_BigNumber& m) {
  // Square-and-multiply from the lowest bit of e: power runs through a, a^2, a^4 and so on mod m,
  // and result takes each power whose bit is set. For e = 5 (binary 101), result is a times a^4.
  // Any refused division aborts the run.
  ZV_BigNumber result(1), power;
  // Reducing the starting 1 too keeps result a true residue when m is 1 and the loop multiplies
  // nothing in.
  if (!a.DivMod(m, nullptr, &power) || !result.DivMod(m, nullptr, &result)) std::abort();
  for (uint32_t bit = 0; bit < e.GetBitCount(); ++bit) {
    if (e.TestBit(bit) && !(result * power).DivMod(m, nullptr, &result)) std::abort();
    if (!(power * power).DivMod(m, nullptr, &power)) std::abort();
  }
  return result;
}

void CheckArithmetic(const uint8_t* data, size_t size) {
  if (size < 3) return;
  // The split point divides the bytes: a takes data[2] up to split, and b takes the rest. With
  // size 10 and data[0] 13, split is 3, a is one byte and b is seven.
  const size_t split = data[0] % size;
  // Bits 0 and 1 choose the signs, and bits 2 to 7 give the shift of 0 to 63 used below.
  const bool negative_a = data[1] & 1, negative_b = data[1] & 2;
  ZV_BigNumber a(data + 2, split > 2 ? split - 2 : 0);
  ZV_BigNumber b(data + split, size - split);
  if (negative_a) a = a.Negated();
  if (negative_b) b = b.Negated();
  if ((a + b) - b != a || (a - b) + b != a) std::abort();
  ZV_BigNumber q, r;
  if (b.IsZero()) {
    if (a.DivMod(b, &q, &r)) std::abort();
    return;
  }
  if (!a.DivMod(b, &q, &r)) std::abort();
  // The remainder must lie in [0, |b|) whatever the signs. For example, -7 by 2 gives q -4 and r
  // 1.
  if (r.IsNegative() || r.Compare(b.IsNegative() ? b.Negated() : b) >= 0 || q * b + r != a) std::abort();
  if ((a * b).DivMod(b, &q, nullptr) && q != a) std::abort();
  const uint32_t shift = data[1] >> 2;
  if (a.ShiftLeft(shift).ShiftRight(shift) != a) std::abort();
  // The bounds keep both exponentiations cheap, and the exponent is |a|, so it is never negative.
  if (b.IsPositive() && b.GetBitCount() <= 512 && a.GetBitCount() <= 256) {
    const ZV_BigNumber e = a.IsNegative() ? a.Negated() : a;
    if (ZV_BigNumber::ModExp(a, e, b) != PlainPower(a, e, b)) std::abort();
    // A zero inverse is read as none; otherwise inverse times a must leave 1 mod b.
    const ZV_BigNumber inverse = a.ModInverse(b);
    if (!inverse.IsZero()) {
      ZV_BigNumber one;
      if (!(inverse * a).DivMod(b, nullptr, &one) || one != ZV_BigNumber(1)) std::abort();
    }
  }
}

}  // namespace

// data[0] is the mode, and data[1] with the low bit of data[2] is the blob length, from 0 to 511
// (0x10 and 0x01 give 272). data[3] is the signature length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 600) return 0;
  const uint8_t mode = data[0];
  const size_t blob_length = data[1] | (data[2] & 1) << 8;
  const size_t signature_length = data[3];
  data += 4;
  size -= 4;
  if (mode & 0x80) {
    CheckArithmetic(data, size);
    return 0;
  }
  if (blob_length + signature_length > size) return 0;
  const uint8_t* blob = data;
  const uint8_t* signature = data + blob_length;
  const uint8_t* message = signature + signature_length;
  const size_t message_length = size - blob_length - signature_length;
  // Only crashes and overreads matter here, so the verdict is dropped.
  if (mode & 1) {
    ZV_VerifyDsaSignature(message, message_length, signature, signature_length, blob, blob_length);
  } else {
    ZV_VerifyDigestSignature(message, message_length, signature, signature_length, blob, blob_length);
  }
  return 0;
}
