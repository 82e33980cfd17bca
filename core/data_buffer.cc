/*
 * Implements growth and appends for the byte buffers. ExpandBy picks the new capacity, AppendBlock
 * copies into the reserved room, and the text buffers turn numbers and wide views into byte counts
 * before appending. Any path that cannot get memory, or would pass 0x7FFFFFFF bytes, sets failed_
 * and leaves the contents as they were.
 */
#include "core/data_buffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>

#include "core/number.h"

CZV_DataBuffer::~CZV_DataBuffer() { ZV_ReleaseWith(data_, hooks_); }

bool CZV_DataBuffer::ExpandBy(int32_t extra) {
  const int64_t needed = int64_t{size_} + extra;
  if (extra < 0 || needed > INT32_MAX) {
    failed_ = true;
    return false;
  }
  if (needed <= capacity_) return true;
  int64_t step = grow_step_;
  if (step <= 0) {
    step = capacity_ / 4;
    if (step < 128) step = 128;
  }
  // Rounds the need up to a multiple of the step. With capacity 1000 the automatic step is 250, so
  // a need of 1010 gives 1250; with capacity 0 the step is 128, so a need of 5 gives 128. If
  // rounding passes the int range, the exact need is used instead.
  int64_t new_capacity = (needed + step - 1) / step * step;
  if (new_capacity > INT32_MAX) new_capacity = needed;
  auto* block = static_cast<uint8_t*>(ZV_ReallocateWith(data_, static_cast<size_t>(new_capacity), hooks_));
  if (!block) {
    failed_ = true;
    return false;
  }
  data_ = block;
  capacity_ = static_cast<int32_t>(new_capacity);
  return true;
}

bool CZV_DataBuffer::AppendBlock(const void* bytes, int32_t size) {
  if (size == 0) return true;
  // The bytes may be this buffer's own, which growing can move.
  const auto* source = static_cast<const uint8_t*>(bytes);
  // std::less gives a total order over any pointers, so this range test is defined even for a
  // source outside the buffer. The saved offset lets the copy find the bytes again after
  // reallocation moved them.
  const bool inside = source && data_ && std::less_equal<const uint8_t*>()(data_, source) &&
                      std::less<const uint8_t*>()(source, data_ + capacity_);
  const size_t offset = inside ? static_cast<size_t>(source - data_) : 0;
  if (!ExpandBy(size)) return false;
  if (inside) source = data_ + offset;
  if (source) std::memmove(data_ + size_, source, static_cast<size_t>(size));
  size_ += size;
  return true;
}

bool CZV_DataBuffer::EstimateSize(int32_t capacity, int32_t grow_step) {
  grow_step_ = grow_step < 0 ? 0 : grow_step;
  // The grow step is stored even when the capacity needs no change, and the capacity never shrinks
  // here.
  if (capacity <= capacity_) return true;
  auto* block = static_cast<uint8_t*>(ZV_ReallocateWith(data_, static_cast<size_t>(capacity), hooks_));
  if (!block) {
    failed_ = true;
    return false;
  }
  data_ = block;
  capacity_ = capacity;
  return true;
}

uint8_t* CZV_DataBuffer::DetachBuffer() {
  uint8_t* data = data_;
  data_ = nullptr;
  size_ = capacity_ = 0;
  return data;
}

CZV_TextBuffer8& CZV_TextBuffer8::AppendInt(int32_t value) {
  char text[ZV_INTTEXT_MAX];
  AppendBlock(text, ZV_IntegerToText(ZV_INTTEXT_SIGNED, value, text));
  return *this;
}

CZV_TextBuffer8& CZV_TextBuffer8::AppendFloat(double value) {
  // A double past the float range becomes an infinity rather than undefined.
  float narrow = std::numeric_limits<float>::infinity();
  if (std::isnan(value) || std::fabs(value) <= std::numeric_limits<float>::max()) {
    narrow = static_cast<float>(value);
  } else if (value < 0) {
    narrow = -narrow;
  }
  char text[ZV_FLOAT_TEXT_SIZE];
  AppendBlock(text, ZV_FloatToText(narrow, text));
  return *this;
}

CZV_TextBuffer16& CZV_TextBuffer16::AppendView(CZV_String16View text) {
  // Computed wide: length * 2 may pass the int range.
  const int64_t bytes = int64_t{text.GetLength()} * 2;
  if (bytes > INT32_MAX) {
    failed_ = true;
    return *this;
  }
  AppendBlock(text.GetPtr(), static_cast<int32_t>(bytes));
  return *this;
}
