// Character and paragraph properties of a variable text.
#pragma once

#include <cstdint>

namespace pagewright {

enum : int32_t {
  kScriptNormal = 0,
  kScriptSuper = 1,
  kScriptSub = 2,
};

enum : int32_t {
  kWordStyleUnderline = 0x2,
  kWordStyleStrikeOut = 0x4,
  // Stored, copied and undone with the rest; nothing reads them.
  kWordStyleBit20 = 0x20,
  kWordStyleBit40 = 0x40,
};

enum : int32_t {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
};

// Character properties. Colours pass through unchanged (the text module
// uses 0xAARRGGBB with alpha 0 for no colour).
struct CVTWordProps {
  int32_t font_index = -1;  // -1: none
  float font_size = 0;      // 0 or less: the engine's size
  int32_t fill_color = 0;
  int32_t stroke_color = 0;
  int32_t script = kScriptNormal;
  int32_t style_flags = 0;
  float char_space = 0;  // added to every advance
  float word_space = 0;  // added to the advance of U+0020 only
  int32_t horz_scale = 100;  // percent
  float kerning = 0;         // thousandths of the font size
  int32_t extra_value = 0;   // stored only

  CVTWordProps() = default;
  CVTWordProps(int32_t font_index_value, float font_size_value)
      : font_index(font_index_value), font_size(font_size_value) {}

  bool operator==(const CVTWordProps& other) const;
  bool operator!=(const CVTWordProps& other) const { return !(*this == other); }
};

// Paragraph properties with the paragraph's default character properties.
//
// Two copies exist on purpose and both are used: copy construction keeps
// leading, indent and alignment and resets `word_props` to its defaults;
// assignment copies the whole record.
class CVTSecProps {
 public:
  float line_leading = 0;
  float line_indent = 0;
  int32_t alignment = kAlignLeft;
  CVTWordProps word_props;

  CVTSecProps() = default;
  CVTSecProps(float leading, float indent, int32_t align)
      : line_leading(leading), line_indent(indent), alignment(align) {}
  CVTSecProps(const CVTSecProps& other)
      : line_leading(other.line_leading), line_indent(other.line_indent), alignment(other.alignment) {}
  CVTSecProps& operator=(const CVTSecProps& other) = default;
};

}  // namespace pagewright
