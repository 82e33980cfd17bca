// Whether two copies of a page object (a snapshot's and the page's, before
// and after a change) agree in what one kind of change touches: a change
// that leaves every object the same records no step, which would change
// nothing and cut the redo branch.
#pragma once

#include "pagewright/host/host_types.h"

namespace pagewright {

// Where it lies and how it is drawn there: its matrix, box, path and clip
// points and line width (a move, resize, rotation, shear or alignment).
bool SamePlace(ZPD_PageObject a, ZPD_PageObject b);
// Line width, join, cap, miter limit and dash pattern.
bool SameGraphState(ZPD_PageObject a, ZPD_PageObject b);
// Spacing, render mode, size and text matrix.
bool SameTextState(ZPD_PageObject a, ZPD_PageObject b);
// The opacity as the host tells it, in 255ths, of fill and stroke.
bool SameAlpha(ZPD_PageObject a, ZPD_PageObject b);
// A path's stroking (fill mode) and the stroke (fill) colour.
bool SameStroke(ZPD_PageObject a, ZPD_PageObject b);
bool SameFill(ZPD_PageObject a, ZPD_PageObject b);
// The clip paths' points.
bool SameClip(ZPD_PageObject a, ZPD_PageObject b);

}  // namespace pagewright
