// Host operations of fonts, character maps and the text object's font.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

// Turns a font handle into the host's font object, or null when the handle does not resolve as a
// font; the op name is passed on to Resolve with the handle.
const HostFont* ResolveFont(ZPD_Font handle, const char* op) {
  const FontObject* font = CurrentHost().Resolve<FontObject>(handle, HandleKind::Font, op);
  return font != nullptr ? font->font.get() : nullptr;
}

// A font's character map, the plug-in's until released.
struct CharMap : PlugInObject {
  // Set once in HostCharMapNew, and only to a font whose UsesCharMap is true; the map lookups
  // below go through it without checking it again.
  const HostFont* font = nullptr;  // the host keeps its fonts while it lives
};

}  // namespace

// ---- Wide strings

char16_t HostWideStringGetAt(ZPD_WideString string_handle, int32_t index) {
  auto* string = CurrentHost().Resolve<WideStringObject>(string_handle, HandleKind::WideString, "HostWideStringGetAt");
  // A negative index, an index at or past the end, and an unresolved handle all give 0, so a 0
  // result cannot tell a NUL character from a failure. The size_t cast happens only after the
  // index is known to be non-negative.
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
  // ResolveTyped matches ObjectType::Text, and std::get<TextData> relies on that match because it
  // throws when the variant holds another type.
  PageObject* object = ResolveTyped(object_handle, ObjectType::Text, "HostTextObjectGetFont");
  if (object == nullptr) return nullptr;
  // The host maps the text's data to a font handle, which the Font operations below accept.
  return ToHandle<ZPD_Font>(CurrentHost().TextFontHandle(std::get<TextData>(object->data)));
}

float HostTextObjectGetFontSize(ZPD_PageObject object_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Text, "HostTextObjectGetFontSize");
  return object != nullptr ? std::get<TextData>(object->data).size : 0;
}

// ---- Fonts

uint32_t HostFontMapCharCode(ZPD_Font font, uint32_t unicode) {
  const HostFont* f = ResolveFont(font, "HostFontMapCharCode");
  // An unresolved font maps every character to code 0.
  return f != nullptr ? f->MapCharCode(unicode) : 0;
}

int32_t HostFontGetAscent(ZPD_Font font) {
  const HostFont* f = ResolveFont(font, "HostFontGetAscent");
  return f != nullptr ? f->Ascent() : 0;
}

int32_t HostFontGetDescent(ZPD_Font font) {
  const HostFont* f = ResolveFont(font, "HostFontGetDescent");
  return f != nullptr ? f->Descent() : 0;
}

int32_t HostFontGetCharWidth(ZPD_Font font, uint32_t code) {
  const HostFont* f = ResolveFont(font, "HostFontGetCharWidth");
  return f != nullptr ? f->CharWidth(code) : 0;
}

int32_t HostFontEncodeCharCode(ZPD_Font font, char* buffer, uint32_t code) {
  const HostFont* f = ResolveFont(font, "HostFontEncodeCharCode");
  // Needs both a resolved font and an output buffer that passes CheckOut. The result is the count
  // Encode returns, or 0 if either check fails.
  if (f == nullptr || !CheckOut(buffer, "HostFontEncodeCharCode")) return 0;
  return f->Encode(code, buffer);
}

int32_t HostFontMeasureText(ZPD_Font font, const char* bytes, int32_t length) {
  const HostFont* f = ResolveFont(font, "HostFontMeasureText");
  if (f == nullptr) return 0;
  // A zero length is accepted even with a null buffer and measures whatever MeasureText gives for
  // no bytes. A negative length, or a positive length with no bytes, is reported and measures 0;
  // for example, length 3 with a null pointer reports "3 bytes from nowhere".
  if (length < 0 || (length > 0 && bytes == nullptr)) {
    CurrentHost().Error("HostFontMeasureText: " + std::to_string(length) + " bytes from " +
                        (bytes == nullptr ? "nowhere" : "a buffer"));
    return 0;
  }
  return f->MeasureText(bytes, length);
}

HostFontBox* HostFontGetCharBBox(ZPD_Font font, uint32_t code, HostFontBox* out) {
  const HostFont* f = ResolveFont(font, "HostFontGetCharBBox");
  // When the out pointer fails CheckOut, nothing is written and the same pointer is returned.
  // Otherwise an unresolved font writes a value-initialized box.
  if (!CheckOut(out, "HostFontGetCharBBox")) return out;
  *out = f != nullptr ? f->CharBBox(code) : HostFontBox{};
  return out;
}

HostFontBox* HostFontGetBBox(ZPD_Font font, HostFontBox* out) {
  const HostFont* f = ResolveFont(font, "HostFontGetBBox");
  if (!CheckOut(out, "HostFontGetBBox")) return out;
  *out = f != nullptr ? f->BBox() : HostFontBox{};
  return out;
}

int HostFontUsesCharMap(ZPD_Font font) {
  const HostFont* f = ResolveFont(font, "HostFontUsesCharMap");
  return f != nullptr && f->UsesCharMap() ? 1 : 0;
}

int32_t HostFontGetGlyph(ZPD_Font font, uint32_t code) {
  const HostFont* f = ResolveFont(font, "HostFontGetGlyph");
  // Returns -1 for an unresolved font, which keeps it apart from glyph 0.
  return f != nullptr ? f->Glyph(code) : -1;
}

int HostFontHasGlyph(ZPD_Font font, uint32_t code) {
  const HostFont* f = ResolveFont(font, "HostFontHasGlyph");
  // Only a glyph index above 0 counts as present, so glyph 0 reads as missing, the same as an
  // unresolved font.
  return f != nullptr && f->Glyph(code) > 0 ? 1 : 0;
}

int HostFontEncodingIsVertical(ZPD_Font font) {
  const HostFont* f = ResolveFont(font, "HostFontEncodingIsVertical");
  return f != nullptr && f->IsVertical() ? 1 : 0;
}

int32_t HostFontGetCharInfo(ZPD_Font font, uint32_t code, ZPD_WideString text) {
  Host& host = CurrentHost();
  const HostFont* f = ResolveFont(font, "HostFontGetCharInfo");
  // Both lookups run before either result is checked, so the string lookup happens even when the
  // font fails.
  auto* string = host.Resolve<WideStringObject>(text, HandleKind::WideString, "HostFontGetCharInfo");
  if (f == nullptr || string == nullptr) return 0;
  // Replaces the string's text rather than appending to it, then returns the new length; an empty
  // result and a failure both return 0.
  string->text = f->CharText(code);
  return static_cast<int32_t>(string->text.size());
}

// ---- Character maps

ZPD_CharMap HostCharMapNew(ZPD_Font font) {
  Host& host = CurrentHost();
  const HostFont* f = ResolveFont(font, "HostCharMapNew");
  // Fonts that do not use a character map get no map: the call returns null and creates no object.
  if (f == nullptr || !f->UsesCharMap()) return nullptr;
  auto map = std::make_unique<CharMap>();
  map->font = f;
  // Keeps a raw pointer before the unique_ptr moves into the host, which takes ownership and
  // registers the map under the CharMap kind.
  CharMap* target = map.get();
  return ToHandle<ZPD_CharMap>(host.AddPlugInObject(HandleKind::CharMap, std::move(map), target, "character map"));
}

uint32_t HostCharMapToGlyph(ZPD_CharMap map_handle, uint32_t unicode) {
  const CharMap* map = CurrentHost().Resolve<CharMap>(map_handle, HandleKind::CharMap, "HostCharMapToGlyph");
  // Looks up the glyph through the font captured when the map was created; an unresolved map gives
  // 0.
  return map != nullptr ? map->font->CharMapToGlyph(unicode) : 0;
}

int32_t HostCharMapToUnicode(ZPD_CharMap map_handle, uint32_t code, ZPD_WideString text) {
  Host& host = CurrentHost();
  const CharMap* map = host.Resolve<CharMap>(map_handle, HandleKind::CharMap, "HostCharMapToUnicode");
  auto* string = host.Resolve<WideStringObject>(text, HandleKind::WideString, "HostCharMapToUnicode");
  if (map == nullptr || string == nullptr) return 0;
  // Like HostFontGetCharInfo, this overwrites the string and returns its length, with 0 on
  // failure.
  string->text = map->font->CharMapToUnicode(code);
  return static_cast<int32_t>(string->text.size());
}

// Passes the handle to DestroyMade, which is checked against the CharMap kind, so only handles
// made by HostCharMapNew qualify.
void HostCharMapRelease(ZPD_CharMap map) { DestroyMade<CharMap>(map, HandleKind::CharMap, "HostCharMapRelease"); }

}  // namespace hostsim::ops
