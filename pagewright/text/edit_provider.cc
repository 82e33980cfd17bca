#include "pagewright/text/edit_provider.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {
namespace {

// The host's encoding buffer: room for any code of any font.
constexpr int32_t kEncodeBufferSize = 254;
constexpr uint32_t kNoCode = 0xFFFFFFFFu;

}  // namespace

int32_t LookUpFontCharCode(ZPD_Font font, char16_t word) {
  const uint32_t code = HostFontMapCharCode(font, word);
  if (code != 0 && code != kNoCode) return static_cast<int32_t>(code);
  ZPD_CharMap map = HostCharMapNew(font);
  if (!map) return static_cast<int32_t>(code);
  const uint32_t glyph = HostCharMapToGlyph(map, word);
  HostCharMapRelease(map);
  return static_cast<int32_t>(glyph);
}

int32_t CEdit_Provider::GetCharWidth(int32_t font_index, char16_t word, int32_t) {
  ZPD_Font font = GetFont(font_index);
  if (!font) return 0;
  int32_t code;
  if (HostFontUsesCharMap(font)) {
    code = LookUpFontCharCode(font, word);
    if (code == 0) code = word;
  } else {
    code = font_map_->CharCodeFromUnicode(font_index, word);
  }
  if (code == -1) return 0;
  const uint32_t host_code = static_cast<uint32_t>(code);
  int32_t width = HostFontGetCharWidth(font, host_code);
  if (width == 0) {
    // No width in the font's table: measure the encoded code, then take the
    // glyph's box.
    char bytes[kEncodeBufferSize] = {};
    const int32_t count = HostFontEncodeCharCode(font, bytes, host_code);
    if (count > 0 && count <= kEncodeBufferSize) width = HostFontMeasureText(font, bytes, count);
  }
  if (width == 0) {
    HostFontBox box{};
    if (HostFontGetCharBBox(font, host_code, &box)) width = box.right - box.left;
  }
  return width;
}

int32_t CEdit_Provider::GetTypeAscent(int32_t font_index) {
  ZPD_Font font = GetFont(font_index);
  return font ? HostFontGetAscent(font) : 0;
}

int32_t CEdit_Provider::GetTypeDescent(int32_t font_index) {
  ZPD_Font font = GetFont(font_index);
  return font ? HostFontGetDescent(font) : 0;
}

int32_t CEdit_Provider::IsVerticalFont(int32_t font_index) {
  ZPD_Font font = GetFont(font_index);
  return font ? HostFontEncodingIsVertical(font) : 0;
}

int32_t CEdit_Provider::GetWordFontIndex(char16_t word, int32_t charset, int32_t font_index) {
  return font_map_ ? font_map_->GetWordFontIndex(word, charset, font_index) : -1;
}

}  // namespace pagewright
