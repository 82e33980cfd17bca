#include "codec/lzw_decoder.h"

#include "core/memory.h"

// Where decoded strings go: a fixed buffer, a growing one, or (counting) a
// scratch area that is overwritten each time.
struct CCodec_LzwDecoder::Sink {
  uint8_t* data = nullptr;
  uint64_t length = 0;
  uint64_t capacity = 0;  // bytes of data
  uint64_t limit = 0;     // the most output allowed
  bool growing = false;
  uint8_t scratch[kMaxEntries + 2];

  // Room for n more bytes, or null with the reason in `failure`.
  uint8_t* Room(uint32_t n, Result* failure) {
    if (n > limit - length) {
      *failure = kOutputFull;
      return nullptr;
    }
    if (!data && !growing) {
      length += n;
      return scratch;
    }
    if (n > capacity - length && !Grow(length + n)) {
      *failure = kNoMemory;
      return nullptr;
    }
    uint8_t* at = data + length;
    length += n;
    return at;
  }

  bool Grow(uint64_t needed) {
    if (!growing) return false;
    uint64_t target = capacity * 2;
    if (target < needed) target = needed;
    if (target < 4096) target = 4096;
    if (target > limit) target = limit;
    // One more byte for the terminating zero.
    void* grown = ZV_Reallocate(data, static_cast<size_t>(target + 1), 1, ZV_ALLOC_MAY_FAIL);
    if (!grown) return false;
    data = static_cast<uint8_t*>(grown);
    capacity = target;
    return true;
  }
};

namespace {

// `width` bits at bit position `bit`, most significant first; the bits past the
// end of the source read as 0 (the caller keeps `bit + width` within it).
inline uint32_t ReadCode(const uint8_t* source, uint32_t size, uint64_t bit, uint32_t width) {
  const uint64_t byte = bit >> 3;
  uint32_t window;
  if (byte + 2 < size) {
    window = (source[byte] << 16) | (source[byte + 1] << 8) | source[byte + 2];
  } else {
    window = source[byte] << 16;
    if (byte + 1 < size) window |= source[byte + 1] << 8;
  }
  return (window >> (24 - static_cast<uint32_t>(bit & 7) - width)) & ((1u << width) - 1);
}

}  // namespace

CCodec_LzwDecoder::Result CCodec_LzwDecoder::Run(const uint8_t* source, uint32_t size, Sink& sink,
                                                 uint32_t* consumed) {
  Reset();
  const uint64_t total_bits = static_cast<uint64_t>(size) * 8;
  uint64_t bit = 0;
  uint32_t width = 9;
  uint32_t previous = kNoCode;
  uint8_t last_first = 0;
  Result result = kOk;

  auto known = [this](uint32_t code) {
    return code < 256 || (code >= 258 && code - 258 < static_cast<uint32_t>(entry_count_));
  };
  auto length_of = [this](uint32_t code) -> uint32_t { return code < 256 ? 1 : entries_[code - 258].length; };
  // Writes the string of a known code backwards from its last byte.
  auto unwind = [this](uint32_t code, uint8_t* last) {
    while (code >= 258) {
      const Entry& entry = entries_[code - 258];
      *last-- = entry.suffix;
      code = entry.prefix;
    }
    *last = static_cast<uint8_t>(code);
  };
  auto add_entry = [&](uint32_t prefix, uint8_t byte) {
    if (entry_count_ + static_cast<int32_t>(early_change_) >= kMaxEntries) return;
    Entry& entry = entries_[entry_count_++];
    entry.prefix = static_cast<uint16_t>(prefix);
    entry.suffix = byte;
    entry.length = static_cast<uint16_t>(length_of(prefix) + 1);
    switch (entry_count_ + static_cast<int32_t>(early_change_)) {
      case 254: width = 10; break;
      case 766: width = 11; break;
      case 1790: width = 12; break;
      default: break;
    }
  };

  while (bit + width <= total_bits) {
    const uint32_t code = ReadCode(source, size, bit, width);
    bit += width;
    if (code < 256) {
      uint8_t* out = sink.Room(1, &result);
      if (!out) break;
      *out = static_cast<uint8_t>(code);
      last_first = static_cast<uint8_t>(code);
      if (previous != kNoCode) {
        if (!known(previous)) break;
        add_entry(previous, last_first);
      }
      previous = code;
      continue;
    }
    if (code == 256) {
      width = 9;
      entry_count_ = 0;
      previous = kNoCode;
      continue;
    }
    if (code == 257) break;
    if (previous == kNoCode) {
      result = kCodeWithoutPredecessor;
      break;
    }
    if (code >= 258 + static_cast<uint32_t>(entry_count_)) {
      // Not yet in the table (KwKwK): the previous string plus its own first
      // byte. A previous code that is itself unknown has no string: the data
      // ends here.
      if (!known(previous)) break;
      const uint32_t length = length_of(previous) + 1;
      uint8_t* out = sink.Room(length, &result);
      if (!out) break;
      unwind(previous, out + length - 2);
      out[length - 1] = last_first;
    } else {
      const uint32_t length = length_of(code);
      uint8_t* out = sink.Room(length, &result);
      if (!out) break;
      unwind(code, out + length - 1);
      last_first = out[0];
    }
    if (!known(previous)) break;
    add_entry(previous, last_first);
    previous = code;
  }
  *consumed = static_cast<uint32_t>((bit + 7) / 8);
  return result;
}

CCodec_LzwDecoder::Result CCodec_LzwDecoder::Decode(const uint8_t* source, uint32_t size, uint8_t* output,
                                                    uint64_t capacity, uint64_t* length, uint32_t* consumed) {
  Sink sink;
  sink.data = output;
  sink.capacity = output ? capacity : 0;
  sink.limit = capacity;
  const Result result = Run(source, size, sink, consumed);
  *length = sink.length;
  return result;
}

CCodec_LzwDecoder::Result CCodec_LzwDecoder::DecodeGrowing(const uint8_t* source, uint32_t size, uint64_t limit,
                                                           uint8_t** output, uint64_t* length, uint32_t* consumed) {
  Sink sink;
  sink.growing = true;
  sink.limit = limit;
  // A first guess from the usual ratios of image data saves most regrowth.
  const uint64_t guess = static_cast<uint64_t>(size) * 4;
  sink.Grow(guess < limit ? guess : limit);
  const Result result = Run(source, size, sink, consumed);
  if (sink.data) sink.data[sink.length] = 0;
  *output = sink.data;
  *length = sink.length;
  return result;
}
