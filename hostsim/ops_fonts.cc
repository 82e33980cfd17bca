// Host operations of fonts, character maps and the text object's font.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

FontObject* ResolveFont(ZPD_Font handle, const char* op) {
  return CurrentHost().Resolve<FontObject>(handle, HandleKind::Font, op);
}

}  // namespace

// ---- Wide strings

char16_t HostWideStringGetAt(ZPD_WideString string_handle, int32_t index) {
  auto* string = CurrentHost().Resolve<WideStringObject>(string_handle, HandleKind::WideString, "HostWideStringGetAt");
  if (string == nullptr || index < 0 || static_cast<size_t>(index) >= string->text.size()) return 0;
  return string->text[static_cast<size_t>(index)];
}

int32_t HostWideStringGetLength(ZPD_WideString string_handle) {
  auto* string =
      CurrentHost().Resolve<WideStringObject>(string_handle, HandleKind::WideString, "HostWideStringGetLength");
  return string != nullptr ? static_cast<int32_t>(string->text.size()) : 0;
}

// ---- The text object's font

ZPD_Font HostTextObjectGetFont(ZPD_PageObject object_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Text, "HostTextObjectGetFont");
  if (object == nullptr) return nullptr;
  return ToHandle<ZPD_Font>(CurrentHost().FontHandle(std::get<TextData>(object->data).font));
}

float HostTextObjectGetFontSize(ZPD_PageObject object_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Text, "HostTextObjectGetFontSize");
  return object != nullptr ? std::get<TextData>(object->data).size : 0;
}

// ---- Fonts (the font model joins in the next step)

uint32_t HostFontMapCharCode(ZPD_Font font, uint32_t unicode) {
  if (ResolveFont(font, "HostFontMapCharCode") == nullptr) return 0;
  return unicode < 256 ? unicode : 0;
}
int32_t HostFontGetAscent(ZPD_Font font) { return ResolveFont(font, "HostFontGetAscent") ? 800 : 0; }
int32_t HostFontGetDescent(ZPD_Font font) { return ResolveFont(font, "HostFontGetDescent") ? -200 : 0; }
int32_t HostFontGetCharWidth(ZPD_Font font, uint32_t) { return ResolveFont(font, "HostFontGetCharWidth") ? 500 : 0; }
int32_t HostFontEncodeCharCode(ZPD_Font font, char* buffer, uint32_t code) {
  if (ResolveFont(font, "HostFontEncodeCharCode") == nullptr || !CheckOut(buffer, "HostFontEncodeCharCode")) return 0;
  if (code > 255) return 0;
  buffer[0] = static_cast<char>(code);
  return 1;
}
int32_t HostFontMeasureText(ZPD_Font font, const char*, int32_t length) {
  return ResolveFont(font, "HostFontMeasureText") && length > 0 ? 500 * length : 0;
}
HostFontBox* HostFontGetCharBBox(ZPD_Font font, uint32_t, HostFontBox* out) {
  if (!CheckOut(out, "HostFontGetCharBBox")) return out;
  *out = ResolveFont(font, "HostFontGetCharBBox") ? HostFontBox{0, 800, 500, -200} : HostFontBox{};
  return out;
}
HostFontBox* HostFontGetBBox(ZPD_Font font, HostFontBox* out) {
  if (!CheckOut(out, "HostFontGetBBox")) return out;
  *out = ResolveFont(font, "HostFontGetBBox") ? HostFontBox{0, 800, 1000, -200} : HostFontBox{};
  return out;
}
int HostFontUsesCharMap(ZPD_Font font) {
  ResolveFont(font, "HostFontUsesCharMap");
  return 0;
}
int32_t HostFontGetGlyph(ZPD_Font font, uint32_t code) {
  return ResolveFont(font, "HostFontGetGlyph") && code < 256 ? static_cast<int32_t>(code) : -1;
}
int HostFontHasGlyph(ZPD_Font font, uint32_t code) { return ResolveFont(font, "HostFontHasGlyph") && code < 256; }
int HostFontEncodingIsVertical(ZPD_Font font) {
  ResolveFont(font, "HostFontEncodingIsVertical");
  return 0;
}
int32_t HostFontGetCharInfo(ZPD_Font font, uint32_t code, ZPD_WideString text) {
  Host& host = CurrentHost();
  auto* string = host.Resolve<WideStringObject>(text, HandleKind::WideString, "HostFontGetCharInfo");
  if (ResolveFont(font, "HostFontGetCharInfo") == nullptr || string == nullptr) return 0;
  string->text = code > 0 && code < 256 ? std::u16string(1, static_cast<char16_t>(code)) : std::u16string();
  return static_cast<int32_t>(string->text.size());
}

// ---- Character maps

ZPD_CharMap HostCharMapNew(ZPD_Font font) {
  ResolveFont(font, "HostCharMapNew");
  return nullptr;
}
uint32_t HostCharMapToGlyph(ZPD_CharMap map, uint32_t) {
  CurrentHost().Resolve<void>(map, HandleKind::CharMap, "HostCharMapToGlyph");
  return 0;
}
int32_t HostCharMapToUnicode(ZPD_CharMap map, uint32_t, ZPD_WideString) {
  CurrentHost().Resolve<void>(map, HandleKind::CharMap, "HostCharMapToUnicode");
  return 0;
}
void HostCharMapRelease(ZPD_CharMap map) { CurrentHost().Resolve<void>(map, HandleKind::CharMap, "HostCharMapRelease"); }

}  // namespace hostsim::ops
