// The edit control's source of font metrics: its font map and the host's
// font functions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/text/edit_font_map.h"
#include "pagewright/text/provider.h"

namespace pagewright {

// The font's code for a Unicode character: the host's own mapping, else the
// font's character map; 0 or -1 when neither knows it. Shared with the
// drawing of words and the text path.
int32_t LookUpFontCharCode(ZPD_Font font, char32_t word);

// Answers are kept per font index for the font the map gave for it: a map
// only ever appends fonts, and a host font's metrics never change, so a
// layout asks the host about each character of a font once, however often
// the text repeats it.
class CEdit_Provider final : public IPDF_VariableText_Provider {
 public:
  // The map is not owned.
  explicit CEdit_Provider(IEditFontMap* font_map) : font_map_(font_map) {}

  int32_t GetCharWidth(int32_t font_index, char32_t word, int32_t word_style) override;
  int32_t GetTypeAscent(int32_t font_index) override;
  int32_t GetTypeDescent(int32_t font_index) override;
  int32_t GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) override;
  int32_t IsLatinWord(char16_t word) override { return IsLatinWordChar(word) ? 1 : 0; }
  int32_t GetDefaultFontIndex() override { return 0; }
  int32_t IsVerticalFont(int32_t font_index) override;
  int32_t GetWordSpacing(const CVTWordProps& props, char32_t word) override;

  IEditFontMap* GetFontMap() const { return font_map_; }

 private:
  // A number kept per character: in pages of 256 made on first use, the
  // characters beyond the first plane (few in any text) in a map.
  struct PerCharacter {
    std::array<std::unique_ptr<std::array<int32_t, 256>>, 256> pages;
    std::map<char32_t, int32_t> beyond;
    template <class Compute>
    int32_t Get(char32_t word, Compute compute);
  };
  struct FontMetrics {
    ZPD_Font font = nullptr;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t vertical = 0;
    bool one_byte = false;
    PerCharacter widths;
    // The code a typed character is written with.
    PerCharacter codes;
  };

  ZPD_Font GetFont(int32_t font_index) const { return font_map_ ? font_map_->GetFont(font_index) : nullptr; }
  // The kept answers for the index's font, made afresh when the map now gives
  // another font for it; null without a font (nothing is kept then).
  FontMetrics* MetricsOf(int32_t font_index);
  int32_t MeasureCharWidth(int32_t font_index, ZPD_Font font, char32_t word);

  IEditFontMap* font_map_;
  std::vector<std::unique_ptr<FontMetrics>> metrics_;
};

}  // namespace pagewright
