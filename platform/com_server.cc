/*
 * Turns GUIDs into and out of registry text such as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", and
 * serves the class objects of an in-process server. GetClassObject looks up the clsid in the
 * object map, builds a ClassFactory for that entry and hands it out through QueryInterface. Each
 * factory keeps the module locked while it lives, and it creates instances through its entry's
 * create function.
 */
#include "platform/com_server.h"

#include <new>

namespace platform::com {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendHex(std::u16string* out, uint64_t value, int digits) {
  // Emits from the high nibble down, and bits above the requested digits are dropped; for example,
  // 0x1A2B with 4 digits takes shifts 12, 8, 4 and 0 and gives "1A2B".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out->push_back(kHexDigits[(value >> shift) & 0xF]);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reads text[at] through text[at + digits - 1] unchecked; GuidFromText has already fixed the
// length at 38.
bool ReadHex(std::u16string_view text, size_t at, int digits, uint64_t* value) {
  *value = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(text[at + i]);
    if (v < 0) return false;
    *value = *value * 16 + static_cast<uint64_t>(v);
  }
  return true;
}

class ClassFactory final : public IClassFactory {
 public:
  // Paired with the Unlock in the destructor, so the module's lock count includes every live
  // factory.
  ClassFactory(ComModule* module, const ObjectMapEntry* entry) : module_(module), entry_(entry) { module_->Lock(); }

  HRESULT ZV_COM_CALL QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG ZV_COM_CALL AddRef() override { return refs_.Increment(); }
  ULONG ZV_COM_CALL Release() override {
    const ULONG left = refs_.Decrement();
    // The destructor is private, so Release is the only way a factory is deleted.
    if (left == 0) delete this;
    return left;
  }
  HRESULT ZV_COM_CALL CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The object is already null here, so a refused aggregation hands nothing back.
    if (outer) return CLASS_E_NOAGGREGATION;
    return entry_->create(iid, object);
  }
  HRESULT ZV_COM_CALL LockServer(BOOL lock) override {
    if (lock) {
      module_->Lock();
    } else {
      module_->Unlock();
    }
    return S_OK;
  }

 private:
  ~ClassFactory() { module_->Unlock(); }

  RefCount refs_;
  ComModule* module_;
  const ObjectMapEntry* entry_;
};

}  // namespace

std::u16string GuidToText(const GUID& guid) {
  std::u16string out;
  // Two braces, 32 hex digits and 4 dashes.
  out.reserve(38);
  out.push_back(u'{');
  AppendHex(&out, guid.Data1, 8);
  out.push_back(u'-');
  AppendHex(&out, guid.Data2, 4);
  out.push_back(u'-');
  AppendHex(&out, guid.Data3, 4);
  out.push_back(u'-');
  // Data4's first two bytes form the fourth group, and its other six bytes form the fifth.
  AppendHex(&out, guid.Data4[0], 2);
  AppendHex(&out, guid.Data4[1], 2);
  out.push_back(u'-');
  for (int i = 2; i < 8; ++i) AppendHex(&out, guid.Data4[i], 2);
  out.push_back(u'}');
  return out;
}

bool GuidFromText(std::u16string_view text, GUID* guid) {
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-' ||
      text[19] != u'-' || text[24] != u'-') {
    return false;
  }
  uint64_t data1, data2, data3, value;
  if (!ReadHex(text, 1, 8, &data1) || !ReadHex(text, 10, 4, &data2) || !ReadHex(text, 15, 4, &data3)) return false;
  GUID out{};
  out.Data1 = static_cast<uint32_t>(data1);
  out.Data2 = static_cast<uint16_t>(data2);
  out.Data3 = static_cast<uint16_t>(data3);
  // Offsets of each byte's two digits: 20 and 22 before the dash at 24, then every second position
  // from 25.
  static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kByteAt[i], 2, &value)) return false;
    out.Data4[i] = static_cast<uint8_t>(value);
  }
  *guid = out;
  return true;
}

HRESULT GetClassObject(ComModule* module, const ObjectMapEntry* map, size_t count, REFCLSID clsid, REFIID iid,
                       void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (size_t i = 0; i < count; ++i) {
    // The first matching entry wins, and a later duplicate clsid is never reached.
    if (*map[i].clsid != clsid) continue;
    ClassFactory* factory = new (std::nothrow) ClassFactory(module, &map[i]);
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, object);
    // QueryInterface adds a reference only when it hands the factory out, so after a refused iid
    // this Release is the one that can delete it.
    factory->Release();
    return result;
  }
  // Also the result for an empty map.
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace platform::com
