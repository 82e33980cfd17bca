/*
 * Decodes GIF LZW codes into bytes and can resume across calls. Start sets up the root entries,
 * and Decode reads variable-width codes from input_ least significant bit first, builds the string
 * table and emits each string through stack_. Decode stops when the output is full, the input runs
 * out, the end code arrives or a code is invalid. Pending stack bytes and unread bits are kept
 * between calls, so Decode can continue with more room or more input.
 */
#include "codec/gif_lzw.h"

#include <cstring>

namespace {
constexpr uint32_t kTableSize = 4096;
constexpr uint32_t kMaxCodeWidth = 12;
}  // namespace

bool CCodec_GifLzwDecoder::Start(uint8_t code_size) {
  // Code sizes 1 to 11 keep the clear and end codes, 1 << code_size and the one after it, inside
  // the 4096-entry table.
  if (code_size < 1 || code_size > 11) return false;
  code_size_ = code_size;
  clear_code_ = 1u << code_size;
  for (uint32_t root = 0; root < clear_code_; ++root) {
    prefix_[root] = 0;
    suffix_[root] = static_cast<uint8_t>(root);
    first_[root] = static_cast<uint8_t>(root);
  }
  bits_ = 0;
  bit_count_ = 0;
  stack_size_ = 0;
  input_ = nullptr;
  input_size_ = 0;
  Reset();
  return true;
}

void CCodec_GifLzwDecoder::Reset() {
  code_width_ = code_size_ + 1u;
  // New entries start after the clear and end codes. A code size of 2 gives clear 4, end 5, first
  // entry 6 and width 3.
  next_free_ = clear_code_ + 2;
  previous_ = -1;
}

void CCodec_GifLzwDecoder::AddEntry(uint16_t prefix, uint8_t suffix) {
  // A full table adds nothing, and decoding goes on with the existing entries.
  if (next_free_ >= kTableSize) return;
  prefix_[next_free_] = prefix;
  suffix_[next_free_] = suffix;
  first_[next_free_] = first_[prefix];
  ++next_free_;
  // The width grows once the next entry would need another bit. At width 3, adding entry 7 makes
  // next_free_ 8 and the width 4, and the width never passes 12 bits.
  if (next_free_ == (1u << code_width_) && code_width_ < kMaxCodeWidth) ++code_width_;
}

CCodec_GifLzwDecoder::Status CCodec_GifLzwDecoder::Decode(uint8_t* out, uint32_t* size) {
  const uint32_t room = *size;
  uint32_t written = 0;
  for (;;) {
    if (stack_size_) {
      // Pending bytes from the last code go out first, as many as fit, and the rest wait for the
      // next call.
      const uint32_t count = stack_size_ < room - written ? stack_size_ : room - written;
      // The stack holds the string last byte first.
      for (uint32_t i = 0; i < count; ++i) out[written + i] = stack_[stack_size_ - 1 - i];
      stack_size_ -= count;
      written += count;
    }
    if (written == room) {
      *size = written;
      return kOutputFull;
    }
    while (bit_count_ < code_width_) {
      if (!input_size_) {
        *size = written;
        return kNeedInput;
      }
      // Bytes are packed least significant bit first. At width 3, byte 0xB1 yields code 1 from its
      // low bits, then code 6.
      bits_ |= static_cast<uint32_t>(*input_++) << bit_count_;
      --input_size_;
      bit_count_ += 8;
    }
    const uint32_t code = bits_ & ((1u << code_width_) - 1);
    bits_ >>= code_width_;
    bit_count_ -= code_width_;
    if (code == clear_code_) {
      Reset();
      continue;
    }
    if (code == clear_code_ + 1) {
      *size = written;
      return kEnd;
    }
    if (previous_ < 0) {
      // The first code after a start or a clear can only be a root.
      if (code >= clear_code_) {
        *size = written;
        return kError;
      }
      stack_[stack_size_++] = static_cast<uint8_t>(code);
      previous_ = static_cast<int32_t>(code);
      continue;
    }
    // A code past next_free_ names no entry yet, so it cannot be decoded.
    if (code > next_free_) {
      *size = written;
      return kError;
    }
    if (code == next_free_) {
      // Only possible while the table has room: the previous string and its
      // own first byte.
      AddEntry(static_cast<uint16_t>(previous_), first_[previous_]);
    } else {
      // A known code adds the previous string plus the first byte of this code's string.
      AddEntry(static_cast<uint16_t>(previous_), first_[code]);
    }
    // Each entry's prefix is an earlier code, so the walk ends at a root
    // within 4096 steps.
    uint32_t walk = code;
    while (walk >= clear_code_) {
      stack_[stack_size_++] = suffix_[walk];
      walk = prefix_[walk];
    }
    stack_[stack_size_++] = static_cast<uint8_t>(walk);
    previous_ = static_cast<int32_t>(code);
  }
}
