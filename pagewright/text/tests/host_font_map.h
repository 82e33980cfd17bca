// A font map over host fonts, answering as the text module's map does for
// the fonts already in its list: no fallback to other fonts.
#pragma once

#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/text/edit_font_map.h"
#include "pagewright/text/edit_provider.h"

namespace pagewright {
namespace testing {

class HostFontMap : public IEditFontMap {
 public:
  explicit HostFontMap(std::vector<ZPD_Font> fonts) : fonts_(std::move(fonts)) {}

  ZPD_Font GetFont(int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(fonts_.size()) ? fonts_[static_cast<size_t>(index)] : nullptr;
  }
  std::string GetFontAlias(int32_t) override { return std::string(); }
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t index) override {
    if (GetFont(index)) return index;
    return fonts_.empty() ? -1 : 0;
  }
  int32_t CharCodeFromUnicode(int32_t index, char32_t word) override {
    ZPD_Font font = GetFont(index);
    if (!font) return -1;
    if (!HostFontUsesCharMap(font)) return word;
    int32_t code = LookUpFontCharCode(font, word);
    if (code == 0) code = word;
    return HostFontGetGlyph(font, static_cast<uint32_t>(code)) == -1 ? -1 : code;
  }
  int32_t CharSetFromUnicode(char16_t, int32_t charset) override { return charset; }
  int32_t IsSameFamily(int32_t a, int32_t b) override { return a == b ? 1 : 0; }

 private:
  std::vector<ZPD_Font> fonts_;
};

}  // namespace testing
}  // namespace pagewright
