// Host operations of page objects and their parts: boxes, matrices and
// transforms per type, paths, graphic, colour and text states, colours,
// colour spaces and fonts.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "hostsim/geometry.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/text_objects.h"

namespace hostsim::ops {
namespace {

// Gives a handle for a part of the object, made through the object's PartHandle with the host's
// handle table.
uintptr_t PartOf(PageObject* object, HandleKind kind, void* part) {
  return object->PartHandle(&CurrentHost().handles(), kind, part);
}

// The output is checked first; an object that does not resolve as the given type reads as the
// identity matrix.
void GetMatrixOf(ZPD_PageObject handle, ObjectType type, HostMatrixRecord* out, const char* op) {
  if (!CheckOut(out, op)) return;
  PageObject* object = ResolveTyped(handle, type, op);
  *out = object != nullptr ? object->matrix : kIdentity;
}

bool IsFiniteBox(const Box& box) {
  return std::isfinite(box.left) && std::isfinite(box.bottom) && std::isfinite(box.right) && std::isfinite(box.top);
}

// A refusal is recorded as an event, not reported as an error.
void RefuseLeavingPageSpace(const char* op) {
  CurrentHost().Event(std::string(op) + ": refused, the result would leave the page space");
}

// The type transforms: the matrix applies after the object's own. What would
// leave the page space is clamped or refused (KeepMatrixInPageSpace), and so
// is a form whose box would no longer be a number.
void TransformOf(ZPD_PageObject handle, ObjectType type, HostMatrixRecord matrix, const char* op) {
  PageObject* object = ResolveTyped(handle, type, op);
  if (object == nullptr) return;
  // The old matrix is kept so that a refused result can be put back, even when
  // KeepMatrixInPageSpace has already written object->matrix.
  const Matrix before = object->matrix;
  if (!KeepMatrixInPageSpace(Concat(before, matrix), &object->matrix) || !IsFiniteBox(object->BoundingBox())) {
    object->matrix = before;
    RefuseLeavingPageSpace(op);
  }
}

// Maps points in place. A result that leaves the page space is moved back
// into it whole, so a move stops at the edge; one that cannot fit, or holds a
// number that is not finite, is refused and the points stay as they were.
void MapPoints(std::vector<PathPoint>* points, const Matrix& m, const char* op) {
  // Works on a copy, so an early return leaves the points untouched.
  std::vector<PathPoint> mapped = *points;
  // The first point sets the bounds, and later points widen them.
  float low_x = 0, high_x = 0, low_y = 0, high_y = 0;
  for (size_t i = 0; i < mapped.size(); ++i) {
    PathPoint& p = mapped[i];
    TransformPoint(m, p.x, p.y, &p.x, &p.y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return RefuseLeavingPageSpace(op);
    low_x = i == 0 ? p.x : std::min(low_x, p.x);
    high_x = i == 0 ? p.x : std::max(high_x, p.x);
    low_y = i == 0 ? p.y : std::min(low_y, p.y);
    high_y = i == 0 ? p.y : std::max(high_y, p.y);
  }
  // The distance that moves [low, high] back inside the page space: with low 5 below
  // -kPageSpaceLimit the shift is +5; a range already inside gives 0.
  auto shift = [](float low, float high) {
    if (low < -kPageSpaceLimit) return -kPageSpaceLimit - low;
    if (high > kPageSpaceLimit) return kPageSpaceLimit - high;
    return 0.0f;
  };
  // A span wider than the page space cannot fit by moving, so it is refused.
  if (high_x - low_x > 2 * kPageSpaceLimit || high_y - low_y > 2 * kPageSpaceLimit) return RefuseLeavingPageSpace(op);
  const float dx = shift(low_x, high_x), dy = shift(low_y, high_y);
  for (PathPoint& p : mapped) {
    // After the shift every point is already inside; the clamp only catches rounding at the edges.
    // An empty list stays empty.
    p.x = std::clamp(p.x + dx, -kPageSpaceLimit, kPageSpaceLimit);
    p.y = std::clamp(p.y + dy, -kPageSpaceLimit, kPageSpaceLimit);
  }
  *points = std::move(mapped);
}

const Color* ResolveColor(ZPD_Color handle, const char* op) {
  // A colour handle resolves to an optional that is empty while the colour is unset; an unset
  // colour reads as null.
  auto* color = CurrentHost().Resolve<std::optional<Color>>(handle, HandleKind::Color, op);
  return color != nullptr && color->has_value() ? &**color : nullptr;
}

// Sets a colour of a colour state from a space and its components.
void SetColor(ZPD_ColorState state, ZPD_ColorSpace space_handle, const float* components, int32_t count, bool fill,
              const char* op) {
  Host& host = CurrentHost();
  // A colour state handle resolves to the page object itself, as HostPageObjectGetColorState hands
  // it out.
  PageObject* object = host.Resolve<PageObject>(state, HandleKind::ColorState, op);
  auto* space = host.Resolve<ColorSpaceObject>(space_handle, HandleKind::ColorSpace, op);
  if (object == nullptr || space == nullptr) return;
  // Families 1 and 4 take 1 component, family 3 takes 4, and every other family 3.
  const int32_t wanted = space->family == 1 || space->family == 4 ? 1 : space->family == 3 ? 4 : 3;
  // A null array or the wrong count is reported and leaves the colour unchanged.
  if (components == nullptr || count != wanted) {
    host.Error(std::string(op) + ": " + std::to_string(count) + " components for a space of family " +
               std::to_string(space->family) + ", which takes " + std::to_string(wanted));
    return;
  }
  Color color;
  color.family = space->family;
  for (int32_t i = 0; i < count; ++i) {
    // A NaN refuses the whole colour; infinities are not refused and clamp like any other value,
    // so 1.5 becomes 1 and -inf becomes 0.
    if (std::isnan(components[i])) {
      host.Error(std::string(op) + ": component " + std::to_string(i) + " is not a number");
      return;
    }
    // Out of its range a component takes the nearest value in it.
    color.components.push_back(std::clamp(components[i], 0.0f, 1.0f));
  }
  (fill ? object->fill_color : object->stroke_color) = color;
}

ZPD_Color GetColor(ZPD_ColorState state, bool fill, const char* op) {
  PageObject* object = CurrentHost().Resolve<PageObject>(state, HandleKind::ColorState, op);
  if (object == nullptr) return nullptr;
  std::optional<Color>& color = fill ? object->fill_color : object->stroke_color;
  // The handle is a part of the object bound to the optional itself; an unset colour gives null.
  return color ? ToHandle<ZPD_Color>(PartOf(object, HandleKind::Color, &color)) : nullptr;
}

}  // namespace

// ---- Page objects

void HostPageObjectDestroy(ZPD_PageObject object_handle) {
  Host& host = CurrentHost();
  if (ResolveObject(object_handle, "HostPageObjectDestroy") == nullptr) return;
  // Only loose objects, such as those HostPageObjectClone adds, can be destroyed; an object still
  // in a page or form stays and an error is reported.
  if (!host.TakeLooseObject(FromHandle(object_handle))) {
    host.Error("HostPageObjectDestroy: the object is in a page or a form");
  }
}

HostPageRect* HostPageObjectGetBBox(HostPageRect* out, ZPD_PageObject object_handle) {
  if (!CheckOut(out, "HostPageObjectGetBBox")) return out;
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetBBox");
  *out = object != nullptr ? object->BoundingBox() : HostPageRect{};
  return out;
}

int32_t HostPageObjectGetType(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetType");
  // 0 when the handle does not resolve.
  return object != nullptr ? static_cast<int32_t>(object->type()) : 0;
}

ZPD_GraphState HostPageObjectGetGraphState(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetGraphState");
  return object != nullptr ? ToHandle<ZPD_GraphState>(PartOf(object, HandleKind::GraphState, &object->graph_state))
                           : nullptr;
}

ZPD_ColorState HostPageObjectGetColorState(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetColorState");
  // The colour state's handle is the object itself as a part, so SetColor and GetColor resolve it
  // back to the object.
  return object != nullptr ? ToHandle<ZPD_ColorState>(PartOf(object, HandleKind::ColorState, object)) : nullptr;
}

int HostPageObjectHasClipPath(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectHasClipPath");
  return object != nullptr && !object->clip_path.empty() ? 1 : 0;
}

ZPD_PageObject HostPageObjectClone(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectClone");
  if (object == nullptr) return nullptr;
  Host& host = CurrentHost();
  // While clones_to_refuse is positive each clone fails with null, and each refusal uses up one
  // count.
  if (host.clones_to_refuse > 0) {
    --host.clones_to_refuse;
    host.Event("HostPageObjectClone: refused");
    return nullptr;
  }
  // The clone is added as a loose object, so HostPageObjectDestroy can free it.
  return ToHandle<ZPD_PageObject>(host.AddLooseObject(object->Clone()));
}

void HostPageObjectTransform(ZPD_PageObject object_handle, HostMatrixRecord matrix) {
  if (PageObject* object = ResolveObject(object_handle, "HostPageObjectTransform")) {
    // Only the clip path's points are mapped, under MapPoints' rules; the object's matrix and
    // contents stay as they are.
    MapPoints(&object->clip_path, matrix, "HostPageObjectTransform");
  }
}

ZPD_ClipPath HostPageObjectGetClipPath(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetClipPath");
  // Every object has a clip path, empty while the object is not clipped, so
  // that paths can be appended to an unclipped one.
  if (object == nullptr) return nullptr;
  // The handle is bound to the clip_path vector, which the clip path operations below resolve.
  return ToHandle<ZPD_ClipPath>(PartOf(object, HandleKind::ClipPath, &object->clip_path));
}

ZPD_TextState HostPageObjectGetTextState(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetTextState");
  // Only text objects have a text state; the handle stands for the object itself.
  if (object == nullptr || object->type() != ObjectType::Text) return nullptr;
  return ToHandle<ZPD_TextState>(PartOf(object, HandleKind::TextState, object));
}

// ---- Objects of each type

// The matrix getter and the transform of each type, named after it.
#define HOSTSIM_TYPE_MATRIX_OPERATIONS(Type)                                         \
  void Host##Type##ObjectGetMatrix(ZPD_PageObject object, HostMatrixRecord* out) {   \
    GetMatrixOf(object, ObjectType::Type, out, "Host" #Type "ObjectGetMatrix");      \
  }                                                                                  \
  void Host##Type##ObjectTransform(ZPD_PageObject object, HostMatrixRecord matrix) { \
    TransformOf(object, ObjectType::Type, matrix, "Host" #Type "ObjectTransform");   \
  }
// Each line defines the matrix getter and the transform for one object type.
HOSTSIM_TYPE_MATRIX_OPERATIONS(Path)
HOSTSIM_TYPE_MATRIX_OPERATIONS(Image)
HOSTSIM_TYPE_MATRIX_OPERATIONS(Shading)
HOSTSIM_TYPE_MATRIX_OPERATIONS(Form)
#undef HOSTSIM_TYPE_MATRIX_OPERATIONS

// A text's matrix places its glyphs: the text matrix and the object's
// matrix together, as the text is drawn.
void HostTextObjectGetMatrix(ZPD_PageObject object_handle, HostMatrixRecord* out) {
  // A text object that does not resolve gives the identity matrix.
  const char* op = "HostTextObjectGetMatrix";
  if (!CheckOut(out, op)) return;
  PageObject* object = ResolveTyped(object_handle, ObjectType::Text, op);
  *out = object != nullptr ? TextSpaceMatrix(std::get<TextData>(object->data), object->matrix) : kIdentity;
}
void HostTextObjectTransform(ZPD_PageObject object, HostMatrixRecord matrix) {
  // The transform joins the object's matrix; the text matrix is left as it is.
  TransformOf(object, ObjectType::Text, matrix, "HostTextObjectTransform");
}

void HostPathObjectSetMatrix(ZPD_PageObject object_handle, HostMatrixRecord matrix) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectSetMatrix");
  if (object == nullptr) return;
  // All six numbers must be finite, else the call is reported and the matrix stays.
  const float numbers[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  if (!std::all_of(std::begin(numbers), std::end(numbers), [](float v) { return std::isfinite(v); })) {
    CurrentHost().Error("HostPathObjectSetMatrix: a matrix number is not finite");
    return;
  }
  // The given matrix replaces the old one instead of joining it; KeepMatrixInPageSpace decides
  // what is stored, and a refusal is recorded as an event.
  if (!KeepMatrixInPageSpace(matrix, &object->matrix)) RefuseLeavingPageSpace("HostPathObjectSetMatrix");
}

ZPD_Path HostPathObjectGetPath(ZPD_PageObject object_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectGetPath");
  if (object == nullptr) return nullptr;
  // The handle is bound to the object's PathData, which ResolvePath gives back.
  return ToHandle<ZPD_Path>(PartOf(object, HandleKind::Path, &std::get<PathData>(object->data)));
}

int32_t HostPathObjectGetFillMode(ZPD_PageObject object_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectGetFillMode");
  if (object == nullptr) return 0;
  const PathData& path = std::get<PathData>(object->data);
  // 0 for a path that is not filled; otherwise its fill rule.
  return path.fill ? path.fill_rule : 0;
}

void HostPathObjectCalcBoundingBox(ZPD_PageObject object_handle) {
  // Boxes follow the points at once here; the call only has to be valid.
  ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectCalcBoundingBox");
}

// ---- Paths

int32_t HostPathGetPointCount(ZPD_Path path_handle) {
  PathData* path = ResolvePath(path_handle, "HostPathGetPointCount");
  // 0 when the handle does not resolve.
  return path != nullptr ? static_cast<int32_t>(path->points.size()) : 0;
}

HostPathPoint* HostPathGetPoint(HostPathPoint* out, ZPD_Path path_handle, int32_t index) {
  if (!CheckOut(out, "HostPathGetPoint")) return out;
  *out = HostPathPoint{};
  PathData* path = ResolvePath(path_handle, "HostPathGetPoint");
  if (path == nullptr) return out;
  // A negative index or one past the end is reported with the path's point count.
  if (index < 0 || static_cast<size_t>(index) >= path->points.size()) {
    CurrentHost().Error("HostPathGetPoint: point " + std::to_string(index) + " of " +
                        std::to_string(path->points.size()));
    return out;
  }
  const PathPoint& p = path->points[static_cast<size_t>(index)];
  *out = HostPathPoint{p.x, p.y, p.flag};
  return out;
}

void HostPathTransform(ZPD_Path path_handle, HostMatrixRecord matrix) {
  // Points map under MapPoints' rules: moved back into the page space whole, or refused unchanged.
  if (PathData* path = ResolvePath(path_handle, "HostPathTransform")) MapPoints(&path->points, matrix, "HostPathTransform");
}

HostPageRect* HostPathGetBoundingBox(HostPageRect* out, ZPD_Path path_handle) {
  if (!CheckOut(out, "HostPathGetBoundingBox")) return out;
  *out = HostPageRect{};
  PathData* path = ResolvePath(path_handle, "HostPathGetBoundingBox");
  // A bad handle or an empty path gives the zeroed rectangle.
  if (path == nullptr || path->points.empty()) return out;
  *out = Box{path->points[0].x, path->points[0].y, path->points[0].x, path->points[0].y};
  for (const PathPoint& p : path->points) {
    out->left = std::min(out->left, p.x);
    out->right = std::max(out->right, p.x);
    out->bottom = std::min(out->bottom, p.y);
    out->top = std::max(out->top, p.y);
  }
  return out;
}

// ---- Clip paths: the host keeps an object's clip path as one path.

int32_t HostClipPathCountPaths(ZPD_ClipPath clip) {
  auto* points = CurrentHost().Resolve<std::vector<PathPoint>>(clip, HandleKind::ClipPath, "HostClipPathCountPaths");
  // One path at most: 1 while the clip path has points, otherwise 0.
  return points != nullptr && !points->empty() ? 1 : 0;
}

void HostClipPathClear(ZPD_ClipPath clip) {
  auto* points = CurrentHost().Resolve<std::vector<PathPoint>>(clip, HandleKind::ClipPath, "HostClipPathClear");
  // Clearing the points leaves the object unclipped.
  if (points != nullptr) points->clear();
}

int HostClipPathGetPath(ZPD_ClipPath clip, int32_t index, ZPD_Path path_handle) {
  auto* points = CurrentHost().Resolve<std::vector<PathPoint>>(clip, HandleKind::ClipPath, "HostClipPathGetPath");
  PathData* path = ResolvePath(path_handle, "HostClipPathGetPath");
  if (points == nullptr || path == nullptr) return 0;
  // The points are only copied into a path the plug-in made; a path belonging to a host object is
  // refused with an error.
  if (CurrentHost().FindPlugInObjectAs<FreePath>(FromHandle(path_handle)) == nullptr) {
    CurrentHost().Error("HostClipPathGetPath: the path is the host's, not one the plug-in made");
    return 0;
  }
  // Only index 0 exists; an empty clip path returns 0 and leaves the path unchanged.
  if (index != 0 || points->empty()) return 0;
  // The whole point list of the path is replaced by the clip path's.
  path->points = *points;
  return 1;
}

// ---- Graphic states

void HostGraphStateSetLineWidth(ZPD_GraphState state_handle, float width) {
  Host& host = CurrentHost();
  auto* state = ResolveGraphState(state_handle, "HostGraphStateSetLineWidth");
  if (state == nullptr) return;
  // !(width >= 0) catches NaN as well as negative widths; infinity is refused too.
  if (!(width >= 0) || !std::isfinite(width)) {
    host.Error("HostGraphStateSetLineWidth: line width " + std::to_string(width));
    return;
  }
  // Widths above kPageSpaceLimit are cut down to it.
  state->line_width = std::min(width, kPageSpaceLimit);
}

float HostGraphStateGetLineWidth(ZPD_GraphState state_handle) {
  auto* state = ResolveGraphState(state_handle, "HostGraphStateGetLineWidth");
  // 0 when the handle does not resolve.
  return state != nullptr ? state->line_width : 0;
}

// ---- Colour states, colours and colour spaces

void HostColorStateSetStrokeColor(ZPD_ColorState state, ZPD_ColorSpace space, const float* components, int32_t count) {
  SetColor(state, space, components, count, false, "HostColorStateSetStrokeColor");
}

void HostColorStateSetFillColor(ZPD_ColorState state, ZPD_ColorSpace space, const float* components, int32_t count) {
  SetColor(state, space, components, count, true, "HostColorStateSetFillColor");
}

ZPD_Color HostColorStateGetFillColor(ZPD_ColorState state) {
  return GetColor(state, true, "HostColorStateGetFillColor");
}

ZPD_Color HostColorStateGetStrokeColor(ZPD_ColorState state) {
  return GetColor(state, false, "HostColorStateGetStrokeColor");
}

int HostColorIsPattern(ZPD_Color color_handle) {
  const Color* color = ResolveColor(color_handle, "HostColorIsPattern");
  // 1 only for a colour that is set and is a pattern.
  return color != nullptr && color->pattern ? 1 : 0;
}

int HostColorGetRGB(ZPD_Color color_handle, int32_t* red, int32_t* green, int32_t* blue) {
  // All three outputs are checked before the colour is looked at.
  if (!CheckOut(red, "HostColorGetRGB") || !CheckOut(green, "HostColorGetRGB") || !CheckOut(blue, "HostColorGetRGB")) {
    return 0;
  }
  const Color* color = ResolveColor(color_handle, "HostColorGetRGB");
  // ColorToRgb decides whether a set colour can be given as RGB.
  return color != nullptr && ColorToRgb(*color, red, green, blue) ? 1 : 0;
}

ZPD_ColorSpace HostColorGetColorSpace(ZPD_Color color_handle) {
  const Color* color = ResolveColor(color_handle, "HostColorGetColorSpace");
  // A pattern colour has no colour space handle.
  if (color == nullptr || color->pattern) return nullptr;
  return ToHandle<ZPD_ColorSpace>(CurrentHost().ColorSpaceHandle(color->family));
}

int32_t HostColorGetComponents(ZPD_Color color_handle, float* components, int32_t capacity) {
  const Color* color = ResolveColor(color_handle, "HostColorGetComponents");
  // Nothing is written for a non-positive capacity, a null array or an unset colour.
  if (color == nullptr || capacity <= 0 || !CheckOut(components, "HostColorGetComponents")) return 0;
  int32_t count = 0;
  // Copies as many components as both the colour and the capacity allow: a 4-component colour with
  // capacity 2 gives 2.
  for (; count < capacity && static_cast<size_t>(count) < color->components.size(); ++count) {
    components[count] = color->components[static_cast<size_t>(count)];
  }
  return count;
}

ZPD_ColorSpace HostColorSpaceGetStock(int32_t family) {
  // Only families 1 to 3 have stock spaces; any other family gives null.
  if (family < 1 || family > 3) return nullptr;
  return ToHandle<ZPD_ColorSpace>(CurrentHost().ColorSpaceHandle(family));
}

int32_t HostColorSpaceGetFamily(ZPD_ColorSpace space_handle) {
  auto* space =
      CurrentHost().Resolve<ColorSpaceObject>(space_handle, HandleKind::ColorSpace, "HostColorSpaceGetFamily");
  // 0 when the handle does not resolve.
  return space != nullptr ? space->family : 0;
}

// ---- Text states and fonts

float HostTextStateGetFontHeight(ZPD_TextState state_handle) {
  PageObject* object =
      CurrentHost().Resolve<PageObject>(state_handle, HandleKind::TextState, "HostTextStateGetFontHeight");
  // 0 when the handle does not resolve as a text state.
  if (object == nullptr) return 0;
  // The size as shown: scaled by the text matrix's (b, d) and the length of
  // the object matrix's y axis.
  const Matrix& m = object->matrix;
  const TextData& text = std::get<TextData>(object->data);
  // A size of 12 with text matrix (b, d) = (0, 1) and object matrix (c, d) = (0, 2) shows as 12 ×
  // 1 × 2 = 24.
  return text.size * std::hypot(text.text_matrix[1], text.text_matrix[3]) * std::hypot(m.c, m.d);
}

}  // namespace hostsim::ops
