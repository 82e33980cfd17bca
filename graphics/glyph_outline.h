// The pieces of a glyph outline: synthetic slant and emboldening, FreeType's
// segments turned into path points in em units, and the clean-up of figures
// that draw nothing.
#pragma once

#include <cstdint>

#include "graphics/path.h"

// 100 x tan of 0 to 29 degrees, rounded; 30 degrees and more use
// kZV_SlantLimit.
extern const int32_t ZV_SlantTable[30];
constexpr int32_t kZV_SlantLimit = 58;
// Emboldening per (weight - 400) / 10 for weights 401 to 1399: the general
// table (doubled into 26.6 units) and the one for the SHIFTJIS charset.
extern const uint8_t ZV_EmboldenTable[100];
extern const uint8_t ZV_EmboldenTableShiftJis[100];

// The shear of an italic angle in hundredths of the height: positive leans
// right, for a negative angle; a positive angle leans left by the value of
// its magnitude.
int32_t ZV_SlantForAngle(int32_t italic_angle);
// The FT_Outline_Embolden strength (26.6) that imitates the weight; 0 for
// 400 and below. Weights past the tables use their last entry.
int32_t ZV_EmboldenStrength(int32_t weight, int32_t charset);

// A point of FreeType's outline, in 26.6 units of a 64-pixel em.
struct ZV_OutlinePoint {
  long x;
  long y;
};
// The cubic of the quadratic segment p0 - control - end, in integer
// arithmetic: c1 = p0 + (control - p0) * 2 / 3, c2 = control + (end -
// control) / 3 per coordinate.
inline void ZV_ConicToCubic(ZV_OutlinePoint p0, ZV_OutlinePoint control, ZV_OutlinePoint end, ZV_OutlinePoint* c1,
                            ZV_OutlinePoint* c2) {
  c1->x = p0.x + (control.x - p0.x) * 2 / 3;
  c1->y = p0.y + (control.y - p0.y) * 2 / 3;
  c2->x = control.x + (end.x - control.x) / 3;
  c2->y = control.y + (end.y - control.y) / 3;
}

// Removes a figure that draws nothing from the end of the points: a move
// followed by one point equal to it, then a move followed by a curve whose
// three points all equal it. The count is updated.
void ZV_DropDegenerateFigure(ZV_PathPoint* points, int32_t* count);
void ZV_DropDegenerateFigure(CZV_Path* path);

typedef struct FT_Outline_ FT_Outline;
// The most points ZV_OutlineToPoints writes for the outline.
int64_t ZV_OutlinePointBound(const FT_Outline& outline);
// The outline's figures as path points in em units (26.6 at 64 pixels),
// segment by segment as FT_Outline_Decompose gives them: quadratic segments
// as cubics by ZV_ConicToCubic, a figure closed by a line to its start
// unless its last segment is a curve back to the start, figures that draw
// nothing dropped, the close flag on each figure's last point. The count written, or -1 for an outline
// FreeType would refuse to decompose, one whose contour ends lie outside its
// points, or when the points would pass `capacity`.
int32_t ZV_OutlineToPoints(const FT_Outline& outline, ZV_PathPoint* points, int32_t capacity);
