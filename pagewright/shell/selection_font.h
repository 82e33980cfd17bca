// The font of the selected text objects: the name they share, and a new font
// for all of them in one undoable step.
#pragma once

#include <cstdint>
#include <string>

namespace pagewright {

class CPagewrightApp;

// String 7156, "Set Font": the title of the step SetSelectionFont records.
inline constexpr uint32_t kSetFontTitle = 7156;

// The display name of the font every selected object shares; empty when two
// differ, when nothing is selected or when an object has no font. Each font
// met on the way is recorded in the document's font map under that name, so
// SetSelectionFont finds it again.
std::u16string GetSelectionFontName(CPagewrightApp* app);

// Gives every selected text object the font of the face with those styles
// (MakeStandardFontName): the document's font recorded under that name, else
// one made for the object's charset and direction. An object holding a
// character the new font cannot encode is left as it was, whole. Answers 1
// when some object got the font, then after one "Set Font" step; with
// refresh_panel 1 the property panel is shown again. *nothing_needed is 1
// when every selected text object had the font already (or there was none).
int32_t SetSelectionFont(CPagewrightApp* app, const std::u16string& face, int32_t bold, int32_t italic,
                         int32_t refresh_panel, int32_t* nothing_needed);

}  // namespace pagewright
