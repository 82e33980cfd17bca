/*
 * Adapts the platform file handle to the core's file access. It narrows the handle's 64-bit sizes
 * and positions to the signed 32-bit range the streams use, and refuses files or writes that would
 * go past that range.
 */
#include "core/file_access.h"

#include <string_view>

#include "core/hooked_object.h"
#include "platform/file_handle.h"

namespace {

constexpr int64_t kMaxSize = INT32_MAX;

platform::FileOpenMode ModeOf(uint32_t flags) {
  // Read only wins when both flags are set.
  if (flags & ZV_FILE_READ_ONLY) return platform::FileOpenMode::ReadOnly;
  return (flags & ZV_FILE_CREATE) ? platform::FileOpenMode::CreateAlways : platform::FileOpenMode::ReadWrite;
}

// The file access over the platform's file handle.
class CZVCRT_FileAccess final : public IZVCRT_FileAccess {
 public:
  bool OpenW(CZV_String16View path, uint32_t flags) override {
    const std::u16string_view text(path.GetPtr(), static_cast<size_t>(path.GetLength()));
    // The path stops at its first zero unit. With none, find gives npos and the whole view is
    // kept, so "a.pdf\0x" opens "a.pdf".
    return Opened(file_.OpenWide(text.substr(0, text.find(u'\0')), ModeOf(flags)));
  }
  bool Open(CZV_String8View path, uint32_t flags) override {
    const std::string_view text(path.GetPtr(), static_cast<size_t>(path.GetLength()));
    return Opened(file_.Open(text.substr(0, text.find('\0')), ModeOf(flags)));
  }
  void Close() override { file_.Close(); }
  void Release(ZV_AllocatorHooks* hooks) override { ZV_DeleteWith(this, hooks); }
  int32_t GetSize() override {
    const int64_t size = file_.GetSize();
    return size < 0 || size > kMaxSize ? 0 : static_cast<int32_t>(size);
  }
  int32_t GetPosition() override {
    const int64_t at = file_.GetPosition();
    return at < 0 || at > kMaxSize ? -1 : static_cast<int32_t>(at);
  }
  int32_t SetPosition(int32_t position) override {
    // A negative position is refused without touching the file.
    return static_cast<int32_t>(position < 0 ? -1 : file_.SetPosition(position));
  }
  size_t Read(void* buffer, size_t size) override { return buffer ? file_.Read(buffer, size) : 0; }
  size_t Write(const void* data, size_t size) override {
    const int64_t at = file_.GetPosition();
    // The test is written as size > kMaxSize - at so it cannot overflow. At 0x7FFFFFF0, only 15
    // bytes fit, so a 32-byte write writes nothing.
    if (!data || at < 0 || at > kMaxSize || size > static_cast<size_t>(kMaxSize - at)) return 0;
    return file_.Write(data, size);
  }
  size_t ReadPos(void* buffer, size_t size, int32_t offset) override {
    // A closed file, or an offset at or past the end, reads nothing and leaves the position where
    // it was.
    if (!file_.IsOpen() || offset < 0 || offset >= file_.GetSize() || SetPosition(offset) < 0) return 0;
    return Read(buffer, size);
  }
  size_t WritePos(const void* data, size_t size, int32_t offset) override {
    if (SetPosition(offset) < 0) return 0;
    return Write(data, size);
  }
  bool Flush() override { return file_.Flush(); }
  bool Truncate(int32_t size) override { return size >= 0 && file_.Truncate(size); }

 private:
  // Sizes past the signed 32-bit range cannot be told to the streams: such a
  // file is refused rather than reported by its low 32 bits.
  bool Opened(bool opened) {
    // An oversized file is closed again, so the access is left closed.
    if (opened && file_.GetSize() > kMaxSize) {
      file_.Close();
      return false;
    }
    return opened;
  }

  platform::FileHandle file_;
};

}  // namespace

// The object comes from the hooks and goes back through Release with the same hooks.
IZVCRT_FileAccess* ZV_CreateFileAccess(ZV_AllocatorHooks* hooks) { return ZV_NewWith<CZVCRT_FileAccess>(hooks); }
