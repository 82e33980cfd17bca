// The registry as the deliverables use it: hives, keys with typed values kept
// as their exact bytes, handles with access rights, Windows' result codes and
// deletion rules. Implementations: an in-memory tree (tests), the same tree
// kept in a ".reg" text file, and the system's own registry on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Windows' system error codes, as the registry calls return them.
enum class RegStatus : int32_t {
  Ok = 0,
  FileNotFound = 2,
  AccessDenied = 5,
  InvalidHandle = 6,
  OutOfMemory = 14,
  InvalidParameter = 87,
  BadPathname = 161,
  MoreData = 234,
  NoMoreItems = 259,
  BadDatabase = 1009,
  IoFailed = 1016,
  KeyDeleted = 1018,
};

enum class RegType : uint32_t {
  None = 0,
  Sz = 1,
  ExpandSz = 2,
  Binary = 3,
  Dword = 4,
  DwordBigEndian = 5,
  Link = 6,
  MultiSz = 7,
  Qword = 11,
};

// Access rights with Windows' bit values.
enum class RegAccess : uint32_t {
  None = 0,
  QueryValue = 0x0001,
  SetValue = 0x0002,
  CreateSubKey = 0x0004,
  EnumerateSubKeys = 0x0008,
  Notify = 0x0010,
  CreateLink = 0x0020,
  Wow64_64Key = 0x0100,
  Wow64_32Key = 0x0200,
  Delete = 0x10000,
  ReadControl = 0x20000,
  WriteDac = 0x40000,
  WriteOwner = 0x80000,
  Read = 0x20019,
  Write = 0x20006,
  AllAccess = 0xF003F,
};

constexpr RegAccess operator|(RegAccess a, RegAccess b) {
  return static_cast<RegAccess>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RegAccess operator&(RegAccess a, RegAccess b) {
  return static_cast<RegAccess>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasAll(RegAccess have, RegAccess want) { return (have & want) == want; }

enum class RegDisposition : uint32_t { CreatedNewKey = 1, OpenedExistingKey = 2 };

// An open key, as opaque as the system's handle. The four hives are
// predefined handles that are always open.
struct RegKey {
  uintptr_t value = 0;
  friend bool operator==(RegKey a, RegKey b) { return a.value == b.value; }
  friend bool operator!=(RegKey a, RegKey b) { return a.value != b.value; }
};
inline constexpr RegKey kClassesRoot{0x80000000u};
inline constexpr RegKey kCurrentUser{0x80000001u};
inline constexpr RegKey kLocalMachine{0x80000002u};
inline constexpr RegKey kUsers{0x80000003u};

class Registry {
 public:
  virtual ~Registry() = default;

  // A subkey path is names separated by backslashes, compared without regard
  // to ASCII case; an empty path names the key itself.
  virtual RegStatus OpenKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out) = 0;
  // Opens the key, creating it and any missing parents first.
  virtual RegStatus CreateKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out,
                              RegDisposition* disposition = nullptr) = 0;
  virtual RegStatus CloseKey(RegKey key) = 0;

  // As the system call: data null asks only for the size; a buffer smaller than
  // the value gives MoreData with *size set to the bytes needed.
  virtual RegStatus QueryValue(RegKey key, std::u16string_view name, RegType* type, void* data,
                               uint32_t* size) = 0;
  // Stores exactly the bytes given; an empty name is the key's default value.
  virtual RegStatus SetValue(RegKey key, std::u16string_view name, RegType type, const void* data,
                             uint32_t size) = 0;
  virtual RegStatus DeleteValue(RegKey key, std::u16string_view name) = 0;
  // Deletes one key; refused (AccessDenied) while it has subkeys. An empty
  // subkey deletes the key the handle refers to.
  virtual RegStatus DeleteKey(RegKey parent, std::u16string_view subkey) = 0;
  // Deletes the key's subkeys and values; with a subkey path, that key too.
  virtual RegStatus DeleteTree(RegKey parent, std::u16string_view subkey) = 0;
  // Subkeys in case-insensitive name order, values in the order they were created.
  virtual RegStatus EnumKey(RegKey key, uint32_t index, std::u16string* name) = 0;
  virtual RegStatus EnumValue(RegKey key, uint32_t index, std::u16string* name, RegType* type,
                              std::vector<uint8_t>* data) = 0;

  // The single-byte forms: names in the ANSI code page; text data (REG_SZ,
  // REG_EXPAND_SZ, REG_MULTI_SZ) converted from and to the UTF-16 it is stored as.
  RegStatus OpenKeyA(RegKey parent, std::string_view subkey, RegAccess access, RegKey* out);
  RegStatus CreateKeyA(RegKey parent, std::string_view subkey, RegAccess access, RegKey* out,
                       RegDisposition* disposition = nullptr);
  RegStatus QueryValueA(RegKey key, std::string_view name, RegType* type, void* data, uint32_t* size);
  RegStatus SetValueA(RegKey key, std::string_view name, RegType type, const void* data, uint32_t size);
  RegStatus DeleteValueA(RegKey key, std::string_view name);
  RegStatus DeleteKeyA(RegKey parent, std::string_view subkey);

  // Convenience: the whole value, whatever its size.
  RegStatus QueryValueBytes(RegKey key, std::u16string_view name, RegType* type, std::vector<uint8_t>* data);
};

// Text stored the way REG_SZ holds it: UTF-16LE bytes.
std::vector<uint8_t> RegStringBytes(std::u16string_view text, bool with_terminator = true);
// The text of REG_SZ bytes: the UTF-16LE units up to the first zero unit (an
// odd last byte is ignored).
std::u16string RegTextFromBytes(const std::vector<uint8_t>& bytes);
// The REG_SZ or REG_EXPAND_SZ value of the key, which is opened (never
// created) for query only; false when the key or the value is missing or of
// another type.
bool QueryRegText(Registry& registry, RegKey root, std::u16string_view subkey, std::u16string_view name,
                  std::u16string* text);

// The registry of this process: the one a test installed, otherwise the file
// store named by ZV_REGISTRY_FILE (or the default path). When the file is
// malformed every call fails with BadDatabase and the file is left alone.
Registry& SystemRegistry();

// Installs a registry as the system registry for the lifetime of the object.
class ScopedSystemRegistry {
 public:
  explicit ScopedSystemRegistry(Registry* registry);
  ~ScopedSystemRegistry();
  ScopedSystemRegistry(const ScopedSystemRegistry&) = delete;
  ScopedSystemRegistry& operator=(const ScopedSystemRegistry&) = delete;

 private:
  Registry* previous_;
};

}  // namespace platform
