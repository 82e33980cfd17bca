// How the edit control draws itself through the host's rendering: each
// character in its font, size, colours and horizontal scale, the selection
// as boxes behind white text, underline and strike-out bands, wavy lines
// under misspelt words, and the glyph outlines of the whole text as a path.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/text/edit.h"

namespace pagewright {

// Colours given to the host here are 0xAARRGGBB.
inline constexpr uint32_t kSelectionBoxColor = 0xFF003371;
inline constexpr uint32_t kMisspeltColor = 0xFFFF0000;
// A run of word characters longer than this is no word any dictionary holds:
// it is marked without asking the checker (and without reading all of it).
inline constexpr int32_t kLongestSpelledRun = 256;

// The characters that make up the words the spell checker is asked about.
bool IsSpellingWordCharacter(char16_t c);

// The character a word draws: a pair's whole character on its first half,
// none (0) on its second.
char32_t DrawnCharacter(const CVTWord& word);
// The bytes that show character `word` in the font of `font_index`; with a
// mask character those of the mask itself. Empty without a font or when the
// code cannot be encoded.
std::string EncodeWordText(IEditFontMap* font_map, int32_t font_index, char32_t word, char16_t mask);

// One character's bytes at the display point, through `matrix` (display to
// device), squeezed by `horz_scale` percent; `line_width` in device pixels
// reaches the host when the text is stroked. Nothing without a font.
void DrawWordText(ZPD_RenderDevice device, const CVTPoint& point, ZPD_Font font, float size,
                  const HostMatrixRecord& matrix, const std::string& bytes, uint32_t fill_color, uint32_t stroke_color,
                  int32_t horz_scale, float line_width);

// The edit's text (the range, or all of it for null) with its selection and
// decorations; `text_line_width` in display units. The device's state is
// saved and restored around it. Neighbouring characters of one line, font,
// size, colour and selection that the host would place where the layout put
// them go to the host as one run.
void DrawEditText(IEdit* edit, float text_line_width, ZPD_RenderDevice device, const HostMatrixRecord& matrix,
                  const CVTWordRange* range);

// Wavy lines in `color` under the runs of word characters the checker
// rejects, stroked once. With a range, the runs that cross its ends are
// read whole (up to the longest run asked about).
void DrawEditMisspelledWords(IEdit* edit, ZPD_RenderDevice device, const HostMatrixRecord& matrix,
                             ZPD_SpellChecker checker, uint32_t color, const CVTWordRange* range);

// A new host path (the caller's) with the glyph outlines of every word at
// its point and full font size.
ZPD_Path GetEditTextPath(IEdit* edit);

}  // namespace pagewright
