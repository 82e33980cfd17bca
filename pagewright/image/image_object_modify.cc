/*
 * Adapts the editor's objects to plain pixel routines. Each CIE_ImageObjectModify method turns its
 * working image, its helper images (base, buffer, history), the selection and the tool's meter
 * into BitmapView, MaskView, SelectionView and StrokeMeter values. It then calls the matching free
 * function of the pagewright namespace and stores the rectangle it reports in changed_rect. The
 * views alias the host bitmaps' rows, so the routines write the bitmaps directly. After a walk or
 * a stroke start, stroke methods copy the running state (weight scale, last vertical, points,
 * offset) back into the meter so the next call continues from it; single dabs leave the meter
 * unchanged.
 */
#include "pagewright/image/image_object_modify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_bucket.h"
#include "pagewright/image/pixel_filters.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_strokes.h"

namespace pagewright {

// A null bitmap gives a default-constructed view, which the callers below test by its buffer.
BitmapView ViewOfBitmap(ZPD_Bitmap bitmap) {
  BitmapView view;
  if (bitmap == nullptr) return view;
  view.format = HostBitmapGetFormat(bitmap);
  view.width = HostBitmapGetWidth(bitmap);
  view.height = HostBitmapGetHeight(bitmap);
  view.pitch = HostBitmapGetPitch(bitmap);
  // The bitmaps are the plug-in's own: their rows may be written.
  view.buffer = const_cast<uint8_t*>(HostBitmapGetBuffer(bitmap));
  return view;
}

namespace {

// An object that is null or holds no image gives the same default view, so every routine can
// receive it.
BitmapView ViewOf(const CIE_ImageObjectModify* object) {
  if (object == nullptr || !object->image) return BitmapView{};
  return ViewOfBitmap(object->image->bitmap());
}

// Only one-byte-per-pixel formats are read as masks; any other format, or a bitmap without rows,
// gives an empty MaskView.
MaskView MaskOfBitmap(ZPD_Bitmap bitmap) {
  const BitmapView view = ViewOfBitmap(bitmap);
  if (view.buffer == nullptr || ImageBytesPerPixel(view.format) != 1) return MaskView{};
  return MaskView{view.buffer, view.width, view.height, view.pitch};
}

MaskView MaskOf(const CIE_ImageObject* image) {
  return image != nullptr ? MaskOfBitmap(image->bitmap()) : MaskView{};
}

// The selection as the loops read it; a Magic Wand box counts its last column
// and row.
SelectionView ViewOfSelection(const CIE_ImageSelection& selection) {
  SelectionView view;
  view.active = selection.active != 0;
  view.kind = selection.kind;
  view.origin_x = selection.origin_x;
  view.origin_y = selection.origin_y;
  // A box from left 10 to right 19 is 10 columns wide for kSelectionRegion and 9 for other kinds.
  // The sums are clamped in 64 bits, so an inverted box gives 0 and extreme values cannot
  // overflow.
  const int32_t extra = selection.kind == kSelectionRegion ? 1 : 0;
  view.box_width = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{selection.box.right} - selection.box.left + extra, 0, INT32_MAX));
  view.box_height = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{selection.box.bottom} - selection.box.top + extra, 0, INT32_MAX));
  // The selection mask is read only when it is a one-byte format; otherwise the view carries an
  // empty mask.
  view.mask = MaskOf(selection.selection_mask.get());
  return view;
}

// Copies the four edges field for field; both sides keep right and bottom in the same slots.
HostDeviceRect ToRect(const PixelRect& r) { return HostDeviceRect{r.left, r.top, r.right, r.bottom}; }

// The selection view held for one operation, or none.
class SelectionArg {
 public:
  // The view is held by value, so the pointer from get() is valid as long as this object lives. In
  // the filter calls below it is a temporary that lasts until the end of the full expression,
  // which covers the whole call.
  explicit SelectionArg(const CIE_ImageSelection* selection) {
    if (selection != nullptr) view_ = ViewOfSelection(*selection), present_ = true;
  }
  const SelectionView* get() const { return present_ ? &view_ : nullptr; }

 private:
  SelectionView view_;
  bool present_ = false;
};

StrokePoint ToStrokePoint(const CIE_Point& p) { return StrokePoint{p.x, p.y, p.fx, p.fy}; }

// Null entries in the meter's point list are skipped. Spacing is read here, but PointsToMeter
// writes back only the points and offset, since the routines do not change the spacing.
void PointsFromMeter(IDIB_BufMeter& meter, StrokeMeter* out) {
  out->points.clear();
  for (const auto& p : meter.stroke_points) {
    if (p) out->points.push_back(ToStrokePoint(*p));
  }
  out->step_spacing = meter.GetStepSpacing();
  out->stroke_offset = meter.GetStrokeOffset();
}

void PointsToMeter(const StrokeMeter& in, IDIB_BufMeter& meter) {
  // The meter's points are replaced as a whole by the routine's list, each as a newly allocated
  // point.
  meter.ClearPoints();
  for (const StrokePoint& p : in.points) {
    auto point = std::make_unique<CIE_Point>();
    point->x = p.x, point->y = p.y, point->fx = p.fx, point->fy = p.fy;
    meter.stroke_points.push_back(std::move(point));
  }
  meter.SetStrokeOffset(in.stroke_offset);
}

void MaskFields(const DabMask& mask, StrokeMeter* out) {
  // Flags and values must both hold W x H bytes, or the dab has no cells.
  const size_t cells = static_cast<size_t>(std::max(mask.width, 0)) * static_cast<size_t>(std::max(mask.height, 0));
  const bool whole = mask.flags.size() >= cells && mask.values.size() >= cells;
  out->width = whole ? mask.width : 0;
  out->height = whole ? mask.height : 0;
  out->flags = mask.flags.data();
  out->values = mask.values.data();
}

// The meter fields the strokes read, and the running state they write back.
template <class Meter>
StrokeMeter PaintFields(Meter& meter) {
  // last_vertical travels as a uintptr_t in the meter and as an int32_t in the fields, cast each
  // way.
  StrokeMeter out;
  MaskFields(meter.mask, &out);
  out.flow = meter.flow;
  out.opacity = meter.opacity;
  out.mode = meter.mode();
  out.weight_scale = meter.weight_scale;
  out.last_vertical = static_cast<int32_t>(meter.last_vertical);
  PointsFromMeter(meter, &out);
  return out;
}

template <class Meter>
void PaintFieldsBack(const StrokeMeter& in, Meter& meter) {
  // Only the running state is written back; flow, opacity, mode and the mask stay as the meter had
  // them.
  meter.weight_scale = in.weight_scale;
  meter.last_vertical = static_cast<uintptr_t>(in.last_vertical);
  PointsToMeter(in, meter);
}

// The dodge meter keeps weight scale and last vertical in its user value and user pointer slots,
// and adds its tool number, range and strength.
StrokeMeter DodgeFields(CIE_DIBufDodgeMeter& meter) {
  StrokeMeter out;
  MaskFields(meter.mask(), &out);
  out.mode = meter.mode();
  out.weight_scale = meter.GetUserValue();
  out.last_vertical = static_cast<int32_t>(meter.GetUserPointer());
  out.tool = meter.GetToolNumber();
  out.range = meter.GetRange();
  out.strength = meter.GetStrength();
  PointsFromMeter(meter, &out);
  return out;
}

// Mirrors PaintFieldsBack through the dodge meter's user slots.
void DodgeFieldsBack(const StrokeMeter& in, CIE_DIBufDodgeMeter& meter) {
  meter.SetUserValue(in.weight_scale);
  meter.SetUserPointer(static_cast<uintptr_t>(in.last_vertical));
  PointsToMeter(in, meter);
}

// The meter's step walk along the segment from the first current point to
// the target, its direction and slope taken once from that segment.
class MeterStepWalk {
 public:
  // Direction and slope are fixed on the first call from that call's segment and reused for every
  // later step, even as current moves along. For dx = 3 and dy = -6 the slope is -2, x_sense 0,
  // y_sense 3 and kind 3, since |slope| is not below 1. For dx = 0 the slope stays 0 and kind is
  // 4; for |dx| = |dy| kind is 1.
  bool operator()(const StrokePoint& current, const StrokePoint& target, double step, StrokePoint* next) {
    if (!started_) {
      const double dx = target.fx - current.fx, dy = target.fy - current.fy;
      slope_ = dx != 0.0 ? dy / dx : 0.0;
      direction_.x_sense = dx >= 0.0 ? 0 : 1;
      direction_.y_sense = dy >= 0.0 ? 2 : 3;
      if (dx == 0.0) {
        direction_.kind = 4;
      } else if (dy == 0.0) {
        direction_.kind = 0;
      } else if (std::fabs(dx) == std::fabs(dy)) {
        direction_.kind = 1;
      } else {
        direction_.kind = std::fabs(slope_) < 1.0 ? 2 : 3;
      }
      started_ = true;
    }
    CIE_Point from, to, result;
    from.x = current.x, from.y = current.y, from.fx = current.fx, from.fy = current.fy;
    to.x = target.x, to.y = target.y, to.fx = target.fx, to.fy = target.fy;
    // The next point takes its whole coordinates from the returned point and its fractional ones
    // from result, which NextStepPoint fills. A null point ends the walk with false.
    const std::unique_ptr<CIE_Point> point = result.NextStepPoint(from, to, direction_, step, slope_);
    if (!point) return false;
    *next = StrokePoint{point->x, point->y, result.fx, result.fy};
    return true;
  }

 private:
  bool started_ = false;
  StepDirection direction_{0, 0, 2};
  double slope_ = 0.0;
};

}  // namespace

// --- The object -------------------------------------------------------------

int CIE_ImageObjectModify::SetImageCopy(const CIE_ImageObject* source) {
  // The old image is released first, so a null source or a failed clone leaves the object with no
  // image and answers 0.
  image.reset();
  if (source == nullptr) return 0;
  image = source->Clone(nullptr);
  return image ? 1 : 0;
}

std::unique_ptr<CIE_ImageObjectModify> CIE_ImageObjectModify::Duplicate() const {
  // An object is returned even when the source has no image or its clone fails; it then holds no
  // image.
  auto copy = std::make_unique<CIE_ImageObjectModify>();
  copy->SetImageCopy(image.get());
  return copy;
}

void CIE_ImageObjectModify::Draw(ZPD_RenderDevice device, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (image) image->Draw(device, left, top, width, height);
}

// --- Blending and compositing -----------------------------------------------

uint8_t CIE_ImageObjectModify::Blend(int32_t source, int32_t destination, int32_t code) {
  // Each of these wrappers forwards to the free routine of the same name; the dab wrappers build a
  // DabMix from the meter's mode and opacity.
  return pagewright::Blend(source, destination, code);
}

void CIE_ImageObjectModify::BrushDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer,
                                          const CIE_DIBufPaintMeter& meter, int32_t weight, uint32_t colour,
                                          int32_t pitch, int32_t x, int32_t y) {
  pagewright::BrushDabPixel(working, base, buffer, DabMix{meter.mode(), meter.opacity}, weight, colour, pitch, x, y);
}

void CIE_ImageObjectModify::CloneDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer,
                                          const CIE_DIBufPaintMeter& meter, int32_t weight, int32_t pitch, int32_t x,
                                          int32_t y, int32_t source_x, int32_t source_y) {
  pagewright::CloneDabPixel(working, base, buffer, DabMix{meter.mode(), meter.opacity}, weight, pitch, x, y, source_x,
                            source_y);
}

void CIE_ImageObjectModify::BucketPixel(uint8_t* pixel, uint32_t colour, int32_t code, int32_t opacity) {
  pagewright::BucketPixel(pixel, colour, code, opacity);
}

void CIE_ImageObjectModify::CompositeFloating(int32_t clip_left, int32_t clip_top, int32_t clip_right,
                                              int32_t clip_bottom, const CIE_ImageObjectModify* base,
                                              CIE_ImageObjectModify* floating, int32_t x, int32_t y, int32_t opacity,
                                              int32_t fill, int32_t code, const CIE_ImageSelection* selection) {
  // The result is written into this object's image from base and floating; nothing is done unless
  // all three images exist.
  if (base == nullptr || floating == nullptr || !base->image || !floating->image) return;
  // The floating mask is taken only from a given selection; without one the floating image is
  // composited unmasked.
  const MaskView floating_mask = selection != nullptr ? MaskOf(selection->floating_mask.get()) : MaskView{};
  PixelRect changed;
  // changed_rect is updated only when the composite reports success; otherwise it keeps the
  // rectangle of the previous operation.
  if (pagewright::CompositeFloating(PixelRect{clip_left, clip_top, clip_right, clip_bottom}, ViewOf(base),
                                    ViewOf(floating), floating_mask, x, y, LayerMix{opacity, fill, code}, ViewOf(this),
                                    &changed)) {
    changed_rect = ToRect(changed);
  }
}

// --- Selection pixels ---------------------------------------------------------

void CIE_ImageObjectModify::MagicWandSelect(CIE_ImageSelection* selection, int32_t x, int32_t y, int32_t tolerance,
                                            int contiguous) {
  if (selection == nullptr) return;
  std::vector<PixelPoint> border;
  // Tolerance is cut to its low byte, so 300 becomes 44. The search reads the current selection
  // mask, and the border it finds is appended to the selection's region.
  pagewright::MagicWandSelect(ViewOf(this), MaskOf(selection->selection_mask.get()), x, y, tolerance & 0xFF,
                              contiguous != 0, &border);
  if (border.empty()) return;
  // The region is created on the first border point and kept afterwards, so repeated wand clicks
  // add to it.
  if (!selection->region) selection->region = std::make_unique<CIE_SelectionRegion>();
  for (const PixelPoint& p : border) selection->region->AddPoint(p.x, p.y);
}

bool CIE_ImageObjectModify::ColorWithinTolerance(const uint8_t* pixel, uint32_t colour, int32_t tolerance) {
  return pagewright::ColorWithinTolerance(pixel, colour, tolerance);
}

int CIE_ImageObjectModify::LiftSelection(std::unique_ptr<CIE_ImageObjectModify>* floating,
                                         const CIE_ImageSelection* selection, uint32_t colour, int cut) {
  if (floating == nullptr || selection == nullptr || !selection->active) return 0;
  // The output is cleared before any check below can fail, so a 0 answer always leaves no floating
  // object.
  floating->reset();
  const SelectionView view = ViewOfSelection(*selection);
  const BitmapView working = ViewOf(this);
  const PixelRect box = LiftBox(working, &view);
  if (box.Empty()) return 0;
  auto lifted = std::make_unique<CIE_ImageObjectModify>();
  lifted->image = std::make_unique<CIE_ImageObject>();
  // The lifted pixels go into a blank ARGB bitmap the size of the box.
  if (!lifted->image->CreateBlank(box.right - box.left, box.bottom - box.top, kFormatArgb, nullptr, 0)) return 0;
  const BitmapView pixels = ViewOf(lifted.get());
  // The host's bitmap is checked for the expected format and size before LiftPixels writes into
  // it, since the lift assumes 4-byte rows of exactly the box's width.
  if (pixels.format != kFormatArgb || pixels.width != box.right - box.left || pixels.height != box.bottom - box.top) {
    return 0;
  }
  // With cut set, the lift also changes the working image under the selection, using the colour.
  LiftPixels(working, view, box, colour, cut != 0, pixels);
  *floating = std::move(lifted);
  return 1;
}

int CIE_ImageObjectModify::FillSelection(const CIE_ImageSelection* selection, uint32_t colour) {
  const SelectionArg view(selection);
  PixelRect changed;
  const int32_t done = pagewright::FillSelection(ViewOf(this), view.get(), colour, &changed);
  // changed_rect is overwritten even when nothing was filled, so it then holds the rectangle the
  // routine reports for no change.
  changed_rect = ToRect(changed);
  return done;
}

void CIE_ImageObjectModify::FlipVertical(CIE_ImageSelection* selection) {
  // The rectangle is cleared first, so with no image the caller sees an empty change.
  changed_rect = HostDeviceRect{};
  if (!image) return;
  const SelectionArg view(selection);
  // The soft mask is flipped with the pixels when it is a one-byte format, so transparency stays
  // on the same pixels.
  const MaskView soft = MaskOfBitmap(image->mask());
  changed_rect = ToRect(pagewright::FlipVertical(ViewOf(this), soft.data ? &soft : nullptr, view.get()));
  // An active selection is flipped as well, so it keeps covering the pixels it covered before the
  // flip.
  if (selection != nullptr && selection->active) selection->FlipVertical();
}

void CIE_ImageObjectModify::FlipHorizontal(CIE_ImageSelection* selection) {
  changed_rect = HostDeviceRect{};
  if (!image) return;
  const SelectionArg view(selection);
  const MaskView soft = MaskOfBitmap(image->mask());
  changed_rect = ToRect(pagewright::FlipHorizontal(ViewOf(this), soft.data ? &soft : nullptr, view.get()));
  if (selection != nullptr && selection->active) selection->FlipHorizontal();
}

// --- Strokes --------------------------------------------------------------------

namespace {

// The views of one stroke operation.
struct StrokeArgs {
  // images.selection points into this object's own selection_arg, so the views are valid only
  // while this StrokeArgs lives; each call keeps it as a local for the whole stroke. A null helper
  // object gives a default view.
  StrokeArgs(const CIE_ImageObjectModify* working, const CIE_ImageObjectModify* base,
             const CIE_ImageObjectModify* buffer, const CIE_ImageObjectModify* history,
             const CIE_ImageSelection* selection)
      : selection_arg(selection) {
    images.working = ViewOf(working);
    images.base = ViewOf(base);
    images.buffer = ViewOf(buffer);
    images.history = ViewOf(history);
    images.selection = selection_arg.get();
  }
  SelectionArg selection_arg;
  StrokeImages images;
};

// Defaults give a stroke without history and with zero source offset; only the clone and spot-heal
// tools pass dx and dy.
StrokeTarget Target(StrokeTool tool, uint32_t colour, bool history = false, int32_t dx = 0, int32_t dy = 0) {
  StrokeTarget t;
  t.tool = tool, t.colour = colour, t.history = history, t.dx = dx, t.dy = dy;
  return t;
}

// Runs a spaced stroke and hands the last dab centre back as the caller's
// last point.
int32_t Spaced(const StrokeImages& images, StrokeMeter& fields, const StrokeTarget& target, CIE_Point* last,
               const CIE_Point& current, PixelRect* changed) {
  // The loops write the centre only when a dab was stamped.
  StrokePoint centre{INT32_MIN, INT32_MIN, 0.0, 0.0};
  // A new walk per call takes its direction from this call's segment. std::ref keeps that one
  // object, so the direction fixed on its first step holds for every later step even if the stroke
  // code copies the callable.
  MeterStepWalk walk;
  const int32_t result =
      StrokeSpaced(images, fields, target, &centre, ToStrokePoint(current), std::ref(walk), changed);
  // The caller's last point moves only when at least one dab was stamped, detected by the centre
  // leaving its INT32_MIN sentinel.
  if (centre.x != INT32_MIN && last != nullptr) {
    last->x = centre.x, last->y = centre.y, last->fx = centre.fx, last->fy = centre.fy;
  }
  return result;
}

}  // namespace

void CIE_ImageObjectModify::BrushDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                       CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection,
                                       uint32_t colour, int32_t x, int32_t y) {
  // The fields are const here, and a single dab writes nothing back to the meter.
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  const StrokeMeter fields = PaintFields(meter);
  changed_rect = ToRect(StrokeDabAt(args.images, fields, Target(StrokeTool::kBrush, colour), x, y));
}

void CIE_ImageObjectModify::BrushStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                          CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection,
                                          uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = PaintFields(meter);
  // The walk from (x0, y0) to (x1, y1) changes the running state, which is copied back so the next
  // segment continues from it.
  changed_rect = ToRect(StrokeTo(args.images, fields, Target(StrokeTool::kBrush, colour), x0, y0, x1, y1));
  PaintFieldsBack(fields, meter);
}

void CIE_ImageObjectModify::BrushStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                             CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection,
                                             uint32_t colour, int32_t x, int32_t y) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = PaintFields(meter);
  // The start also writes its state back, so the first following StrokeTo or spaced step begins
  // from it.
  changed_rect = ToRect(StrokeStart(args.images, fields, Target(StrokeTool::kBrush, colour), x, y));
  PaintFieldsBack(fields, meter);
}

int CIE_ImageObjectModify::BrushStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                             CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection,
                                             uint32_t colour, CIE_Point* last, const CIE_Point& current) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = PaintFields(meter);
  PixelRect changed;
  // The answer is whatever StrokeSpaced gave; last moves to the final dab centre, as Spaced
  // describes.
  const int32_t result = Spaced(args.images, fields, Target(StrokeTool::kBrush, colour), last, current, &changed);
  changed_rect = ToRect(changed);
  PaintFieldsBack(fields, meter);
  return result;
}

void CIE_ImageObjectModify::EraseBlockAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                         CIE_DIBufEraserMeter& /*meter*/, const CIE_ImageSelection* selection,
                                         const CIE_ImageObjectModify& history, uint32_t colour, int history_flag,
                                         int32_t x, int32_t y, int32_t h) {
  // The block eraser reads no meter fields; history_flag chooses whether it restores from the
  // history image.
  const StrokeArgs args(this, &base, &buffer, &history, selection);
  changed_rect = ToRect(pagewright::EraseBlockAt(args.images, colour, history_flag != 0, x, y, h));
}

void CIE_ImageObjectModify::EraseBlockStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                               CIE_DIBufEraserMeter& /*meter*/, const CIE_ImageSelection* selection,
                                               const CIE_ImageObjectModify& history, uint32_t colour,
                                               int history_flag, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                               int32_t h) {
  const StrokeArgs args(this, &base, &buffer, &history, selection);
  // The block walk is repeated at height h from (x0, y0) to (x1, y1), with the same history choice
  // as the single block.
  changed_rect = ToRect(pagewright::EraseBlockStrokeTo(args.images, colour, history_flag != 0, x0, y0, x1, y1, h));
}

namespace {

// The Eraser's dab and walk in the given mode (1 Pencil, 2 Brush; any other:
// the meter's own).
PixelRect EraserStroke(CIE_ImageObjectModify* working, const CIE_ImageObjectModify& base,
                       CIE_ImageObjectModify& buffer, CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                       const CIE_ImageObjectModify& history, uint32_t colour, int history_flag, int32_t mode,
                       bool walk, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // A positive mode replaces the meter's own for this call only, since the dab path never writes
  // fields back.
  const StrokeArgs args(working, &base, &buffer, &history, selection);
  StrokeMeter fields = PaintFields(meter);
  if (mode > 0) fields.mode = mode;
  const StrokeTarget target = Target(StrokeTool::kEraser, colour, history_flag != 0);
  // A single dab returns before PaintFieldsBack, so it leaves the meter's running state as it was;
  // only the walk copies it back.
  if (!walk) return StrokeDabAt(args.images, fields, target, x0, y0);
  const PixelRect changed = StrokeTo(args.images, fields, target, x0, y0, x1, y1);
  PaintFieldsBack(fields, meter);
  return changed;
}

}  // namespace

void CIE_ImageObjectModify::EraserPencilDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                              CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                                              const CIE_ImageObjectModify& history, uint32_t colour, int history_flag,
                                              int32_t x, int32_t y) {
  // Pencil mode 1 as a single dab; x and y stand in the end slots as well, which the dab path
  // ignores.
  changed_rect = ToRect(
      EraserStroke(this, base, buffer, meter, selection, history, colour, history_flag, 1, false, x, y, x, y));
}

void CIE_ImageObjectModify::EraserPencilStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                                 CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                                                 const CIE_ImageObjectModify& history, uint32_t colour,
                                                 int history_flag, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Pencil mode 1 walked from (x0, y0) to (x1, y1), with the running state written back.
  changed_rect = ToRect(
      EraserStroke(this, base, buffer, meter, selection, history, colour, history_flag, 1, true, x0, y0, x1, y1));
}

void CIE_ImageObjectModify::EraserDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                        CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                                        const CIE_ImageObjectModify& history, uint32_t colour, int history_flag,
                                        int32_t x, int32_t y) {
  // Brush mode 2 as a single dab at (x, y).
  changed_rect = ToRect(
      EraserStroke(this, base, buffer, meter, selection, history, colour, history_flag, 2, false, x, y, x, y));
}

void CIE_ImageObjectModify::EraserStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                           CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                                           const CIE_ImageObjectModify& history, uint32_t colour, int history_flag,
                                           int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Brush mode 2 walked from (x0, y0) to (x1, y1).
  changed_rect = ToRect(
      EraserStroke(this, base, buffer, meter, selection, history, colour, history_flag, 2, true, x0, y0, x1, y1));
}

void CIE_ImageObjectModify::EraserStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                              CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                                              const CIE_ImageObjectModify& history, uint32_t colour, int history_flag,
                                              int32_t x, int32_t y) {
  // Unlike the Eraser dabs and walks, the start keeps the meter's own mode instead of replacing
  // it.
  const StrokeArgs args(this, &base, &buffer, &history, selection);
  StrokeMeter fields = PaintFields(meter);
  changed_rect = ToRect(
      StrokeStart(args.images, fields, Target(StrokeTool::kEraser, colour, history_flag != 0), x, y));
  PaintFieldsBack(fields, meter);
}

int CIE_ImageObjectModify::EraserStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                              CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                                              const CIE_ImageObjectModify& history, uint32_t colour, int history_flag,
                                              CIE_Point* last, const CIE_Point& current) {
  const StrokeArgs args(this, &base, &buffer, &history, selection);
  StrokeMeter fields = PaintFields(meter);
  PixelRect changed;
  // Spaced eraser steps keep the meter's own mode too, and write the running state back after the
  // walk.
  const int32_t result = Spaced(args.images, fields, Target(StrokeTool::kEraser, colour, history_flag != 0), last,
                                current, &changed);
  changed_rect = ToRect(changed);
  PaintFieldsBack(fields, meter);
  return result;
}

void CIE_ImageObjectModify::CloneDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                       CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection, int32_t x,
                                       int32_t y, int32_t dx, int32_t dy) {
  // Cloning takes no colour; dx and dy give the offset from each painted pixel to the pixel it is
  // copied from.
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  const StrokeMeter fields = PaintFields(meter);
  changed_rect = ToRect(StrokeDabAt(args.images, fields, Target(StrokeTool::kClone, 0, false, dx, dy), x, y));
}

void CIE_ImageObjectModify::CloneStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                          CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection, int32_t x0,
                                          int32_t y0, int32_t x1, int32_t y1, int32_t dx, int32_t dy) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = PaintFields(meter);
  // The same dx and dy offset is applied at every step of the walk.
  changed_rect =
      ToRect(StrokeTo(args.images, fields, Target(StrokeTool::kClone, 0, false, dx, dy), x0, y0, x1, y1));
  PaintFieldsBack(fields, meter);
}

void CIE_ImageObjectModify::CloneStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                             CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection,
                                             int32_t x, int32_t y, int32_t dx, int32_t dy) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = PaintFields(meter);
  changed_rect = ToRect(StrokeStart(args.images, fields, Target(StrokeTool::kClone, 0, false, dx, dy), x, y));
  PaintFieldsBack(fields, meter);
}

int CIE_ImageObjectModify::CloneStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                             CIE_DIBufPaintMeter& meter, const CIE_ImageSelection* selection,
                                             CIE_Point* last, const CIE_Point& current, int32_t dx, int32_t dy) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = PaintFields(meter);
  PixelRect changed;
  const int32_t result =
      Spaced(args.images, fields, Target(StrokeTool::kClone, 0, false, dx, dy), last, current, &changed);
  changed_rect = ToRect(changed);
  PaintFieldsBack(fields, meter);
  return result;
}

void CIE_ImageObjectModify::SpotHealDabAt(const CIE_ImageObjectModify& base, CIE_DIBufSpothealingMeter& meter,
                                          const CIE_ImageSelection* selection, int32_t x, int32_t y, int32_t dx,
                                          int32_t dy) {
  // Spot healing uses neither buffer nor history, and only the meter's dab mask; flow, opacity and
  // mode stay at StrokeMeter's defaults.
  const StrokeArgs args(this, &base, nullptr, nullptr, selection);
  StrokeMeter fields;
  MaskFields(meter.mask, &fields);
  changed_rect = ToRect(StrokeDabAt(args.images, fields, Target(StrokeTool::kSpotHeal, 0, false, dx, dy), x, y));
}

void CIE_ImageObjectModify::SpotHealStrokeTo(const CIE_ImageObjectModify& base, CIE_DIBufSpothealingMeter& meter,
                                             const CIE_ImageSelection* selection, int32_t x0, int32_t y0, int32_t x1,
                                             int32_t y1, int32_t dx, int32_t dy) {
  const StrokeArgs args(this, &base, nullptr, nullptr, selection);
  StrokeMeter fields;
  MaskFields(meter.mask, &fields);
  // Nothing is written back to the meter, so each walk starts from the same state.
  changed_rect =
      ToRect(StrokeTo(args.images, fields, Target(StrokeTool::kSpotHeal, 0, false, dx, dy), x0, y0, x1, y1));
}

void CIE_ImageObjectModify::DodgeBurnDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                           CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection,
                                           uint32_t colour, int32_t x, int32_t y) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  // The dodge fields add tool number, range and strength to the dab mask.
  const StrokeMeter fields = DodgeFields(meter);
  changed_rect = ToRect(StrokeDabAt(args.images, fields, Target(StrokeTool::kDodgeBurn, colour), x, y));
}

void CIE_ImageObjectModify::DodgeBurnStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                              CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection,
                                              uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = DodgeFields(meter);
  // The state goes back through the dodge meter's user slots.
  changed_rect = ToRect(StrokeTo(args.images, fields, Target(StrokeTool::kDodgeBurn, colour), x0, y0, x1, y1));
  DodgeFieldsBack(fields, meter);
}

void CIE_ImageObjectModify::DodgeBurnStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                                 CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection,
                                                 uint32_t colour, int32_t x, int32_t y) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = DodgeFields(meter);
  changed_rect = ToRect(StrokeStart(args.images, fields, Target(StrokeTool::kDodgeBurn, colour), x, y));
  DodgeFieldsBack(fields, meter);
}

int CIE_ImageObjectModify::DodgeBurnStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                                                 CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection,
                                                 uint32_t colour, CIE_Point* last, const CIE_Point& current) {
  const StrokeArgs args(this, &base, &buffer, nullptr, selection);
  StrokeMeter fields = DodgeFields(meter);
  PixelRect changed;
  const int32_t result =
      Spaced(args.images, fields, Target(StrokeTool::kDodgeBurn, colour), last, current, &changed);
  changed_rect = ToRect(changed);
  DodgeFieldsBack(fields, meter);
  return result;
}

// --- Filters and channels ---------------------------------------------------------

void CIE_ImageObjectModify::FilterDodge(double gamma, const CIE_ImageSelection* selection) {
  // Each filter works on the working image, limited to the selection when one is given.
  changed_rect = ToRect(pagewright::FilterDodge(ViewOf(this), gamma, SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterVivify(double contrast, double brightness, const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterVivify(ViewOf(this), contrast, brightness, SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterGreyen(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterGreyen(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterSoftness(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterSoftness(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterSharpen(double amount, const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterSharpen(ViewOf(this), amount, SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterBinarize(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterBinarize(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterConvex(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterConvex(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterConcave(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterConcave(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterOpposite(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterOpposite(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::FilterDeceptiveColor(const CIE_ImageSelection* selection) {
  changed_rect = ToRect(pagewright::FilterDeceptiveColor(ViewOf(this), SelectionArg(selection).get()));
}
void CIE_ImageObjectModify::ScaleChannel(int32_t channel, int32_t percent, const CIE_ImageSelection* selection) {
  // The channel and percent pass unchanged to ScaleChannel, limited to the selection in the same
  // way.
  changed_rect = ToRect(pagewright::ScaleChannel(ViewOf(this), channel, percent, SelectionArg(selection).get()));
}

// --- Paint Bucket and Eyedropper ----------------------------------------------------

void CIE_ImageObjectModify::BucketFill(CIE_ImageSelection* selection, uint32_t colour, int32_t code, int32_t opacity,
                                       int32_t tolerance, int contiguous, int32_t x, int32_t y) {
  const SelectionArg view(selection);
  BucketSettings settings;
  settings.colour = colour, settings.code = code, settings.opacity = opacity;
  // Tolerance is cut to its low byte, as in the Magic Wand.
  settings.tolerance = tolerance & 0xFF, settings.contiguous = contiguous != 0;
  PixelRect changed;
  // changed_rect changes only when the fill reports success.
  if (pagewright::BucketFill(ViewOf(this), view.get(), settings, x, y, &changed)) changed_rect = ToRect(changed);
}

uint32_t CIE_ImageObjectModify::PickColor(int32_t x, int32_t y, int32_t sample_code) const {
  // Reads the working image without changing changed_rect; the sample code passes through
  // unchanged.
  return pagewright::PickColor(ViewOf(this), x, y, sample_code);
}

}  // namespace pagewright
