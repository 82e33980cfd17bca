// Host operations that build and style objects: new page objects, paths
// appended to paths and clip paths, dash patterns, miter limits, opacity,
// the stroke and fill of path objects, and giving back render devices.
#include <cmath>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

// Dash arrays longer than this are refused (a PDF viewer draws no more).
constexpr int32_t kMostDashes = 1024;

// Builds page objects and edits the paths, clips, graphic states and opacity of existing ones,
// stopping when a handle fails to resolve. Values out of range are reported through the host's
// Error and leave the target as it was, except that a path append can stop partway. Dash patterns
// take two calls in order: HostGraphStateSetDashCount sizes the array, then
// HostGraphStateSetDashArray reads that many floats from the caller. Alpha setters go through a
// general-state handle that resolves to the page object itself.
bool IsFiniteNonNegative(float value) { return std::isfinite(value) && value >= 0; }

void SetAlpha(ZPD_GeneralState state, float alpha, float PageObject::*field, const char* op) {
  Host& host = CurrentHost();
  // The general-state handle resolves as a PageObject, since HostPageObjectGetGeneralState
  // registers the object itself under that kind.
  auto* object = host.Resolve<PageObject>(state, HandleKind::GeneralState, op);
  if (object == nullptr) return;
  // Written as a negated range test so NaN, for which both comparisons are false, is refused along
  // with values outside 0 to 1.
  if (!(alpha >= 0 && alpha <= 1)) return host.Error(std::string(op) + ": alpha " + std::to_string(alpha));
  // The member pointer picks the field: opacity for fill alpha, stroke_opacity for stroke alpha.
  object->*field = alpha;
}

}  // namespace

ZPD_PageObject HostPageObjectNew(int32_t type) {
  Host& host = CurrentHost();
  // A positive new_objects_to_refuse makes that many following calls fail, one per call, recorded
  // as an event rather than an error.
  if (host.new_objects_to_refuse > 0) {
    --host.new_objects_to_refuse;
    host.Event("HostPageObjectNew: refused");
    return nullptr;
  }
  auto object = std::make_unique<PageObject>();
  switch (type) {
    case kPageObjectText: object->data = TextData{}; break;
    case kPageObjectPath:
      object->data = PathData{};
      // New path objects start with a device-gray stroke color of 0.
      object->stroke_color = Color{kColorFamilyDeviceGray, {0.0f}};
      break;
    case kPageObjectImage: object->data = ImageData{1, 1}; break;
    case kPageObjectShading: object->data = ShadingData{}; break;
    case kPageObjectForm: object->data = FormData{}; break;
    default: host.Error("HostPageObjectNew: unknown object type " + std::to_string(type)); return nullptr;
  }
  // The host takes the object through AddLooseObject, and the handle it returns is passed back.
  return ToHandle<ZPD_PageObject>(host.AddLooseObject(std::move(object)));
}

void HostPageObjectCalcBoundingBox(ZPD_PageObject object) {
  // Boxes follow the contents at once here; the call only has to be valid.
  ResolveObject(object, "HostPageObjectCalcBoundingBox");
}

void HostShadingObjectCalcBoundingBox(ZPD_PageObject object) {
  // Besides resolving, this checks that the object is a shading.
  ResolveTyped(object, ObjectType::Shading, "HostShadingObjectCalcBoundingBox");
}

ZPD_GeneralState HostPageObjectGetGeneralState(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectGetGeneralState");
  if (object == nullptr) return nullptr;
  return ToHandle<ZPD_GeneralState>(object->PartHandle(&CurrentHost().handles(), HandleKind::GeneralState, object));
}

void HostGeneralStateSetFillAlpha(ZPD_GeneralState state, float alpha) {
  SetAlpha(state, alpha, &PageObject::opacity, "HostGeneralStateSetFillAlpha");
}

void HostGeneralStateSetStrokeAlpha(ZPD_GeneralState state, float alpha) {
  SetAlpha(state, alpha, &PageObject::stroke_opacity, "HostGeneralStateSetStrokeAlpha");
}

void HostPathObjectSetStroke(ZPD_PageObject object_handle, int stroke) {
  if (PageObject* object = ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectSetStroke")) {
    std::get<PathData>(object->data).stroke = stroke != 0;
  }
}

void HostPathObjectSetFillMode(ZPD_PageObject object_handle, int32_t fill_mode) {
  Host& host = CurrentHost();
  PageObject* object = ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectSetFillMode");
  if (object == nullptr) return;
  if (fill_mode < 0 || fill_mode > 2) return host.Error("HostPathObjectSetFillMode: mode " + std::to_string(fill_mode));
  PathData& path = std::get<PathData>(object->data);
  // Mode 0 turns fill off but keeps the previous fill_rule; 1 or 2 turn it on and store the rule.
  // For example, mode 2 then mode 0 leaves fill false with fill_rule 2.
  path.fill = fill_mode != 0;
  if (fill_mode != 0) path.fill_rule = fill_mode;
}

// ---- Paths

void HostPathAppend(ZPD_Path path_handle, ZPD_Path other_handle, const HostMatrixRecord* matrix) {
  Host& host = CurrentHost();
  PathData* path = ResolvePath(path_handle, "HostPathAppend");
  PathData* other = ResolvePath(other_handle, "HostPathAppend");
  if (path == nullptr || other == nullptr) return;
  // The combined count is capped at 16777216 points and checked before any point is added.
  if (path->points.size() + other->points.size() > (size_t{1} << 24)) {
    return host.Error("HostPathAppend: a path of more than 16777216 points");
  }
  const std::vector<PathPoint> added = other->points;  // the path may be appended to itself
  for (PathPoint p : added) {
    if (matrix != nullptr) {
      TransformPoint(*matrix, p.x, p.y, &p.x, &p.y);
      // A non-finite mapped point stops the append with an error; the points pushed before it stay
      // in the path.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return host.Error("HostPathAppend: a mapped point is not finite");
      // A path stays within the page space the document form holds.
      p.x = ClampToPageSpace(p.x);
      p.y = ClampToPageSpace(p.y);
    }
    path->points.push_back(p);
  }
}

void HostClipPathAppendPath(ZPD_ClipPath clip, ZPD_Path path_handle, int32_t fill_mode, int32_t flag) {
  Host& host = CurrentHost();
  auto* points = host.Resolve<std::vector<PathPoint>>(clip, HandleKind::ClipPath, "HostClipPathAppendPath");
  PathData* path = ResolvePath(path_handle, "HostClipPathAppendPath");
  if (points == nullptr || path == nullptr) return;
  // Only fill modes 1 and 2 with flag 0 are accepted; the mode is validated but not stored, and
  // the points are appended without any transformation.
  if ((fill_mode != 1 && fill_mode != 2) || flag != 0) {
    return host.Error("HostClipPathAppendPath: fill mode " + std::to_string(fill_mode) + ", flag " +
                      std::to_string(flag));
  }
  // The clip keeps one path; the figures added join it.
  points->insert(points->end(), path->points.begin(), path->points.end());
}

// ---- Graphic states

void HostGraphStateSetDashCount(ZPD_GraphState state_handle, int32_t count) {
  Host& host = CurrentHost();
  GraphState* state = ResolveGraphState(state_handle, "HostGraphStateSetDashCount");
  if (state == nullptr) return;
  if (count < 0 || count > kMostDashes) return host.Error("HostGraphStateSetDashCount: " + std::to_string(count));
  // Resizes to count zeros, discarding any earlier dashes; count 0 clears the pattern.
  state->dashes.assign(static_cast<size_t>(count), 0.0f);
}

void HostGraphStateSetDashArray(ZPD_GraphState state_handle, const float* dashes) {
  Host& host = CurrentHost();
  GraphState* state = ResolveGraphState(state_handle, "HostGraphStateSetDashArray");
  // With no dashes sized, the call returns before touching the caller's pointer, so SetDashCount
  // must come first, and the caller's array must then hold at least that many floats.
  if (state == nullptr || state->dashes.empty()) return;
  if (dashes == nullptr) return host.Error("HostGraphStateSetDashArray: no dashes");
  // Every entry is checked before any is stored, so one bad dash leaves the old pattern in place.
  for (size_t i = 0; i < state->dashes.size(); ++i) {
    if (!IsFiniteNonNegative(dashes[i])) return host.Error("HostGraphStateSetDashArray: dash " + std::to_string(dashes[i]));
  }
  state->dashes.assign(dashes, dashes + state->dashes.size());
}

void HostGraphStateSetMiterLimit(ZPD_GraphState state_handle, float limit) {
  Host& host = CurrentHost();
  GraphState* state = ResolveGraphState(state_handle, "HostGraphStateSetMiterLimit");
  if (state == nullptr) return;
  // Negative, infinite and NaN limits are refused.
  if (!IsFiniteNonNegative(limit)) return host.Error("HostGraphStateSetMiterLimit: " + std::to_string(limit));
  state->miter_limit = limit;
}

// ---- Render devices

void HostRenderDeviceDestroy(ZPD_RenderDevice device) {
  Host& host = CurrentHost();
  // A device found as a BitmapDevice plug-in object goes to the bitmap destroyer; any other handle
  // is passed to the Windows device destroyer.
  if (host.FindPlugInObjectAs<BitmapDevice>(FromHandle(device)) != nullptr) return HostBitmapDeviceDestroy(device);
  HostWindowsDeviceDestroy(device);
}

}  // namespace hostsim::ops
