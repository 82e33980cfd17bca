#include "core/utf8.h"

#include <climits>
#include <cstring>

namespace {

// Pending continuation count and payload bits of a lead byte C0..FD.
struct Lead {
  int32_t pending;
  uint32_t bits;
};

inline Lead LeadOf(uint8_t byte) {
  if (byte < 0xE0) return {1, uint32_t{byte & 0x1Fu} << 6};
  if (byte < 0xF0) return {2, uint32_t{byte & 0x0Fu} << 12};
  if (byte < 0xF8) return {3, uint32_t{byte & 0x07u} << 18};
  if (byte < 0xFC) return {4, uint32_t{byte & 0x03u} << 24};
  return {5, uint32_t{byte & 0x01u} << 30};
}

// Writes the code point as one unit or a surrogate pair (nothing above
// 0x10FFFF); returns the position after it.
inline char16_t* PutCodePoint(char16_t* out, uint32_t code_point) {
  if (code_point < 0x10000) {
    *out++ = static_cast<char16_t>(code_point);
  } else if (code_point <= 0x10FFFF) {
    const uint32_t v = code_point - 0x10000;
    *out++ = static_cast<char16_t>(0xD800 | (v >> 10));
    *out++ = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
  }
  return out;
}

constexpr size_t kChunk = size_t{1} << 20;

}  // namespace

void ZV_UTF8Decoder::AppendCodePoint(uint32_t value) {
  char16_t units[2];
  const auto n = static_cast<int32_t>(PutCodePoint(units, value) - units);
  if (n) buffer.AppendView(CZV_String16View(units, n));
}

void ZV_UTF8Decoder::Input(uint8_t byte) { InputBytes(&byte, 1); }

void ZV_UTF8Decoder::InputBytes(const uint8_t* bytes, size_t length) {
  // A sequence gives at most one unit per byte (four bytes give two), and
  // only the one sequence begun before the input can end with more units than
  // bytes in it: n bytes need room for n + 1 units. Room for the whole input
  // at once when it fits, so a long text is not copied as it grows.
  if (length < INT32_MAX / 2 && !buffer.ExpandBy(static_cast<int32_t>((length + 1) * 2))) return;
  while (length > 0) {
    const size_t n = length < kChunk ? length : kChunk;
    if (buffer.HasFailed() || !buffer.ExpandBy(static_cast<int32_t>((n + 1) * 2))) return;
    char16_t* const start = reinterpret_cast<char16_t*>(buffer.GetBuffer() + buffer.GetSize());
    char16_t* out = start;
    const uint8_t* p = bytes;
    const uint8_t* const end = bytes + n;
    while (p < end) {
      const uint8_t byte = *p;
      if (byte < 0x80) {
        pending = 0;
        // A run of ASCII, eight bytes at a time while it lasts.
        while (end - p >= 8) {
          uint64_t word;
          std::memcpy(&word, p, 8);
          if (word & 0x8080808080808080u) break;
          for (int i = 0; i < 8; ++i) out[i] = p[i];
          out += 8;
          p += 8;
        }
        while (p < end && *p < 0x80) *out++ = *p++;
        continue;
      }
      ++p;
      if (byte < 0xC0) {
        if (pending == 0) continue;
        --pending;
        code_point += uint32_t{byte & 0x3Fu} << (6 * pending);
        if (pending == 0) out = PutCodePoint(out, code_point);
      } else if (byte < 0xFE) {
        const Lead lead = LeadOf(byte);
        pending = lead.pending;
        code_point = lead.bits;
      }
    }
    buffer.AppendBlock(nullptr, static_cast<int32_t>((out - start) * 2));  // room was made above
    bytes += n;
    length -= n;
  }
}

void ZV_UTF8Encoder::Input(char16_t unit) { InputUnits(&unit, 1); }

void ZV_UTF8Encoder::InputUnits(const char16_t* units, size_t length) {
  // At most three bytes a unit (a pair gives four for its two units), and one
  // more when a high surrogate pending from before completes a pair.
  if (length < INT32_MAX / 3 && !buffer.ExpandBy(static_cast<int32_t>(length * 3 + 1))) return;
  while (length > 0) {
    const size_t n = length < kChunk ? length : kChunk;
    if (buffer.HasFailed() || !buffer.ExpandBy(static_cast<int32_t>(n * 3 + 1))) return;
    uint8_t* const start = buffer.GetBuffer() + buffer.GetSize();
    uint8_t* out = start;
    for (size_t i = 0; i < n; ++i) {
      const char16_t u = units[i];
      if (pending_high) {
        const uint32_t high = pending_high;
        pending_high = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
          const uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00u);
          *out++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
          *out++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
          *out++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
          *out++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
        continue;
      }
      if (u < 0x80) {
        *out++ = static_cast<uint8_t>(u);
      } else if (u < 0x800) {
        *out++ = static_cast<uint8_t>(0xC0 | (u >> 6));
        *out++ = static_cast<uint8_t>(0x80 | (u & 0x3F));
      } else if (u >= 0xD800 && u <= 0xDBFF) {
        pending_high = u;
      } else {
        *out++ = static_cast<uint8_t>(0xE0 | (u >> 12));
        *out++ = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (u & 0x3F));
      }
    }
    buffer.AppendBlock(nullptr, static_cast<int32_t>(out - start));  // room was made above
    units += n;
    length -= n;
  }
}

CZV_String8 ZV_UTF8EncodeText(const char16_t* units, int32_t length) {
  if (!units) return CZV_String8();
  if (length < 0) length = CZV_String16View(units).GetLength();
  ZV_UTF8Encoder encoder;
  encoder.InputUnits(units, static_cast<size_t>(length));
  if (encoder.HasFailed()) return CZV_String8();
  return CZV_String8(encoder.GetResult());
}

CZV_String8 ZV_UTF8EncodeString16(const CZV_String16& text) {
  return ZV_UTF8EncodeText(text.c_str(), text.GetLength());
}

CZV_String8 CZV_String16::UTF8Encode() const { return ZV_UTF8EncodeString16(*this); }

CZV_String16 CZV_String16::FromUTF8(const char* bytes, int32_t length) {
  if (!bytes) return CZV_String16();
  if (length < 0) length = CZV_String8View(bytes).GetLength();
  ZV_UTF8Decoder decoder;
  decoder.InputBytes(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(length));
  if (decoder.HasFailed()) return CZV_String16();
  return CZV_String16(decoder.GetResult());
}

CZV_String16 CZV_String8::UTF8Decode() const { return CZV_String16::FromUTF8(c_str(), GetLength()); }
