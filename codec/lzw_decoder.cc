#include "codec/lzw_decoder.h"

#include <cstring>

// Where decoded bytes go: a caller's buffer of fixed size, or nowhere when
// counting.
struct CCodec_LzwDecoder::Output {
  uint8_t* data = nullptr;
  uint64_t length = 0;
  uint64_t capacity = 0;  // bytes the output may take
  // A buffer of ZV_Allocate (with a byte beyond `capacity` for the
  // terminating zero) that may grow up to `limit` bytes; 0: it may not.
  uint64_t limit = 0;
  bool out_of_memory = false;
};

namespace {

// Each byte value at its own index, and room behind for CopyString's blocks.
constexpr struct Literals {
  uint8_t bytes[256 + 16] = {};
  constexpr Literals() {
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  }
} kLiteralTable;
const uint8_t* const kLiterals = kLiteralTable.bytes;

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

  uint8_t* data = output.data;
  uint64_t length = output.length;
  uint64_t capacity = output.capacity;
  const uint8_t* end = kCounting ? nullptr : data + capacity;
  // The entry count at which the table is full, and the one at which the
  // codes grow a bit; with early change both come one entry sooner.
  const uint32_t full = static_cast<uint32_t>(kMaxEntries) - early_change_;
  const uint32_t first_growth = 254 - early_change_;
  uint32_t growth = first_growth;
  uint32_t count = 0;  // table entries
  uint32_t width = 9;
  // Room for `needed` more bytes: there already, or made by a growable
  // output (which moves the data and the table's strings).
  const auto room = [&](uint64_t needed) {
    if (needed <= capacity - length) return true;
    if (kCounting || !Grow(output, length + needed, count)) return false;
    data = output.data;
    capacity = output.capacity;
    end = data + capacity;
    return true;
  };
  for (uint32_t code = 0; code < 256; ++code) {
    lengths_[code] = 1;
    if (!kCounting) starts_[code] = kLiterals + code;
  }
  std::memset(lengths_ + 256, 0, sizeof lengths_ - 256 * sizeof lengths_[0]);
  // The previous string: where it starts in the output, and its length (0
  // when there is no previous code, after the start or a clear). A previous
  // code that was itself not in the table has no string, and the data ends
  // behind the string of the code after it. `linked`: there is a previous
  // string to make the next entry from.
  uint64_t previous_start = 0;
  uint32_t previous_length = 0;
  bool previous_known = true;
  bool linked = false;
  Result result = kOk;

  for (;;) {
    if (bits < static_cast<int>(width)) {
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
        if (bits < static_cast<int>(width)) break;
      }
    }
    const uint32_t code = static_cast<uint32_t>(window >> (64 - width));
    window <<= width;
    bits -= static_cast<int>(width);

    uint32_t string_length = lengths_[code];
    if (string_length != 0 && linked) {
      // A byte or a table code after a known one: its string, and the entry
      // of the previous string and this one's first byte.
      if (!room(string_length)) {
        result = output.out_of_memory ? kNoMemory : kOutputFull;
        break;
      }
      if (!kCounting) CopyString(data + length, starts_[code], string_length, end);
    } else if (string_length != 0) {
      // A byte after a start or a clear (no table code can come here: the
      // table is empty), or any code after an unknown one.
      if (!room(string_length)) {
        result = output.out_of_memory ? kNoMemory : kOutputFull;
        break;
      }
      if (!kCounting) CopyString(data + length, starts_[code], string_length, end);
      length += string_length;
      if (previous_length != 0) break;  // behind an unknown code: the end
      previous_start = length - 1;
      previous_length = 1;
      linked = true;
      continue;
    } else if (code == 256) {
      width = 9;
      growth = first_growth;
      std::memset(lengths_ + 258, 0, count * sizeof lengths_[0]);
      count = 0;
      previous_length = 0;
      previous_known = true;
      linked = false;
      continue;
    } else if (code == 257) {
      break;
    } else if (previous_length == 0) {
      result = kCodeWithoutPredecessor;
      break;
    } else {
      // Not yet in the table (KwKwK): the previous string and its own first
      // byte. A previous code that is itself unknown has no string: the data
      // ends here.
      if (!previous_known) break;
      string_length = previous_length + 1;
      if (!room(string_length)) {
        result = output.out_of_memory ? kNoMemory : kOutputFull;
        break;
      }
      if (!kCounting) {
        CopyString(data + length, data + previous_start, previous_length, end);
        data[length + previous_length] = data[previous_start];
      }
    }
    // The new entry: the previous string and this string's first byte.
    if (count < full) {
      const uint32_t entry = 258 + count;
      lengths_[entry] = static_cast<uint16_t>(previous_length + 1);
      if (!kCounting) starts_[entry] = data + previous_start;
      ++count;
      if (count == growth) {
        ++width;
        growth = width == 12 ? 0 : growth + (256u << (width - 9));
      }
    }
    previous_known = code < 258 + count;
    linked = previous_known;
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

bool CCodec_LzwDecoder::Grow(Output& output, uint64_t needed, uint32_t entries) {
  if (output.limit == 0 || needed > output.limit) return false;
  // At least doubling, so that an estimate far too small costs a bounded
  // number of moves.
  uint64_t grown = output.capacity * 2;
  if (grown < needed) grown = needed;
  if (grown > output.limit) grown = output.limit;
  uint8_t* const before = output.data;
  auto* moved = static_cast<uint8_t*>(ZV_Reallocate(before, static_cast<size_t>(grown) + 1, 1, ZV_ALLOC_MAY_FAIL));
  if (!moved) {
    output.out_of_memory = true;
    return false;
  }
  // The table's strings lie in the output (the literals' do not).
  const uintptr_t from = reinterpret_cast<uintptr_t>(before);
  for (uint32_t entry = 258; entry < 258 + entries; ++entry) {
    starts_[entry] = moved + (reinterpret_cast<uintptr_t>(starts_[entry]) - from);
  }
  output.data = moved;
  output.capacity = grown;
  return true;
}

CCodec_LzwDecoder::Result CCodec_LzwDecoder::DecodeToNewBuffer(const uint8_t* source, uint32_t size, uint64_t limit,
                                                               uint8_t** output, uint64_t* length, uint32_t* consumed,
                                                               uint64_t estimate) {
  *output = nullptr;
  *length = 0;
  if (limit >= ZV_MAX_ALLOCATION_SIZE) limit = ZV_MAX_ALLOCATION_SIZE - 1;
  if (estimate != 0) {
    // No code makes more than 4096 bytes (a string of the fullest table and
    // one byte), and every code takes at least 9 bits: a bound on the output
    // that a wild estimate does not pass.
    const uint64_t most = (static_cast<uint64_t>(size) * 8 / 9 + 1) * 4096;
    uint64_t first = estimate < most ? estimate : most;
    if (first > limit) first = limit;
    Output out;
    out.data = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(first) + 1, 1, ZV_ALLOC_MAY_FAIL));
    if (!out.data) return kNoMemory;
    out.capacity = first;
    out.limit = limit;
    const Result decoded = Run<false>(source, size, out, consumed);
    if (out.length == 0) {
      ZV_Release(out.data, 0);
      return decoded;
    }
    if (out.length < out.capacity / 2) {
      void* cut = ZV_Reallocate(out.data, static_cast<size_t>(out.length) + 1, 1, ZV_ALLOC_MAY_FAIL);
      if (cut) out.data = static_cast<uint8_t*>(cut);
    }
    out.data[out.length] = 0;
    *output = out.data;
    *length = out.length;
    return decoded;
  }
  uint64_t count = 0;
  const Result counted = Decode(source, size, nullptr, limit, &count, consumed);
  if (count == 0) return counted;
  auto* buffer = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(count) + 1, 1, ZV_ALLOC_MAY_FAIL));
  if (!buffer) return kNoMemory;
  // The same codes again, into exactly the room they need.
  uint32_t used = 0;
  const Result decoded = Decode(source, *consumed, buffer, count, length, &used);
  buffer[*length] = 0;
  *output = buffer;
  return decoded;
}
