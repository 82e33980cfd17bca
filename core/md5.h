// The one-shot MD5 digest (RFC 1321), computed by Crypto++.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t ZV_MD5_DIGEST_SIZE = 16;

// The 16-byte digest of length bytes (null data only with length 0).
void ZV_MD5Digest(uint8_t digest[16], const uint8_t* data, size_t length);
