/*
 * Finds the host editor's chosen language in the registry, reads that language's XML file,
 * deciphers it in place with RC4 unless its name holds "mts_", and keeps the parsed tree in
 * CZVC_Language. Load picks the id, either the user's choice or the install default, maps it
 * through the table to a relative file, and hands the full path to LoadFile. Every load first
 * frees the previous tree. Lookups then walk from section to id to an optional sub-id and copy
 * unescaped text into caller buffers. Registry texts come through ZV_ReadRegistryText, which
 * always leaves a terminated buffer and falls back to a default.
 */
#include "sendpdf/language.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/memory.h"
#include "core/rc4.h"
#include "core/xml_node.h"

using platform::RegAccess;
using platform::RegKey;
using platform::RegStatus;
using platform::RegType;

// Read under HKEY_CURRENT_USER by Load for the values nChooseLan and langid.
const char16_t kZVC_LanguagesKey[] = u"Software\\Zelvo Software\\Zelvo KestravPDF 6.0\\Preferences\\Languages";
// Read under HKEY_LOCAL_MACHINE for InstallPath, installLangid and LanguageFileKey; the path names
// the Wow6432Node branch directly.
const char16_t kZVC_InstallKey[] = u"SOFTWARE\\Wow6432Node\\Zelvo Software\\Zelvo KestravPDF";

namespace {

// Checked apart from the table, since it has no row; it maps to the same file as 49011.
constexpr int32_t kDefaultLanguage = 49001;
constexpr char16_t kDefaultLanguageFile[] = u"en_us\\lang_en_us.xml";

struct LanguageRow {
  int32_t id;
  const char16_t* language;  // informational
  const char16_t* file;
};

// Searched in order by ZVC_LanguageFileName, which reads id and file. An id that is not listed
// yields an empty name, and Load then opens nothing.
const LanguageRow kLanguages[] = {
    {49002, u"Arabic", u"ar_ae\\lang_ar_ae.xml"},
    {49003, u"Bulgarian", u"bg_bg\\lang_bg_bg.xml"},
    {49004, u"Hungarian", u"hu_hu\\lang_hu_hu.xml"},
    {49005, u"Catalan", u"ca_es\\lang_ca_es.xml"},
    {49006, u"Czech", u"cz_cz\\lang_cz_cz.xml"},
    {49007, u"Chinese-Simplified", u"zh_cn\\lang_zh_cn.xml"},
    {49008, u"Chinese-Traditional", u"tw_cn\\lang_tw_cn.xml"},
    {49009, u"Danish", u"da_dk\\lang_da_dk.xml"},
    {49010, u"Dutch", u"nl_nl\\lang_nl_nl.xml"},
    {49011, u"English", u"en_us\\lang_en_us.xml"},
    {49012, u"Estonian", u"et_ee\\lang_et_ee.xml"},
    {49013, u"Finnish", u"fi_fi\\lang_fi_fi.xml"},
    {49014, u"French", u"fr_fr\\lang_fr_fr.xml"},
    {49015, u"Galician", u"gl_es\\lang_gl_es.xml"},
    {49016, u"German", u"de_de\\lang_de_de.xml"},
    {49017, u"Greek", u"el_gr\\lang_el_gr.xml"},
    {49018, u"Italian", u"it_it\\lang_it_it.xml"},
    {49019, u"Korean", u"ko_kr\\lang_ko_kr.xml"},
    {49020, u"Latvian", u"lv_lv\\lang_lv_lv.xml"},
    {49021, u"Lithuanian", u"lt_lt\\lang_lt_lt.xml"},
    {49022, u"Norwegian", u"nb_no\\lang_nb_no.xml"},
    {49023, u"Polish", u"pl_pl\\lang_pl_pl.xml"},
    {49024, u"Portuguese", u"pt_pt\\lang_pt_pt.xml"},
    {49025, u"Portuguese_Brazilian", u"pt_br\\lang_pt_br.xml"},
    {49026, u"Romanian", u"ro_ro\\lang_ro_ro.xml"},
    {49027, u"Russian", u"ru_ru\\lang_ru_ru.xml"},
    {49028, u"Slovenian", u"sl_si\\lang_sl_si.xml"},
    {49029, u"Spanish", u"es_es\\lang_es_es.xml"},
    {49030, u"Swedish", u"sv_se\\lang_sv_se.xml"},
    {49031, u"Turkish", u"tr_tr\\lang_tr_tr.xml"},
    {49032, u"Hebrew", u"he_il\\lang_he_il.xml"},
    {49033, u"Japanese", u"jp_jp\\lang_jp_jp.xml"},
    {49034, u"Thai", u"th_th\\lang_th_th.xml"},
    {49035, u"Valencian", u"va_es\\lang_va_es.xml"},
    {49036, u"Ireland", u"ga_ie\\lang_ga_ie.xml"},
    {49037, u"Hong Kong", u"hk_cn\\lang_hk_cn.xml"},
    {49038, u"Serbian", u"sr_rs\\lang_sr_rs.xml"},
    {49039, u"Spanish_Latin American", u"es_la\\lang_es_la.xml"},
};

// A language file holds a few hundred texts; a larger one is not read.
constexpr int32_t kMaxLanguageFileBytes = 16 << 20;

// The default of the language-file key setting.
constexpr char kDefaultLanguageKey[] = "Quill Cipher Locale Bundles";
// Guards the count that ZVC_GetLanguageFileKey copies: the text's bytes without the terminator,
// well within ZVC_MAX_LANGUAGE_KEY.
static_assert(sizeof kDefaultLanguageKey - 1 == 27, "the key is 27 bytes, without a terminator");

// Copies at most capacity - 1 units of the text, up to its first zero unit,
// and terminates; answers the units copied.
int32_t CopyBounded(const char16_t* text, char16_t* buffer, int32_t capacity) {
  // Needs a capacity of at least 1, because the terminator is written even for null text; callers
  // check this first. With capacity 4 and the text "abcdef" it copies "abc" and answers 3.
  int32_t n = 0;
  if (text) {
    while (n < capacity - 1 && text[n] != 0) {
      buffer[n] = text[n];
      ++n;
    }
  }
  buffer[n] = 0;
  return n;
}

// Space plus the units 9 through 13 (TAB, LF, VT, FF, CR), the blanks the C runtime skips.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Answers the first child for which GetElement gives an element; FindNested uses it to step one
// level down.
CXML_Node* FirstChildElement(const CXML_Node* element) {
  for (int32_t i = 0; i < element->CountChildren(); ++i) {
    if (CXML_Node* child = element->GetElement(i)) return child;
  }
  return nullptr;
}

// Step 4 of the lookup: the entry's unescaped text into the buffer, the rest
// zero-filled.
void CopyEntryText(const CXML_Node* entry, char16_t* buffer, int32_t capacity) {
  const CZV_String16 text = CZVC_Language::Unescape(entry->GetAttrValue("text"));
  const int32_t n = CopyBounded(text.c_str(), buffer, capacity);
  // Filling after the copied units leaves no text from an earlier call in the buffer.
  std::fill(buffer + n, buffer + capacity, u'\0');
}

}  // namespace

bool ZV_ReadRegistryText(RegKey root, const char16_t* subkey, const char16_t* name, char16_t* buffer,
                         int32_t capacity, const char16_t* default_text) {
  // A null buffer or a capacity below 1 leaves everything untouched; every other path writes the
  // buffer.
  if (!buffer || capacity < 1) return false;
  platform::Registry& registry = platform::SystemRegistry();
  RegKey key;
  // A null subkey or name is handled like a missing key: default text, false.
  if (!subkey || !name || registry.OpenKey(root, subkey, RegAccess::QueryValue, &key) != RegStatus::Ok) {
    CopyBounded(default_text, buffer, capacity);
    return false;
  }
  RegType type = RegType::None;
  std::vector<uint8_t> bytes;
  const RegStatus status = registry.QueryValueBytes(key, name, &type, &bytes);
  // The key is closed before the bytes are examined, on success and failure alike.
  registry.CloseKey(key);
  if (status == RegStatus::Ok) {
    std::u16string text;
    bool read = false;
    if (type == RegType::Sz || type == RegType::ExpandSz) {
      text = platform::RegTextFromBytes(bytes);
      read = true;
    } else if (type == RegType::Dword && bytes.size() == 4) {
      // REG_DWORD bytes are little-endian: {0x69, 0xBF, 0x00, 0x00} gives 49001 and the text
      // "49001". Any size other than 4 falls through to the default.
      uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
      const std::string digits = std::to_string(value);
      text.assign(digits.begin(), digits.end());
      read = true;
    }
    // A text that does not fit is taken as absent rather than cut.
    if (read && text.size() < static_cast<size_t>(capacity)) {
      // With capacity 260, a text of 259 units is copied whole; one of 260 units falls through to
      // the default.
      CopyBounded(text.c_str(), buffer, capacity);
      return true;
    }
  }
  // Also reached for a value of another type, or for one that was read but is too long.
  CopyBounded(default_text, buffer, capacity);
  return false;
}

CZV_String16 ZV_GetInstallPath() {
  char16_t text[ZV_REGISTRY_TEXT_UNITS] = {};
  // The empty default makes a missing value give an empty path, which Load treats as failure.
  ZV_ReadRegistryText(platform::kLocalMachine, kZVC_InstallKey, u"InstallPath", text, ZV_REGISTRY_TEXT_UNITS, u"");
  CZV_String16 path(text);
  const int32_t length = path.GetLength();
  if (length > 0 && path.GetAt(length - 1) != u'\\' && path.GetAt(length - 1) != u'/') path.AppendChar(u'\\');
  return path;
}

const char16_t* ZVC_LanguageFileName(int32_t id) {
  if (id == kDefaultLanguage) return kDefaultLanguageFile;
  for (const LanguageRow& row : kLanguages) {
    if (row.id == id) return row.file;
  }
  return u"";
}

size_t ZVC_GetLanguageFileKey(uint8_t key[ZVC_MAX_LANGUAGE_KEY]) {
  platform::Registry& registry = platform::SystemRegistry();
  RegKey handle;
  // Only HKEY_LOCAL_MACHINE is consulted; no per-user key setting is read.
  if (registry.OpenKey(platform::kLocalMachine, kZVC_InstallKey, RegAccess::QueryValue, &handle) == RegStatus::Ok) {
    RegType type = RegType::None;
    std::vector<uint8_t> bytes;
    const RegStatus status = registry.QueryValueBytes(handle, u"LanguageFileKey", &type, &bytes);
    registry.CloseKey(handle);
    // An empty, oversized or non-binary value is ignored, not cut, and the built-in key is used.
    if (status == RegStatus::Ok && type == RegType::Binary && !bytes.empty() &&
        bytes.size() <= ZVC_MAX_LANGUAGE_KEY) {
      std::memcpy(key, bytes.data(), bytes.size());
      return bytes.size();
    }
  }
  // The key is copied without a terminator; callers must use the returned length.
  std::memcpy(key, kDefaultLanguageKey, sizeof kDefaultLanguageKey - 1);
  return sizeof kDefaultLanguageKey - 1;
}

int32_t ZVC_ParseDecimal(const char16_t* text) {
  if (!text) return 0;
  while (IsBlank(*text)) ++text;
  bool negative = false;
  // Only one sign is taken: "--5" stops at the second sign and gives 0.
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // Clamping at 2^31 inside the loop keeps value from overflowing int64 on long digit runs; that
    // bound is exactly what the most negative result, -2147483648, needs.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  // Example: " -42x" gives -42, and "-99999999999" gives INT32_MIN.
  if (negative) return static_cast<int32_t>(-value);
  // A positive run held at the clamp becomes INT32_MAX, as for "99999999999".
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

CZVC_Language::CZVC_Language() = default;

CZVC_Language::~CZVC_Language() { FreeTree(); }

// Deleting null does nothing, so FreeTree may run with no tree; resetting root_ keeps HasTree and
// lookups from reaching a freed tree.
void CZVC_Language::FreeTree() {
  delete root_;
  root_ = nullptr;
}

void CZVC_Language::SetInstance(platform::ModuleInstance instance) { instance_ = instance; }

bool CZVC_Language::Load() {
  // Any earlier tree is dropped first, so a failed load leaves no language loaded rather than the
  // previous one.
  FreeTree();
  char16_t text[ZV_REGISTRY_TEXT_UNITS] = {};
  ZV_ReadRegistryText(platform::kCurrentUser, kZVC_LanguagesKey, u"nChooseLan", text, ZV_REGISTRY_TEXT_UNITS, u"0");
  // A nonzero nChooseLan means the user picked a language; otherwise the install id is used, which
  // defaults to 49001, the en_us file.
  if (ZVC_ParseDecimal(text) != 0) {
    ZV_ReadRegistryText(platform::kCurrentUser, kZVC_LanguagesKey, u"langid", text, ZV_REGISTRY_TEXT_UNITS, u"");
  } else {
    ZV_ReadRegistryText(platform::kLocalMachine, kZVC_InstallKey, u"installLangid", text, ZV_REGISTRY_TEXT_UNITS,
                        u"49001");
  }
  // An id that does not parse gives 0, which has no file name.
  const CZV_String16 relative(ZVC_LanguageFileName(ZVC_ParseDecimal(text)));
  // Without a file name or an installation folder the path would name a
  // folder, or a file at the root that anyone may have put there.
  const CZV_String16 install = ZV_GetInstallPath();
  if (relative.IsEmpty() || install.IsEmpty()) return false;
  return LoadFile(install + u"lang\\" + relative, relative);
}

bool CZVC_Language::LoadFile(const CZV_String16& path, const CZV_String16& relative_name) {
  FreeTree();
  IZV_FileRead* file = ZV_CreateFileReadW(path.c_str());
  if (!file) return false;
  const int32_t size = file->GetSize();
  // An empty file, a file above 16 MiB and a failed allocation all leave data null, so read is
  // false.
  uint8_t* data = size > 0 && size <= kMaxLanguageFileBytes
                      ? static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(size), 1, ZV_ALLOC_MAY_FAIL))
                      : nullptr;
  const bool read = data && file->ReadBlockAt(data, 0, static_cast<size_t>(size));
  // The file is released before the result is acted on, so neither return path keeps it open.
  file->Release();
  if (!read) {
    ZV_Release(data, 0);
    return false;
  }
  // Names holding "mts_" are parsed as plain XML; every other file is deciphered in place with the
  // configured key before parsing.
  if (relative_name.FindText(u"mts_") < 0) {
    uint8_t key[ZVC_MAX_LANGUAGE_KEY];
    const size_t key_length = ZVC_GetLanguageFileKey(key);
    ZV_RC4_CryptBlock(data, static_cast<size_t>(size), key, key_length);
  }
  // The deciphered bytes are parsed, and the buffer is released afterwards whether or not a tree
  // resulted.
  root_ = CXML_Node::Parse(data, static_cast<size_t>(size), false, nullptr, nullptr);
  ZV_Release(data, 0);
  return root_ != nullptr;
}

bool CZVC_Language::LoadString(uint32_t id, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return false;
  CZV_String16 id_text;
  // The numeric id becomes its decimal text (102 becomes "102") and is matched against the
  // entries' id attribute.
  id_text.Format(u"%u", id);
  FindText("Strings", id_text.c_str(), nullptr, buffer, capacity);
  // The module string table is consulted only when the language file gave nothing.
  if (buffer[0] == 0 && instance_) platform::LoadModuleString(instance_, id, buffer, capacity);
  // With an instance set, the result is true even if both sources left the buffer empty.
  return buffer[0] != 0 || instance_ != nullptr;
}

bool CZVC_Language::LoadDialogString(uint32_t id, char16_t* buffer, int32_t capacity) {
  CZV_String16 id_text;
  id_text.Format(u"%u", id);
  // There is no fallback here: false when the tree, the section or the id is missing.
  return FindText("Dialogs", id_text.c_str(), nullptr, buffer, capacity);
}

// Both arguments are ignored; the answer only reports whether a tree is loaded.
bool CZVC_Language::LocalizeDialog(platform::com::HWND dialog, uint32_t dialog_id) {
  (void)dialog;
  (void)dialog_id;
  // Joining point: the visit of the dialog's child windows, which formats
  // each control's id and changes nothing. The desktop stand-in
  // (platform/desktop.h) lists children but keeps no control ids yet, and
  // the extension does not link the drawing it brings.
  return root_ != nullptr;
}

bool CZVC_Language::FindText(const char* section, const char16_t* id, const char16_t* sub_id, char16_t* buffer,
                             int32_t capacity) {
  // Any null input, an empty section or id, or no loaded tree gives false with the buffer
  // untouched.
  if (!root_ || !section || !*section || !id || !*id || !buffer || capacity < 1) return false;
  const CXML_Node* found_section = FindSection(root_, section);
  if (!found_section) return false;
  const CXML_Node* entry = FindById(found_section, id);
  if (!entry) return false;
  // A sub-id of "0" counts as none, so the entry's own text is answered.
  if (sub_id && *sub_id && !(sub_id[0] == u'0' && sub_id[1] == 0)) {
    return FindNested(entry, sub_id, buffer, capacity);
  }
  CopyEntryText(entry, buffer, capacity);
  return true;
}

CXML_Node* CZVC_Language::FindSection(const CXML_Node* element, const char* section) {
  const CZV_String8View wanted(section);
  for (int32_t i = 0; i < element->CountChildren(); ++i) {
    CXML_Node* child = element->GetElement(i);
    // The first child with the tag wins; later children with the same tag are never reached.
    if (child && child->GetTag() == wanted) return child;
  }
  return nullptr;
}

CXML_Node* CZVC_Language::FindById(const CXML_Node* element, const char16_t* id) {
  for (int32_t i = 0; i < element->CountChildren(); ++i) {
    CXML_Node* child = element->GetElement(i);
    // Matching ignores case, so an id "Ab" finds an entry whose id is "aB"; the first match wins.
    if (child && child->GetAttrValue("id").CompareNoCase(id) == 0) return child;
  }
  return nullptr;
}

bool CZVC_Language::FindNested(const CXML_Node* element, const char16_t* sub_id, char16_t* buffer,
                               int32_t capacity) {
  if (!buffer || capacity < 1) return false;
  // Each level searches that element's children and then steps to its first child element,
  // stopping at a leaf. A sub-id that lies off this first-child chain is not found.
  for (const CXML_Node* level = element; level; level = FirstChildElement(level)) {
    if (const CXML_Node* entry = FindById(level, sub_id)) {
      CopyEntryText(entry, buffer, capacity);
      return true;
    }
  }
  return false;
}

CZV_String16 CZVC_Language::Unescape(const CZV_String16& text) {
  // One pass gives what replacing the first backslash again and again from
  // the start gives, since a replacement never makes a backslash.
  const char16_t* units = text.c_str();
  const int32_t length = text.GetLength();
  // Text without any backslash is returned unchanged.
  if (text.Find(u'\\') < 0) return text;
  std::u16string out;
  out.reserve(static_cast<size_t>(length));
  int32_t i = 0;
  for (; i < length; ++i) {
    if (units[i] != u'\\') {
      out.push_back(units[i]);
      continue;
    }
    // A trailing backslash or any other escape ends the replacing; the remainder, backslash
    // included, is appended verbatim.
    if (i + 1 >= length || (units[i + 1] != u't' && units[i + 1] != u'n')) break;
    out.push_back(units[i + 1] == u't' ? u'\t' : u'\n');
    ++i;
  }
  // Example: a\tb\qc\n gives a, TAB, b, and then \qc\n unchanged; after a full pass i equals
  // length and nothing is appended.
  out.append(units + i, units + length);
  return CZV_String16(out.data(), static_cast<int32_t>(out.size()));
}
