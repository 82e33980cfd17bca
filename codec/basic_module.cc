#include "codec/basic_module.h"

#include <algorithm>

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
  *out = nullptr;
  *out_size = 0;
  if (!source && size > 0) return false;
  CCodec_Ascii85Stream stream;
  if (!stream.Append(source, size) || !stream.Finish()) return false;
  *out = stream.Detach(out_size);
  return *out != nullptr;
}

// ASCII base-85 (PostScript Language Reference, ASCII85Encode): groups of four
// bytes as five digits from "!", "z" for a zero group, a short last group as
// count + 1 digits, then "~>".
namespace {

// The text of `input` more bytes is at most this long: five digits a group
// and a line break per fifteen groups (a line of "z" breaks later).
uint64_t Ascii85Bound(uint64_t input) {
  const uint64_t groups = input / 4 + 1;
  return groups * 5 + 2 * (groups / 15 + 1) + 2;
}

inline uint8_t* PutDigits(uint32_t value, uint32_t count, uint8_t* out) {
  uint8_t digits[5];
  for (int d = 4; d >= 0; --d) {
    digits[d] = static_cast<uint8_t>('!' + value % 85);
    value /= 85;
  }
  for (uint32_t k = 0; k < count; ++k) *out++ = digits[k];
  return out;
}

inline uint8_t* PutGroup(uint32_t value, uint32_t& line, uint8_t* out) {
  if (value == 0) {
    *out++ = 'z';
    ++line;
  } else {
    out = PutDigits(value, 5, out);
    line += 5;
  }
  if (line > 74) {
    *out++ = '\r';
    *out++ = '\n';
    line = 0;
  }
  return out;
}

}  // namespace

CCodec_Ascii85Stream::~CCodec_Ascii85Stream() { ZV_Release(text_, 0); }

bool CCodec_Ascii85Stream::Grow(uint64_t needed, bool hint) {
  if (failed_) return false;
  if (needed <= capacity_) return true;
  if (needed > ZV_MAX_ALLOCATION_SIZE) {
    failed_ = !hint;
    return false;
  }
  uint64_t capacity = hint ? needed : std::max<uint64_t>(capacity_, 4096);
  while (capacity < needed) capacity *= 2;
  if (capacity > ZV_MAX_ALLOCATION_SIZE) capacity = ZV_MAX_ALLOCATION_SIZE;
  // A reservation that finds no memory is no failure: the text may still fit.
  void* grown = ZV_Reallocate(text_, static_cast<size_t>(capacity), 1, hint ? ZV_ALLOC_MAY_FAIL : 0);
  if (!grown) {
    failed_ = !hint;
    return false;
  }
  text_ = static_cast<uint8_t*>(grown);
  capacity_ = static_cast<size_t>(capacity);
  return true;
}

bool CCodec_Ascii85Stream::Reserve(uint64_t input_size) {
  if (failed_) return false;
  Grow(size_ + Ascii85Bound(input_size + pending_count_), true);
  return true;
}

bool CCodec_Ascii85Stream::Append(const uint8_t* data, size_t size) {
  if (failed_) return false;
  if (size == 0) return true;
  if (!Grow(size_ + Ascii85Bound(uint64_t{size} + pending_count_))) return false;
  uint8_t* out = text_ + size_;
  size_t i = 0;
  if (pending_count_ > 0) {
    while (pending_count_ < 4 && i < size) pending_[pending_count_++] = data[i++];
    if (pending_count_ < 4) return true;
    out = PutGroup(ZV_LoadBigEndian32(pending_), line_, out);
    pending_count_ = 0;
  }
  for (; size - i >= 4; i += 4) out = PutGroup(ZV_LoadBigEndian32(data + i), line_, out);
  while (i < size) pending_[pending_count_++] = data[i++];
  size_ = static_cast<size_t>(out - text_);
  return true;
}

bool CCodec_Ascii85Stream::Finish() {
  if (!Grow(size_ + 7)) return false;
  uint8_t* out = text_ + size_;
  if (pending_count_ > 0) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < 4; ++k) value = (value << 8) | (k < pending_count_ ? pending_[k] : 0);
    out = PutDigits(value, pending_count_ + 1, out);
    pending_count_ = 0;
  }
  *out++ = '~';
  *out++ = '>';
  size_ = static_cast<size_t>(out - text_);
  return true;
}

uint8_t* CCodec_Ascii85Stream::Detach(uint32_t* size) {
  uint8_t* text = failed_ ? nullptr : text_;
  *size = text ? static_cast<uint32_t>(size_) : 0;
  if (text) {
    // Give back the reservation's unused tail.
    void* shrunk = ZV_Reallocate(text, size_, 1, ZV_ALLOC_MAY_FAIL);
    if (shrunk) text = static_cast<uint8_t*>(shrunk);
  } else {
    ZV_Release(text_, 0);
  }
  text_ = nullptr;
  size_ = capacity_ = 0;
  pending_count_ = line_ = 0;
  return text;
}

void CCodec_Ascii85Stream::Reset() {
  uint32_t size = 0;
  ZV_Release(Detach(&size), 0);
  failed_ = false;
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
