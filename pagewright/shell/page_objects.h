// Page objects in their pages and the small helpers on them that the shell
// and the editing modules share: walks, moving to another page, cloning,
// selectability, text inside forms, colours and font height.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/color_value.h"

namespace pagewright {

// ---- Objects in a page
// The object's position, found from the top-most object down; 0 when the
// page does not hold it.
ZPD_Position FindObjectPosition(ZPD_Page page, ZPD_PageObject object);
// The object's index counted from the bottom-most object, its position in
// *position. An absent object answers 0 with the last position visited
// (0 for an empty page), so callers use it only for objects in the page.
int32_t GetObjectIndexAndPosition(ZPD_Page page, ZPD_PageObject object, ZPD_Position* position);
// Puts a clone of the object on top of the target view's page and takes the
// object out of the source view's page; answers the clone, or none when the
// source page does not hold the object. The object taken out is retired to
// the application object, which frees it once nothing refers to it.
ZPD_PageObject MoveObjectToPage(ZPD_PageObject object, ZPD_PageView source, ZPD_PageView target);
// Inserts a clone of each selected object right above it, in selection order.
void DuplicateSelectionInPlace();
// A new object in no page, owned by the caller.
ZPD_PageObject ClonePageObject(ZPD_PageObject object);

// ---- Object helpers
// 1 for a text object or a form holding one at any depth, else 0.
int32_t ContainsTextObject(ZPD_PageObject object);
// Whether the selection may hold the object: never a shading or form object,
// a path object only when its path has points (or it has no path at all).
bool IsSelectablePageObject(ZPD_PageObject object);
// 1 when the object's path closes a figure, 0 otherwise (and without a path).
int32_t IsClosedPathObject(ZPD_PageObject object);
// Sets a colour in the stock space of the model (0 RGB, 1 CMYK, 2 gray);
// other models change nothing.
void SetStrokeColorByModel(ZPD_ColorState state, int32_t model, float c1, float c2, float c3, float c4);
void SetFillColorByModel(ZPD_ColorState state, int32_t model, float c1, float c2, float c3, float c4);
// The host colour as the shell's colour record; model 99 for none or a pattern.
ColorValue ColorValueFromHostColor(ZPD_Color color);
// The object's fill or stroke colour as 0x00BBGGRR; 0 without a colour
// state, without that colour or when the host gives it no RGB value.
uint32_t GetObjectFillRGB(ZPD_PageObject object);
uint32_t GetObjectStrokeRGB(ZPD_PageObject object);
uint32_t MapFontCharCode(ZPD_Font font, uint32_t unicode);
// The shown font height of the object's text state; 0 without one.
float GetObjectFontHeight(ZPD_PageObject object);

}  // namespace pagewright
