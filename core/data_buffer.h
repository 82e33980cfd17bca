// Growable byte buffers: raw bytes (CZV_DataBuffer), byte text
// (CZV_TextBuffer8) and UTF-16 text (CZV_TextBuffer16, its size still in
// bytes). Growth rounds the needed size up to a multiple of the grow step, by
// default a quarter of the capacity and at least 128 bytes. Sizes stay within
// 0x7FFFFFFF bytes.
//
// An append that cannot grow the buffer writes nothing, returns false (or, for
// the chaining text appends, leaves the buffer as it was) and marks the buffer
// failed until Clear, so a caller may check once after a run of appends.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/heap_text.h"
#include "core/memory.h"
#include "core/string_view.h"

class CZV_DataBuffer {
 public:
  explicit CZV_DataBuffer(ZV_AllocatorHooks* hooks = nullptr) : hooks_(hooks) {}
  ~CZV_DataBuffer();
  CZV_DataBuffer(const CZV_DataBuffer&) = delete;
  CZV_DataBuffer& operator=(const CZV_DataBuffer&) = delete;

  uint8_t* GetBuffer() const { return data_; }
  int32_t GetSize() const { return size_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetGrowStep() const { return grow_step_; }
  ZV_AllocatorHooks* GetHooks() const { return hooks_; }
  // True once an append or growth failed; Clear resets it.
  bool HasFailed() const { return failed_; }

  // Makes room for extra more bytes beyond the size. False (buffer unchanged,
  // marked failed) for a negative extra, a total past 0x7FFFFFFF bytes, or an
  // exhausted heap.
  bool ExpandBy(int32_t extra);
  // Grows and copies the bytes (which may lie in this buffer); a null source
  // only reserves and counts the bytes, leaving them for the caller to write.
  bool AppendBlock(const void* bytes, int32_t size);
  bool AppendByte(uint8_t byte) { return AppendBlock(&byte, 1); }
  // Sets the grow step (0: automatic) and makes the capacity at least the
  // given one.
  bool EstimateSize(int32_t capacity, int32_t grow_step = 0);
  // Size 0 and not failed; the storage is kept.
  void Clear() {
    size_ = 0;
    failed_ = false;
  }
  // Hands the storage to the caller, who releases it through the buffer's
  // hooks (or ZV_Release); the buffer becomes empty.
  uint8_t* DetachBuffer();
  CZV_String8View GetByteView() const {
    return CZV_String8View(reinterpret_cast<const char*>(data_), size_);
  }
  // The bytes as zero-terminated text allocated through the buffer's hooks.
  int32_t CopyToHeapText(CZV_HeapText& text) const { return text.SetBytes(GetByteView(), hooks_); }

 protected:
  ZV_AllocatorHooks* hooks_;
  int32_t grow_step_ = 0;
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
  bool failed_ = false;
};

class CZV_TextBuffer8 : public CZV_DataBuffer {
 public:
  using CZV_DataBuffer::CZV_DataBuffer;

  CZV_TextBuffer8& AppendView(CZV_String8View text) {
    AppendBlock(text.GetPtr(), text.GetLength());
    return *this;
  }
  // Decimal, with "-" for negative values.
  CZV_TextBuffer8& AppendInt(int32_t value);
  // Converted to a 32-bit float, then the short number text of ZV_FloatToText.
  CZV_TextBuffer8& AppendFloat(double value);
  CZV_TextBuffer8& operator<<(CZV_String8View text) { return AppendView(text); }
  CZV_TextBuffer8& operator<<(const char* text) { return AppendView(text); }
  CZV_TextBuffer8& operator<<(int32_t value) { return AppendInt(value); }
  CZV_TextBuffer8& operator<<(double value) { return AppendFloat(value); }
};

class CZV_TextBuffer16 : public CZV_DataBuffer {
 public:
  using CZV_DataBuffer::CZV_DataBuffer;

  CZV_TextBuffer16& AppendChar(char16_t unit) {
    if (capacity_ - size_ >= 2) {
      std::memcpy(data_ + size_, &unit, 2);
      size_ += 2;
    } else {
      AppendBlock(&unit, 2);
    }
    return *this;
  }
  CZV_TextBuffer16& AppendView(CZV_String16View text);
  int32_t GetLength() const { return size_ / 2; }
  CZV_String16View GetWideView() const {
    return CZV_String16View(reinterpret_cast<const char16_t*>(data_), size_ / 2);
  }
  int32_t CopyToHeapText(CZV_HeapText& text) const { return text.SetWide(GetWideView(), hooks_); }
};
