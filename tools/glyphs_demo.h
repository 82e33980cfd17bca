// The glyph outlines of the demonstration: lines of text in the built-in font
// programs, filled from GetGlyphPath.
#pragma once

#include <string>
#include <vector>

// Writes glyphs.png: a line in each built-in program, in the two substitutes
// at three weights and three widths, and the same line slanted and
// emboldened by a substitution record. The graphics module must exist. The
// line labels go to `lines`, top to bottom. False when the picture cannot be
// made or written.
bool WriteGlyphsPicture(const std::string& path, std::vector<std::string>& lines);
