#include "pagewright/text/edit_provider.h"

namespace pagewright {

int32_t LookUpFontCharCode(ZPD_Font, char16_t) { return 0; }

int32_t CEdit_Provider::GetCharWidth(int32_t, char16_t, int32_t) { return 0; }
int32_t CEdit_Provider::GetTypeAscent(int32_t) { return 0; }
int32_t CEdit_Provider::GetTypeDescent(int32_t) { return 0; }
int32_t CEdit_Provider::IsVerticalFont(int32_t) { return 0; }

int32_t CEdit_Provider::GetWordFontIndex(char16_t word, int32_t charset, int32_t font_index) {
  return font_map_ ? font_map_->GetWordFontIndex(word, charset, font_index) : -1;
}

}  // namespace pagewright
