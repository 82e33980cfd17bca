// The edit control's source of font metrics: its font map and the host's
// font functions.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"
#include "pagewright/text/edit_font_map.h"
#include "pagewright/text/provider.h"

namespace pagewright {

// The font's code for a Unicode character: the host's own mapping, else the
// font's character map; 0 or -1 when neither knows it. Shared with the
// drawing of words and the text path.
int32_t LookUpFontCharCode(ZPD_Font font, char16_t word);

class CEdit_Provider final : public IPDF_VariableText_Provider {
 public:
  // The map is not owned.
  explicit CEdit_Provider(IEditFontMap* font_map) : font_map_(font_map) {}

  int32_t GetCharWidth(int32_t font_index, char16_t word, int32_t word_style) override;
  int32_t GetTypeAscent(int32_t font_index) override;
  int32_t GetTypeDescent(int32_t font_index) override;
  int32_t GetWordFontIndex(char16_t word, int32_t charset, int32_t font_index) override;
  int32_t IsLatinWord(char16_t word) override { return IsLatinWordChar(word) ? 1 : 0; }
  int32_t GetDefaultFontIndex() override { return 0; }
  int32_t IsVerticalFont(int32_t font_index) override;

  IEditFontMap* GetFontMap() const { return font_map_; }

 private:
  ZPD_Font GetFont(int32_t font_index) const { return font_map_ ? font_map_->GetFont(font_index) : nullptr; }

  IEditFontMap* font_map_;
};

}  // namespace pagewright
