// Signature checks over caller-supplied key blobs: a raw RSA-style check of a
// bare SHA-1 digest, and DSA (FIPS 186). A key blob is a run of big-endian
// integers, each a 4-byte big-endian byte count and then that many bytes.
//
// The RSA-style check compares s^e mod n with the digest alone: no padding,
// no algorithm identifier. That format is weak (anyone can find a signature
// that some key accepts, and small exponents invite forgeries); it is kept
// because the data it checks is made that way, and callers must supply keys
// they trust.
//
// Every length is checked: a blob or signature that runs short, a modulus
// below 2, or a signature value outside its range answers false, as does any
// failed allocation. Nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/big_number.h"

// The DSA key record: p, q, g, the private x (left empty by the check) and y.
struct ZV_DsaKey {
  ZV_BigNumber p;
  ZV_BigNumber q;
  ZV_BigNumber g;
  ZV_BigNumber x;
  ZV_BigNumber y;
};

// Key blob: n, then e. True when 0 < s < n and s^e mod n equals the SHA-1
// digest of the message read as a big-endian integer (s = the signature bytes).
bool ZV_VerifyDigestSignature(const uint8_t* message, size_t message_length, const uint8_t* signature,
                              size_t signature_length, const uint8_t* key_blob, size_t key_blob_length);

// Key blob: p, q, g, y. With m = the byte count of q the signature is r (m
// bytes) then s (m bytes); bytes after those are not read. False unless
// 0 < r < q and 0 < s < q; then the check of FIPS 186-4 4.7 with H the whole
// SHA-1 digest.
bool ZV_VerifyDsaSignature(const uint8_t* message, size_t message_length, const uint8_t* signature,
                           size_t signature_length, const uint8_t* key_blob, size_t key_blob_length);
