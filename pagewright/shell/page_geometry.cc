/*
 * Provides the geometry that page-object operations rely on: device-box arithmetic that widens to
 * 64 bits and saturates, angles read from matrices, and the matrices that move objects about a
 * point or between boxes and views. DeviceBoxToBoxMatrix and PageBoxToBoxMatrix work out scale
 * factors and the quarter turn between two views, and BoxToBox composes them as translate, turn,
 * scale, translate. TransformPageObject then applies the result through the host for each object
 * type, and path objects are rewritten so their matrix stays a pure rotation. The only state the
 * functions share is the constants below.
 */
#include "pagewright/shell/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pagewright/host/host_calls.h"

namespace pagewright {
namespace {

// Limits LimitFactor keeps scale factors within; a NaN or a magnitude under the lower bound
// becomes 0.0001.
constexpr float kSmallestFactor = 0.0001f;
constexpr float kLargestFactor = 10000.0f;
// A page extent this small stands for a collapsed box.
constexpr float kCollapsedExtent = 0.0001f;
// Stands in for a collapsed new extent so the factor stays finite and nonzero: with a new width of
// 0.00005 and an old width of 2, sx = 0.001 / 2 = 0.0005.
constexpr float kCollapsedExtentSubstitute = 0.001f;

// Keeps 64-bit sums of 32-bit coordinates in range, so INT32_MAX + 1 yields INT32_MAX instead of
// wrapping.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Subtracts in 64 bits, so right = INT32_MAX and left = INT32_MIN give 4294967295 without
// overflow.
int64_t Width(const HostDeviceRect& r) { return int64_t{r.right} - r.left; }
int64_t Height(const HostDeviceRect& r) { return int64_t{r.bottom} - r.top; }

// Uses the float kPi, so 90 degrees becomes about 1.5707963.
float Radians(int32_t degrees) { return static_cast<float>(degrees) * kPi / 180.0f; }

// The angle of an image vector against a unit axis, turned to 0..2 pi.
float AxisAngle(float axis_x, float axis_y, float image_x, float image_y, bool reflex) {
  // VectorAngle only spans 0..pi, and reflex picks the other side: an image pointing at -90
  // degrees gives 2 pi - pi/2 = 3 pi/2.
  const float angle = VectorAngle(axis_x, axis_y, image_x, image_y);
  return reflex ? 2 * kPi - angle : angle;
}

// The matrix with its translation set to zero maps the axis to (x, y).
void MapAxis(const HostMatrixRecord& matrix, float axis_x, float axis_y, float* x, float* y) {
  // Zeroing the offset lets only the linear part act on the axis vector; a translation would shift
  // the image and change the angle.
  HostMatrixRecord linear = matrix;
  linear.e = 0;
  linear.f = 0;
  *x = axis_x;
  *y = axis_y;
  HostMatrixTransformPoint(linear, axis_x, axis_y, x, y);
}

// The turn by D degrees that keeps box B in the positive quadrant.
HostMatrixRecord QuarterTurn(int32_t degrees, const HostPageRect& b) {
  // Float cos and sin of a quarter turn are not exactly 0 or 1, so the matrix carries tiny
  // residual terms.
  const float theta = Radians(degrees);
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  float tx = 0, ty = 0;
  // Shifts the box back into the positive quadrant after the turn. For a box 100 wide and 50 high
  // turned 90 degrees, (x, y) goes to (-y, x), which spans x -50..0, so tx = 50 brings it to
  // 0..50. Any other angle gets no shift.
  switch (degrees) {
    case 90: tx = b.top - b.bottom; break;
    case 180: tx = b.right - b.left, ty = b.top - b.bottom; break;
    case 270: ty = b.right - b.left; break;
    default: break;
  }
  return HostMatrixRecord{c, s, -s, c, tx, ty};
}

int32_t RotationDifference(ZPD_PageView source, ZPD_PageView target) {
  // The double modulo keeps negative differences in range: source 270 and target 0 give (-270 %
  // 360 + 360) % 360 = 90.
  return ((GetPageViewRotation(target) - GetPageViewRotation(source)) % 360 + 360) % 360;
}

float LimitFactor(float factor) {
  if (std::isnan(factor)) return kSmallestFactor;
  if (std::fabs(factor) < kSmallestFactor) return kSmallestFactor;
  if (std::fabs(factor) > kLargestFactor) return kLargestFactor;
  return factor;
}

bool IsCollapsed(float extent) { return std::fabs(extent) < kCollapsedExtent; }

float PageExtent(float extent) { return IsCollapsed(extent) ? kCollapsedExtentSubstitute : extent; }

// Scale factors from page extents: the new box against the old one as the
// turn by `difference` shows it (a quarter turn swaps its width and height).
// An axis the old box has no extent in keeps its scale: no factor takes
// nothing to something, and one that tried would scale a straight line's
// width by thousands.
void PageExtentFactors(const HostPageRect& old_box, const HostPageRect& new_box, int32_t difference, float* sx,
                       float* sy) {
  float old_width = old_box.right - old_box.left;
  float old_height = old_box.top - old_box.bottom;
  // After a quarter turn the old width lies along the new height. An old box of 100 x 50 turned 90
  // degrees into a 50 x 100 box gives sx = 50 / 50 and sy = 100 / 100, both 1.
  if (difference == 90 || difference == 270) std::swap(old_width, old_height);
  *sx = IsCollapsed(old_width) ? 1 : PageExtent(new_box.right - new_box.left) / old_width;
  *sy = IsCollapsed(old_height) ? 1 : PageExtent(new_box.top - new_box.bottom) / old_height;
}

// The page axes along which a box without extent is asked to get one: a
// resize there leaves the object where it is on that axis. A move (the
// new box as flat) and a move to a turned view go where they are sent.
struct FlatAxes {
  bool x = false;
  bool y = false;
};

// Only resizes within an unturned view count. For a horizontal line with old height 0 and new
// height 20, y is flat, so sy stays 1 and the bottom stays where it was.
FlatAxes ResizedFlatAxes(const HostPageRect& old_box, const HostPageRect& new_box, int32_t difference) {
  if (difference != 0) return FlatAxes{};
  return FlatAxes{IsCollapsed(old_box.right - old_box.left) && !IsCollapsed(new_box.right - new_box.left),
                  IsCollapsed(old_box.top - old_box.bottom) && !IsCollapsed(new_box.top - new_box.bottom)};
}

// The new box's corner, kept at the old one's along the flat axes.
HostPageRect AnchorFlatAxes(HostPageRect new_box, const HostPageRect& old_box, FlatAxes flat) {
  if (flat.x) new_box.left = old_box.left;
  if (flat.y) new_box.bottom = old_box.bottom;
  return new_box;
}

// translate(-B) [turn by D] scale(sx, sy) translate(P).
HostMatrixRecord BoxToBox(const HostPageRect& b, int32_t difference, float sx, float sy, const HostPageRect& p) {
  // The host applies the first matrix first, so the object goes to the origin, is turned and
  // scaled there, then is placed at P's bottom-left corner.
  HostMatrixRecord m = TranslationMatrix(-b.left, -b.bottom);
  if (difference != 0) m = ConcatMatrices(m, QuarterTurn(difference, b));
  m = ConcatMatrices(m, HostMatrixRecord{LimitFactor(sx), 0, 0, LimitFactor(sy), 0, 0});
  return ConcatMatrices(m, TranslationMatrix(p.left, p.bottom));
}

// Converts the device point to page space and wraps `middle` between translations to and from it,
// so the turn or shear leaves that page point fixed.
HostMatrixRecord AboutDevicePoint(ZPD_PageView view, DevicePoint point, const HostMatrixRecord& middle) {
  HostPagePoint p{0, 0};
  HostPageViewDeviceToPagePoint(&p, view, point.x, point.y);
  const HostMatrixRecord m = ConcatMatrices(TranslationMatrix(-p.x, -p.y), middle);
  return ConcatMatrices(m, TranslationMatrix(p.x, p.y));
}

HostMatrixRecord Rotation(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return HostMatrixRecord{c, s, -s, c, 0, 0};
}

void TransformPathObject(ZPD_PageObject object, const HostMatrixRecord& t) {
  HostMatrixRecord m = kIdentityMatrix;
  HostPathObjectGetMatrix(object, &m);
  const HostMatrixRecord n = ConcatMatrices(m, t);
  // When the x-axis and y-axis angles differ by more than 0.0001 radians, the combined matrix is
  // sheared or mirrored.
  const float theta = GetMatrixRotation(n);
  if (std::fabs(theta - GetMatrixYAxisRotation(n)) > 0.0001f) {
    // Sheared or mirrored: the host keeps the matrix as it is.
    HostPathObjectTransform(object, t);
    return;
  }
  const ZPD_Path path = HostPathObjectGetPath(object);
  // Without a path the object is left entirely unchanged, including its matrix.
  if (path == nullptr) return;
  // The new points are r⁻¹(n(p)) and the matrix becomes r, so drawing r over them reproduces n(p)
  // while the matrix keeps no scale or offset.
  const HostMatrixRecord r = Rotation(theta);
  HostMatrixRecord r_inverse = kIdentityMatrix;
  HostMatrixInverse(&r_inverse, r);
  HostPathObjectSetMatrix(object, r);
  HostPathTransform(path, n);
  HostPathTransform(path, r_inverse);
  const ZPD_GraphState state = HostPageObjectGetGraphState(object);
  if (state != nullptr) {
    // The line width is scaled by the same combined matrix; a non-finite result leaves the old
    // width in place.
    const float width = HostGraphStateGetLineWidth(state);
    const float scaled = HostMatrixTransformDistance(n, width);
    if (std::isfinite(scaled)) HostGraphStateSetLineWidth(state, scaled);
  }
  // The points changed, so the bounding box is recomputed.
  HostPathObjectCalcBoundingBox(object);
}

}  // namespace

HostDeviceRect NormalizeDeviceBox(const HostDeviceRect& box) {
  return HostDeviceRect{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                        std::max(box.top, box.bottom)};
}

// Works in 64 bits before saturating, so growing a box at the 32-bit edge clamps instead of
// wrapping.
HostDeviceRect InflateDeviceBox(const HostDeviceRect& box, int32_t pixels) {
  return HostDeviceRect{Saturate(int64_t{box.left} - pixels), Saturate(int64_t{box.top} - pixels),
                        Saturate(int64_t{box.right} + pixels), Saturate(int64_t{box.bottom} + pixels)};
}

bool IsDeviceBoxEmpty(const HostDeviceRect& box) { return Width(box) <= 0 || Height(box) <= 0; }

HostDeviceRect UnionDeviceBoxes(const HostDeviceRect& a, const HostDeviceRect& b) {
  // An empty box adds nothing: a = {0,0,0,0} with b = {10,10,20,20} gives b, not {0,0,20,20}. Two
  // empty boxes give all zeros.
  if (IsDeviceBoxEmpty(a)) return IsDeviceBoxEmpty(b) ? HostDeviceRect{0, 0, 0, 0} : b;
  if (IsDeviceBoxEmpty(b)) return a;
  return HostDeviceRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                        std::max(a.bottom, b.bottom)};
}

bool DeviceBoxesOverlap(const HostDeviceRect& a, const HostDeviceRect& b) {
  // The comparison is strict, so boxes that only touch at an edge, right = 10 against left = 10,
  // do not overlap.
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

HostDeviceRect OffsetDeviceBox(const HostDeviceRect& box, DevicePoint offset) {
  return HostDeviceRect{Saturate(int64_t{box.left} + offset.x), Saturate(int64_t{box.top} + offset.y),
                        Saturate(int64_t{box.right} + offset.x), Saturate(int64_t{box.bottom} + offset.y)};
}

int32_t TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // 2147483648.0f is 2^31 exactly, because INT32_MAX has no float form; casting any float at or
  // beyond it is undefined, so it saturates first.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

HostMatrixRecord ConcatMatrices(const HostMatrixRecord& first, const HostMatrixRecord& then) {
  HostMatrixRecord out = kIdentityMatrix;
  HostMatrixConcat(&out, first, then);
  return out;
}

HostMatrixRecord TranslationMatrix(float x, float y) { return HostMatrixRecord{1, 0, 0, 1, x, y}; }

// The comparison is exact, so a matrix that is only near the identity through float rounding still
// counts as a change.
bool IsIdentity(const HostMatrixRecord& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

HostDeviceRect GetObjectDeviceBox(ZPD_PageView view, ZPD_PageObject object) {
  HostPageRect page_box{0, 0, 0, 0};
  HostPageObjectGetBBox(&page_box, object);
  HostDeviceRect device{0, 0, 0, 0};
  HostPageViewPageRectToDevice(view, &page_box, &device);
  // The mapped corners may come out in either order, so the box is normalised.
  return NormalizeDeviceBox(device);
}

HostPageRect DeviceRectToPageRect(ZPD_PageView view, const HostDeviceRect& box) {
  HostPageRect page_box{0, 0, 0, 0};
  HostPageViewDeviceRectToPage(view, &box, &page_box);
  return page_box;
}

HostMatrixRecord GetObjectMatrix(ZPD_PageObject object) {
  HostMatrixRecord m = kIdentityMatrix;
  switch (HostPageObjectGetType(object)) {
    case kPageObjectText: HostTextObjectGetMatrix(object, &m); break;
    case kPageObjectPath: HostPathObjectGetMatrix(object, &m); break;
    case kPageObjectImage: HostImageObjectGetMatrix(object, &m); break;
    case kPageObjectShading: HostShadingObjectGetMatrix(object, &m); break;
    case kPageObjectForm: HostFormObjectGetMatrix(object, &m); break;
    default: break;
  }
  return m;
}

float VectorAngle(float x1, float y1, float x2, float y2) {
  const float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
  // `!(lengths > 0)` also catches NaN, so zero-length or non-finite input yields 0.
  if (!(lengths > 0) || !std::isfinite(lengths)) return 0;
  // Rounding can carry the cosine of parallel vectors just past 1.
  const float cosine = std::clamp((x1 * x2 + y1 * y2) / lengths, -1.0f, 1.0f);
  return std::isnan(cosine) ? 0 : std::acos(cosine);
}

float GetMatrixRotation(const HostMatrixRecord& matrix) {
  float x, y;
  MapAxis(matrix, 1, 0, &x, &y);
  // A rotation of 270 degrees maps (1, 0) to (0, -1): the angle is pi/2, and since y < 0 the
  // result is 3 pi/2.
  return AxisAngle(1, 0, x, y, y < 0);
}

float GetMatrixYAxisRotation(const HostMatrixRecord& matrix) {
  float x, y;
  MapAxis(matrix, 0, 1, &x, &y);
  // A counter-clockwise turn moves the y axis toward negative x, so x > 0 means the turn is past
  // pi. At 90 degrees (0, 1) maps to (-1, 0), which gives pi/2.
  return AxisAngle(0, 1, x, y, x > 0);
}

int32_t GetPageViewRotation(ZPD_PageView view) {
  HostMatrixRecord display = kIdentityMatrix;
  HostPageViewGetDisplayMatrix(&display, view);
  const float degrees = GetMatrixRotation(display) * 180.0f / kPi;
  // The angle is never negative, so adding 0.5 before truncating rounds to the nearest degree:
  // 89.7 becomes 90, and 359.6 becomes 360, which the modulo turns into 0.
  const int32_t n = TruncateToInt(degrees + 0.5f);
  return (n % 360 + 360) % 360;
}

HostMatrixRecord RotationAboutDevicePoint(ZPD_PageView view, DevicePoint point, float angle) {
  return AboutDevicePoint(view, point, Rotation(angle));
}

HostMatrixRecord ShearAboutDevicePoint(ZPD_PageView view, DevicePoint point, float angle) {
  return AboutDevicePoint(view, point, HostMatrixRecord{1, 0, std::tan(angle), 1, 0, 0});
}

void RotateObjectAboutDevicePoint(ZPD_PageObject object, ZPD_PageView view, DevicePoint point, float angle) {
  TransformPageObject(object, RotationAboutDevicePoint(view, point, angle));
}

void ShearObjectAboutDevicePoint(ZPD_PageObject object, ZPD_PageView view, DevicePoint point, float angle) {
  TransformPageObject(object, ShearAboutDevicePoint(view, point, angle));
}

HostMatrixRecord BoxToPointMatrix(const HostPageRect& box, HostPagePoint point, int32_t rotation) {
  HostMatrixRecord m = TranslationMatrix(-box.left, -box.bottom);
  // The box is only placed and turned, never scaled.
  if (rotation != 0) m = ConcatMatrices(m, QuarterTurn(rotation, box));
  return ConcatMatrices(m, TranslationMatrix(point.x, point.y));
}

HostMatrixRecord DeviceBoxToBoxMatrix(ZPD_PageView source, ZPD_PageObject object, const HostDeviceRect& old_box,
                                      ZPD_PageView target, const HostDeviceRect& new_box) {
  HostPageRect b{0, 0, 0, 0};
  HostPageObjectGetBBox(&b, object);
  const HostPageRect p = DeviceRectToPageRect(target, new_box);
  const int32_t difference = RotationDifference(source, target);
  // A view turned a quarter shows page x along its height.
  const bool upright = GetPageViewRotation(target) % 180 == 0;
  float sx, sy;
  // With both device boxes non-empty, the factors come from pixel ratios, and on a quarter-turned
  // target the ratios swap axes. Upright, 100 x 40 becoming 200 x 40 gives sx = 2 and sy = 1.
  if (!IsDeviceBoxEmpty(old_box) && !IsDeviceBoxEmpty(new_box)) {
    const float width_ratio = static_cast<float>(Width(new_box)) / static_cast<float>(Width(old_box));
    const float height_ratio = static_cast<float>(Height(new_box)) / static_cast<float>(Height(old_box));
    sx = upright ? width_ratio : height_ratio;
    sy = upright ? height_ratio : width_ratio;
  } else {
    // An empty device box has no ratio to give, so the factors come from page extents instead.
    PageExtentFactors(b, p, difference, &sx, &sy);
  }
  // An axis whose device extent did not change keeps its scale: a move never
  // rescales, not even an object too thin to span a pixel, whose page extent
  // the empty device box cannot tell.
  const bool same_width = Width(old_box) == Width(new_box);
  const bool same_height = Height(old_box) == Height(new_box);
  if (upright ? same_width : same_height) sx = 1;
  if (upright ? same_height : same_width) sy = 1;
  // Flat axes keep scale 1 and stay anchored at the old corner.
  const FlatAxes flat = ResizedFlatAxes(b, p, difference);
  if (flat.x) sx = 1;
  if (flat.y) sy = 1;
  if (sx == 1 && sy == 1 && difference == 0) {
    // A pure move goes by the device offset in page units, not to the pixel
    // grid the object's box was rounded to.
    const HostPageRect from = DeviceRectToPageRect(source, old_box);
    // Flat axes do not move. Otherwise the offset is the page distance between the new box and the
    // old device box mapped back to page space.
    return TranslationMatrix(flat.x ? 0 : p.left - from.left, flat.y ? 0 : p.bottom - from.bottom);
  }
  return BoxToBox(b, difference, sx, sy, AnchorFlatAxes(p, b, flat));
}

HostMatrixRecord PageBoxToBoxMatrix(ZPD_PageView source, const HostPageRect& old_box, ZPD_PageView target,
                                    const HostPageRect& new_box) {
  // The factors here come only from page extents; no device-size check forces them to 1.
  const int32_t difference = RotationDifference(source, target);
  float sx, sy;
  PageExtentFactors(old_box, new_box, difference, &sx, &sy);
  const FlatAxes flat = ResizedFlatAxes(old_box, new_box, difference);
  return BoxToBox(old_box, difference, sx, sy, AnchorFlatAxes(new_box, old_box, flat));
}

bool TransformObjectBetweenDeviceBoxes(ZPD_PageObject object, ZPD_PageView source, const HostDeviceRect& old_box,
                                       ZPD_PageView target, const HostDeviceRect& new_box) {
  const HostMatrixRecord matrix = DeviceBoxToBoxMatrix(source, object, old_box, target, new_box);
  // A matrix that changes nothing is not applied, and false reports that the object is unchanged.
  if (IsIdentity(matrix)) return false;
  TransformPageObject(object, matrix);
  return true;
}

bool TransformObjectBetweenDeviceBoxes(ZPD_PageObject object, ZPD_PageView view, const HostDeviceRect& old_box,
                                       const HostDeviceRect& new_box) {
  return TransformObjectBetweenDeviceBoxes(object, view, old_box, view, new_box);
}

void TransformObjectBetweenPageBoxes(ZPD_PageObject object, ZPD_PageView source, const HostPageRect& old_box,
                                     ZPD_PageView target, const HostPageRect& new_box) {
  TransformPageObject(object, PageBoxToBoxMatrix(source, old_box, target, new_box));
}

void TransformPageObject(ZPD_PageObject object, const HostMatrixRecord& matrix) {
  const int32_t type = HostPageObjectGetType(object);
  switch (type) {
    case kPageObjectText: HostTextObjectTransform(object, matrix); break;
    case kPageObjectPath: TransformPathObject(object, matrix); break;
    case kPageObjectImage: HostImageObjectTransform(object, matrix); break;
    case kPageObjectShading: HostShadingObjectTransform(object, matrix); break;
    case kPageObjectForm: HostFormObjectTransform(object, matrix); break;
    // Other types return before the clip-path step, so they are left untouched.
    default: return;
  }
  // The clip path goes with the object, except a shading's.
  if (type != kPageObjectShading && HostPageObjectHasClipPath(object) != 0) HostPageObjectTransform(object, matrix);
}

void RefreshDocumentViews(ZPD_PageView view, const HostDeviceRect* rect) {
  const ZPD_Document document = HostPageViewGetDocument(view);
  // A view without a document redraws nothing.
  if (document == nullptr) return;
  const int32_t count = HostDocCountViews(document);
  for (int32_t i = 0; i < count; ++i) {
    const ZPD_DocView doc_view = HostDocGetView(document, i);
    if (doc_view == nullptr) continue;
    // The rectangle is used only when the document has at most one view; otherwise every view is
    // refreshed whole.
    if (count <= 1 && rect != nullptr) {
      HostDocViewInvalidateRect(doc_view, rect->left, rect->top, rect->right, rect->bottom);
    } else {
      HostDocViewRefresh(doc_view);
    }
  }
}

}  // namespace pagewright
