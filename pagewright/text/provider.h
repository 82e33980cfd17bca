// The variable-text engine's only source of font metrics.
#pragma once

#include <cstdint>

#include "pagewright/text/text_props.h"

namespace pagewright {

// Metrics are in thousandths of the font size.
// CEdit_Provider implements it over the edit's font map (IEditFontMap) and
// the host's font functions.
class IPDF_VariableText_Provider {
 public:
  virtual int32_t GetCharWidth(int32_t font_index, char32_t word, int32_t word_style) = 0;  // 0
  virtual int32_t GetTypeAscent(int32_t font_index) = 0;                                     // 1
  virtual int32_t GetTypeDescent(int32_t font_index) = 0;  // 2: negative below the baseline
  virtual int32_t GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) = 0;  // 3
  virtual int32_t IsLatinWord(char16_t word) = 0;                                            // 4
  virtual int32_t GetDefaultFontIndex() = 0;                                                 // 5
  virtual int32_t IsVerticalFont(int32_t font_index) = 0;                                    // 6
  virtual ~IPDF_VariableText_Provider() = default;                                           // 7
  // What the word adds beside its glyph as it will be written (its measured
  // character: a pair's whole one): kWordTakesNoRoom when it is left out,
  // kCharacterSpacing, or kCharacterAndWordSpacing for a code 32 of one byte,
  // the only code word spacing applies to. By default a space takes both.
  virtual int32_t GetWordSpacing(const CVTWordProps& /*props*/, char32_t word) {
    return word == 0x20 ? kCharacterAndWordSpacing : kCharacterSpacing;
  }
  enum : int32_t { kWordTakesNoRoom = 0, kCharacterSpacing = 1, kCharacterAndWordSpacing = 2 };
};

// The characters that make up words for word navigation and the spell
// check: U+0027, U+002D, A-Z, a-z and U+00C0-U+02AF.
bool IsLatinWordChar(char16_t c);

}  // namespace pagewright
