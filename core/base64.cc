/*
 * Decodes Base64 from UTF-16 units through a 128-slot value table built at compile time, with
 * white space classed apart as skippable. The string overload runs Decode twice. A first pass with
 * null output validates the text and counts the bytes, then a second pass writes into a buffer of
 * exactly that size. The writer moves whole groups of four alphabet characters straight through.
 * Otherwise it takes one unit at a time, gathering six bits each and emitting three bytes per four
 * values.
 */
#include "core/base64.h"

#include "core/string16.h"

namespace {

// Both markers lie above 63, so the four-unit fast path can test all four values at once with one
// OR against 64.
constexpr uint8_t kSkip = 254;
constexpr uint8_t kRefuse = 255;

struct DecodeTable {
  uint8_t value[128];
  // Every slot starts refused and only the 64 alphabet characters get values, so padding and white
  // space map to kRefuse here and Classify separates them.
  constexpr DecodeTable() : value() {
    for (int i = 0; i < 128; ++i) value[i] = kRefuse;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) value[static_cast<int>(alphabet[i])] = static_cast<uint8_t>(i);
  }
};

constexpr DecodeTable kTable;

bool IsSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\f' || unit == u'\v';
}

// The decoder's class of a unit: a value, kSkip or kRefuse.
inline uint8_t Classify(uint8_t (*table)(char16_t), char16_t unit) {
  const uint8_t value = table(unit);
  if (value != kRefuse) return value;
  return IsSpace(unit) ? kSkip : kRefuse;
}

}  // namespace

// The table has 128 slots, so wider units are refused before indexing.
uint8_t ZV_Base64Decoder::DecodeValue(char16_t unit) { return unit < 128 ? kTable.value[unit] : kRefuse; }

ZV_Base64Decoder::ZV_Base64Decoder(char16_t padding) : decode_table_(DecodeValue), padding_(padding) {}

int32_t ZV_Base64Decoder::Decode(const char16_t* units, int32_t count, uint8_t* output) const {
  if (!units || count <= 0) return 0;
  // For example, the five units "QQ==\n" leave end at 2. Padding inside the text is not stripped
  // and is refused below.
  int32_t end = count;
  while (end > 0 && (units[end - 1] == padding_ || IsSpace(units[end - 1]))) --end;
  if (!output) {
    int64_t characters = 0;
    for (int32_t i = 0; i < end; ++i) {
      const uint8_t value = Classify(decode_table_, units[i]);
      if (value == kRefuse) return -1;
      if (value != kSkip) ++characters;
    }
    // Leftover characters after whole groups: one or two give one byte, three give two. For
    // example, "QUI" counts 3, giving 0 * 3 + 2 = 2.
    static const int kTail[4] = {0, 1, 1, 2};
    return static_cast<int32_t>(characters / 4 * 3 + kTail[characters % 4]);
  }
  uint8_t* out = output;
  uint32_t bits = 0;
  int held = 0;
  int32_t i = 0;
  while (i < end) {
    // Whole groups of four alphabet characters go straight through.
    if (held == 0 && end - i >= 4) {
      const uint8_t a = decode_table_(units[i]), b = decode_table_(units[i + 1]);
      const uint8_t c = decode_table_(units[i + 2]), d = decode_table_(units[i + 3]);
      // For example, "TWFu" gives 19, 22, 5 and 46, so the group is 0x4D616E and the bytes are
      // 0x4D, 0x61 and 0x6E.
      if ((a | b | c | d) < 64) {
        const uint32_t group = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                               static_cast<uint32_t>(c) << 6 | d;
        out[0] = static_cast<uint8_t>(group >> 16);
        out[1] = static_cast<uint8_t>(group >> 8);
        out[2] = static_cast<uint8_t>(group);
        out += 3;
        i += 4;
        continue;
      }
    }
    // Reached when a group holds white space or a refused unit, when fewer than four units remain,
    // or when values from an earlier partial group are held.
    const uint8_t value = Classify(decode_table_, units[i++]);
    if (value == kRefuse) return -1;
    if (value == kSkip) continue;
    bits = bits << 6 | value;
    if (++held == 4) {
      out[0] = static_cast<uint8_t>(bits >> 16);
      out[1] = static_cast<uint8_t>(bits >> 8);
      out[2] = static_cast<uint8_t>(bits);
      out += 3;
      bits = 0;
      held = 0;
    }
  }
  // The last group: v0 << 2 alone, or with v1 >> 4; with three, a second
  // byte v1 << 4 | v2 >> 2 (low eight bits each).
  if (held == 1) {
    *out++ = static_cast<uint8_t>(bits << 2);
  } else if (held == 2) {
    *out++ = static_cast<uint8_t>(bits >> 4);
  } else if (held == 3) {
    *out++ = static_cast<uint8_t>(bits >> 10);
    *out++ = static_cast<uint8_t>(bits >> 2);
  }
  return static_cast<int32_t>(out - output);
}

int32_t ZV_Base64Decoder::Decode(CZV_String16View units, CZV_String8* out) const {
  out->Empty();
  // The counting pass also validates. A refused text or an empty result returns here, with the
  // string already emptied.
  const int32_t size = Decode(units.GetPtr(), units.GetLength(), nullptr);
  if (size <= 0) return size;
  char* buffer = out->GetBuffer(size);
  if (!buffer) return -1;
  const int32_t written = Decode(units.GetPtr(), units.GetLength(), reinterpret_cast<uint8_t*>(buffer));
  // Guards against the writing pass producing a count other than the one the buffer was sized for.
  if (written != size) {
    out->Empty();
    return -1;
  }
  out->ReleaseBuffer(written);
  return written;
}

int32_t ZV_Base64Decoder::DecodeText(CZV_String8View text, CZV_String8* out) const {
  // Non-ASCII characters become units above 127, which the table refuses.
  const CZV_String16 wide = CZV_String16::FromUTF8(text.GetPtr(), text.GetLength());
  return Decode(wide.GetView(), out);
}
