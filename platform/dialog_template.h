// Binary dialog templates as the resource compiler writes them (what the
// indirect dialog calls read): the standard form (DLGTEMPLATE and its items)
// and the extended one (DLGTEMPLATEEX: signature 0xFFFF, help identifiers,
// font weight, italic and charset, 32-bit item identifiers). The reader gives
// the template's values as they stand; the dialog model builds from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A name field: absent, a number (0xFFFF then the number), or a text.
struct TemplateName {
  enum class Kind { None, Ordinal, Text } kind = Kind::None;
  uint16_t ordinal = 0;
  std::u16string text;
};

struct DialogItemData {
  uint32_t help_id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t id = 0;
  TemplateName class_name;  // ordinals: 0x80 button ... 0x85 combo box
  TemplateName title;
  std::vector<uint8_t> creation_data;
};

struct DialogTemplateData {
  bool extended = false;
  uint32_t help_id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName class_name;
  std::u16string title;
  bool has_font = false;  // DS_SETFONT
  uint16_t point_size = 0;
  uint16_t weight = 0;
  bool italic = false;
  uint8_t charset = 0;
  std::u16string face;
  std::vector<DialogItemData> items;
};

// False for a template that ends early or is malformed; every field is read
// against the block's end.
bool ReadDialogTemplate(const uint8_t* data, size_t size, DialogTemplateData* dialog);

}  // namespace platform
