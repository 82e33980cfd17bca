// Host operations of the application's services: byte and wide strings the
// plug-in makes, preferences, document callbacks and the translation of the
// plug-in's resources.
#include <algorithm>
#include <cstring>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "platform/resources.h"
#include "platform/unicode.h"

namespace hostsim::ops {
namespace {

// Wraps a wide string so it counts as an object the plug-in made; the handle resolves to the inner
// string, and DestroyMade accepts the handle because the wrapper is of this type.
struct FreeWideString : PlugInObject {
  WideStringObject string;
};
// The host translates the plug-in's resources into its language; this host
// speaks the resources' own language, so a translation changes nothing.
struct Translation : PlugInObject {
  // The plug-in's resource module, taken as given from the opaque handle it passed;
  // HostLanguageGetString loads strings from it.
  platform::ModuleHandle module = nullptr;
};

// Both names must be non-empty, or the call is logged as a fault under op and finds nothing;
// otherwise the host's preferences are searched, and null means no such entry.
const Preferences::Value* FindPreference(const char* section, const char* key, const char* op) {
  if (!CheckName(section, op) || !CheckName(key, op)) return nullptr;
  return CurrentHost().preferences().Find(section, key);
}

}  // namespace

// ---- Strings

ZPD_ByteString HostByteStringNew() {
  // The host takes ownership; target points at the string inside the wrapper, so the handle stands
  // for that std::string, which HostByteStringArrayGetAt and the drawing operations resolve.
  auto string = std::make_unique<FreeByteString>();
  std::string* target = &string->text;
  return ToHandle<ZPD_ByteString>(
      CurrentHost().AddPlugInObject(HandleKind::ByteString, std::move(string), target, "byte string"));
}

void HostByteStringDestroy(ZPD_ByteString string) {
  // Only a byte string the plug-in made can be destroyed here; one the host owns is logged as a
  // fault and kept.
  DestroyMade<FreeByteString>(string, HandleKind::ByteString, "HostByteStringDestroy");
}

ZPD_WideString HostWideStringNew() {
  auto string = std::make_unique<FreeWideString>();
  WideStringObject* target = &string->string;
  return ToHandle<ZPD_WideString>(
      CurrentHost().AddPlugInObject(HandleKind::WideString, std::move(string), target, "wide string"));
}

void HostWideStringDestroy(ZPD_WideString string) {
  DestroyMade<FreeWideString>(string, HandleKind::WideString, "HostWideStringDestroy");
}

// The pointer is into the host's string and holds only until that string is next written or
// destroyed; a bad handle gives null.
const char16_t* HostWideStringGetText(ZPD_WideString string_handle) {
  auto* string =
      CurrentHost().Resolve<WideStringObject>(string_handle, HandleKind::WideString, "HostWideStringGetText");
  return string != nullptr ? string->text.c_str() : nullptr;
}

// ---- Preferences

int32_t HostAppGetProfileInt(const char* section, const char* key) {
  const Preferences::Value* value = FindPreference(section, key, "HostAppGetProfileInt");
  // A missing entry and an entry of another type both give 0, as does a stored 0, so the result
  // cannot tell them apart.
  const int32_t* number = value != nullptr ? std::get_if<int32_t>(value) : nullptr;
  return number != nullptr ? *number : 0;
}

int HostAppGetProfileString(const char* section, const char* key, ZPD_WideString out) {
  // The out string is resolved first; on any failure it keeps its old text and the result is 0.
  auto* string = CurrentHost().Resolve<WideStringObject>(out, HandleKind::WideString, "HostAppGetProfileString");
  if (string == nullptr) return 0;
  const Preferences::Value* value = FindPreference(section, key, "HostAppGetProfileString");
  const auto* text = value != nullptr ? std::get_if<std::u16string>(value) : nullptr;
  if (text == nullptr) return 0;
  string->text = *text;
  return 1;
}

int HostAppGetProfileBinary(const char* section, const char* key, uint8_t* buffer, int32_t* size) {
  Host& host = CurrentHost();
  // size is both input and output: on entry the buffer's capacity, on return the stored length.
  if (!CheckOut(size, "HostAppGetProfileBinary")) return 0;
  // A null buffer makes the capacity 0, so the call only reports the stored length.
  const int32_t capacity = buffer != nullptr ? *size : 0;
  *size = 0;
  if (capacity < 0) {
    host.Error("HostAppGetProfileBinary: a buffer of " + std::to_string(capacity) + " bytes");
    return 0;
  }
  const Preferences::Value* value = FindPreference(section, key, "HostAppGetProfileBinary");
  const auto* bytes = value != nullptr ? std::get_if<std::vector<uint8_t>>(value) : nullptr;
  if (bytes == nullptr) return 0;
  // Example: 10 stored bytes and a capacity of 4 copy 4 bytes but set size to 10, so the caller
  // can see the value was cut and ask again with 10.
  const size_t copied = std::min(bytes->size(), static_cast<size_t>(capacity));
  if (copied > 0) std::memcpy(buffer, bytes->data(), copied);
  *size = static_cast<int32_t>(bytes->size());
  return 1;
}

int32_t HostAppGetProfileCount(const char* section) {
  if (!CheckName(section, "HostAppGetProfileCount")) return 0;
  // The entry count of the section; HostAppGetProfileEntry takes indices below it.
  return CurrentHost().preferences().Count(section);
}

int HostAppGetProfileEntry(const char* section, int32_t index, ZPD_WideString name) {
  Host& host = CurrentHost();
  auto* string = host.Resolve<WideStringObject>(name, HandleKind::WideString, "HostAppGetProfileEntry");
  if (string == nullptr || !CheckName(section, "HostAppGetProfileEntry")) return 0;
  const std::string* entry = host.preferences().EntryName(section, index);
  // When no name comes back the out string keeps its text.
  if (entry == nullptr) return 0;
  // Entry names are held as UTF-8 and handed out as UTF-16.
  string->text = platform::Utf16FromUtf8(*entry);
  return 1;
}

// ---- Document callbacks

int HostAppSetDocumentCallback(ZPD_Document document_handle, DocumentCallbackProc callback, void* data) {
  Document* document =
      CurrentHost().Resolve<Document>(document_handle, HandleKind::Document, "HostAppSetDocumentCallback");
  if (document == nullptr) return 0;
  if (callback == nullptr) {
    CurrentHost().Error("HostAppSetDocumentCallback: no callback");
    return 0;
  }
  // The edit counter rises only when no callback was set, so replacing one callback with another
  // counts once.
  if (document->document_callback == nullptr) ++document->edits_begun;
  document->document_callback = callback;
  document->document_callback_data = data;
  return 1;
}

void HostAppClearDocumentCallback(ZPD_Document document_handle) {
  Document* document =
      CurrentHost().Resolve<Document>(document_handle, HandleKind::Document, "HostAppClearDocumentCallback");
  if (document == nullptr) return;
  // Clearing a document with no callback just resets fields already null.
  document->document_callback = nullptr;
  document->document_callback_data = nullptr;
  // The editor that set it has closed: its passing steps go with it.
  document->undo.DropPassingSteps();
}

// ---- Translation

ZPD_Language HostLanguageOpen(ZPD_ResourceModule module) {
  Host& host = CurrentHost();
  if (module == nullptr) {
    host.Error("HostLanguageOpen: no resource module");
    return nullptr;
  }
  auto translation = std::make_unique<Translation>();
  // Kept as given; a translation changes nothing, so no language is loaded here.
  translation->module = reinterpret_cast<platform::ModuleHandle>(module);
  void* target = translation.get();
  return ToHandle<ZPD_Language>(host.AddPlugInObject(HandleKind::Language, std::move(translation), target, "language"));
}

int32_t HostLanguageGetString(ZPD_Language language, int32_t id, char16_t* buffer, int32_t length) {
  Host& host = CurrentHost();
  auto* translation = host.Resolve<Translation>(language, HandleKind::Language, "HostLanguageGetString");
  if (translation == nullptr) return 0;
  // The plug-in's own strings: the host keeps no other language.
  const platform::ModuleHandle module = translation->module;
  // The resource is read into this 4096-unit buffer before anything reaches the caller's buffer.
  char16_t text[4096];
  // A null module or a negative id yields a count of 0.
  const int32_t count = module != nullptr && id >= 0 ? platform::LoadStringResource(module, static_cast<uint32_t>(id), text, 4096) : 0;
  // With no buffer the call only reports the loaded length.
  if (buffer == nullptr || length <= 0) return count;
  // One unit is kept for the terminator: a 10-unit string into a buffer of length 4 copies 3
  // units, writes the null after them and returns 3.
  const int32_t copied = std::min(count, length - 1);
  std::copy(text, text + copied, buffer);
  buffer[copied] = u'\0';
  return copied;
}

void HostLanguageClose(ZPD_Language language) {
  DestroyMade<Translation>(language, HandleKind::Language, "HostLanguageClose");
}

int HostLanguageTranslateMenu(ZPD_Language language, ZPD_NativeMenu menu, uint32_t /*menu_id*/) {
  Host& host = CurrentHost();
  // Only the language handle and the menu are checked; the menu is left as it is, and 1 means
  // success.
  if (host.Resolve<void>(language, HandleKind::Language, "HostLanguageTranslateMenu") == nullptr) return 0;
  if (menu == nullptr) {
    host.Error("HostLanguageTranslateMenu: no menu");
    return 0;
  }
  return 1;
}

}  // namespace hostsim::ops
