// Host operations of text objects' items and fonts, and of the byte strings
// their bytes and names travel in.
#include <cmath>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/registries.h"
#include "hostsim/text_objects.h"
#include "platform/codepage.h"

namespace hostsim::ops {
namespace {

// A byte string beyond this many bytes is refused.
constexpr int32_t kMostByteStringBytes = 1 << 26;

// Yields null when ResolveTyped gives no text object for the handle; otherwise it returns the
// TextData alternative held in the object's data.
TextData* ResolveText(ZPD_PageObject handle, const char* op) {
  PageObject* object = ResolveTyped(handle, ObjectType::Text, op);
  return object != nullptr ? &std::get<TextData>(object->data) : nullptr;
}

// A text-state handle resolves, under HandleKind::TextState, to the same PageObject as its text
// object, so the state's font is the font stored in that object's TextData.
TextData* ResolveTextOfState(ZPD_TextState handle, const char* op) {
  PageObject* object = CurrentHost().Resolve<PageObject>(handle, HandleKind::TextState, op);
  return object != nullptr ? &std::get<TextData>(object->data) : nullptr;
}

}  // namespace

// ---- Items

int32_t HostTextObjectCountChars(ZPD_PageObject object) {
  const TextData* text = ResolveText(object, "HostTextObjectCountChars");
  return text != nullptr ? static_cast<int32_t>(text->items.size()) : 0;
}

// Both out pointers must be valid before the index is looked at. An index outside the items leaves
// both outputs unwritten and reports no error.
void HostTextObjectGetCharInfo(ZPD_PageObject object, int32_t index, int32_t* code, float* kerning) {
  const char* op = "HostTextObjectGetCharInfo";
  const TextData* text = ResolveText(object, op);
  if (text == nullptr || !CheckOut(code, op) || !CheckOut(kerning, op)) return;
  if (index < 0 || static_cast<size_t>(index) >= text->items.size()) return;
  *code = text->items[static_cast<size_t>(index)].code;
  *kerning = text->items[static_cast<size_t>(index)].kerning;
}

// Works all or nothing: the new items are built in a local vector and replace the old ones only
// after every code passes. With count 2 and a second code the font lacks, the error is raised and
// the text keeps its earlier items. A null kernings list means zero kerning for each code; a null
// codes list is accepted only when count is 0.
void HostTextObjectSetText(ZPD_PageObject object, int32_t count, const uint32_t* codes, const float* kernings) {
  const char* op = "HostTextObjectSetText";
  Host& host = CurrentHost();
  TextData* text = ResolveText(object, op);
  if (text == nullptr) return;
  if (count < 0 || static_cast<size_t>(count) > host.options().most_text_items || (count > 0 && codes == nullptr)) {
    return host.Error(std::string(op) + ": " + std::to_string(count) + " codes from " +
                      (codes == nullptr ? "nowhere" : "a list"));
  }
  // Every code is checked against this font, so the font must already be set before the text is.
  const HostFont& font = TextFont(*text);
  std::vector<TextItem> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const float kerning = kernings != nullptr ? kernings[i] : 0;
    // A kerning must be finite and at most kMostKerning in magnitude, checked in either direction.
    if (!FontHoldsCode(font, codes[i]) || !std::isfinite(kerning) || std::fabs(kerning) > kMostKerning) {
      return host.Error(std::string(op) + ": code " + std::to_string(codes[i]) + " with kerning " +
                        std::to_string(kerning) + " does not fit the font \"" + font.desc().base + "\"");
    }
    items.push_back(TextItem{static_cast<int32_t>(codes[i]), kerning});
  }
  text->items = std::move(items);
}

// ---- The text state's font

ZPD_Font HostTextStateGetFont(ZPD_TextState state) {
  const TextData* text = ResolveTextOfState(state, "HostTextStateGetFont");
  return text != nullptr ? ToHandle<ZPD_Font>(CurrentHost().TextFontHandle(*text)) : nullptr;
}

void HostTextStateSetFont(ZPD_TextState state, ZPD_Font font_handle) {
  const char* op = "HostTextStateSetFont";
  Host& host = CurrentHost();
  TextData* text = ResolveTextOfState(state, op);
  const FontObject* font = host.Resolve<FontObject>(font_handle, HandleKind::Font, op);
  if (text == nullptr || font == nullptr || font->font == nullptr) return;
  const FontDesc& desc = font->font->desc();
  // A font a name of the document stands for is written by that name; any
  // other keeps its description with the object.
  const bool table_entry = font->table != nullptr && font->table == text->font_table;
  const bool named = font->table == nullptr && SameFontDesc(desc, DefaultFontDesc(font->name)) &&
                     !(text->font_table && text->font_table->Find(font->name) != nullptr);
  if (table_entry || named) {
    text->font = font->name;
    text->own_font = nullptr;
  } else {
    // Any other font stores its base name together with its own copy of the description, so the
    // text keeps it without depending on the font object.
    text->font = desc.base;
    text->own_font = std::make_shared<FontDesc>(desc);
  }
  // The handle passed in is recorded either way, alongside the name and description chosen above.
  text->font_handle = FromHandle(font_handle);
  DropTextFont(text);
}

// ---- Byte strings

const char* HostByteStringGetBytes(ZPD_ByteString string_handle, int32_t* length) {
  const char* op = "HostByteStringGetBytes";
  auto* string = CurrentHost().Resolve<std::string>(string_handle, HandleKind::ByteString, op);
  // The length pointer is checked first. An unresolved handle still writes a length of 0 and
  // returns null. Otherwise the pointer refers to the host's own string and stays usable only
  // while that string lives unchanged.
  if (!CheckOut(length, op)) return nullptr;
  *length = string != nullptr ? static_cast<int32_t>(string->size()) : 0;
  return string != nullptr ? string->c_str() : nullptr;
}

ZPD_ByteString HostByteStringFromWide(const char* bytes, int32_t length) {
  const char* op = "HostByteStringFromWide";
  Host& host = CurrentHost();
  // Lengths run from 0 to kMostByteStringBytes (1 << 26). A null buffer is allowed only with
  // length 0, which gives an empty string.
  if (length < 0 || length > kMostByteStringBytes || (length > 0 && bytes == nullptr)) {
    host.Error(std::string(op) + ": " + std::to_string(length) + " bytes from " +
               (bytes == nullptr ? "nowhere" : "a buffer"));
    return nullptr;
  }
  auto string = std::make_unique<FreeByteString>();
  string->text.assign(bytes != nullptr ? bytes : "", static_cast<size_t>(length));
  // The pointer is taken before the unique_ptr is moved, so it addresses the text inside the
  // object the host now owns; the handle resolves to that std::string.
  std::string* target = &string->text;
  return ToHandle<ZPD_ByteString>(host.AddPlugInObject(HandleKind::ByteString, std::move(string), target, "byte string"));
}

int32_t HostByteStringToWide(ZPD_ByteString string_handle, ZPD_WideString out) {
  const char* op = "HostByteStringToWide";
  Host& host = CurrentHost();
  auto* string = host.Resolve<std::string>(string_handle, HandleKind::ByteString, op);
  auto* wide = host.Resolve<WideStringObject>(out, HandleKind::WideString, op);
  if (string == nullptr || wide == nullptr) return 0;
  // The conversion replaces whatever the wide string held. The return value counts UTF-16 units,
  // so it is also 0 for an empty byte string.
  wide->text = platform::AnsiToUtf16(*string);
  return static_cast<int32_t>(wide->text.size());
}

}  // namespace hostsim::ops
