/*
 * Adds reference counting, a lock and an optional window to a file access. With a range set, the
 * offsets and positions callers see count from the range start, and the size is the range size;
 * without one, they are the file's own. The sizing, positioning and transfer calls hold the lock,
 * since the access's single position is shared by every holder.
 */
#include "core/file_stream.h"

CZV_CRTFileStream::CZV_CRTFileStream(IZVCRT_FileAccess* access, ZV_AllocatorHooks* hooks)
    : hooks_(hooks), access_(access) {}

// The destructor is private, so it runs only through deletion in Release. There the access closes
// its file and goes back through the same hooks.
CZV_CRTFileStream::~CZV_CRTFileStream() { access_->Release(hooks_); }

void CZV_CRTFileStream::Release() {
  // The stream deletes itself through the hooks it was made with when Drop answers true.
  if (count_.Drop(lock_)) ZV_DeleteWith(this, hooks_);
}

IZV_FileStream* CZV_CRTFileStream::Retain() {
  count_.Add(lock_);
  return this;
}

int32_t CZV_CRTFileStream::SizeLocked() { return has_range_ ? range_size_ : access_->GetSize(); }

int32_t CZV_CRTFileStream::GetSize() {
  CZV_LockGuard guard(&lock_);
  return SizeLocked();
}

int32_t CZV_CRTFileStream::GetPosition() {
  CZV_LockGuard guard(&lock_);
  const int32_t at = access_->GetPosition();
  // With a range at 100 and the access at 130, the caller sees 30.
  return has_range_ && at >= 0 ? at - range_offset_ : at;
}

bool CZV_CRTFileStream::IsEOF() {
  CZV_LockGuard guard(&lock_);
  int32_t at = access_->GetPosition();
  if (has_range_ && at >= 0) at -= range_offset_;
  return at >= SizeLocked();
}

bool CZV_CRTFileStream::SetRange(int32_t offset, int32_t size) {
  CZV_LockGuard guard(&lock_);
  // The sum is taken in 64 bits, because offset 0x7FFFFFF0 plus 32 would wrap in int32.
  if (offset < 0 || size < 0 || int64_t{offset} + size > access_->GetSize()) return false;
  has_range_ = true;
  range_offset_ = offset;
  range_size_ = size;
  // The access moves to the range start, so reads begin there.
  access_->SetPosition(offset);
  return true;
}

void CZV_CRTFileStream::ClearRange() {
  CZV_LockGuard guard(&lock_);
  has_range_ = false;
}

size_t CZV_CRTFileStream::ReadBlock(void* buffer, size_t size) {
  CZV_LockGuard guard(&lock_);
  if (has_range_) {
    // With a range of 50 at 100 and the access at 130, 20 bytes are left, so a 64-byte request
    // reads 20.
    const int64_t left = int64_t{range_offset_} + range_size_ - access_->GetPosition();
    if (left <= 0) return 0;
    if (static_cast<uint64_t>(left) < size) size = static_cast<size_t>(left);
  }
  return access_->Read(buffer, size);
}

bool CZV_CRTFileStream::ReadBlockAt(void* buffer, int32_t offset, size_t size) {
  CZV_LockGuard guard(&lock_);
  if (offset < 0) return false;
  if (has_range_) {
    // The offset is range-relative: ZV_FitsWithin judges it against the range size before the
    // range start is added.
    if (!ZV_FitsWithin(offset, size, range_size_)) return false;
    offset += range_offset_;
  }
  // A short read leaves part of the caller's buffer unset: only a whole read
  // counts.
  return size > 0 && access_->ReadPos(buffer, size, offset) == size;
}

bool CZV_CRTFileStream::WriteBlockAt(const void* data, int32_t offset, size_t size) {
  CZV_LockGuard guard(&lock_);
  if (offset < 0) return false;
  if (has_range_) {
    // This guards the shift into file offsets against int32 overflow.
    if (offset > INT32_MAX - range_offset_) return false;
    offset += range_offset_;
  }
  return access_->WritePos(data, size, offset) == size;
}

bool CZV_CRTFileStream::WriteBlock(const void* data, size_t size) {
  CZV_LockGuard guard(&lock_);
  // With a range, SizeLocked is the range size, so a range of 50 at 100 appends at file offset
  // 150.
  return WriteBlockAt(data, SizeLocked(), size);
}

bool CZV_CRTFileStream::Flush() {
  CZV_LockGuard guard(&lock_);
  return access_->Flush();
}

namespace {

template <typename Unit>
IZV_FileStream* CreateFileStream(const Unit* path, uint32_t flags, ZV_AllocatorHooks* hooks) {
  IZVCRT_FileAccess* access = ZV_CreateFileAccess(hooks);
  if (!access) return nullptr;
  bool opened;
  // One-byte units take the narrow open, and wider units the wide one.
  if constexpr (sizeof(Unit) == 1) {
    opened = access->Open(CZV_String8View(path), flags);
  } else {
    opened = access->OpenW(CZV_String16View(path), flags);
  }
  if (!opened) {
    // An access that did not open is handed back here, since no stream owns it.
    access->Release(hooks);
    return nullptr;
  }
  // The stream takes over the access. When the stream cannot be made, the access is released
  // instead.
  CZV_CRTFileStream* stream = ZV_NewWith<CZV_CRTFileStream>(hooks, access, hooks);
  if (!stream) access->Release(hooks);
  return stream;
}

}  // namespace

IZV_FileStream* ZV_CreateFileStream(const char* path, uint32_t flags, ZV_AllocatorHooks* hooks) {
  return CreateFileStream(path, flags, hooks);
}

IZV_FileStream* ZV_CreateFileStreamW(const char16_t* path, uint32_t flags, ZV_AllocatorHooks* hooks) {
  return CreateFileStream(path, flags, hooks);
}

IZV_FileRead* ZV_CreateFileRead(const char* path, ZV_AllocatorHooks* hooks) {
  return ZV_CreateFileStream(path, ZV_FILE_READ_ONLY, hooks);
}

IZV_FileRead* ZV_CreateFileReadW(const char16_t* path, ZV_AllocatorHooks* hooks) {
  return ZV_CreateFileStreamW(path, ZV_FILE_READ_ONLY, hooks);
}

IZV_FileWrite* ZV_CreateFileWrite(const char* path, ZV_AllocatorHooks* hooks) {
  // ZV_FILE_CREATE empties an existing file.
  return ZV_CreateFileStream(path, ZV_FILE_CREATE, hooks);
}

IZV_FileWrite* ZV_CreateFileWriteW(const char16_t* path, ZV_AllocatorHooks* hooks) {
  return ZV_CreateFileStreamW(path, ZV_FILE_CREATE, hooks);
}
