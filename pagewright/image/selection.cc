/*
 * Holds the editor's selection: a shape of one kind (rectangle, lasso, wand region or polygon),
 * its box and origin, an outline of border points, an image-sized 8-bit selection mask, and the
 * floating mask cut from that mask at the box. The Set methods record a finished shape with its
 * box and outline. RebuildMask can draw the shape into the selection mask and cuts the floating
 * mask from it, and PlaceMask writes the floating mask back at an origin over a cleared mask.
 * Offset, the flips, ClipToImage and SetFromShape move shape, box, outline and masks together.
 * CreateParts and CreateMask supply the parts and the mask.
 */
#include "pagewright/image/selection.h"

#include <algorithm>
#include <vector>

#include "pagewright/host/host_owned.h"

namespace pagewright {
namespace {

// Right and bottom are exclusive here, so a box with right equal to left has no width.
bool Empty(const SelectionBox& b) { return b.right <= b.left || b.bottom <= b.top; }

void OffsetBox(SelectionBox* b, int32_t dx, int32_t dy) {
  b->left += dx, b->right += dx, b->top += dy, b->bottom += dy;
}

}  // namespace

void CIE_ImageSelection::Init() {
  origin_x = origin_y = 0;
  active = 0;
  kind = kSelectionNone;
  box = SelectionBox{};
}

void CIE_ImageSelection::CreateParts() {
  rectangle = std::make_unique<CIE_SelectionRect>();
  outline = std::make_unique<CIE_SelectionOutline>();
  lasso = std::make_unique<CIE_SelectionPolygon>();
  region = std::make_unique<CIE_SelectionRegion>();
  polygon = std::make_unique<CIE_SelectionPolygon>();
}

int CIE_ImageSelection::CreateMask(int32_t width, int32_t height) {
  // The old mask is dropped first, so a failure leaves no selection mask at all; MaskValue then
  // returns 0, and PlaceMask and ZeroMask do nothing.
  selection_mask.reset();
  OwnedBitmap bitmap(HostBitmapNew());
  if (!bitmap || !HostBitmapCreate(bitmap.get(), width, height, kFormatMask8)) return 0;
  auto mask = std::make_unique<CIE_ImageObject>();
  if (!mask->SetBitmap(bitmap.get(), nullptr, 0)) return 0;
  selection_mask = std::move(mask);
  return 1;
}

void CIE_ImageSelection::Destroy() {
  rectangle.reset(), outline.reset(), lasso.reset(), region.reset(), polygon.reset();
  selection_mask.reset(), floating_mask.reset();
}

uint8_t CIE_ImageSelection::MaskValue(int32_t x, int32_t y) const {
  if (!selection_mask || x < 0 || y < 0 || x >= selection_mask->GetWidth() || y >= selection_mask->GetHeight()) {
    return 0;
  }
  return static_cast<uint8_t>(HostBitmapGetPixel(selection_mask->bitmap(), x, y));
}

void CIE_ImageSelection::TakeBox(const SelectionBox& new_box) {
  box = new_box;
  origin_x = box.left, origin_y = box.top;
  active = 1;
}

void CIE_ImageSelection::SetRectangle() {
  // Reads the rectangle part as the tool left it; with no outline or an empty rectangle, nothing
  // changes.
  if (!rectangle || !outline || Empty(rectangle->rect)) return;
  TakeBox(rectangle->rect);
  outline->FromRect(rectangle->rect);
  kind = kSelectionRectangle;
}

void CIE_ImageSelection::SetLasso(std::unique_ptr<CIE_SelectionPolygon> shape) {
  // A null or empty shape is destroyed when the parameter goes out of scope, and the current
  // selection stays. Otherwise the shape replaces the old lasso.
  if (!shape || !outline || Empty(shape->GetPathBounds())) return;
  TakeBox(shape->GetPathBounds());
  outline->FromPolygon(*shape);
  lasso = std::move(shape);
  kind = kSelectionLasso;
}

void CIE_ImageSelection::SetPolygon(std::unique_ptr<CIE_SelectionPolygon> shape) {
  if (!shape || !outline || Empty(shape->GetPathBounds())) return;
  TakeBox(shape->GetPathBounds());
  outline->FromPolygon(*shape);
  polygon = std::move(shape);
  kind = kSelectionPolygon;
}

void CIE_ImageSelection::SetRegion(std::unique_ptr<CIE_SelectionRegion> new_region, int32_t dx, int32_t dy) {
  // A wand region's bounds hold their last column and row: one pixel wide is
  // right == left, so only a region without points is empty.
  if (!new_region || !outline || new_region->points.empty()) return;
  TakeBox(new_region->GetBounds());
  outline->FromRegion(*new_region, dx, dy);
  region = std::move(new_region);
  kind = kSelectionRegion;
}

CIE_SelectionPolygon* CIE_ImageSelection::CurrentPolygon() const {
  return kind == kSelectionLasso ? lasso.get() : kind == kSelectionPolygon ? polygon.get() : nullptr;
}

void CIE_ImageSelection::FillPathIntoMask(const CIE_SelectionPolygon& shape) {
  if (!selection_mask) return;
  // The device and the graph state are released by HostOwned when the call ends. The line width is
  // one unit passed through the inverse of the identity matrix.
  HostOwned<HostBitmapDeviceDestroy> device(HostBitmapDeviceNew());
  if (!device || !HostBitmapDeviceAttach(device.get(), selection_mask->bitmap())) return;
  HostOwned<HostGraphStateDestroy> state(HostGraphStateNew());
  const HostMatrixRecord identity{1, 0, 0, 1, 0, 0};
  HostMatrixRecord inverse{};
  HostMatrixInverse(&inverse, identity);
  HostGraphStateSetLineWidth(state.get(), HostMatrixTransformDistance(inverse, 1.0f));
  HostRenderDrawPath(device.get(), shape.path().handle(), identity, state.get(), 0xFFFF0000, 0xFFFF0000, 1, 0, 0, 0);
}

void CIE_ImageSelection::RebuildMask(int draw) {
  // Dropping the floating mask first means that a kind which returns early (none, or a rectangle
  // without its part) is left with no floating mask.
  floating_mask.reset();
  SelectionBox cut = box;
  switch (kind) {
    case kSelectionLasso:
    case kSelectionPolygon:
      origin_x = box.left, origin_y = box.top;
      // Only lasso, polygon and rectangle are drawn here; a region is never drawn, so its cut
      // takes whatever the selection mask already holds.
      if (draw && CurrentPolygon() != nullptr) FillPathIntoMask(*CurrentPolygon());
      break;
    case kSelectionRectangle:
      if (!rectangle) return;
      if (draw && selection_mask) selection_mask->Fill(0xFF, &rectangle->rect);
      origin_x = rectangle->rect.left, origin_y = rectangle->rect.top;
      cut = rectangle->rect;
      break;
    case kSelectionRegion:
      origin_x = box.left, origin_y = box.top;
      // A one-pixel region at (3, 4) has box {3, 4, 3, 4} and is cut as {3, 4, 4, 5}.
      cut.right += 1, cut.bottom += 1;  // the region's box holds its last row and column
      break;
    default: return;
  }
  if (selection_mask) floating_mask = selection_mask->Clone(&cut);
}

void CIE_ImageSelection::PlaceMask(int32_t x, int32_t y) {
  if (!selection_mask) return;
  const int32_t width = selection_mask->GetWidth(), height = selection_mask->GetHeight();
  // Every row starts at 0 and all rows are written back, so without a floating mask the whole
  // selection mask is cleared.
  std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 0)), 0);
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(std::max(height, 0)), row);
  if (floating_mask) {
    const int32_t fw = floating_mask->GetWidth(), fh = floating_mask->GetHeight();
    // Cut to the selection mask on every side.
    const int32_t x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int32_t x1 = std::min(fw, width - x), y1 = std::min(fh, height - y);
    for (int32_t fy = y0; fy < y1; ++fy) {
      const uint8_t* in = HostBitmapGetScanline(floating_mask->bitmap(), fy);
      // A missing scanline stops the copy; the rows not reached stay 0 and are still written.
      if (in == nullptr) break;
      if (x0 < x1) std::copy(in + x0, in + x1, rows[static_cast<size_t>(y + fy)].begin() + (x + x0));
    }
  }
  for (int32_t r = 0; r < height; ++r) HostBitmapSetScanline(selection_mask->bitmap(), r, rows[static_cast<size_t>(r)].data());
}

void CIE_ImageSelection::Offset(int32_t dx, int32_t dy, int quarter) {
  // Only the shape of the current kind moves. quarter reaches only the polygon, whose path moves
  // by a quarter of the offset. The masks are not moved here.
  origin_x += dx, origin_y += dy;
  OffsetBox(&box, dx, dy);
  if (kind == kSelectionRectangle && rectangle) rectangle->Offset(dx, dy);
  if (kind == kSelectionRegion && region) region->Offset(dx, dy);
  if (CIE_SelectionPolygon* shape = CurrentPolygon()) shape->OffsetShape(dx, dy, quarter);
  if (outline) outline->Offset(dx, dy);
}

void CIE_ImageSelection::MirrorMask(CIE_ImageObject* mask, bool vertical) {
  // Every row is read before any is written, so a missing scanline returns before writing and
  // leaves the mask as it was.
  const int32_t width = mask->GetWidth(), height = mask->GetHeight();
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* in = HostBitmapGetScanline(mask->bitmap(), r);
    if (in == nullptr) return;
    rows.emplace_back(in, in + width);
    if (!vertical) std::reverse(rows.back().begin(), rows.back().end());
  }
  if (vertical) std::reverse(rows.begin(), rows.end());
  for (int32_t r = 0; r < height; ++r) HostBitmapSetScanline(mask->bitmap(), r, rows[static_cast<size_t>(r)].data());
}

void CIE_ImageSelection::FlipVertical() {
  // Each shape is mirrored within its own bounds, which keeps those bounds, so box and origin need
  // no update. The floating mask is mirrored and placed back at the same origin, and the outline
  // flips only while the selection is active.
  if (floating_mask) {
    MirrorMask(floating_mask.get(), true);
    PlaceMask(origin_x, origin_y);
  }
  if (CIE_SelectionPolygon* shape = CurrentPolygon()) {
    shape->FlipVertical(shape->GetPointBounds());
  } else if (kind == kSelectionRegion && region) {
    region->FlipVertical(region->GetBounds());
  }
  if (active && outline) outline->FlipVertical(outline->GetBounds());
}

void CIE_ImageSelection::FlipHorizontal() {
  if (floating_mask) {
    MirrorMask(floating_mask.get(), false);
    PlaceMask(origin_x, origin_y);
  }
  if (CIE_SelectionPolygon* shape = CurrentPolygon()) {
    shape->FlipHorizontal(shape->GetPointBounds());
  } else if (kind == kSelectionRegion && region) {
    region->FlipHorizontal(region->GetBounds());
  }
  if (active && outline) outline->FlipHorizontal(outline->GetBounds());
}

void CIE_ImageSelection::ClipToImage(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter) {
  // Without quarter, the limits are the last column and row. For width 100, x_limit is 99, and a
  // rectangle {-5, 10, 120, 40} becomes {0, 10, 100, 40}.
  const int32_t x_limit = quarter ? width / 4 : width - 1, y_limit = quarter ? height / 4 : height - 1;
  if (!outline) return;
  if (kind == kSelectionRectangle && rectangle) {
    SelectionBox& r = rectangle->rect;
    // A rectangle lying wholly outside the image is left as it is, and so is one whose edges the
    // clamp did not move.
    if (r.right < 0 || r.bottom < 0 || r.left >= width || r.top >= height) return;
    const SelectionBox before = r;
    r.left = std::max(r.left, 0), r.top = std::max(r.top, 0);
    r.right = std::min(r.right, x_limit + 1), r.bottom = std::min(r.bottom, y_limit + 1);
    if (r.left == before.left && r.top == before.top && r.right == before.right && r.bottom == before.bottom) return;
    box = r;
    origin_x = r.left, origin_y = r.top;
    outline->FromRect(r);
    RebuildMask(0);
  } else if (CIE_SelectionPolygon* shape = CurrentPolygon()) {
    bool changed = false;
    for (auto& p : shape->points) {
      // Integer points are clamped so that adding dx and dy puts them within 0 to width - 1 and 0
      // to height - 1.
      const int32_t x = std::clamp(p->x, -dx, width - dx - 1), y = std::clamp(p->y, -dy, height - dy - 1);
      if (x != p->x || y != p->y) *p = CIE_Point(x, y), changed = true;
    }
    // The path is clamped in its own space, 0 to width (or to width / 4 with quarter), even when
    // no integer point moved. Only a moved integer point renews box, outline and floating mask.
    const float px_limit = static_cast<float>(quarter ? x_limit : x_limit + 1);
    const float py_limit = static_cast<float>(quarter ? y_limit : y_limit + 1);
    CIE_PathObject& path = shape->path();
    for (int32_t i = 0; i < path.GetPointCount(); ++i) {
      path.SetPoint(i, std::clamp(path.GetPointX(i), 0.0f, px_limit), std::clamp(path.GetPointY(i), 0.0f, py_limit),
                    path.GetPointFlag(i));
    }
    if (!changed) return;
    box = shape->GetPathBounds();
    origin_x = box.left, origin_y = box.top;
    outline->FromPolygon(*shape);
    RebuildMask(0);
  } else if (kind == kSelectionRegion && region) {
    bool changed = false;
    for (auto& p : region->points) {
      const int32_t x = std::clamp(p->x, 0, width), y = std::clamp(p->y, 0, height);
      if (x != p->x || y != p->y) *p = CIE_Point(x, y), changed = true;
    }
    if (!changed) return;
    box = region->GetBounds();
    origin_x = box.left, origin_y = box.top;
    outline->FromRegion(*region, dx, dy);
    RebuildMask(0);
  }
}

void CIE_ImageSelection::SetFromShape(const CIE_ImageObject& mask, int32_t new_kind, int32_t x, int32_t y, int32_t dx,
                                      int32_t dy, const SelectionShape& shape, int quarter) {
  if (new_kind != kSelectionLasso && new_kind != kSelectionRectangle && new_kind != kSelectionRegion &&
      new_kind != kSelectionPolygon) {
    return;
  }
  floating_mask = mask.Clone(nullptr);
  // The origin is the placement plus dx, divided by 4 with quarter by truncating division: x = 10
  // and dx = 6 give 4.
  origin_x = quarter ? (x + dx) / 4 : x + dx;
  origin_y = quarter ? (y + dy) / 4 : y + dy;
  PlaceMask(origin_x, origin_y);
  const int32_t fw = floating_mask ? floating_mask->GetWidth() : 0;
  const int32_t fh = floating_mask ? floating_mask->GetHeight() : 0;
  box = SelectionBox{origin_x, origin_y, origin_x + fw, origin_y + fh};
  kind = new_kind;
  active = 1;
  // A new, empty outline replaces the old one. When the shape member for the kind is null, the
  // kind is set, the outline stays empty and the previous shape is kept.
  outline = std::make_unique<CIE_SelectionOutline>();
  if ((new_kind == kSelectionLasso || new_kind == kSelectionPolygon) && shape.polygon != nullptr) {
    std::unique_ptr<CIE_SelectionPolygon> copy = shape.polygon->Clone();
    // Integer points are rebuilt from the path, then the shape is moved so the path's corner meets
    // the origin. With quarter, the offset is scaled by 4 because OffsetShape moves the path by a
    // quarter of it: a gap of 3 path units moves the points 12 and the path 3.
    copy->PointsFromPath(-dx, -dy, quarter);
    const SelectionBox bounds = copy->GetPathBounds();
    const int32_t scale = quarter ? 4 : 1;
    copy->OffsetShape((origin_x - bounds.left) * scale, (origin_y - bounds.top) * scale, quarter);
    outline->FromPolygon(*copy);
    (new_kind == kSelectionLasso ? lasso : polygon) = std::move(copy);
  } else if (new_kind == kSelectionRectangle && shape.rectangle != nullptr && rectangle) {
    const SelectionBox& r = *shape.rectangle;
    // The pasted rectangle keeps its size and takes the origin as its corner; without a rectangle
    // part, nothing is copied.
    rectangle->rect = SelectionBox{origin_x, origin_y, origin_x + r.right - r.left, origin_y + r.bottom - r.top};
    outline->FromRect(rectangle->rect);
  } else if (new_kind == kSelectionRegion && shape.region != nullptr) {
    region = shape.region->Clone();
    const SelectionBox bounds = region->GetBounds();
    region->Offset(origin_x - bounds.left, origin_y - bounds.top);
    outline->FromRegion(*region, dx, dy);
  }
}

void CIE_ImageSelection::ZeroMask() {
  if (!selection_mask) return;
  const int32_t width = selection_mask->GetWidth(), height = selection_mask->GetHeight();
  std::vector<uint8_t> zero(static_cast<size_t>(std::max(width, 0)), 0);
  for (int32_t r = 0; r < height; ++r) HostBitmapSetScanline(selection_mask->bitmap(), r, zero.data());
}

void CIE_ImageSelection::Clear() {
  // Empties every part but keeps the part objects. The selection mask is zeroed rather than freed,
  // and box and origin keep their values.
  if (rectangle) rectangle->Clear();
  if (lasso) lasso->Reset();
  if (region) region->Clear();
  if (polygon) {
    polygon->ClearPath();
    polygon->ClearPoints();
  }
  if (outline) outline->Clear();
  ZeroMask();
  floating_mask.reset();
  kind = kSelectionNone;
  active = 0;
}

}  // namespace pagewright
