/*
 * Supplies the parts every Registry shares, built on the virtual wide methods an implementation
 * provides. The single-byte forms convert names from the ANSI code page to UTF-16, and convert
 * text data between ANSI and the UTF-16LE bytes it is stored as. QueryValueBytes wraps
 * QueryValue's ask-size-then-read protocol, and QueryRegText uses it to read one text value.
 * SystemRegistry returns an override installed through ScopedSystemRegistry when one is set, else
 * the native registry; the override is a process-wide atomic pointer.
 */
#include "platform/registry.h"

#include <atomic>
#include <cstring>

#include "platform/codepage.h"
#include "platform/registry_system.h"

namespace platform {
namespace {

// Set only through ScopedSystemRegistry; null means SystemRegistry falls back to the native
// registry.
std::atomic<Registry*> g_override{nullptr};

bool IsText(RegType type) {
  return type == RegType::Sz || type == RegType::ExpandSz || type == RegType::MultiSz;
}

std::u16string Wide(std::string_view ansi) { return AnsiToUtf16(ansi); }

// Pairs bytes as little-endian units and drops an odd last byte; unlike RegTextFromBytes it keeps
// zero units, so terminators and embedded zeros reach the ANSI conversion.
std::u16string UnitsFromBytes(const std::vector<uint8_t>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return units;
}

}  // namespace

// Low byte first for each unit, so u"A" becomes 41 00, followed by 00 00 when with_terminator is
// set.
std::vector<uint8_t> RegStringBytes(std::u16string_view text, bool with_terminator) {
  std::vector<uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t u : text) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  if (with_terminator) {
    bytes.push_back(0);
    bytes.push_back(0);
  }
  return bytes;
}

std::u16string RegTextFromBytes(const std::vector<uint8_t>& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

bool QueryRegText(Registry& registry, RegKey root, std::u16string_view subkey, std::u16string_view name,
                  std::u16string* text) {
  RegKey key;
  if (registry.OpenKey(root, subkey, RegAccess::QueryValue, &key) != RegStatus::Ok) return false;
  RegType type = RegType::None;
  std::vector<uint8_t> bytes;
  // A value of any other type counts as missing. The key is closed whether or not the read worked,
  // and *text is untouched on every false return.
  const bool read = registry.QueryValueBytes(key, name, &type, &bytes) == RegStatus::Ok &&
                    (type == RegType::Sz || type == RegType::ExpandSz);
  registry.CloseKey(key);
  if (read) *text = RegTextFromBytes(bytes);
  return read;
}

RegStatus Registry::OpenKeyA(RegKey parent, std::string_view subkey, RegAccess access, RegKey* out) {
  return OpenKey(parent, Wide(subkey), access, out);
}

RegStatus Registry::CreateKeyA(RegKey parent, std::string_view subkey, RegAccess access, RegKey* out,
                               RegDisposition* disposition) {
  return CreateKey(parent, Wide(subkey), access, out, disposition);
}

RegStatus Registry::SetValueA(RegKey key, std::string_view name, RegType type, const void* data, uint32_t size) {
  if (!IsText(type) || !data) return SetValue(key, Wide(name), type, data, size);
  // Like the system, the bytes passed (terminator included or not) become UTF-16.
  const std::u16string text = AnsiToUtf16(std::string_view(static_cast<const char*>(data), size));
  const std::vector<uint8_t> bytes = RegStringBytes(text, false);
  if (bytes.size() > UINT32_MAX) return RegStatus::InvalidParameter;
  return SetValue(key, Wide(name), type, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

RegStatus Registry::QueryValueA(RegKey key, std::string_view name, RegType* type, void* data, uint32_t* size) {
  RegType stored = RegType::None;
  std::vector<uint8_t> bytes;
  RegStatus status = QueryValueBytes(key, Wide(name), &stored, &bytes);
  if (status != RegStatus::Ok) return status;
  if (type) *type = stored;
  std::string converted;
  const std::string* out = nullptr;
  // Text types report the length of the converted ANSI text, so *size can differ from the stored
  // byte count; other types pass their bytes as stored.
  if (IsText(stored)) {
    converted = Utf16ToAnsi(UnitsFromBytes(bytes));
    out = &converted;
  }
  const size_t needed = out ? out->size() : bytes.size();
  if (needed > UINT32_MAX) return RegStatus::MoreData;
  // A null size is accepted only when data is null too, which asks for the type alone.
  if (!size) return data ? RegStatus::InvalidParameter : RegStatus::Ok;
  if (!data) {
    *size = static_cast<uint32_t>(needed);
    return RegStatus::Ok;
  }
  // For example, a 2-byte buffer for a Dword gets MoreData with *size set to 4, and nothing is
  // copied.
  if (*size < needed) {
    *size = static_cast<uint32_t>(needed);
    return RegStatus::MoreData;
  }
  if (needed) std::memcpy(data, out ? static_cast<const void*>(out->data()) : bytes.data(), needed);
  *size = static_cast<uint32_t>(needed);
  return RegStatus::Ok;
}

RegStatus Registry::DeleteValueA(RegKey key, std::string_view name) { return DeleteValue(key, Wide(name)); }

RegStatus Registry::DeleteKeyA(RegKey parent, std::string_view subkey) { return DeleteKey(parent, Wide(subkey)); }

RegStatus Registry::QueryValueBytes(RegKey key, std::u16string_view name, RegType* type,
                                    std::vector<uint8_t>* data) {
  uint32_t size = 0;
  // The value may change between the size query and the read. Each MoreData starts again with a
  // fresh size, for up to four rounds before giving up with MoreData.
  for (int attempt = 0; attempt < 4; ++attempt) {
    RegStatus status = QueryValue(key, name, type, nullptr, &size);
    if (status != RegStatus::Ok) return status;
    data->resize(size);
    status = QueryValue(key, name, type, data->data(), &size);
    if (status == RegStatus::Ok) {
      // Trims the buffer to the bytes actually written, in case the value shrank.
      data->resize(size);
      return status;
    }
    if (status != RegStatus::MoreData) return status;
  }
  return RegStatus::MoreData;
}

Registry& SystemRegistry() {
  if (Registry* r = g_override.load()) return *r;
  return NativeSystemRegistry();
}

// exchange returns the override in place, which the destructor restores, so nested scopes unwind
// in reverse order of creation.
ScopedSystemRegistry::ScopedSystemRegistry(Registry* registry) : previous_(g_override.exchange(registry)) {}

ScopedSystemRegistry::~ScopedSystemRegistry() { g_override.store(previous_); }

}  // namespace platform
