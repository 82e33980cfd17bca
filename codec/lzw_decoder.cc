#include "codec/lzw_decoder.h"

#include <cstring>

// Where decoded bytes go: a caller's buffer of fixed size, or nowhere when
// counting.
struct CCodec_LzwDecoder::Output {
  uint8_t* data = nullptr;
  uint64_t length = 0;
  uint64_t capacity = 0;  // bytes the output may take
};

namespace {

// Copies a string that ends before `to` starts.
inline void CopyString(uint8_t* to, const uint8_t* from, uint32_t length, const uint8_t* end) {
  if (length <= 16 && to + 16 <= end) {
    uint8_t block[16];
    std::memcpy(block, from, 16);
    std::memcpy(to, block, 16);
  } else {
    std::memcpy(to, from, length);
  }
}

}  // namespace

template <bool kCounting>
CCodec_LzwDecoder::Result CCodec_LzwDecoder::Run(const uint8_t* source, uint32_t size, Output& output,
                                                 uint32_t* consumed) {
  // Codes come from a 64-bit window, most significant bits first.
  uint64_t window = 0;
  int bits = 0;
  uint32_t next_byte = 0;
  auto refill = [&] {
    if (size - next_byte >= 8) {
      uint64_t word;
      std::memcpy(&word, source + next_byte, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      word = __builtin_bswap64(word);
#endif
      window |= word >> bits;
      next_byte += static_cast<uint32_t>((63 - bits) >> 3);
      bits |= 56;
    } else {
      while (bits <= 56 && next_byte < size) {
        window |= static_cast<uint64_t>(source[next_byte++]) << (56 - bits);
        bits += 8;
      }
    }
  };

  uint8_t* const data = output.data;
  uint64_t length = output.length;
  const uint64_t capacity = output.capacity;
  const uint8_t* const end = kCounting ? nullptr : data + capacity;
  const uint32_t early = early_change_;
  uint32_t count = 0;  // table entries
  uint32_t width = 9;
  constexpr uint32_t kNone = 0xFFFFFFFF;
  uint32_t previous = kNone;
  uint64_t previous_start = 0;
  uint32_t previous_length = 0;
  Result result = kOk;

  auto known = [&count](uint32_t code) { return code < 256 || code - 258 < count; };
  // Room for n more bytes at `length`.
  auto reserve = [&](uint32_t n) {
    if (n <= capacity - length) return true;
    result = kOutputFull;
    return false;
  };

  for (;;) {
    if (bits < static_cast<int>(width)) {
      refill();
      if (bits < static_cast<int>(width)) break;
    }
    const uint32_t code = static_cast<uint32_t>(window >> (64 - width));
    window <<= width;
    bits -= static_cast<int>(width);

    uint32_t string_length = 1;
    if (code < 256) {
      if (!reserve(1)) break;
      if (!kCounting) data[length] = static_cast<uint8_t>(code);
    } else if (code == 256) {
      width = 9;
      count = 0;
      previous = kNone;
      continue;
    } else if (code == 257) {
      break;
    } else if (previous == kNone) {
      result = kCodeWithoutPredecessor;
      break;
    } else if (code - 258 < count) {
      const Entry entry = entries_[code - 258];
      string_length = entry.length;
      if (!reserve(string_length)) break;
      if (!kCounting) CopyString(data + length, data + entry.offset, string_length, end);
    } else {
      // Not yet in the table (KwKwK): the previous string and its own first
      // byte. A previous code that is itself unknown has no string: the data
      // ends here.
      if (!known(previous)) break;
      string_length = previous_length + 1;
      if (!reserve(string_length)) break;
      if (!kCounting) {
        CopyString(data + length, data + previous_start, previous_length, end);
        data[length + previous_length] = data[previous_start];
      }
    }
    if (previous != kNone) {
      if (!known(previous)) {
        length += string_length;
        break;
      }
      // The new entry: the previous string and this string's first byte.
      if (count + early < static_cast<uint32_t>(kMaxEntries)) {
        entries_[count] = {static_cast<uint32_t>(previous_start), previous_length + 1};
        ++count;
        switch (count + early) {
          case 254: width = 10; break;
          case 766: width = 11; break;
          case 1790: width = 12; break;
          default: break;
        }
      }
    }
    previous = code;
    previous_start = length;
    previous_length = string_length;
    length += string_length;
  }
  output.length = length;
  const uint64_t bits_read = static_cast<uint64_t>(next_byte) * 8 - static_cast<uint64_t>(bits);
  *consumed = static_cast<uint32_t>((bits_read + 7) / 8);
  return result;
}

CCodec_LzwDecoder::Result CCodec_LzwDecoder::Decode(const uint8_t* source, uint32_t size, uint8_t* output,
                                                    uint64_t capacity, uint64_t* length, uint32_t* consumed) {
  Output out;
  out.data = output;
  out.capacity = capacity;
  const Result result = output ? Run<false>(source, size, out, consumed) : Run<true>(source, size, out, consumed);
  *length = out.length;
  return result;
}

CCodec_LzwDecoder::Result CCodec_LzwDecoder::DecodeToNewBuffer(const uint8_t* source, uint32_t size, uint64_t limit,
                                                               uint8_t** output, uint64_t* length,
                                                               uint32_t* consumed) {
  *output = nullptr;
  *length = 0;
  uint64_t count = 0;
  const Result counted = Decode(source, size, nullptr, limit, &count, consumed);
  if (count == 0) return counted;
  if (count >= ZV_MAX_ALLOCATION_SIZE) return kOutputFull;
  auto* buffer = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(count) + 1, 1, ZV_ALLOC_MAY_FAIL));
  if (!buffer) return kNoMemory;
  // The same codes again, into exactly the room they need.
  uint32_t used = 0;
  const Result decoded = Decode(source, *consumed, buffer, count, length, &used);
  buffer[*length] = 0;
  *output = buffer;
  return decoded;
}
