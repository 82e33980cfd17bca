// Text objects over real fonts: codes encoded from Unicode text through the
// object's font and decoded back, the advances of the items, where each
// glyph goes and the box of the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/document.h"
#include "hostsim/fonts.h"

namespace hostsim {

// A text object holds at most this many items, from a file or the plug-in,
// so measuring and painting one stays bounded.
inline constexpr size_t kMostTextItems = 65536;
// Kernings lie within this many thousandths of the font size either way.
inline constexpr float kMostKerning = 100000;

// The text's font, made on first need and kept with the text.
const HostFont& TextFont(const TextData& text);
// To be called after the font fields of the text changed.
void DropTextFont(TextData* text);

// Whether the code fits the font: one byte for a simple font, two for a
// composite one.
bool FontHoldsCode(const HostFont& font, int64_t code);
// One item per character of the UTF-8 text; false, with *why naming the
// first character, when the font has no code for one.
bool EncodeText(const HostFont& font, const std::string& utf8, std::vector<TextItem>* items, std::string* why);
// The Unicode text of the items' codes as UTF-8; a code without text gives
// U+FFFD, kerning items nothing.
std::string DecodeText(const HostFont& font, const std::vector<TextItem>& items);

// A glyph of the line: its code, glyph index (-1: none) and the point where
// its origin lies, in text space scaled by the font size (before the text
// matrix). Vertical fonts write down from (0, 0), each glyph centred on x = 0.
struct LineGlyph {
  uint32_t code;
  int32_t glyph;
  float x;
  float y;
};
std::vector<LineGlyph> PlaceGlyphs(const TextData& text);

// The matrix from the text's space to its container's, as the text is drawn:
// the text matrix, then the object's matrix (whose translation is the text's
// position).
Matrix TextSpaceMatrix(const TextData& text, const Matrix& object_matrix);
// Numbers of a text matrix lie within this either way, as the file holds them.
inline constexpr float kMostTextMatrixNumber = 1000;

// The box of the line in the object's own space: the advances along it and
// the font's ascent and descent across it, through the text matrix.
Box TextBox(const TextData& text);

}  // namespace hostsim
