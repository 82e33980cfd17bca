/*
 * Writes UTF-16 paths into a new global memory block in the drop-list layout, reads such a block
 * back into names handed out by index, and empties a storage medium. NewDropFileList writes only
 * the two header words and the name units; the zero-filled block supplies every terminator. Parse
 * takes both wide and ANSI lists and stops at the first empty, unterminated or out-of-range name,
 * keeping the names read before it.
 */
#include "platform/drop_files.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/global_memory.h"

namespace platform {

using namespace com;  // NOLINT: the COM names, which are macros on Windows

namespace {

// Five 32-bit words; a list whose offset points inside them is refused.
constexpr size_t kHeaderSize = 20;

// Little-endian: bytes 14 00 00 00 give 20.
uint32_t ReadWord(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

void WriteWord(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

com::HGLOBAL NewDropFileList(const std::vector<std::u16string>& paths) {
  // Starts at 1 for the zero unit of the empty name that ends the list.
  size_t units = 1;
  for (const std::u16string& path : paths) {
    if (path.empty() || path.find(u'\0') != std::u16string::npos) return nullptr;
    units += path.size() + 1;
  }
  // Two bytes per unit: for "ab" and "c", units is 1 + 3 + 2 = 6, so the block is 20 + 12 = 32
  // bytes.
  const size_t size = kHeaderSize + units * 2;
  com::HGLOBAL block = AllocGlobalMemory(size);
  auto* bytes = static_cast<unsigned char*>(LockGlobalMemory(block));
  if (!bytes) {
    FreeGlobalMemory(block);
    return nullptr;
  }
  // Names start right after the header; the word at 16 marks them wide, and the drop point and
  // non-client flag stay zero.
  WriteWord(bytes, kHeaderSize);
  WriteWord(bytes + 16, 1);
  size_t at = kHeaderSize;
  for (const std::u16string& path : paths) {
    for (char16_t unit : path) {
      bytes[at++] = static_cast<unsigned char>(unit & 0xFF);
      bytes[at++] = static_cast<unsigned char>(unit >> 8);
    }
    at += 2;  // the block is zero-filled: each name's terminator, then the list's
  }
  UnlockGlobalMemory(block);
  return block;
}

void DropFileList::Parse(const void* data, size_t size) {
  // Cleared first, so a block refused at the header leaves a count of 0.
  names_.clear();
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes || size < kHeaderSize) return;
  const size_t offset = ReadWord(bytes);
  const bool wide = ReadWord(bytes + 16) != 0;
  if (offset < kHeaderSize || offset >= size) return;
  size_t at = offset;
  if (wide) {
    for (;;) {
      std::u16string name;
      bool ended = false;
      // Both bytes of a unit must lie inside, so an odd trailing byte leaves the name
      // unterminated.
      for (; at + 1 < size; at += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0) {
          ended = true;
          at += 2;
          break;
        }
        name.push_back(unit);
      }
      // An empty name ends the list; an unterminated one is dropped. The wide loop only leaves by
      // returning, so the ANSI loop below runs only for narrow lists.
      if (!ended || name.empty()) return;
      names_.push_back(std::move(name));
    }
  }
  for (;;) {
    const void* zero = std::memchr(bytes + at, 0, size - at);
    if (!zero) return;
    const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(zero) - (bytes + at));
    if (length == 0) return;
    names_.push_back(AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(bytes + at), length)));
    at += length + 1;
    // The end of the bytes also ends a narrow list, with or without its empty name.
    if (at >= size) return;
  }
}

bool DropFileList::GetName(uint32_t index, std::u16string* name) const {
  if (index >= names_.size()) return false;
  *name = names_[index];
  return true;
}

void ReleaseMedium(com::STGMEDIUM* medium) {
  if (!medium) return;
  // A named owner takes over the release, and the block is then not freed here.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    FreeGlobalMemory(medium->hGlobal);
  }
  // Reset so that a second call on the same medium does nothing.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

}  // namespace platform
