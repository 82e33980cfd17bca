/*
 * Verifies RSA-style and DSA signatures over the SHA-1 digest of a message. ReadEntries fills big
 * numbers from the key blob in order, each out-of-range value is refused, and the arithmetic runs
 * through ZV_BigNumber's ModExp, ModInverse and DivMod. Any failed parse or step answers false.
 */
#include "core/signature.h"

#include "core/sha.h"

namespace {

// Reads count entries in order; false when one runs past the blob.
bool ReadEntries(const uint8_t* blob, size_t length, ZV_BigNumber* const* entries, int count) {
  if (!blob) return false;
  size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    // Each entry reads from where the previous one ended, and a 0 from ReadBlob stops the whole
    // read.
    const size_t used = entries[i]->ReadBlob(blob + offset, length - offset);
    if (used == 0) return false;
    offset += used;
  }
  return true;
}

ZV_BigNumber DigestOf(const uint8_t* message, size_t message_length) {
  uint8_t digest[ZV_SHA1_DIGEST_SIZE];
  // An empty message passes null so that the SHA-1 rule of null data only with length 0 holds.
  ZV_SHA1_Digest(message_length > 0 ? message : nullptr, message_length, digest);
  return ZV_BigNumber(digest, sizeof digest);
}

bool InOpenRange(const ZV_BigNumber& value, const ZV_BigNumber& limit) {
  return value.IsValid() && value.IsPositive() && value < limit;
}

}  // namespace

bool ZV_VerifyDigestSignature(const uint8_t* message, size_t message_length, const uint8_t* signature,
                              size_t signature_length, const uint8_t* key_blob, size_t key_blob_length) {
  if ((!message && message_length > 0) || !signature) return false;
  ZV_BigNumber n, e;
  ZV_BigNumber* const entries[] = {&n, &e};
  if (!ReadEntries(key_blob, key_blob_length, entries, 2)) return false;
  // A modulus of 0 or 1 is refused before s is read.
  if (n.CompareWord(1) <= 0) return false;
  const ZV_BigNumber s(signature, signature_length);
  if (!InOpenRange(s, n)) return false;
  const ZV_BigNumber digest = DigestOf(message, message_length);
  // A digest not below n can never equal a result reduced mod n, so that key accepts nothing.
  return ZV_BigNumber::ModExp(s, e, n) == digest;
}

bool ZV_VerifyDsaSignature(const uint8_t* message, size_t message_length, const uint8_t* signature,
                           size_t signature_length, const uint8_t* key_blob, size_t key_blob_length) {
  if ((!message && message_length > 0) || !signature) return false;
  ZV_DsaKey key;
  ZV_BigNumber* const entries[] = {&key.p, &key.q, &key.g, &key.y};
  if (!ReadEntries(key_blob, key_blob_length, entries, 4)) return false;
  if (key.p.CompareWord(1) <= 0 || key.q.CompareWord(1) <= 0) return false;
  const size_t m = key.q.GetByteCount();
  // For example, a q of 20 bytes needs at least 40 signature bytes: r from bytes 0-19 and s from
  // bytes 20-39.
  if (signature_length < 2 * m) return false;
  ZV_BigNumber r, s;
  if (!r.SetBytes(signature, m) || !s.SetBytes(signature + m, m)) return false;
  if (!InOpenRange(r, key.q) || !InOpenRange(s, key.q)) return false;
  // FIPS 186-4 4.7. A q that is not prime may leave s without an inverse,
  // which would make v = 1 whatever the signature: refuse it.
  const ZV_BigNumber w = s.ModInverse(key.q);
  if (!w.IsValid() || w.IsZero()) return false;
  ZV_BigNumber u1, u2, v;
  // u1 = H·w mod q and u2 = r·w mod q.
  if (!(DigestOf(message, message_length) * w).DivMod(key.q, nullptr, &u1)) return false;
  if (!(r * w).DivMod(key.q, nullptr, &u2)) return false;
  const ZV_BigNumber product =
      ZV_BigNumber::ModExp(key.g, u1, key.p) * ZV_BigNumber::ModExp(key.y, u2, key.p);
  ZV_BigNumber vp;
  // The product of two values below p is reduced mod p first, then mod q, giving v of FIPS 186-4.
  if (!product.DivMod(key.p, nullptr, &vp) || !vp.DivMod(key.q, nullptr, &v)) return false;
  return v == r;
}
