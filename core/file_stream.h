// The file stream over the platform file access, and the factories that open
// files. Each factory returns a stream holding one reference, or null when the
// file cannot be opened or memory is exhausted (the platform error is not kept).
#pragma once

#include <cstdint>

#include "core/file_access.h"
#include "core/hooked_object.h"
#include "core/lock.h"
#include "core/stream.h"
#include "core/stream_count.h"

class CZV_CRTFileStream final : public IZV_FileStream {
 public:
  // Takes over the open file access; one reference, no range.
  CZV_CRTFileStream(IZVCRT_FileAccess* access, ZV_AllocatorHooks* hooks);

  void Release() override;
  IZV_FileStream* Retain() override;
  bool IsEOF() override;
  int32_t GetPosition() override;
  size_t ReadBlock(void* buffer, size_t size) override;
  int32_t GetSize() override;
  bool SetRange(int32_t offset, int32_t size) override;
  void ClearRange() override;
  bool ReadBlockAt(void* buffer, int32_t offset, size_t size) override;
  bool Flush() override;
  bool WriteBlockAt(const void* data, int32_t offset, size_t size) override;
  // Appends at the size, both under one hold of the lock.
  bool WriteBlock(const void* data, size_t size) override;

 private:
  template <typename T>
  friend void ZV_DeleteWith(T* object, ZV_AllocatorHooks* hooks);
  ~CZV_CRTFileStream();
  int32_t SizeLocked();

  CZV_LockObject lock_;
  ZV_AllocatorHooks* hooks_;
  IZVCRT_FileAccess* access_;
  CZV_StreamCount count_;
  bool has_range_ = false;
  int32_t range_offset_ = 0;
  int32_t range_size_ = 0;
};

// Opens the path (up to its terminating zero; null is empty) with the open
// flags of core/file_access.h. Objects come from the hooks (null: the core's
// operator new).
IZV_FileStream* ZV_CreateFileStream(const char* path, uint32_t flags, ZV_AllocatorHooks* hooks = nullptr);
IZV_FileStream* ZV_CreateFileStreamW(const char16_t* path, uint32_t flags, ZV_AllocatorHooks* hooks = nullptr);
// Read only (the file must exist): the stream's reading part.
IZV_FileRead* ZV_CreateFileRead(const char* path, ZV_AllocatorHooks* hooks = nullptr);
IZV_FileRead* ZV_CreateFileReadW(const char16_t* path, ZV_AllocatorHooks* hooks = nullptr);
// Created or emptied: the stream's writing part.
IZV_FileWrite* ZV_CreateFileWrite(const char* path, ZV_AllocatorHooks* hooks = nullptr);
IZV_FileWrite* ZV_CreateFileWriteW(const char16_t* path, ZV_AllocatorHooks* hooks = nullptr);
