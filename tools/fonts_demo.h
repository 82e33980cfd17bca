// The font mapper's choices: PDF font names set in the faces it chose.
#pragma once

#include <string>
#include <vector>

// Writes fonts.png: for each name a label and a line set in the face the
// mapper chose, drawn through the render device on a memory context, with
// the imitated weight and slant. Each substitution record, as text, goes to
// `records`. The graphics module must exist. False when the picture cannot
// be made or written.
bool WriteFontsPicture(const std::string& path, std::vector<std::string>& records);
