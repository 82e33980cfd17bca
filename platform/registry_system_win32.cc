// The process's registry on Windows: the system's own, through the
// wide-character registry calls. Handles, result codes and access rights are
// the system's, so they pass through unchanged.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry_system.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

// The registry's limit on a key name, in units. Buffers add one unit for the terminator.
constexpr uint32_t kMaxKeyNameUnits = 255;

RegStatus Status(LONG code) { return static_cast<RegStatus>(code); }

bool IsText(RegType type) {
  return type == RegType::Sz || type == RegType::ExpandSz || type == RegType::MultiSz;
}

// The four predefined RegKey constants map to the system's predefined roots. Any other key carries
// the HKEY bits stored by OpenKey or CreateKey.
HKEY Native(RegKey key) {
  if (key == kClassesRoot) return HKEY_CLASSES_ROOT;
  if (key == kCurrentUser) return HKEY_CURRENT_USER;
  if (key == kLocalMachine) return HKEY_LOCAL_MACHINE;
  if (key == kUsers) return HKEY_USERS;
  return reinterpret_cast<HKEY>(key.value);
}

bool IsHive(RegKey key) {
  return key == kClassesRoot || key == kCurrentUser || key == kLocalMachine || key == kUsers;
}

class Win32Registry final : public Registry {
 public:
  RegStatus OpenKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out) override {
    if (!out) return RegStatus::InvalidParameter;
    HKEY opened = nullptr;
    // The view is copied into a std::u16string, which is zero-terminated, before it is handed to
    // the system.
    const LONG code = RegOpenKeyExW(Native(parent), WideZ(std::u16string(subkey)), 0,
                                    static_cast<REGSAM>(access), &opened);
    if (code == ERROR_SUCCESS) *out = RegKey{reinterpret_cast<uintptr_t>(opened)};
    return Status(code);
  }

  RegStatus CreateKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out,
                      RegDisposition* disposition) override {
    if (!out) return RegStatus::InvalidParameter;
    HKEY created = nullptr;
    DWORD how = 0;
    const LONG code = RegCreateKeyExW(Native(parent), WideZ(std::u16string(subkey)), 0, nullptr,
                                      REG_OPTION_NON_VOLATILE, static_cast<REGSAM>(access), nullptr, &created, &how);
    if (code == ERROR_SUCCESS) {
      *out = RegKey{reinterpret_cast<uintptr_t>(created)};
      // The disposition is written only on success, and only when the caller asked for it.
      if (disposition) *disposition = static_cast<RegDisposition>(how);
    }
    return Status(code);
  }

  RegStatus CloseKey(RegKey key) override {
    // The hives stay open for the life of the process.
    if (IsHive(key)) return RegStatus::Ok;
    return Status(RegCloseKey(Native(key)));
  }

  RegStatus QueryValue(RegKey key, std::u16string_view name, RegType* type, void* data, uint32_t* size) override {
    DWORD stored_type = REG_NONE;
    // `bytes` carries the caller's buffer size in and the stored size out. Type and size are also
    // given back on ERROR_MORE_DATA, so a caller can learn the needed size from a short buffer.
    DWORD bytes = size ? *size : 0;
    const LONG code = RegQueryValueExW(Native(key), WideZ(std::u16string(name)), nullptr, &stored_type,
                                       static_cast<BYTE*>(data), size ? &bytes : nullptr);
    if (code == ERROR_SUCCESS || code == ERROR_MORE_DATA) {
      if (type) *type = static_cast<RegType>(stored_type);
      if (size) *size = bytes;
    }
    return Status(code);
  }

  RegStatus SetValue(RegKey key, std::u16string_view name, RegType type, const void* data, uint32_t size) override {
    // Values that are not text, or are null or empty, go to the system unchanged.
    if (!IsText(type) || !data || size == 0) {
      return Status(RegSetValueExW(Native(key), WideZ(std::u16string(name)), 0, static_cast<DWORD>(type),
                                   static_cast<const BYTE*>(data), size));
    }
    // For text the system looks at the units on either side of the data and
    // adds a terminator when the one after it is zero. A copy between a zero
    // unit and a non-zero one keeps those reads inside our buffer and the
    // bytes stored exactly as given.
    std::vector<uint8_t> framed(size + 4u, 0);
    // For size 6 the buffer is 10 bytes: bytes 0-1 stay zero, the text fills bytes 2-7, and bytes
    // 8-9 are 0xFF.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::copy(bytes, bytes + size, framed.begin() + 2);
    framed[size + 2] = 0xFF;
    framed[size + 3] = 0xFF;
    return Status(RegSetValueExW(Native(key), WideZ(std::u16string(name)), 0, static_cast<DWORD>(type),
                                 framed.data() + 2, size));
  }

  RegStatus DeleteValue(RegKey key, std::u16string_view name) override {
    return Status(RegDeleteValueW(Native(key), WideZ(std::u16string(name))));
  }

  RegStatus DeleteKey(RegKey parent, std::u16string_view subkey) override {
    return Status(RegDeleteKeyW(Native(parent), WideZ(std::u16string(subkey))));
  }

  // By walking the keys: the system's tree deletion is missing from the
  // older Windows versions these images still declare they run on.
  RegStatus DeleteTree(RegKey parent, std::u16string_view subkey) override {
    // An empty subkey opens the parent itself. Its contents are emptied, and it is not deleted,
    // since only a non-empty path is removed afterwards. The rights asked for cover enumerating,
    // reading, deleting values and deleting the key.
    const std::u16string path(subkey);
    HKEY key = nullptr;
    LONG code = RegOpenKeyExW(Native(parent), WideZ(path), 0,
                              KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | DELETE, &key);
    if (code != ERROR_SUCCESS) return Status(code);
    code = Empty(key, 0);
    // The handle is closed before the key itself is deleted.
    RegCloseKey(key);
    if (code == ERROR_SUCCESS && !path.empty()) code = RegDeleteKeyW(Native(parent), WideZ(path));
    return Status(code);
  }

  RegStatus EnumKey(RegKey key, uint32_t index, std::u16string* name) override {
    char16_t buffer[kMaxKeyNameUnits + 1];
    // The size goes in as the buffer's units; on success it comes back as the name's length
    // without the terminator.
    DWORD units = kMaxKeyNameUnits + 1;
    const LONG code =
        RegEnumKeyExW(Native(key), index, WideBuffer(buffer), &units, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_SUCCESS && name) name->assign(buffer, units);
    return Status(code);
  }

  RegStatus EnumValue(RegKey key, uint32_t index, std::u16string* name, RegType* type,
                      std::vector<uint8_t>* data) override {
    // Sized from the key's largest name and value; grown if either changes
    // between the two calls.
    DWORD max_name = 0;
    DWORD max_data = 0;
    LONG code = RegQueryInfoKeyW(Native(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &max_name, &max_data, nullptr, nullptr);
    if (code != ERROR_SUCCESS) return Status(code);
    std::u16string name_units;
    std::vector<uint8_t> bytes;
    // At most four tries. Each ERROR_MORE_DATA grows the name buffer to twice plus 256 units, so
    // 40 becomes 336. The data buffer grows to the size the system reported when that is larger,
    // else to twice plus 256 bytes. After a fourth short try the answer is MoreData.
    for (int attempt = 0; attempt < 4; ++attempt) {
      name_units.assign(max_name + 1, u'\0');
      // Without a data pointer the system is asked for no data and no buffer is kept.
      bytes.resize(data ? max_data : 0);
      DWORD name_size = max_name + 1;
      DWORD data_size = static_cast<DWORD>(bytes.size());
      DWORD stored_type = REG_NONE;
      code = RegEnumValueW(Native(key), index, WideBuffer(&name_units[0]), &name_size, nullptr, &stored_type,
                           data ? bytes.data() : nullptr, data ? &data_size : nullptr);
      if (code == ERROR_MORE_DATA) {
        max_name = max_name * 2 + 256;
        if (data) max_data = data_size > max_data ? data_size : max_data * 2 + 256;
        continue;
      }
      if (code != ERROR_SUCCESS) return Status(code);
      // On success name_size counts the name's units without the terminator.
      if (name) name->assign(name_units, 0, name_size);
      if (type) *type = static_cast<RegType>(stored_type);
      if (data) {
        // Trimmed from the buffer's size to the bytes actually stored.
        bytes.resize(data_size);
        *data = std::move(bytes);
      }
      return RegStatus::Ok;
    }
    return RegStatus::MoreData;
  }

 private:
  // Deletes every subkey and value of an open key.
  static LONG Empty(HKEY key, int depth) {
    // Recursion stops 512 levels below the key that DeleteTree opened.
    if (depth > 512) return ERROR_BAD_PATHNAME;
    char16_t child[kMaxKeyNameUnits + 1];
    for (;;) {
      DWORD units = kMaxKeyNameUnits + 1;
      // Always index 0: each deleted subkey shifts the rest down, so the loop ends on
      // ERROR_NO_MORE_ITEMS once none are left.
      LONG code = RegEnumKeyExW(key, 0, WideBuffer(child), &units, nullptr, nullptr, nullptr, nullptr);
      if (code == ERROR_NO_MORE_ITEMS) break;
      if (code != ERROR_SUCCESS) return code;
      HKEY sub = nullptr;
      code = RegOpenKeyExW(key, WideBuffer(child), 0,
                           KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | DELETE, &sub);
      if (code != ERROR_SUCCESS) return code;
      code = Empty(sub, depth + 1);
      RegCloseKey(sub);
      // A child is deleted only after it has been emptied, because RegDeleteKeyW removes only a
      // key without subkeys.
      if (code == ERROR_SUCCESS) code = RegDeleteKeyW(key, WideBuffer(child));
      if (code != ERROR_SUCCESS) return code;
    }
    DWORD max_name = 0;
    LONG code = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &max_name,
                                 nullptr, nullptr, nullptr);
    if (code != ERROR_SUCCESS) return code;
    // Sized once from the key's longest value name, plus one unit for the terminator.
    std::u16string value(max_name + 1, u'\0');
    for (;;) {
      DWORD units = max_name + 1;
      code = RegEnumValueW(key, 0, WideBuffer(&value[0]), &units, nullptr, nullptr, nullptr, nullptr);
      if (code == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
      if (code != ERROR_SUCCESS) return code;
      code = RegDeleteValueW(key, WideBuffer(&value[0]));
      if (code != ERROR_SUCCESS) return code;
    }
  }
};

}  // namespace

// One instance for the process, built on the first call.
Registry& NativeSystemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace platform
