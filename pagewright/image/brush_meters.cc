/*
 * Builds the dab masks of the brush meters declared in the header: each BuildBrushMask records the
 * tool's settings in the meter and fills a DabMask of flags and byte weights. Brush, Clone Stamp,
 * the Brush eraser, Dodge and Burn share BuildSoftMask. It uses fixed tables for diameters 1 to 3
 * and otherwise weighs each pixel by the meter's SoftEdgeWeight against a hardness threshold. The
 * eraser's Block and Pencil modes fill their masks directly. Spot healing rasterises an ellipse
 * path through a host bitmap device and weighs the covered pixels with a raised cosine on each
 * axis. Every builder runs Allocate first, so both vectors are resized and zeroed before anything
 * is written.
 */
#include "pagewright/image/brush_meters.h"

#include <cmath>

#include "pagewright/host/host_owned.h"
#include "pagewright/image/path_object.h"

namespace pagewright {
namespace {

constexpr double kTwoPi = 6.2831853073;
constexpr double kPi = 3.14159265365;

// The fixed masks of diameters 1, 2 and 3, row by row.
constexpr uint8_t kMask2[] = {128, 51, 51, 26};
constexpr uint8_t kMask3[] = {12, 53, 12, 53, 255, 53, 12, 53, 12};
constexpr uint8_t kMask5[] = {1, 2, 5, 2, 1, 2, 35, 95, 35, 2, 5, 95, 255, 95, 5, 2, 35, 95, 35, 2, 1, 2, 5, 2, 1};

// Negative sizes count as zero for the vectors, but width and height are stored as given. Both
// vectors are zeroed, so a pixel no builder touches stays outside with weight 0.
void Allocate(DabMask* mask, int32_t width, int32_t height) {
  mask->width = width;
  mask->height = height;
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  mask->flags.assign(count, 0);
  mask->values.assign(count, 0);
}

// The soft mask of Brush, Clone Stamp, Eraser (Brush mode), Dodge and Burn,
// scaled by s (the flow or the strength).
void BuildSoftMask(IDIB_BufMeter* meter, int32_t diameter_across, int32_t diameter_down, int32_t hardness, int32_t s,
                   DabMask* mask) {
  // Example: diameters 10 and 10 give a 13 x 13 mask.
  const int32_t width = BrushMaskSize(diameter_across), height = BrushMaskSize(diameter_down);
  Allocate(mask, width, height);
  // Diameters 1, 2 and 3 take the fixed tables of 4, 9 and 25 entries, matching mask sizes 2, 3
  // and 5.
  const uint8_t* table = diameter_across == 1 ? kMask2 : diameter_across == 2 ? kMask3 : diameter_across == 3 ? kMask5
                                                                                                            : nullptr;
  if (table != nullptr) {
    // The fixed tables are square: callers pass the same diameter twice.
    for (size_t i = 0; i < mask->values.size() && static_cast<int32_t>(i) < width * width; ++i) {
      mask->flags[i] = 1;
      // Each table weight is scaled by s / 255: s 255 keeps the table as it is, and s 128 turns
      // 255 into 128.
      mask->values[i] = static_cast<uint8_t>(table[i] * s / 255);
    }
    return;
  }
  // Example: width 13 and hardness 255 give t 205 and an edge of about 0.196. Weights above the
  // edge get full strength; smaller ones are rescaled to w / edge.
  const int32_t t = HardnessThreshold(width, hardness);
  const double edge = 1 - t / 255.0;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      // The distance runs from the pixel's top-left corner to the mask's centre at width / 2 and
      // height / 2, computed in doubles.
      const double distance = std::sqrt((c - width * 0.5) * (c - width * 0.5) + (r - height * 0.5) * (r - height * 0.5));
      // width / 2 is integer division, so width 13 keeps only pixels nearer than 6. Pixels outside
      // keep flag 0 and weight 0 from Allocate.
      if (!(width / 2 > distance)) continue;
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c);
      const double w = meter->SoftEdgeWeight(width, distance);
      // The edge <= 0 test guards the division. For the raised-cosine weights the factor lies in
      // 0..1.
      const double factor = w > edge || edge <= 0 ? 1.0 : w / edge;
      mask->flags[i] = 1;
      // With the factor in 0..1, the stored weight stays within 0..s.
      mask->values[i] = static_cast<uint8_t>(factor * s);
    }
  }
}

// Pencil: the square of the diameter; 4 and 5 lose their corners, larger
// sizes are discs.
bool PencilInside(int32_t size, int32_t c, int32_t r) {
  // Sizes 3 and below fill the whole square.
  if (size <= 3) return true;
  if (size <= 5) {
    const bool edge_c = c == 0 || c == size - 1, edge_r = r == 0 || r == size - 1;
    // Sizes 4 and 5 drop only the four corner cells.
    return !(edge_c && edge_r);
  }
  const int32_t k = size / 2;
  // Odd sizes test the distance from the centre cell against half the size. Example: size 7 with k
  // 3 excludes (0,1) at 3.6 and keeps (0,2) at 3.16.
  if (size % 2 == 1) return std::sqrt(double(c - k) * (c - k) + double(r - k) * (r - k)) <= size * 0.5;
  // Even sizes always keep the two middle lines, row k and column k.
  if (c == k || r == k) return true;
  // The offset maps each half onto the same distances: size 6 gives -2, -1, 0 | 0, 1, 2. Corner
  // (0,0) lands at (-2,-2), distance 2.83 > 2.5, so it is outside.
  const auto offset = [k](int32_t p) { return p < k ? p - k + 1 : p - k; };
  const double oc = offset(c), orow = offset(r);
  return std::sqrt(oc * oc + orow * orow) <= (size - 1) * 0.5;
}

}  // namespace

// Diameters of 0 or below fall to the default case: 0 gives 3, and -5 gives -2, which Allocate
// treats as an empty mask.
int32_t BrushMaskSize(int32_t diameter) {
  switch (diameter) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 5;
    case 4: return 7;
    default: return diameter + 3;
  }
}

// Below size 6 the threshold is 0, so edge is 1 and the factor is the raw weight. Example: size 7
// and hardness 255 give 2.5 / 7 * 255 = 91.
int32_t HardnessThreshold(int32_t size, int32_t hardness) {
  double t = 0;
  if (size > 20) {
    t = (size - 1.5) / size * hardness;
  } else if (size >= 11) {
    t = (size - 2.5) / size * hardness;
  } else if (size >= 6) {
    t = (size - 4.5) / size * hardness;
  }
  // For a hardness up to 255, t stays below 255, so the byte cast keeps the truncated value.
  return static_cast<uint8_t>(static_cast<int32_t>(t));
}

// Each branch is continuous where its pieces meet. For sizes up to 8, both formulas give 0.5 at x
// = 3d/16; in the middle band, both give 0.5 at x = 7d/34. All branches reach 0 at x = d/2. Above
// size 16 the peak at x = 0 is 0.9 instead of 1.
double RaisedCosineWeight(int32_t size, double x) {
  const double d = size;
  if (size > 16) return (std::cos(kTwoPi * x / d) + 1) / 2 * 0.9;
  if (size <= 8) {
    if (x <= 3 * d / 16) return (std::cos(kTwoPi * x / (3 * d / 4)) + 1) / 2;
    return (std::cos(kTwoPi * (x + d / 8) / (5 * d / 4)) + 1) / 2;
  }
  if (x <= 7 * d / 34) return (std::cos(kTwoPi * x / (14 * d / 17)) + 1) / 2;
  return (std::cos(kTwoPi * (x + 3 * d / 34) / (20 * d / 17)) + 1) / 2;
}

// Flow scales the mask; opacity, the blend code and the step spacing are only stored, for the
// stroke walk to read.
void CIE_DIBufPaintMeter::BuildBrushMask(uint8_t flow_byte, uint8_t opacity_byte, int32_t diameter_across,
                                         int32_t diameter_down, int32_t blend_code, int32_t hardness,
                                         double step_spacing) {
  diameter_ = diameter_across;
  hardness_ = static_cast<uint8_t>(hardness);
  step_spacing_ = step_spacing;
  flow = flow_byte;
  opacity = opacity_byte;
  mode_ = blend_code;
  // The hardness passed on is the value already truncated to a byte, so the threshold sees at most
  // 255.
  BuildSoftMask(this, diameter_across, diameter_down, hardness_, flow, &mask);
}

// mode_ is written after the switch, for every mode including unknown codes, which build the Brush
// mask.
void CIE_DIBufEraserMeter::BuildBrushMask(uint8_t flow_byte, uint8_t opacity_byte, int32_t diameter_across,
                                          int32_t diameter_down, int32_t eraser_mode, int32_t hardness,
                                          double step_spacing) {
  hardness_ = static_cast<uint8_t>(hardness);
  diameter_ = diameter_across;
  switch (eraser_mode) {
    case 0:  // Block: whatever the diameter
      // Block ignores the diameter and hardness weights, and leaves flow, opacity and the step
      // spacing as they were.
      Allocate(&mask, 20, 20);
      std::fill(mask.flags.begin(), mask.flags.end(), 1);
      std::fill(mask.values.begin(), mask.values.end(), 255);
      break;
    case 1: {  // Pencil
      opacity = opacity_byte;
      step_spacing_ = step_spacing;
      // Negative diameters become 0, so the loops below run over nonnegative sizes.
      Allocate(&mask, std::max(diameter_across, 0), std::max(diameter_down, 0));
      for (int32_t r = 0; r < mask.height; ++r) {
        for (int32_t c = 0; c < mask.width; ++c) {
          const size_t i = static_cast<size_t>(r) * static_cast<size_t>(mask.width) + static_cast<size_t>(c);
          const bool inside = PencilInside(mask.width, c, r);
          // For sizes 4 and 5 the corner cells also get the opacity weight but keep flag 0, so
          // only the flag excludes them.
          if (inside || mask.width == 4 || mask.width == 5) mask.values[i] = opacity;
          mask.flags[i] = inside ? 1 : 0;
        }
      }
      break;
    }
    default:  // Brush
      flow = flow_byte;
      opacity = opacity_byte;
      step_spacing_ = step_spacing;
      BuildSoftMask(this, diameter_across, diameter_down, hardness_, flow, &mask);
      break;
  }
  mode_ = eraser_mode;
}

// The mask is scaled by the public strength field, which must be set before this call. Exposure
// and range are only stored.
void CIE_DIBufDodgeMeter::BuildBrushMask(int32_t diameter_across, int32_t diameter_down, uint8_t exposure,
                                         int32_t range, int32_t hardness, double step_spacing) {
  diameter_ = diameter_across;
  hardness_ = static_cast<uint8_t>(hardness);
  step_spacing_ = step_spacing;
  exposure_ = exposure;
  range_ = range;
  BuildSoftMask(this, diameter_across, diameter_down, hardness_, strength, &mask_);
}

namespace {

// A circle of radius W / 2 in eight Bezier arcs, mapped to an ellipse W wide
// and H high with its top-left at (0, 0).
void BuildEllipsePath(CIE_PathObject* path, int32_t width, int32_t height) {
  // 25 points: one move plus eight arcs of three points each. k is the length of the tangent
  // handle at each arc end, set against a radius of width / 2.
  const double r = width * 0.5, k = 0.27 * r;
  path->SetPointCount(25);
  path->SetPoint(0, static_cast<float>(r), 0, kPathMoveTo);
  for (int n = 0; n < 8; ++n) {
    const double a0 = n * kPi / 4, a1 = (n + 1) * kPi / 4;
    const int32_t i = 1 + 3 * n;
    path->SetPoint(i, static_cast<float>(r * std::cos(a0) - k * std::sin(a0)),
                   static_cast<float>(r * std::sin(a0) + k * std::cos(a0)), kPathBezierTo);
    path->SetPoint(i + 1, static_cast<float>(r * std::cos(a1) + k * std::sin(a1)),
                   static_cast<float>(r * std::sin(a1) - k * std::cos(a1)), kPathBezierTo);
    path->SetPoint(i + 2, static_cast<float>(r * std::cos(a1)), static_cast<float>(r * std::sin(a1)), kPathBezierTo);
  }
  for (int32_t i = 0; i < 25; ++i) {
    const double x = path->GetPointX(i), y = path->GetPointY(i);
    // Shifts by width / 2 (integer division) and scales y by height / width. Example: width 10 and
    // height 6 move (5, 0) to (10, 3) and (0, 5) to (5, 6).
    path->SetPoint(i, static_cast<float>(x + width / 2), static_cast<float>(y * height / width + height / 2),
                   path->GetPointFlag(i));
  }
}

}  // namespace

void CIE_DIBufSpothealingMeter::BuildBrushMask(int32_t width, int32_t height) {
  // Allocate runs before the early returns, so a failed build still leaves a zeroed mask of the
  // requested size.
  Allocate(&mask, width, height);
  if (width <= 0 || height <= 0) return;
  CIE_PathObject path;
  BuildEllipsePath(&path, width, height);
  HostOwned<HostGraphStateDestroy> state(HostGraphStateNew());
  // The line width comes from mapping one unit through the inverse of the identity matrix used for
  // drawing.
  HostMatrixRecord identity{1, 0, 0, 1, 0, 0}, inverse{};
  HostMatrixInverse(&inverse, identity);
  HostGraphStateSetLineWidth(state.get(), HostMatrixTransformDistance(inverse, 1.0f));
  HostOwned<HostRenderDeviceDestroy> device(HostBitmapDeviceNew());
  if (!device || !HostBitmapDeviceCreate(device.get(), width, height, 264, 0)) return;
  ZPD_Bitmap bitmap = HostRenderGetDeviceBitmap(device.get());
  HostBitmapClear(bitmap, 0);
  HostRenderDrawPath(device.get(), path.handle(), identity, state.get(), 0xFFFF0000, 0xFFFF0000, 1, 0, 0, 0);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      // The bitmap was cleared to 0, so a zero pixel was not covered by the filled path.
      if (HostBitmapGetPixel(bitmap, c, r) == 0) continue;
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c);
      mask.flags[i] = 1;
      // The weight is the product of a raised cosine on each axis. The centre column c = width / 2
      // gives 1; column 0 gives (1 + cos(-π)) / 2 = 0.
      mask.values[i] = static_cast<uint8_t>(255 * ((1 + std::cos(kTwoPi * (c - width * 0.5) / width)) / 2) *
                                            ((1 + std::cos(kTwoPi * (r - height * 0.5) / height)) / 2));
    }
  }
}

}  // namespace pagewright
