// Rijndael after FIPS 197, generalised to the 6- and 8-word blocks of the
// original proposal (ShiftRows offsets 1, 2, 3 for Nb = 4 and 6; 1, 3, 4 for
// Nb = 8), with the usual four round tables per direction. The key schedule
// reads no table: a key's bytes choose no address. CBC decryption has its own
// kernel without tables (aes_bitsliced.cc).
#include "core/aes.h"

#include "core/aes_blocks.h"

#include <cstring>

#include "core/byte_order.h"

namespace {

constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return product;
}

constexpr uint8_t RotateByte(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }
constexpr uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

struct Tables {
  uint8_t sbox[256];
  uint8_t inverse_sbox[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
};

constexpr Tables MakeTables() {
  Tables t{};
  // FIPS 197 5.1.1: the multiplicative inverse in GF(2^8) (through powers of
  // the generator 3), then the affine transformation.
  uint8_t exp[256] = {};
  uint8_t log[256] = {};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = x;
    log[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ XTime(x));
  }
  for (int v = 0; v < 256; ++v) {
    const uint8_t b = v == 0 ? 0 : exp[(255 - log[v]) % 255];
    const uint8_t s = static_cast<uint8_t>(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^ RotateByte(b, 3) ^
                                           RotateByte(b, 4) ^ 0x63);
    t.sbox[v] = s;
    t.inverse_sbox[s] = static_cast<uint8_t>(v);
  }
  for (int v = 0; v < 256; ++v) {
    const uint8_t s = t.sbox[v];
    const uint32_t e = (uint32_t{Multiply(s, 2)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) | Multiply(s, 3);
    const uint8_t i = t.inverse_sbox[v];
    const uint32_t d = (uint32_t{Multiply(i, 14)} << 24) | (uint32_t{Multiply(i, 9)} << 16) |
                       (uint32_t{Multiply(i, 13)} << 8) | Multiply(i, 11);
    for (int r = 0; r < 4; ++r) {
      t.te[r][v] = r ? RotateRight(e, 8 * r) : e;
      t.td[r][v] = r ? RotateRight(d, 8 * r) : d;
    }
  }
  return t;
}

constexpr Tables kTables = MakeTables();
const auto& Te = kTables.te;
const auto& Td = kTables.td;
const auto& SBox = kTables.sbox;
const auto& InvSBox = kTables.inverse_sbox;

// Multiplication by x of each byte of a word (FIPS 197 4.2.1), without a
// branch.
inline uint32_t Times2Bytes(uint32_t w) {
  const uint32_t top = (w >> 7) & 0x01010101u;
  return ((w << 1) & 0xFEFEFEFEu) ^ (top * 0x1B);
}

inline uint32_t RotateBytes(uint32_t w, int bytes) { return bytes ? RotateRight(w, 8 * bytes) : w; }

// InvMixColumns of one column held big-endian (FIPS 197 5.3.3): row r takes
// 14 a_r + 11 a_r+1 + 13 a_r+2 + 9 a_r+3, row 0 in the top byte.
inline uint32_t InvMixColumn(uint32_t a) {
  const uint32_t two = Times2Bytes(a), four = Times2Bytes(two), eight = Times2Bytes(four);
  const uint32_t nine = eight ^ a;
  return (eight ^ four ^ two) ^ RotateBytes(nine ^ two, 3) ^ RotateBytes(nine ^ four, 2) ^ RotateBytes(nine, 1);
}

// The ShiftRows offset of rows 1, 2 and 3 for a block of NB words.
template <int NB>
constexpr int Shift(int row) {
  return NB == 8 ? (row == 1 ? 1 : row == 2 ? 3 : 4) : row;
}

// One block through the rounds. Enciphering: ShiftRows takes row r of column
// j from column j + offset(r). Deciphering (FIPS 197 5.3.5, the equivalent
// inverse cipher, over the decryption schedule): from column j - offset(r).
template <int NB, bool kDecrypt>
void CryptBlock(const ZV_AESContext* context, const uint8_t* input, uint8_t* output) {
  constexpr int c1 = kDecrypt ? NB - Shift<NB>(1) : Shift<NB>(1);
  constexpr int c2 = kDecrypt ? NB - Shift<NB>(2) : Shift<NB>(2);
  constexpr int c3 = kDecrypt ? NB - Shift<NB>(3) : Shift<NB>(3);
  const auto& T = kDecrypt ? Td : Te;
  const uint8_t* const last = kDecrypt ? InvSBox : SBox;
  const uint32_t* rk = kDecrypt ? context->decrypt_keys : context->encrypt_keys;
  uint32_t s[NB], t[NB];
  for (int j = 0; j < NB; ++j) s[j] = ZV_LoadBigEndian32(input + 4 * j) ^ rk[j];
  for (int round = 1; round < context->nr; ++round) {
    rk += NB;
#pragma GCC unroll 8
    for (int j = 0; j < NB; ++j) {
      t[j] = T[0][s[j] >> 24] ^ T[1][(s[(j + c1) % NB] >> 16) & 0xFF] ^ T[2][(s[(j + c2) % NB] >> 8) & 0xFF] ^
             T[3][s[(j + c3) % NB] & 0xFF] ^ rk[j];
    }
    std::memcpy(s, t, sizeof s);
  }
  rk += NB;
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) {
    const uint32_t w = (uint32_t{last[s[j] >> 24]} << 24) | (uint32_t{last[(s[(j + c1) % NB] >> 16) & 0xFF]} << 16) |
                       (uint32_t{last[(s[(j + c2) % NB] >> 8) & 0xFF]} << 8) | last[s[(j + c3) % NB] & 0xFF];
    ZV_StoreBigEndian32(output + 4 * j, w ^ rk[j]);
  }
}

// The 16-byte block with its state in four words, for the CBC loops: FIPS 197
// 5.1 (enciphering, ShiftRows taking row r from column j + r) and 5.3.5 (the
// equivalent inverse cipher, from column j - r).
#define ZV_AES_ROUND(T, a, b, c, d, k) \
  (T[0][(a) >> 24] ^ T[1][((b) >> 16) & 0xFF] ^ T[2][((c) >> 8) & 0xFF] ^ T[3][(d) & 0xFF] ^ (k))
#define ZV_AES_LAST(S, a, b, c, d, k)                                                             \
  (((uint32_t{S[(a) >> 24]} << 24) | (uint32_t{S[((b) >> 16) & 0xFF]} << 16) |                    \
    (uint32_t{S[((c) >> 8) & 0xFF]} << 8) | uint32_t{S[(d) & 0xFF]}) ^                             \
   (k))

inline void EncryptWords(const uint32_t* rk, int nr, uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3) {
  for (int round = 1; round < nr; ++round) {
    rk += 4;
    const uint32_t t0 = ZV_AES_ROUND(Te, s0, s1, s2, s3, rk[0]);
    const uint32_t t1 = ZV_AES_ROUND(Te, s1, s2, s3, s0, rk[1]);
    const uint32_t t2 = ZV_AES_ROUND(Te, s2, s3, s0, s1, rk[2]);
    const uint32_t t3 = ZV_AES_ROUND(Te, s3, s0, s1, s2, rk[3]);
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const uint32_t t0 = ZV_AES_LAST(SBox, s0, s1, s2, s3, rk[0]);
  const uint32_t t1 = ZV_AES_LAST(SBox, s1, s2, s3, s0, rk[1]);
  const uint32_t t2 = ZV_AES_LAST(SBox, s2, s3, s0, s1, rk[2]);
  const uint32_t t3 = ZV_AES_LAST(SBox, s3, s0, s1, s2, rk[3]);
  s0 = t0, s1 = t1, s2 = t2, s3 = t3;
}

#undef ZV_AES_ROUND
#undef ZV_AES_LAST

// The CBC routines the calls use: the accelerated ones when the processor has
// them, chosen once.
const ZV_AESCBCRoutines& ChosenCBC() {
  static const ZV_AESCBCRoutines chosen = [] {
    const ZV_AESCBCRoutines accelerated = ZV_AES_CBCAccelerated();
    return accelerated.encrypt ? accelerated
                               : ZV_AESCBCRoutines{ZV_AES_EncryptCBCPortable, ZV_AES_DecryptCBCPortable};
  }();
  return chosen;
}

bool ValidLength(int32_t length) { return length == 16 || length == 24 || length == 32; }

}  // namespace

bool ZV_AES_SetKey(ZV_AESContext* context, int32_t block_length, const uint8_t* key, int32_t key_length) {
  context->nb = context->nr = 0;
  context->encrypt_block = context->decrypt_block = nullptr;
  if (!key || !ValidLength(block_length) || !ValidLength(key_length)) return false;
  const int nb = block_length / 4;
  const int nk = key_length / 4;
  const int nr = (nk > nb ? nk : nb) + 6;
  const int total = nb * (nr + 1);  // at most 120
  // FIPS 197 5.2, KeyExpansion.
  uint32_t* w = context->encrypt_keys;
  for (int i = 0; i < nk; ++i) w[i] = ZV_LoadBigEndian32(key + 4 * i);
  uint8_t rcon = 1;
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      temp = ZV_AES_SubWordSliced((temp << 8) | (temp >> 24)) ^ (uint32_t{rcon} << 24);
      rcon = XTime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      temp = ZV_AES_SubWordSliced(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  // The decryption schedule: round keys in reverse order, InvMixColumns on
  // all but the first and the last (FIPS 197 5.3.5).
  uint32_t* d = context->decrypt_keys;
  for (int round = 0; round <= nr; ++round) {
    const uint32_t* from = w + (nr - round) * nb;
    for (int j = 0; j < nb; ++j) {
      const uint32_t v = from[j];
      d[round * nb + j] = (round == 0 || round == nr) ? v : InvMixColumn(v);
    }
  }
  context->nb = nb;
  context->nr = nr;
  switch (nb) {
    case 4:
      context->encrypt_block = CryptBlock<4, false>;
      context->decrypt_block = CryptBlock<4, true>;
      break;
    case 6:
      context->encrypt_block = CryptBlock<6, false>;
      context->decrypt_block = CryptBlock<6, true>;
      break;
    default:
      context->encrypt_block = CryptBlock<8, false>;
      context->decrypt_block = CryptBlock<8, true>;
      break;
  }
  return true;
}

void ZV_AES_SetIV(ZV_AESContext* context, const uint8_t* vector) {
  const int nb = context->nb ? context->nb : 4;
  for (int j = 0; j < nb; ++j) context->chaining[j] = ZV_LoadBigEndian32(vector + 4 * j);
}

void ZV_AES_EncryptCBCPortable(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  const uint32_t* rk = context->encrypt_keys;
  const int nr = context->nr;
  uint32_t v0 = context->chaining[0], v1 = context->chaining[1], v2 = context->chaining[2], v3 = context->chaining[3];
  for (; blocks > 0; --blocks, input += 16, output += 16) {
    v0 ^= ZV_LoadBigEndian32(input) ^ rk[0];
    v1 ^= ZV_LoadBigEndian32(input + 4) ^ rk[1];
    v2 ^= ZV_LoadBigEndian32(input + 8) ^ rk[2];
    v3 ^= ZV_LoadBigEndian32(input + 12) ^ rk[3];
    EncryptWords(rk, nr, v0, v1, v2, v3);
    ZV_StoreBigEndian32(output, v0);
    ZV_StoreBigEndian32(output + 4, v1);
    ZV_StoreBigEndian32(output + 8, v2);
    ZV_StoreBigEndian32(output + 12, v3);
  }
  context->chaining[0] = v0, context->chaining[1] = v1, context->chaining[2] = v2, context->chaining[3] = v3;
}

bool ZV_AES_EncryptCBC(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t length) {
  if (context->nb != 4 || length % 16 != 0) return false;
  if (length) ChosenCBC().encrypt(context, output, input, length / 16);
  return true;
}

bool ZV_AES_DecryptCBC(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t length) {
  if (context->nb != 4 || length % 16 != 0) return false;
  if (length) ChosenCBC().decrypt(context, output, input, length / 16);
  return true;
}
