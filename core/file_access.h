// The platform file layer under the core's file streams: one file, opened
// once, with a current position. It holds no lock; the stream above it does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "core/string_view.h"

// Open flags: bit 0 read only (the file must exist); bit 1 create (empty an
// existing file). Without either, the file is opened for reading and writing
// and created when missing.
constexpr uint32_t ZV_FILE_READ_ONLY = 1;
constexpr uint32_t ZV_FILE_CREATE = 2;

class IZVCRT_FileAccess : public CZV_Object {
 public:
  virtual ~IZVCRT_FileAccess() = default;
  // False when a file is already open or cannot be opened, and for a file of
  // more than 0x7FFFFFFF bytes. The path runs to its first zero unit.
  virtual bool OpenW(CZV_String16View path, uint32_t flags) = 0;
  virtual bool Open(CZV_String8View path, uint32_t flags) = 0;
  virtual void Close() = 0;
  // Destroys the object and frees it through the hooks it was made with
  // (null: core operator delete); closes the file.
  virtual void Release(ZV_AllocatorHooks* hooks) = 0;
  // 0 when closed or failing, and when the file has grown past 0x7FFFFFFF.
  virtual int32_t GetSize() = 0;
  // -1 when closed or failing.
  virtual int32_t GetPosition() = 0;
  virtual int32_t SetPosition(int32_t position) = 0;
  // At the current position; the count transferred, 0 when closed or failing.
  // A write that would end past 0x7FFFFFFF is refused whole.
  virtual size_t Read(void* buffer, size_t size) = 0;
  virtual size_t Write(const void* data, size_t size) = 0;
  // Positions, then transfers. A read at or past the end gives 0; writing
  // past the end extends the file. The position stays where the transfer ended.
  virtual size_t ReadPos(void* buffer, size_t size, int32_t offset) = 0;
  virtual size_t WritePos(const void* data, size_t size, int32_t offset) = 0;
  virtual bool Flush() = 0;
  // Positions at size, then ends the file there.
  virtual bool Truncate(int32_t size) = 0;
};

// A closed file access from the hooks' allocate (else core operator new), over
// the platform's file handle; null when the memory cannot be had.
IZVCRT_FileAccess* ZV_CreateFileAccess(ZV_AllocatorHooks* hooks);
