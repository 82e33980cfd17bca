/*
 * Writes and removes the registry keys that describe a type library and its dual interfaces,
 * through the system Registry. Each step runs only while every earlier step answered Ok.
 * Registration therefore stops at the first failure and keeps the keys already written, and the
 * first failing status becomes the returned HRESULT. Removal treats a missing key as success.
 */
#include "platform/type_library.h"

#include "platform/com_server.h"

namespace platform {

using namespace com;  // NOLINT: the COM names, which are macros on Windows

namespace {


// The system's automation marshaller, proxy of every dual interface.
constexpr char16_t kAutomationProxy[] = u"{00020424-0000-0000-C000-000000000046}";

// Major 1 and minor 0 give "1.0". The digits are ASCII, so widening each char to char16_t gives
// the same text.
std::u16string VersionText(const TypeLibraryInfo& library) {
  auto number = [](uint16_t v) {
    std::string digits = std::to_string(v);
    return std::u16string(digits.begin(), digits.end());
  };
  return number(library.major) + u"." + number(library.minor);
}

// The text before the last '\' or '/': "dir/sub/lib.so" gives "dir/sub". A path with no separator
// gives an empty folder.
std::u16string FolderOf(std::u16string_view path) {
  const size_t cut = path.find_last_of(u"\\/");
  return std::u16string(cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut));
}

// Writes the default value (and the named one when given) of the key, creating it.
RegStatus WriteKey(Registry& registry, RegKey root, const std::u16string& path, const std::u16string& text,
                   const char16_t* value_name = nullptr, const std::u16string& value_text = {}) {
  RegKey key;
  RegStatus status = registry.CreateKey(root, path, RegAccess::Read | RegAccess::Write, &key);
  if (status != RegStatus::Ok) return status;
  std::vector<uint8_t> bytes = RegStringBytes(text);
  status = registry.SetValue(key, u"", RegType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (status == RegStatus::Ok && value_name) {
    bytes = RegStringBytes(value_text);
    status = registry.SetValue(key, value_name, RegType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // The key is closed even when a SetValue failed, and the first failing status is what the caller
  // gets.
  registry.CloseKey(key);
  return status;
}

RegStatus DeleteIfPresent(Registry& registry, RegKey root, const std::u16string& path) {
  const RegStatus status = registry.DeleteTree(root, path);
  // A key that is already gone counts as deleted, so unregistering twice, or after a partial
  // registration, still succeeds.
  return status == RegStatus::FileNotFound ? RegStatus::Ok : status;
}

}  // namespace

HRESULT RegisterTypeLibrary(const TypeLibraryInfo& library, std::u16string_view module_path,
                            RegistrationScope scope) {
  Registry& registry = SystemRegistry();
  const RegKey root = ClassesRootKey(scope);
  const std::u16string libid = com::GuidToText(*library.libid);
  const std::u16string version = VersionText(library);
  const std::u16string base = ClassesPath(scope, u"TypeLib\\" + libid + u"\\" + version);
  // The version key's default value is the help text when there is one, and otherwise the
  // library's name.
  RegStatus status = WriteKey(registry, root, base, library.help ? library.help : library.name);
  if (status == RegStatus::Ok) status = WriteKey(registry, root, base + u"\\FLAGS", u"0");
  if (status == RegStatus::Ok) status = WriteKey(registry, root, base + u"\\0\\win64", std::u16string(module_path));
  if (status == RegStatus::Ok) status = WriteKey(registry, root, base + u"\\HELPDIR", FolderOf(module_path));
  // Stops at the first interface whose keys fail to write; the keys written before it stay in
  // place.
  for (size_t i = 0; status == RegStatus::Ok && i < library.interface_count; ++i) {
    const TypeLibraryInterface& item = library.interfaces[i];
    const std::u16string path = ClassesPath(scope, u"Interface\\" + com::GuidToText(*item.iid));
    status = WriteKey(registry, root, path, item.name);
    if (status == RegStatus::Ok) status = WriteKey(registry, root, path + u"\\ProxyStubClsid", kAutomationProxy);
    if (status == RegStatus::Ok) status = WriteKey(registry, root, path + u"\\ProxyStubClsid32", kAutomationProxy);
    // The TypeLib subkey ties the interface to this library: the default value is the LIBID and
    // "Version" is MAJOR.MINOR. Unregistration reads this back.
    if (status == RegStatus::Ok) status = WriteKey(registry, root, path + u"\\TypeLib", libid, u"Version", version);
  }
  return status == RegStatus::Ok ? S_OK : HResultFromRegStatus(status);
}

HRESULT UnregisterTypeLibrary(const TypeLibraryInfo& library, RegistrationScope scope) {
  Registry& registry = SystemRegistry();
  const RegKey root = ClassesRootKey(scope);
  const std::u16string libid = com::GuidToText(*library.libid);
  RegStatus status = RegStatus::Ok;
  for (size_t i = 0; status == RegStatus::Ok && i < library.interface_count; ++i) {
    const std::u16string path = ClassesPath(scope, u"Interface\\" + com::GuidToText(*library.interfaces[i].iid));
    std::u16string named;
    // An interface key is deleted only while its TypeLib default still names this LIBID. If
    // another library registered the same IID later, its keys are left alone; if the value cannot
    // be read, the key stays too.
    if (QueryRegText(registry, root, path + u"\\TypeLib", u"", &named) && named == libid) {
      status = DeleteIfPresent(registry, root, path);
    }
  }
  const std::u16string library_path = ClassesPath(scope, u"TypeLib\\" + libid);
  if (status == RegStatus::Ok) status = DeleteIfPresent(registry, root, library_path + u"\\" + VersionText(library));
  // Deleting only the version first lets other versions of the same library survive. The LIBID key
  // is removed only when enumerating index 0 reports no subkeys left. If the key cannot be opened,
  // it is left as it is.
  if (status == RegStatus::Ok) {
    RegKey key;
    if (registry.OpenKey(root, library_path, RegAccess::Read, &key) == RegStatus::Ok) {
      std::u16string first;
      const bool empty = registry.EnumKey(key, 0, &first) == RegStatus::NoMoreItems;
      registry.CloseKey(key);
      if (empty) status = DeleteIfPresent(registry, root, library_path);
    }
  }
  return status == RegStatus::Ok ? S_OK : HResultFromRegStatus(status);
}

}  // namespace platform
