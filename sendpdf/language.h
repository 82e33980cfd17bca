// The menu texts in the language the user chose for the host editor: the
// language is found in the registry, its file under the editor's "lang\"
// folder is read, deciphered with RC4 and parsed, and texts are looked up by
// section and id, falling back to the extension's own string table.
#pragma once

#include "platform/com.h"  // first: on Windows it brings the system's names

#include <cstddef>
#include <cstdint>

#include "core/string16.h"
#include "platform/module_resources.h"
#include "platform/registry.h"

class CXML_Node;

// Registry texts are read into buffers of this many UTF-16 units, the
// terminator included.
constexpr int32_t ZV_REGISTRY_TEXT_UNITS = 260;

// The key that chooses the language and the host editor's installation key.
extern const char16_t kZVC_LanguagesKey[];
extern const char16_t kZVC_InstallKey[];

// Reads a text value into the buffer (capacity in units, terminator
// included), always terminated. A REG_SZ or REG_EXPAND_SZ value (not
// expanded) is read up to its first zero unit; a REG_DWORD value becomes its
// decimal text. True when a value was read. A missing key or value, another
// type, or a text that does not fit gives the default text (cut to fit) and
// false. The key is opened, never created, with query access only. A capacity
// below 1 writes nothing and gives false.
bool ZV_ReadRegistryText(platform::RegKey root, const char16_t* subkey, const char16_t* name, char16_t* buffer,
                         int32_t capacity, const char16_t* default_text);

// The host editor's installation folder ("InstallPath") with a trailing
// backslash, unless it already ends in one or in "/"; empty when the value is
// missing or empty.
CZV_String16 ZV_GetInstallPath();

// The language file of a language id, relative to the "lang\" folder; empty
// for an unknown id.
const char16_t* ZVC_LanguageFileName(int32_t id);

// The key the language files are enciphered with, a setting of the
// extension: the REG_BINARY value "LanguageFileKey" (1 to 256 bytes) under
// HKEY_LOCAL_MACHINE\<kZVC_InstallKey>, else the 27 bytes of
// "Quill Cipher Locale Bundles". Gives the key's length.
constexpr size_t ZVC_MAX_LANGUAGE_KEY = 256;
size_t ZVC_GetLanguageFileKey(uint8_t key[ZVC_MAX_LANGUAGE_KEY]);

// C-runtime decimal conversion: leading blanks, an optional sign, digits; no
// digits give 0, values beyond the int range stop at its ends.
int32_t ZVC_ParseDecimal(const char16_t* text);

class CZVC_Language {
 public:
  CZVC_Language();
  virtual ~CZVC_Language();
  CZVC_Language(const CZVC_Language&) = delete;
  CZVC_Language& operator=(const CZVC_Language&) = delete;

  // The module whose string table is the fallback.
  virtual void SetInstance(platform::ModuleInstance instance);
  // The text of entry id in "Strings" into the zero-filled buffer; when it
  // stays empty and an instance is set, the module's string instead. False
  // only when the buffer stayed empty and no instance is set, or there is no
  // room (capacity below 1).
  virtual bool LoadString(uint32_t id, char16_t* buffer, int32_t capacity);
  // The text of entry id in "Dialogs"; false when not found. No fallback.
  virtual bool LoadDialogString(uint32_t id, char16_t* buffer, int32_t capacity);
  // False without a loaded file; otherwise true. It changes no window text.
  virtual bool LocalizeDialog(platform::com::HWND dialog, uint32_t dialog_id);

  // Chooses the language, reads and parses its file; true when a tree was
  // built. No file is opened without an installation folder or for an
  // unknown language.
  bool Load();
  // Reads the whole file (a regular file of at most 16 MiB), deciphers it
  // unless the relative name holds "mts_", parses it and keeps the tree; true
  // when a tree was kept.
  bool LoadFile(const CZV_String16& path, const CZV_String16& relative_name);
  bool HasTree() const { return root_ != nullptr; }
  // The loaded file's root element; null without one.
  const CXML_Node* root() const { return root_; }

  // The common lookup: the entry of the id in the section, or, with a sub-id
  // other than empty or "0", the entry of the sub-id below it. Copies at most
  // capacity - 1 units of its unescaped text, zero-fills the rest and
  // terminates the buffer.
  bool FindText(const char* section, const char16_t* id, const char16_t* sub_id, char16_t* buffer,
                int32_t capacity);
  // The first child element with that unqualified tag (byte-exact).
  static CXML_Node* FindSection(const CXML_Node* element, const char* section);
  // The first child element whose "id" equals the text without regard to case.
  static CXML_Node* FindById(const CXML_Node* element, const char16_t* id);
  // The sub-id among the element's children, else among its first child
  // element's children, and so on down.
  static bool FindNested(const CXML_Node* element, const char16_t* sub_id, char16_t* buffer, int32_t capacity);
  // Backslash-t becomes TAB and backslash-n LF, from the start of the text up
  // to the first other backslash sequence, which ends the replacing.
  static CZV_String16 Unescape(const CZV_String16& text);

 private:
  void FreeTree();

  platform::ModuleInstance instance_ = nullptr;
  CXML_Node* root_ = nullptr;
};
