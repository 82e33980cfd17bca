// The core's reference-counted stream interfaces. File sizes, positions and
// offsets are signed 32-bit values in every build, so data of 2 GiB or more is
// outside what a stream handles; byte counts of a read or a write are size_t.
//
// A stream is born with one reference; Release drops one and the last
// destroys the stream. An object that reads and writes has the reading part
// first and the writing part second; releasing either part releases the same
// object. The implementations here serialise every operation, the reference
// count included, with a lock of their own, so one stream may be shared
// between threads (a sequence of operations is not atomic as a whole).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

// True when size bytes from offset (not negative) lie within the first limit
// bytes (not negative either).
inline bool ZV_FitsWithin(int32_t offset, size_t size, int32_t limit) {
  return size <= static_cast<size_t>(limit) && offset <= limit - static_cast<int32_t>(size);
}

class IZV_StreamRead : public CZV_Object {
 public:
  virtual void Release() = 0;
  virtual bool IsEOF() = 0;
  virtual int32_t GetPosition() = 0;
  // The count read (fewer than asked at the end).
  virtual size_t ReadBlock(void* buffer, size_t size) = 0;

 protected:
  ~IZV_StreamRead() = default;
};

class IZV_FileRead : public IZV_StreamRead {
 public:
  virtual int32_t GetSize() = 0;
  // Narrows what the reading side sees to size bytes from offset and moves
  // there. False when the range does not fit the data.
  virtual bool SetRange(int32_t offset, int32_t size) = 0;
  virtual void ClearRange() = 0;
  // True when all size bytes at offset (within the range, when one is set)
  // were read.
  virtual bool ReadBlockAt(void* buffer, int32_t offset, size_t size) = 0;

 protected:
  ~IZV_FileRead() = default;
};

class IZV_StreamWrite : public CZV_Object {
 public:
  virtual void Release() = 0;
  virtual bool WriteBlock(const void* data, size_t size) = 0;

 protected:
  ~IZV_StreamWrite() = default;
};

class IZV_FileWrite : public IZV_StreamWrite {
 public:
  virtual int32_t GetSize() = 0;
  virtual bool Flush() = 0;
  virtual bool WriteBlockAt(const void* data, int32_t offset, size_t size) = 0;
  // Appends: writes at GetSize through WriteBlockAt.
  bool WriteBlock(const void* data, size_t size) override { return WriteBlockAt(data, GetSize(), size); }

 protected:
  ~IZV_FileWrite() = default;
};

class IZV_FileStream : public IZV_FileRead, public IZV_FileWrite {
 public:
  // One each for both parts.
  void Release() override = 0;
  int32_t GetSize() override = 0;
  // One more reference; the stream itself.
  virtual IZV_FileStream* Retain() = 0;

 protected:
  ~IZV_FileStream() = default;
};

class IZV_MemoryStream : public IZV_FileStream {
 public:
  virtual bool IsConsecutive() = 0;
  virtual void EstimateSize(int32_t initial_size, int32_t grow_size) = 0;
  // The first block, null when there is none.
  virtual uint8_t* GetBuffer() = 0;
  virtual void AttachBuffer(uint8_t* data, size_t size, bool take_over) = 0;
  virtual void DetachBuffer() = 0;

 protected:
  ~IZV_MemoryStream() = default;
};

// Data handed out block by block (the XML reader's input).
class IZV_BufferRead : public IZV_StreamRead {
 public:
  // Moves to the next block (to the first again when restart is set); false
  // when there is none.
  virtual bool ReadNextBlock(bool restart) = 0;
  virtual const uint8_t* GetBlockBuffer() = 0;
  virtual size_t GetBlockSize() = 0;
  // The offset of the current block in the whole data.
  virtual int32_t GetBlockOffset() = 0;

 protected:
  ~IZV_BufferRead() = default;
};
