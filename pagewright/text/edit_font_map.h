// What the edit control asks of fonts: a font index turned into a host
// font, a Unicode character into a character code, and the font able to show
// a character.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/text/text_props.h"

namespace pagewright {

// Charset numbers are the GDI values (1 default, 0 ANSI, 2 symbol, 128
// Shift-JIS...). Indices stay valid for the map's whole life: entries are
// only ever appended.
class IEditFontMap {
 public:
  virtual ZPD_Font GetFont(int32_t font_index) = 0;                                           // 0: null for none
  virtual std::string GetFontAlias(int32_t font_index) = 0;                                   // 1
  virtual int32_t GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) = 0;  // 2: -1 for none
  virtual int32_t CharCodeFromUnicode(int32_t font_index, char32_t word) = 0;                // 3: -1 for none
  virtual int32_t CharSetFromUnicode(char16_t word, int32_t charset) = 0;                    // 4
  virtual int32_t IsSameFamily(int32_t font_index1, int32_t font_index2) = 0;                // 5
  virtual ~IEditFontMap() = default;                                                          // 6
  // The code a word loaded from a text object is written with: the code it
  // came with, while it keeps the font it came in; -1 for none (the code is
  // then the font's for the character).
  virtual int32_t GetLoadedCode(const CVTWordProps& /*props*/) { return -1; }
};

}  // namespace pagewright
