// Taking objects out of the page: deleting the selection, and replacing a
// text object by a path object made of its glyph outlines. Each records one
// undo step.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

inline constexpr uint32_t kDeleteObjectsTitle = 7139;  // "Delete Objects"
inline constexpr uint32_t kConvertTextTitle = 7158;    // "Convert Text to Shape"

// Removes the selected objects from the current page view's page, top-most
// first; one step even with nothing selected.
void DeleteSelectedObjects(CPagewrightApp* app);
// Replaces each selected text object by its outlines, in its place in the
// stacking order, and selects the new objects.
void ConvertTextToShape(CPagewrightApp* app);
// A new path object in no page (the caller's) holding the text object's
// outlines with its states; none when the text gives no outline.
ZPD_PageObject TextObjectToPathObject(ZPD_PageObject text);
// The part of that after the outlines are made: a new path object of the
// outline path placed by the matrix, with the text's colour, general and
// graphic states and the painting of its render mode. Frees the outline.
ZPD_PageObject PathObjectFromOutline(ZPD_PageObject text, ZPD_Path outline, const HostMatrixRecord& matrix);

}  // namespace pagewright
