#include "graphics/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/subst_record.h"

const int32_t ZV_SlantTable[30] = {0,  2,  3,  5,  7,  9,  11, 12, 14, 16, 18, 19, 21, 23, 25,
                                   27, 29, 31, 32, 34, 36, 38, 40, 42, 45, 47, 49, 51, 53, 55};

const uint8_t ZV_EmboldenTable[100] = {
    0,  3,  6,  7,  8,  9,  11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
    31, 32, 33, 34, 35, 35, 36, 36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 40, 40, 40, 41, 41, 41, 42, 42,
    42, 42, 43, 43, 43, 44, 44, 44, 44, 45, 45, 45, 45, 46, 46, 46, 46, 47, 47, 47, 47, 48, 48, 48, 48,
    48, 49, 49, 49, 49, 50, 50, 50, 50, 50, 51, 51, 51, 51, 51, 52, 52, 52, 52, 52, 53, 53, 53, 53, 53};

const uint8_t ZV_EmboldenTableShiftJis[100] = {
    0,  0,  1,  2,  3,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 21, 22, 24, 26, 28, 30, 32, 33, 35,
    37, 39, 41, 43, 45, 48, 48, 48, 48, 49, 49, 49, 50, 50, 50, 50, 51, 51, 51, 51, 52, 52, 52, 52, 52,
    53, 53, 53, 53, 53, 54, 54, 54, 54, 54, 55, 55, 55, 55, 55, 56, 56, 56, 56, 56, 56, 57, 57, 57, 57,
    57, 57, 57, 58, 58, 58, 58, 58, 58, 58, 59, 59, 59, 59, 59, 59, 59, 60, 60, 60, 60, 60, 60, 60, 60};

int32_t ZV_SlantForAngle(int32_t italic_angle) {
  if (italic_angle == 0) return 0;
  // The magnitude, without negating INT32_MIN.
  const int64_t magnitude = italic_angle < 0 ? -static_cast<int64_t>(italic_angle) : italic_angle;
  const int32_t slant = magnitude >= 30 ? kZV_SlantLimit : ZV_SlantTable[magnitude];
  return italic_angle < 0 ? slant : -slant;
}

int32_t ZV_EmboldenStrength(int32_t weight, int32_t charset) {
  if (weight <= 400) return 0;
  const int32_t index = std::min((weight - 400) / 10, 99);
  if (charset == ZV_CHARSET_SHIFTJIS) return ZV_EmboldenTableShiftJis[index] * 131072 / 36655;
  return ZV_EmboldenTable[index] * 2;
}

namespace {

bool SamePoint(const ZV_PathPoint& a, const ZV_PathPoint& b) { return a.x == b.x && a.y == b.y; }

int32_t TypeOf(const ZV_PathPoint& p) { return p.flags & ZV_PT_TYPE; }

}  // namespace

void ZV_DropDegenerateFigure(ZV_PathPoint* points, int32_t* count) {
  int32_t n = *count;
  if (n >= 2 && TypeOf(points[n - 2]) == ZV_PT_MOVETO && SamePoint(points[n - 1], points[n - 2])) n -= 2;
  if (n >= 4 && TypeOf(points[n - 4]) == ZV_PT_MOVETO && TypeOf(points[n - 3]) == ZV_PT_BEZIERTO &&
      SamePoint(points[n - 3], points[n - 4]) && SamePoint(points[n - 2], points[n - 4]) &&
      SamePoint(points[n - 1], points[n - 4])) {
    n -= 4;
  }
  *count = n;
}

void ZV_DropDegenerateFigure(CZV_Path* path) {
  int32_t count = path->GetPointCount();
  ZV_DropDegenerateFigure(path->GetPoints(), &count);
  path->TrimPoints(count);
}

namespace {

// The points written so far and the end of the last segment.
struct PointWriter {
  ZV_PathPoint* points;
  int32_t count;
  ZV_OutlinePoint current;

  void Put(long x, long y, int32_t flags) { points[count++] = ZV_PathPoint{x / 4096.0f, y / 4096.0f, flags}; }
  void MoveTo(const FT_Vector& to) {
    ZV_DropDegenerateFigure(points, &count);
    if (count > 0) points[count - 1].flags |= ZV_PT_CLOSEFIGURE;
    Put(to.x, to.y, ZV_PT_MOVETO);
    current = {to.x, to.y};
  }
  void LineTo(const FT_Vector& to) {
    Put(to.x, to.y, ZV_PT_LINETO);
    current = {to.x, to.y};
  }
  void ConicTo(const FT_Vector& control, const FT_Vector& to) {
    ZV_OutlinePoint c1, c2;
    ZV_ConicToCubic(current, {control.x, control.y}, {to.x, to.y}, &c1, &c2);
    Put(c1.x, c1.y, ZV_PT_BEZIERTO);
    Put(c2.x, c2.y, ZV_PT_BEZIERTO);
    Put(to.x, to.y, ZV_PT_BEZIERTO);
    current = {to.x, to.y};
  }
  void CubicTo(const FT_Vector& control1, const FT_Vector& control2, const FT_Vector& to) {
    Put(control1.x, control1.y, ZV_PT_BEZIERTO);
    Put(control2.x, control2.y, ZV_PT_BEZIERTO);
    Put(to.x, to.y, ZV_PT_BEZIERTO);
    current = {to.x, to.y};
  }
};

}  // namespace

int64_t ZV_OutlinePointBound(const FT_Outline& outline) {
  return 3 * int64_t{outline.n_points} + 2 * int64_t{outline.n_contours} + 1;
}

// The segments are FreeType's decomposition (FT_Outline_Decompose) walked in
// place: a call through its callbacks per segment costs as much as the
// points they write.
int32_t ZV_OutlineToPoints(const FT_Outline& outline, ZV_PathPoint* points, int32_t capacity) {
  const FT_Vector* const at = outline.points;
  const auto* const tags = outline.tags;
  PointWriter out = {points, 0, {0, 0}};
  int last = -1;
  for (int n = 0; n < outline.n_contours; ++n) {
    const int first = last + 1;
    last = outline.contours[n];
    if (last < first || last >= outline.n_points) return -1;
    // A move, at most three points per outline point, and a closing line.
    if (out.count + 3 * int64_t{last - first + 1} + 2 > capacity) return -1;
    FT_Vector start = at[first];
    int i = first, end = last;
    int tag = FT_CURVE_TAG(tags[first]);
    // A contour cannot start with a cubic control point.
    if (tag == FT_CURVE_TAG_CUBIC) return -1;
    if (tag == FT_CURVE_TAG_CONIC) {
      // Starting on a control point: from the last point when it is on the
      // curve, else from the middle of the two; the loop then takes the
      // first point as a control point.
      if (FT_CURVE_TAG(tags[last]) == FT_CURVE_TAG_ON) {
        start = at[last];
        --end;
      } else {
        start.x = (start.x + at[last].x) / 2;
        start.y = (start.y + at[last].y) / 2;
      }
      --i;
    }
    out.MoveTo(start);
    bool closed = false;
    while (i < end && !closed) {
      tag = FT_CURVE_TAG(tags[++i]);
      if (tag == FT_CURVE_TAG_ON) {
        out.LineTo(at[i]);
      } else if (tag == FT_CURVE_TAG_CONIC) {
        FT_Vector control = at[i];
        for (;;) {
          if (i >= end) {
            out.ConicTo(control, start);
            closed = true;
            break;
          }
          tag = FT_CURVE_TAG(tags[++i]);
          if (tag == FT_CURVE_TAG_ON) {
            out.ConicTo(control, at[i]);
            break;
          }
          if (tag != FT_CURVE_TAG_CONIC) return -1;
          // Two control points in a row: an implied point on the curve halfway.
          const FT_Vector middle = {(control.x + at[i].x) / 2, (control.y + at[i].y) / 2};
          out.ConicTo(control, middle);
          control = at[i];
        }
      } else {
        if (i + 1 > end || FT_CURVE_TAG(tags[i + 1]) != FT_CURVE_TAG_CUBIC) return -1;
        i += 2;
        if (i <= end) {
          out.CubicTo(at[i - 2], at[i - 1], at[i]);
        } else {
          out.CubicTo(at[i - 2], at[i - 1], start);
          closed = true;
        }
      }
    }
    if (!closed) out.LineTo(start);
  }
  ZV_DropDegenerateFigure(points, &out.count);
  if (out.count > 0) points[out.count - 1].flags |= ZV_PT_CLOSEFIGURE;
  return out.count;
}

namespace {

// The whole design unit of a 16.16 axis value.
FT_Long DesignUnits(FT_Fixed value) { return value / 65536; }

// The glyph's unscaled advance in thousandths of an em at the design
// coordinates; 0 when it cannot be loaded.
int64_t AdvanceAt(FT_Face face, uint32_t glyph_index, FT_Long weight, FT_Long width) {
  FT_Fixed coordinates[2] = {weight * 65536, width * 65536};
  if (FT_Set_Var_Design_Coordinates(face, 2, coordinates) != 0) return 0;
  // A transform the face was left with would turn the advance.
  const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_IGNORE_TRANSFORM;
  if (FT_Load_Glyph(face, glyph_index, flags) != 0) return 0;
  return static_cast<int64_t>(face->glyph->advance.x) * 1000 / face->units_per_EM;
}

}  // namespace

void CZV_FontFace::AdjustMultipleMaster(uint32_t glyph_index, int32_t width, int32_t weight) {
  if (!face_) return;
  FT_MM_Var* axes = nullptr;
  if (FT_Get_MM_Var(face_, &axes) != 0) return;
  // A face of one axis has no width to set, and units per em of 0 give no
  // advance to measure: the coordinates stay as they are.
  const bool usable = axes->num_axis >= 2 && face_->units_per_EM != 0;
  FT_Long weight_coordinate = 0, width_coordinate = 0;
  if (usable) {
    const FT_Var_Axis& width_axis = axes->axis[1];
    weight_coordinate = weight != 0 ? weight : DesignUnits(axes->axis[0].def);
    const FT_Long minimum = DesignUnits(width_axis.minimum), maximum = DesignUnits(width_axis.maximum);
    if (width != 0) {
      const int64_t a1 = AdvanceAt(face_, glyph_index, weight_coordinate, minimum);
      const int64_t a2 = AdvanceAt(face_, glyph_index, weight_coordinate, maximum);
      if (a1 == a2) {
        width_coordinate = maximum;
      } else {
        const int64_t found = minimum + static_cast<int64_t>(maximum - minimum) * (width - a1) / (a2 - a1);
        // FreeType keeps coordinates within the axis; clamping first keeps
        // the 16.16 value within range.
        width_coordinate = static_cast<FT_Long>(std::clamp<int64_t>(found, std::min(minimum, maximum),
                                                                    std::max(minimum, maximum)));
      }
    } else {
      width_coordinate = DesignUnits(width_axis.def);
    }
  }
  FT_Done_MM_Var(face_->glyph->library, axes);
  if (!usable) return;
  // The substitutes are variable fonts: FT_Set_MM_Design_Coordinates serves
  // only Type 1 multiple masters, FT_Set_Var_Design_Coordinates takes the same
  // design units (in 16.16).
  FT_Fixed coordinates[2] = {std::clamp<FT_Long>(weight_coordinate, -32768, 32767) * 65536,
                             width_coordinate * 65536};
  FT_Set_Var_Design_Coordinates(face_, 2, coordinates);
}

bool CZV_FontFace::SetOutlineSize() {
  // Set anew, the same size makes a TrueType face run its size program
  // again, which costs more than the glyph: skip it when the face still has
  // the size this face set last.
  const FT_Size_Metrics& metrics = face_->size->metrics;
  if (metrics.x_ppem == 64 && metrics.y_ppem == 64 && metrics.x_scale == outline_x_scale_ &&
      metrics.y_scale == outline_y_scale_) {
    return true;
  }
  outline_x_scale_ = outline_y_scale_ = 0;
  // A size that failed (memory) leaves the face unfit to load glyphs.
  if (FT_Set_Pixel_Sizes(face_, 0, 64) != 0) return false;
  outline_x_scale_ = face_->size->metrics.x_scale;
  outline_y_scale_ = face_->size->metrics.y_scale;
  return true;
}

CZV_Path* CZV_FontFace::GetGlyphPath(uint32_t glyph_index, int32_t width) {
  // Without a FreeType face the external font handler would answer; none is
  // installed in this system.
  if (!face_) return nullptr;
  CZV_LockGuard guard(ZV_GetFontLock());
  if (!SetOutlineSize()) return nullptr;
  FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
  if (subst_record_ && subst_record_->italic_angle != 0) {
    const FT_Fixed shear = ZV_SlantForAngle(subst_record_->italic_angle) * 65536 / 100;
    if (vertical_) {
      matrix.yx = -shear;
    } else {
      matrix.xy = shear;
    }
  }
  if (subst_record_ && (subst_record_->flags & ZV_SUBST_MULTIPLE_MASTER))
    AdjustMultipleMaster(glyph_index, width, subst_record_->weight);
  FT_Matrix saved_matrix;
  FT_Vector saved_delta;
  FT_Get_Transform(face_, &saved_matrix, &saved_delta);
  // Loading under the face's own transform when that is already the one
  // wanted spares setting it and putting it back.
  const bool same = saved_matrix.xx == matrix.xx && saved_matrix.xy == matrix.xy && saved_matrix.yx == matrix.yx &&
                    saved_matrix.yy == matrix.yy && saved_delta.x == 0 && saved_delta.y == 0;
  if (!same) FT_Set_Transform(face_, &matrix, nullptr);
  FT_Int32 load_flags = FT_LOAD_NO_BITMAP;
  // The multiple-master substitutes are TrueType variable fonts standing in
  // for Type 1 programs, which load unhinted; hinted, TrueType without
  // instructions would round every point to the pixel (1/64 em).
  if (!FT_IS_SFNT(face_) || (subst_record_ && (subst_record_->flags & ZV_SUBST_MULTIPLE_MASTER)))
    load_flags |= FT_LOAD_NO_HINTING;
  const FT_Error error = FT_Load_Glyph(face_, glyph_index, load_flags);
  if (!same) FT_Set_Transform(face_, &saved_matrix, &saved_delta);
  if (error || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  FT_Outline* outline = &face_->glyph->outline;
  if (subst_record_ && !(subst_record_->flags & ZV_SUBST_MULTIPLE_MASTER)) {
    const int32_t strength = ZV_EmboldenStrength(subst_record_->weight, subst_record_->charset);
    if (strength > 0) FT_Outline_Embolden(outline, strength);
  }
  // Into scratch space that holds any outline of this many points, then a
  // path of the exact size with its points in the same block: cutting a
  // larger block to size costs the heap more than the copy.
  const int64_t bound = ZV_OutlinePointBound(*outline);
  // Negative counts (a broken outline) give no room at all.
  if (bound < 1 || bound > 0x7FFFFFFF / static_cast<int64_t>(sizeof(ZV_PathPoint))) return nullptr;
  thread_local std::vector<ZV_PathPoint> scratch;
  if (scratch.size() < static_cast<size_t>(bound)) scratch.resize(static_cast<size_t>(bound));
  const int32_t count = ZV_OutlineToPoints(*outline, scratch.data(), static_cast<int32_t>(bound));
  // Nothing left to draw (a glyph of lone points): no outline.
  if (count <= 0) return nullptr;
  CZV_Path* path = CZV_Path::CreateWithPoints(count);
  if (!path) return nullptr;
  std::memcpy(path->GetPoints(), scratch.data(), static_cast<size_t>(count) * sizeof(ZV_PathPoint));
  return path;
}
