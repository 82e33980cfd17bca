#include "core/md5.h"

// Crypto++ keeps MD5 among its weak algorithms, behind this switch.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

void ZV_MD5Digest(uint8_t digest[16], const uint8_t* data, size_t length) {
  CryptoPP::Weak::MD5 md5;
  md5.Update(length > 0 ? data : nullptr, length);
  md5.Final(digest);
}
