/*
 * Parses a binary dialog template through a ByteReader in three stages: the header, then the font
 * fields when the style asks for them, then each item. ReadName decodes the three encodings of a
 * name field, ReadBox reads the four 16-bit coordinates, and ReadItem reads one item starting on a
 * four-byte boundary. Results build up in a local copy and replace *dialog only after every item
 * has been read.
 */
#include "platform/dialog_template.h"

#include <utility>

#include "platform/byte_reader.h"

namespace platform {
namespace {

// The font fields follow only with DS_SETFONT, in both forms; DS_FIXEDSYS
// (0x08) alone brings none.
constexpr uint32_t kSetFont = 0x40;
// This signature marks the extended form only together with version word 1. Otherwise the first
// four bytes are the standard form's style.
constexpr uint16_t kExtendedSignature = 0xFFFF;

bool ReadName(ByteReader& reader, TemplateName* name) {
  const uint16_t first = reader.U16();
  if (!reader.ok()) return false;
  // A lone zero word is an absent name: bytes 00 00 give kind None and consume two bytes.
  if (first == 0) {
    name->kind = TemplateName::Kind::None;
    return true;
  }
  // 0xFFFF introduces an ordinal, and the next word holds the number.
  if (first == 0xFFFF) {
    name->kind = TemplateName::Kind::Ordinal;
    name->ordinal = reader.U16();
    return reader.ok();
  }
  name->kind = TemplateName::Kind::Text;
  std::u16string rest;
  if (!reader.Text16(&rest)) return false;
  // The first word was already consumed, so it goes back in front as the text's first character.
  name->text = static_cast<char16_t>(first) + rest;
  return true;
}

void ReadBox(ByteReader& reader, int16_t* x, int16_t* y, int16_t* cx, int16_t* cy) {
  *x = static_cast<int16_t>(reader.U16());
  *y = static_cast<int16_t>(reader.U16());
  *cx = static_cast<int16_t>(reader.U16());
  *cy = static_cast<int16_t>(reader.U16());
}

bool ReadItem(ByteReader& reader, bool extended, DialogItemData* item) {
  // Every item starts on a four-byte boundary, in both forms.
  if (!reader.Align(4)) return false;
  if (extended) {
    item->help_id = reader.U32();
    item->ex_style = reader.U32();
    item->style = reader.U32();
  } else {
    item->style = reader.U32();
    item->ex_style = reader.U32();
  }
  ReadBox(reader, &item->x, &item->y, &item->cx, &item->cy);
  // Standard items store a 16-bit identifier; extended items store 32 bits.
  item->id = extended ? reader.U32() : reader.U16();
  if (!ReadName(reader, &item->class_name) || !ReadName(reader, &item->title)) return false;
  // A count of extra bytes follows. That many bytes are copied into the item as creation data.
  const uint16_t extra = reader.U16();
  const uint8_t* bytes = reader.Take(extra);
  if (!reader.ok()) return false;
  item->creation_data.assign(bytes, bytes + extra);
  return true;
}

}  // namespace

bool ReadDialogTemplate(const uint8_t* data, size_t size, DialogTemplateData* dialog) {
  if (data == nullptr) return false;
  ByteReader reader(data, size);
  DialogTemplateData out;
  // The standard form begins with its 32-bit style, so these two words are only provisional.
  const uint16_t version = reader.U16();
  const uint16_t signature = reader.U16();
  out.extended = version == 1 && signature == kExtendedSignature;
  if (out.extended) {
    out.help_id = reader.U32();
    out.ex_style = reader.U32();
    out.style = reader.U32();
  } else {
    // Rewinds so the standard header is read from the first byte.
    reader.Seek(0);
    out.style = reader.U32();
    out.ex_style = reader.U32();
  }
  const uint16_t count = reader.U16();
  ReadBox(reader, &out.x, &out.y, &out.cx, &out.cy);
  if (!ReadName(reader, &out.menu) || !ReadName(reader, &out.class_name) || !reader.Text16(&out.title)) return false;
  // The font fields depend on this style bit, taken from wherever the form stores the style.
  out.has_font = (out.style & kSetFont) != 0;
  if (out.has_font) {
    out.point_size = reader.U16();
    if (out.extended) {
      out.weight = reader.U16();
      out.italic = reader.U8() != 0;
      out.charset = reader.U8();
    }
    if (!reader.Text16(&out.face)) return false;
  }
  // Items are kept as they are read, so a count the block cannot hold costs
  // no more than the block.
  for (uint16_t i = 0; i < count; ++i) {
    DialogItemData item;
    if (!ReadItem(reader, out.extended, &item)) return false;
    out.items.push_back(std::move(item));
  }
  *dialog = std::move(out);
  return true;
}

}  // namespace platform
