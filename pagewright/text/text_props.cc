/*
 * Compares character properties field by field, including kerning and the stored-only extra value;
 * floats compare exactly, so 12 and 12.0001 differ.
 */
#include "pagewright/text/text_props.h"

namespace pagewright {

bool CVTWordProps::operator==(const CVTWordProps& other) const {
  return font_index == other.font_index && font_size == other.font_size && fill_color == other.fill_color &&
         stroke_color == other.stroke_color && script == other.script && style_flags == other.style_flags &&
         char_space == other.char_space && word_space == other.word_space && horz_scale == other.horz_scale &&
         kerning == other.kerning && extra_value == other.extra_value;
}

}  // namespace pagewright
