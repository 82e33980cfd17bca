#include "codec/basic_module.h"

#include "codec/run_length_decoder.h"
#include "core/byte_order.h"

namespace {

// Each encoder runs twice over one writer: counting, then filling a buffer of
// exactly the counted size.
class Writer {
 public:
  explicit Writer(uint8_t* buffer) : buffer_(buffer) {}
  void Put(uint8_t byte) {
    if (buffer_) buffer_[size_] = byte;
    ++size_;
  }
  void Put(const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Put(bytes[i]);
  }
  uint64_t GetSize() const { return size_; }

 private:
  uint8_t* buffer_;
  uint64_t size_ = 0;
};

void WriteRun(Writer& out, const uint8_t* run, uint32_t count, bool repeat) {
  if (repeat) {
    out.Put(static_cast<uint8_t>(257 - count));
    out.Put(run[0]);
  } else if (count > 0) {
    out.Put(static_cast<uint8_t>(count - 1));
    out.Put(run, count);
  }
}

// PDF RunLength: literal runs end at two equal bytes, which begin a repeat run;
// a repeat run ends at a differing byte, which begins a literal; no run passes
// 128 bytes.
void RunLengthEncodeTo(const uint8_t* source, uint32_t size, Writer& out) {
  uint32_t start = 0;
  uint32_t count = 1;
  bool repeat = false;
  for (uint32_t i = 1; i < size; ++i) {
    if (count == 128) {
      WriteRun(out, source + start, count, repeat);
      start = i;
      count = 1;
      repeat = false;
      continue;
    }
    const bool same = source[i] == source[i - 1];
    if (repeat) {
      if (same) {
        ++count;
        continue;
      }
      WriteRun(out, source + start, count, true);
      start = i;
      count = 1;
      repeat = false;
    } else if (same) {
      WriteRun(out, source + start, count - 1, false);
      start = i - 1;
      count = 2;
      repeat = true;
    } else {
      ++count;
    }
  }
  WriteRun(out, source + start, count, repeat);
  out.Put(128);
}

// ASCII base-85 (PostScript Language Reference, ASCII85Encode): groups of four
// bytes as five digits from "!", "z" for a zero group, a short last group as
// count + 1 digits, then "~>".
void Ascii85EncodeTo(const uint8_t* source, uint32_t size, Writer& out) {
  uint32_t line = 0;
  uint32_t i = 0;
  for (; size - i >= 4; i += 4) {
    const uint32_t value = ZV_LoadBigEndian32(source + i);
    if (value == 0) {
      out.Put('z');
      ++line;
    } else {
      uint8_t digits[5];
      uint32_t rest = value;
      for (int d = 4; d >= 0; --d) {
        digits[d] = static_cast<uint8_t>('!' + rest % 85);
        rest /= 85;
      }
      out.Put(digits, 5);
      line += 5;
    }
    if (line > 74) {
      out.Put('\r');
      out.Put('\n');
      line = 0;
    }
  }
  const uint32_t tail = size - i;
  if (tail > 0) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < 4; ++k) value = (value << 8) | (k < tail ? source[i + k] : 0);
    uint8_t digits[5];
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<uint8_t>('!' + value % 85);
      value /= 85;
    }
    out.Put(digits, tail + 1);
  }
  out.Put('~');
  out.Put('>');
}

bool EncodeTwice(void (*encode)(const uint8_t*, uint32_t, Writer&), const uint8_t* source, uint32_t size,
                 uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  if (!source && size > 0) return false;
  Writer counter(nullptr);
  encode(source, size, counter);
  if (counter.GetSize() > ZV_MAX_ALLOCATION_SIZE) return false;
  auto* buffer = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(counter.GetSize()), 1, 0));
  if (!buffer) return false;
  Writer writer(buffer);
  encode(source, size, writer);
  *out = buffer;
  *out_size = static_cast<uint32_t>(writer.GetSize());
  return true;
}

}  // namespace

bool CCodec_BasicModule::RunLengthEncode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) {
  // A run needs a first byte: an empty source has no RunLength form here.
  if (size == 0) {
    *out = nullptr;
    *out_size = 0;
    return false;
  }
  return EncodeTwice(RunLengthEncodeTo, source, size, out, out_size);
}

bool CCodec_BasicModule::Ascii85Encode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) {
  return EncodeTwice(Ascii85EncodeTo, source, size, out, out_size);
}

ICodec_ScanlineDecoder* CCodec_BasicModule::CreateRunLengthDecoder(const uint8_t* source, uint32_t size,
                                                                   int32_t width, int32_t height, int32_t components,
                                                                   int32_t bits) {
  auto* decoder = new CCodec_RLScanlineDecoder;
  if (!decoder) return nullptr;
  if (!decoder->Create(source, size, width, height, components, bits)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}
