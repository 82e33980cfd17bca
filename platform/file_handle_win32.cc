/*
 * Implements FileHandle on Windows handles. Open and OpenWide copy the path into a terminated
 * string, and CreateWith turns the mode and share into CreateFile's access, disposition and share
 * mode. A null handle_ marks a closed file and INVALID_HANDLE_VALUE is never stored, so every
 * method checks only for null. Position, reads, writes and truncation all go through the handle's
 * file pointer, so each continues where the last left it.
 */
#include <windows.h>

#include <string>

#include "platform/file_handle.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

// Read only: GENERIC_READ with OPEN_EXISTING; otherwise reading and writing
// with OPEN_ALWAYS, CREATE_ALWAYS to empty an existing file, or CREATE_NEW.
HANDLE CreateWith(const std::u16string* wide, const std::string* bytes, FileOpenMode mode, FileShare sharing) {
  const DWORD access = mode == FileOpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == FileOpenMode::ReadOnly       ? OPEN_EXISTING
                            : mode == FileOpenMode::CreateAlways ? CREATE_ALWAYS
                            : mode == FileOpenMode::CreateNew    ? CREATE_NEW
                                                                 : OPEN_ALWAYS;
  // Share mode 0 makes any other open of the file fail while this handle lives.
  const DWORD share = sharing == FileShare::None ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  return wide ? CreateFileW(WideZ(*wide), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)
              : CreateFileA(bytes->c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One call moves at most 1 GiB, which fits the DWORD counts that ReadFile and WriteFile take.
constexpr size_t kMaxTransfer = 0x40000000;

}  // namespace

bool FileHandle::Open(std::string_view path, FileOpenMode mode, FileShare share) {
  // A zero byte would end the name early once the copy is handed on as a C string.
  if (handle_ || path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::string bytes(path);
  HANDLE h = CreateWith(nullptr, &bytes, mode, share);
  // CreateFile reports failure as INVALID_HANDLE_VALUE, not null, so that value is checked before
  // it is stored.
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool FileHandle::OpenWide(std::u16string_view path, FileOpenMode mode, FileShare share) {
  if (handle_ || path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  const std::u16string wide(path);
  HANDLE h = CreateWith(&wide, nullptr, mode, share);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool FileHandle::IsOpen() const { return handle_ != nullptr; }

void FileHandle::Close() {
  if (!handle_) return;
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

int64_t FileHandle::GetSize() const {
  LARGE_INTEGER size;
  if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) return -1;
  return size.QuadPart;
}

int64_t FileHandle::GetPosition() const {
  // Moving by zero from the current point reports the position without changing it.
  LARGE_INTEGER zero, at;
  zero.QuadPart = 0;
  if (!handle_ || !SetFilePointerEx(static_cast<HANDLE>(handle_), zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

int64_t FileHandle::SetPosition(int64_t position) {
  LARGE_INTEGER to, at;
  to.QuadPart = position;
  // A negative position is refused before the system is asked.
  if (!handle_ || position < 0 || !SetFilePointerEx(static_cast<HANDLE>(handle_), to, &at, FILE_BEGIN)) return -1;
  return at.QuadPart;
}

namespace {

// Repeats the transfer over short counts until all is done, the end is
// reached or the system fails.
template <typename Buffer, typename Transfer>
size_t TransferAll(Buffer* bytes, size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    // A 3 GiB transfer runs as three 1 GiB calls.
    const DWORD chunk = static_cast<DWORD>(size - done < kMaxTransfer ? size - done : kMaxTransfer);
    DWORD moved = 0;
    // A read that succeeds with 0 bytes is the end of the file; stopping there ends the loop, and
    // a failure returns the count moved so far.
    if (!transfer(bytes + done, chunk, &moved) || moved == 0) break;
    done += moved;
  }
  return done;
}

}  // namespace

size_t FileHandle::Read(void* buffer, size_t size) {
  if (!handle_) return 0;
  HANDLE h = static_cast<HANDLE>(handle_);
  return TransferAll(static_cast<char*>(buffer), size,
                     [h](char* at, DWORD n, DWORD* got) { return ReadFile(h, at, n, got, nullptr) != 0; });
}

size_t FileHandle::Write(const void* data, size_t size) {
  if (!handle_) return 0;
  HANDLE h = static_cast<HANDLE>(handle_);
  return TransferAll(static_cast<const char*>(data), size,
                     [h](const char* at, DWORD n, DWORD* put) { return WriteFile(h, at, n, put, nullptr) != 0; });
}

bool FileHandle::Flush() { return handle_ && FlushFileBuffers(static_cast<HANDLE>(handle_)); }

bool FileHandle::Truncate(int64_t size) {
  // A closed handle fails at SetPosition, so SetEndOfFile never sees a null handle.
  return SetPosition(size) >= 0 && SetEndOfFile(static_cast<HANDLE>(handle_));
}

}  // namespace platform
