// The language files on arbitrary content, read from a file as the extension
// reads them (plain, or deciphered first, as a bit of the input says): no
// crash, hang or leak; each lookup of an id the file holds, with and without
// a sub-id and in buffers of several sizes, writes a terminated text within
// the buffer and nothing past it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/xml_node.h"
#include "platform/registry_tree.h"
#include "platform/resources.h"
#include "platform/unicode.h"
#include "sendpdf/language.h"

namespace {

const std::string& FilePath() {
  static const std::string path = "/tmp/zv_language_fuzzer." + std::to_string(::getpid()) + ".xml";
  return path;
}

const platform::StringResource kStrings[] = {{102, u"Convert"}, {104, u"Combine"}};
const platform::ResourceModule kModule = {"fuzz", kStrings, 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

// Looks the id up in the section with buffers of several sizes; each answer
// must stay within its buffer and be terminated there.
void Probe(CZVC_Language& language, const char* section, const char16_t* id, const char16_t* sub_id) {
  for (int32_t capacity : {1, 2, 7, 260}) {
    std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 4, u'#');
    if (language.FindText(section, id, sub_id, buffer.data(), capacity) && buffer[capacity - 1] != 0) std::abort();
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i) {
      if (buffer[i] != u'#') std::abort();
    }
  }
}

std::u16string Attribute(const CXML_Node* element, const char* name) {
  const CZV_String16 value = element->GetAttrValue(name);
  return std::u16string(value.c_str(), static_cast<size_t>(value.GetLength()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit([] { ::unlink(FilePath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  // The language key lives in the registry: an empty one in memory gives the
  // built-in key, and leaves the machine's registry alone.
  static platform::TreeRegistry registry;
  static platform::ScopedSystemRegistry installed(&registry);
  const bool plain = data[0] & 1;
  FILE* file = std::fopen(FilePath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  CZVC_Language language;
  language.SetInstance(&kModule);
  language.LoadFile(CZV_String16(platform::Utf16FromUtf8(FilePath()).c_str()),
                    plain ? CZV_String16(u"xx\\lang_mts_fuzz.xml") : CZV_String16(u"xx\\lang_xx.xml"));
  char16_t text[260] = {};
  language.LoadString(102, text, 260);
  if (text[0] == 0) std::abort();  // the module's string at least
  language.LoadDialogString(300, text, 260);
  language.LocalizeDialog(nullptr, 300);

  // Every id the file holds in its first sections, and the ids below them as sub-ids.
  if (const CXML_Node* root = language.root()) {
    for (int32_t s = 0; s < root->CountChildren() && s < 4; ++s) {
      const CXML_Node* section = root->GetElement(s);
      if (!section) continue;
      const CZV_String8View tag_view = section->GetTag();
      if (tag_view.IsEmpty()) continue;
      const std::string tag(reinterpret_cast<const char*>(tag_view.GetPtr()), static_cast<size_t>(tag_view.GetLength()));
      for (int32_t e = 0; e < section->CountChildren() && e < 16; ++e) {
        const CXML_Node* entry = section->GetElement(e);
        if (!entry) continue;
        const std::u16string id = Attribute(entry, "id");
        Probe(language, tag.c_str(), id.c_str(), nullptr);
        for (int32_t n = 0; n < entry->CountChildren() && n < 4; ++n) {
          if (const CXML_Node* nested = entry->GetElement(n)) {
            Probe(language, tag.c_str(), id.c_str(), Attribute(nested, "id").c_str());
          }
        }
        Probe(language, tag.c_str(), id.c_str(), u"no such id");
      }
    }
  }
  std::u16string escaped(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
  const CZV_String16 unescaped =
      CZVC_Language::Unescape(CZV_String16(escaped.data(), static_cast<int32_t>(escaped.size())));
  if (unescaped.GetLength() > static_cast<int32_t>(escaped.size())) std::abort();
  return 0;
}
