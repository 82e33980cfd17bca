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

void ZV_ConicToCubic(ZV_OutlinePoint p0, ZV_OutlinePoint control, ZV_OutlinePoint end, ZV_OutlinePoint* c1,
                     ZV_OutlinePoint* c2) {
  c1->x = p0.x + (control.x - p0.x) * 2 / 3;
  c1->y = p0.y + (control.y - p0.y) * 2 / 3;
  c2->x = control.x + (end.x - control.x) / 3;
  c2->y = control.y + (end.y - control.y) / 3;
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

// The state of one decompose pass. The counting pass (no points) only adds
// to the count.
struct OutlineSink {
  ZV_PathPoint* points;
  int32_t capacity;
  int64_t count;
  ZV_OutlinePoint current;

  bool Counting() const { return points == nullptr; }

  void Add(long x, long y, int32_t flags) {
    // The filling pass never holds more than the counting pass found; a
    // second decompose that disagrees is cut off, not written past.
    if (count < capacity) points[count] = ZV_PathPoint{x / 4096.0f, y / 4096.0f, flags};
    ++count;
  }
};

OutlineSink* SinkOf(void* user) { return static_cast<OutlineSink*>(user); }

int GlyphOutline_MoveTo(const FT_Vector* to, void* user) {
  OutlineSink* sink = SinkOf(user);
  sink->current = {to->x, to->y};
  if (sink->Counting()) {
    ++sink->count;
    return 0;
  }
  int32_t count = static_cast<int32_t>(std::min<int64_t>(sink->count, sink->capacity));
  ZV_DropDegenerateFigure(sink->points, &count);
  sink->count = count;
  if (count > 0) sink->points[count - 1].flags |= ZV_PT_CLOSEFIGURE;
  sink->Add(to->x, to->y, ZV_PT_MOVETO);
  return 0;
}

int GlyphOutline_LineTo(const FT_Vector* to, void* user) {
  OutlineSink* sink = SinkOf(user);
  sink->current = {to->x, to->y};
  if (sink->Counting()) {
    ++sink->count;
    return 0;
  }
  sink->Add(to->x, to->y, ZV_PT_LINETO);
  return 0;
}

int GlyphOutline_ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  OutlineSink* sink = SinkOf(user);
  const ZV_OutlinePoint p0 = sink->current;
  sink->current = {to->x, to->y};
  if (sink->Counting()) {
    sink->count += 3;
    return 0;
  }
  ZV_OutlinePoint c1, c2;
  ZV_ConicToCubic(p0, {control->x, control->y}, {to->x, to->y}, &c1, &c2);
  sink->Add(c1.x, c1.y, ZV_PT_BEZIERTO);
  sink->Add(c2.x, c2.y, ZV_PT_BEZIERTO);
  sink->Add(to->x, to->y, ZV_PT_BEZIERTO);
  return 0;
}

int GlyphOutline_CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  OutlineSink* sink = SinkOf(user);
  sink->current = {to->x, to->y};
  if (sink->Counting()) {
    sink->count += 3;
    return 0;
  }
  sink->Add(control1->x, control1->y, ZV_PT_BEZIERTO);
  sink->Add(control2->x, control2->y, ZV_PT_BEZIERTO);
  sink->Add(to->x, to->y, ZV_PT_BEZIERTO);
  return 0;
}

const FT_Outline_Funcs kGlyphOutlineFuncs = {GlyphOutline_MoveTo, GlyphOutline_LineTo, GlyphOutline_ConicTo,
                                             GlyphOutline_CubicTo, 0, 0};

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
  // One pass into scratch space that holds any outline of this many points
  // (a move per contour, at most three points per outline point and a
  // closing segment), then a path of the exact size: a counting pass costs
  // as much as the decompose itself.
  const int64_t bound = 3 * int64_t{outline->n_points} + 4 * int64_t{outline->n_contours} + 4;
  if (bound > 0x7FFFFFFF / static_cast<int64_t>(sizeof(ZV_PathPoint))) return nullptr;
  thread_local std::vector<ZV_PathPoint> scratch;
  if (scratch.size() < static_cast<size_t>(bound)) scratch.resize(static_cast<size_t>(bound));
  OutlineSink sink = {scratch.data(), static_cast<int32_t>(bound), 0, {0, 0}};
  if (FT_Outline_Decompose(outline, &kGlyphOutlineFuncs, &sink) != 0) return nullptr;
  if (sink.count > sink.capacity) return nullptr;  // the bound above is never passed
  int32_t count = static_cast<int32_t>(sink.count);
  ZV_DropDegenerateFigure(sink.points, &count);
  // Nothing left to draw (a glyph of lone points): no outline.
  if (count == 0) return nullptr;
  CZV_Path* path = new (std::nothrow) CZV_Path;
  if (!path || !path->SetPointCount(count)) {
    delete path;
    return nullptr;
  }
  std::memcpy(path->GetPoints(), sink.points, static_cast<size_t>(count) * sizeof(ZV_PathPoint));
  path->GetPoints()[count - 1].flags |= ZV_PT_CLOSEFIGURE;
  return path;
}
