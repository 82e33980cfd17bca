/*
 * Turns a face plus bold and italic flags into one font name, and splits such a name back into
 * face and flags. Both functions return a name that starts with the embedded-font prefix as it
 * stands, with no flags. The prefix is read once from the plug-in's resources and kept for later
 * calls.
 */
#include "pagewright/shell/font_names.h"

#include <algorithm>

#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"

namespace pagewright {
namespace {

// These are the separators that may stand between a face and its style word. At most one of them
// is cut off before the style word.
bool IsStyleSeparator(char16_t c) { return c == u',' || c == u'-' || c == u' '; }

}  // namespace

const std::u16string& EmbeddedFontPrefix() {
  // The function-local static is initialised on the first call only, so the resource is loaded
  // once.
  static const std::u16string prefix = LoadWideString(PlugInResources(), kEmbeddedFontPrefixString);
  return prefix;
}

bool HasEmbeddedFontPrefix(const std::u16string& name) {
  const std::u16string& prefix = EmbeddedFontPrefix();
  // An empty prefix counts as absent; otherwise comparing against it would match every name.
  return !prefix.empty() && name.compare(0, prefix.size(), prefix) == 0;
}

std::u16string MakeStandardFontName(const std::u16string& face, int32_t bold, int32_t italic) {
  if (HasEmbeddedFontPrefix(face)) return face;
  const bool times = face == u"Times Roman" || face == u"TimesRoman";
  std::u16string name = face;
  // Example: "Times Roman" gives "Times-Roman" plain, "Times-Bold", "Times-Italic" or
  // "Times-BoldItalic". "Arial" with both flags gives "Arial-BoldOblique".
  if (times) name = bold != 0 || italic != 0 ? u"Times" : u"Times-Roman";
  if (bold != 0) {
    name += u"-Bold";
    if (italic != 0) name += times ? u"Italic" : u"Oblique";
  } else if (italic != 0) {
    name += times ? u"-Italic" : u"-Oblique";
  }
  return name;
}

void SplitFontStyle(const std::u16string& name, std::u16string* base, int32_t* bold, int32_t* italic) {
  *bold = 0;
  *italic = 0;
  if (HasEmbeddedFontPrefix(name)) {
    *base = name;
    return;
  }
  // A style word at the very start is the face's own name ("Bold").
  const size_t d = name.find(u"Bold");
  size_t e = name.find(u"Italic");
  // "Italic" is looked for first; "Oblique" only when "Italic" is absent.
  if (e == std::u16string::npos) e = name.find(u"Oblique");
  const bool has_bold = d != std::u16string::npos && d > 0;
  const bool has_italic = e != std::u16string::npos && e > 0;
  *bold = has_bold ? 1 : 0;
  *italic = has_italic ? 1 : 0;
  size_t cut = name.size();
  if (has_bold && has_italic) {
    // Example: "Arial,BoldItalic" has d 6 and e 10, so cut is 6. The comma at 5 then brings cut to
    // 5, giving "Arial" with bold and italic.
    cut = std::min(d, e);
  } else if (has_bold) {
    cut = d;
  } else if (has_italic) {
    cut = e;
  }
  // Only a separator before the style word goes: "ArialBold" keeps its "l".
  if (cut < name.size() && IsStyleSeparator(name[cut - 1])) --cut;
  *base = name.substr(0, cut);
  // A hyphen left at the end is dropped too, e.g. "Foo--Bold" becomes "Foo-" and then "Foo". A
  // base of a single character is kept as it is.
  if (base->size() >= 2 && base->back() == u'-') base->pop_back();
}

}  // namespace pagewright
