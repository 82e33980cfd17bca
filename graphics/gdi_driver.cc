/*
 * Draws paths, rectangles, lines and bitmaps through a GDI device context for a display or a
 * printer, and reads a display's pixels back. Work that GDI cannot do as asked, such as a blend
 * mode or a translucent fill, answers false so that the caller renders it another way. When GDI+
 * is loaded, it takes smoothed, translucent and dashed paths and alpha images. On a display, alpha
 * bitmaps, masks and blend modes are composited by reading the device pixels under them into a
 * bitmap, compositing there and blitting the result back. Stretched bitmaps are composed straight
 * onto a selected 32-bit DIB section when the row composer takes them; otherwise they are
 * stretched and drawn in bands of rows.
 */
#include "graphics/gdi_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/number.h"
#include "graphics/bitmap_storer.h"
#include "graphics/convert.h"
#include "graphics/device_row_composer.h"
#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "platform/gdi.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;
using platform::GdiContext;

// Or'ed into the alpha flag when a fill colour is converted. StrokeArgb clears the flag's whole
// top byte instead, so the fill and stroke conversions differ only in those bits.
constexpr uint32_t kFillSelector = 1u << 24;

// False when there is no graphics module or when it has no platform data.
bool NewerWindows() {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  CZV_PlatformData* data = module ? module->GetPlatformData() : nullptr;
  return data && data->newer_windows;
}

uint32_t FillArgb(uint32_t colour, uint32_t alpha_flag, IccTransform* icc) {
  uint32_t argb = 0;
  ZV_ColourToArgb(argb, colour, alpha_flag | kFillSelector, icc);
  return argb;
}

uint32_t StrokeArgb(uint32_t colour, uint32_t alpha_flag, IccTransform* icc) {
  uint32_t argb = 0;
  ZV_ColourToArgb(argb, colour, alpha_flag & ~(0xFFu << 24), icc);
  return argb;
}

// The alpha is dropped: a COLORREF holds only the RGB part.
platform::ColorRef ColorRefOf(uint32_t argb) {
  int32_t alpha = 0;
  uint32_t colorref = 0;
  ZV_ArgbToColorRef(argb, alpha, colorref);
  return colorref;
}

// Example: 3000000000 becomes INT32_MAX and -3000000000 becomes INT32_MIN.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

// The header and colour table of a bitmap, as bytes GDI reads.
std::vector<uint8_t> InfoOf(const CZV_DIBSource* bitmap) {
  // Built as a string, then copied into bytes that a caller may patch, as the printer path of
  // BlitDIB does with the height.
  CZV_String8 info;
  ZV_BuildBitmapInfo(info, bitmap);
  const auto* p = reinterpret_cast<const uint8_t*>(info.c_str());
  return std::vector<uint8_t>(p, p + info.GetLength());
}

int32_t AlignedPitch(const CZV_DIBSource* bitmap) {
  // Rows are rounded up to whole 32-bit words. Example: a width of 5 at 24 bpp is 15 bytes, which
  // gives a pitch of 16; a width of 3 at 1 bpp gives 4.
  return static_cast<int32_t>((int64_t{bitmap->GetWidth()} * bitmap->GetBPP() + 31) / 32 * 4);
}

// A bitmap GDI can read: its own rows when they are 32-bit aligned, else a copy.
const CZV_DIBSource* Drawable(const CZV_DIBSource* bitmap, Bitmap& holder) {
  // A bitmap without a pixel buffer is cloned too. A failed clone answers null, which every caller
  // checks.
  if (bitmap->GetPixelBuffer() && bitmap->GetPitch() == AlignedPitch(bitmap)) return bitmap;
  holder.reset(bitmap->Clone());
  return holder.get();
}

}  // namespace

// ---- Helpers

platform::GdiPen* ZV_CreateStrokePen(const CZV_StrokeStyle* style, uint32_t colour, const CZV_Transform* matrix) {
  // The larger of the matrix's a and b scales the width. Example: a line width of 0.5 with a = 2
  // gives 1; any width under 1 becomes a one-pixel pen, and 2.3 rounds up to 3.
  const float scale = matrix ? std::max(std::fabs(matrix->a), std::fabs(matrix->b)) : 1.0f;
  const float width = style->line_width * scale;
  uint32_t flags = platform::kPenGeometric;
  if (style->dash_count > 0) flags |= platform::kPenUserStyle;
  // Cap 0 is flat and cap 2 square; join 0 is miter and join 2 bevel. Any other value gives round.
  flags |= style->line_cap == 0 ? platform::kPenEndCapFlat
           : style->line_cap == 2 ? platform::kPenEndCapSquare
                                  : platform::kPenEndCapRound;
  flags |= style->line_join == 0 ? platform::kPenJoinMiter
           : style->line_join == 2 ? platform::kPenJoinBevel
                                   : platform::kPenJoinRound;
  std::vector<uint32_t> dashes;
  dashes.reserve(static_cast<size_t>(std::max(style->dash_count, 0)));
  for (int32_t i = 0; i < style->dash_count && style->dash_array; ++i) {
    const float length = matrix ? matrix->TransformDistance(style->dash_array[i]) : style->dash_array[i];
    const int32_t rounded = ZV_Round(length);
    // Dash lengths are rounded in device units, and a length that rounds to zero or less becomes
    // 1.
    dashes.push_back(rounded <= 0 ? 1u : static_cast<uint32_t>(rounded));
  }
  const double pen_width = std::ceil(std::max(static_cast<double>(width), 1.0));
  // Capped at 1e9 before the conversion, so a very large width still converts to a defined
  // integer.
  return platform::GdiPen::CreateExtended(flags, Clamp32(static_cast<int64_t>(std::min(pen_width, 1e9))),
                                          ColorRefOf(colour), std::move(dashes));
}

platform::GdiBrush* ZV_CreateFillBrush(uint32_t colour) { return platform::GdiBrush::CreateSolid(ColorRefOf(colour)); }

void ZV_BuildGdiPath(const CZV_Path* path, const CZV_Transform* matrix, GdiContext* dc) {
  dc->BeginPath();
  const int32_t count = path->GetPointCount();
  const ZV_PathPoint* points = path->GetPoints();
  // Each point is transformed and rounded to a whole device pixel on its own.
  auto device = [&](int32_t i) {
    float x = points[i].x, y = points[i].y;
    if (matrix) matrix->TransformPoint(x, y);
    return platform::Point{ZV_Round(x), ZV_Round(y)};
  };
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = points[i].flags & ZV_PT_TYPE;
    int32_t last = i;
    if (type == ZV_PT_MOVETO) {
      const platform::Point p = device(i);
      dc->MoveTo(p.x, p.y);
    } else if (type == ZV_PT_LINETO) {
      platform::Point p = device(i);
      // A line that ends where it starts still shows one pixel.
      if (i > 0 && points[i - 1].x == points[i].x && points[i - 1].y == points[i].y) p.x += 1;
      dc->LineTo(p.x, p.y);
    } else if (type == ZV_PT_BEZIERTO) {
      // A curve lacking its last points is dropped (they would be read past the path).
      if (i + 2 >= count) break;
      const platform::Point curve[3] = {device(i), device(i + 1), device(i + 2)};
      dc->PolyBezierTo(curve, 3);
      // The close flag is then read from the curve's last point, and i skips the two points the
      // curve consumed.
      last = i + 2;
      i += 2;
    }
    // A close flag on a move point also closes the figure.
    if (points[last].flags & ZV_PT_CLOSEFIGURE) dc->CloseFigure();
  }
  // EndPath runs even when a short curve ended the loop early, so the path the context holds is
  // always ended.
  dc->EndPath();
}

bool ZV_IsUnitMatrix(const CZV_Transform* matrix) {
  // Translation is not compared: a pure shift counts as a unit matrix.
  return matrix->a == 1 && matrix->b == 0 && matrix->c == 0 && matrix->d == 1;
}

// ---- CGdiDeviceDriver

CGdiDeviceDriver::CGdiDeviceDriver(GdiContext* dc, int32_t device_class) : dc_(dc), device_class_(device_class) {
  // Halftone on newer Windows, colour-on-colour otherwise. StretchDIB and StretchMask later change
  // the mode for their own draws, and it stays changed.
  dc_->SetStretchBltMode(NewerWindows() ? platform::StretchMode::Halftone : platform::StretchMode::ColorOnColor);
  // For a memory context, the size and depth come from the bitmap selected into it. Selecting a 1
  // x 1 monochrome bitmap hands that bitmap back to be measured, and it is selected again at once.
  if (dc_->ObjectType() == platform::GdiContextType::Memory) {
    // The bitmap selected is taken out by a 1 x 1 one to be measured.
    platform::GdiBitmap* mono = platform::GdiBitmap::CreateMonochrome(1, 1);
    platform::GdiBitmap* current = dc_->SelectBitmap(mono);
    if (current) {
      width_ = current->width();
      height_ = current->rows();
      bpp_ = current->bpp();
      dc_->SelectBitmap(current);
    }
    // Deleted only after the original bitmap is back, so it is no longer selected.
    platform::DeleteGdiObject(mono);
  } else {
    width_ = dc_->GetDeviceCaps(platform::GdiCap::HorzRes);
    height_ = dc_->GetDeviceCaps(platform::GdiCap::VertRes);
    bpp_ = dc_->GetDeviceCaps(platform::GdiCap::BitsPixel);
  }
  // Only a display is read back from.
  render_caps_ = ZV_RENDER_BITMAPS | (device_class == ZV_DEVICE_DISPLAY ? ZV_RENDER_READBACK : 0);
}

int32_t CGdiDeviceDriver::QueryCapability(int32_t id) const {
  switch (id) {
    case ZV_CAP_DEVICE_CLASS: return device_class_;
    case ZV_CAP_WIDTH: return width_;
    case ZV_CAP_HEIGHT: return height_;
    case ZV_CAP_BPP: return bpp_;
    case ZV_CAP_WIDTH_MM:
      // Physical sizes are answered only for printers; a display reports 0, as does any unknown
      // id.
      return device_class_ == ZV_DEVICE_PRINTER ? dc_->GetDeviceCaps(platform::GdiCap::HorzSize) : 0;
    case ZV_CAP_HEIGHT_MM:
      return device_class_ == ZV_DEVICE_PRINTER ? dc_->GetDeviceCaps(platform::GdiCap::VertSize) : 0;
    case ZV_CAP_RENDER_CAPS: return render_caps_;
    default: return 0;
  }
}

bool CGdiDeviceDriver::PushState() { return dc_->SaveDC() != 0; }

bool CGdiDeviceDriver::PopState(bool keep_saved) {
  // RestoreDC(-1) restores the latest saved state. With keep_saved, that state is saved again at
  // once so a later PopState can return to it, and the answer is then the save's.
  const bool restored = dc_->RestoreDC(-1);
  if (keep_saved) return dc_->SaveDC() != 0;
  return restored;
}

bool CGdiDeviceDriver::ClipByPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode) {
  CZV_FloatBox box;
  // A five-point path that is still a rectangle after the matrix clips as a rectangle. The outer
  // rectangle rounds outwards, so no partly covered pixel is clipped off.
  if (path->GetPointCount() == 5 && path->IsRect(matrix, &box)) {
    const CZV_IntRect rect = box.GetOuterRect();
    dc_->IntersectClipRect(rect.left, rect.top, rect.right, rect.bottom);
    return true;
  }
  ZV_BuildGdiPath(path, matrix, dc_);
  // Any rule other than winding is the alternate (even-odd) rule.
  dc_->SetPolyFillMode((fill_mode & ZV_FILL_RULE_MASK) == ZV_FILL_WINDING ? platform::PolyFill::Winding
                                                                         : platform::PolyFill::Alternate);
  dc_->SelectClipPath();
  return true;
}

bool CGdiDeviceDriver::ClipByPathStroke(const CZV_Path* path, const CZV_Transform* matrix,
                                        const CZV_StrokeStyle* style) {
  // Only the pen's shape matters here, so opaque black serves as its colour.
  platform::GdiPen* pen = ZV_CreateStrokePen(style, 0xFF000000u, matrix);
  platform::GdiPen* old = dc_->SelectPen(pen);
  ZV_BuildGdiPath(path, matrix, dc_);
  // WidenPath turns the stroked outline into an area that can be filled. Its pieces overlap, and
  // the winding rule keeps all of them inside.
  dc_->WidenPath();
  dc_->SetPolyFillMode(platform::PolyFill::Winding);
  const bool selected = dc_->SelectClipPath();
  dc_->SelectPen(old);
  platform::DeleteGdiObject(pen);
  return selected;
}

bool CGdiDeviceDriver::RenderPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                                  uint32_t fill_colour, uint32_t stroke_colour, int32_t fill_mode, uint32_t alpha_flag,
                                  IccTransform* icc, int32_t blend_type) {
  // Blend modes are left to the caller.
  if (blend_type != 0 || !path) return false;
  const uint32_t fill = FillArgb(fill_colour, alpha_flag, icc);
  const uint32_t stroke = StrokeArgb(stroke_colour, alpha_flag, icc);
  const CGdiplusLoader* gdiplus = ZV_GetGdiplus();

  // Without GDI+, a path with no style or a stroke colour of 0, whose box is under one pixel wide
  // or tall, is drawn as a one-pixel line in the fill colour. Example: an inner rectangle with
  // left 10, top 5, right 10 and bottom 20 is drawn from (10, 5) to (10, 21).
  if (!gdiplus && (!style || stroke_colour == 0)) {
    CZV_FloatBox box = path->GetBoundingBox();
    if (matrix) box.Transform(*matrix);
    const CZV_IntRect rect = box.GetInnerRect();
    if (rect.right - rect.left < 1)
      return DrawHairline(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.left),
                          static_cast<float>(rect.bottom + 1), fill_colour, alpha_flag | kFillSelector, icc, 0);
    if (rect.bottom - rect.top < 1)
      return DrawHairline(static_cast<float>(rect.left), static_cast<float>(rect.top),
                          static_cast<float>(rect.right + 1), static_cast<float>(rect.top), fill_colour,
                          alpha_flag | kFillSelector, icc, 0);
  }

  const int32_t fill_alpha = static_cast<int32_t>(fill >> 24);
  const int32_t stroke_alpha = static_cast<int32_t>(stroke >> 24);
  // Alpha 0 is invisible and 255 is opaque; only values in between count as translucent, and a
  // stroke counts only when there is a style.
  const bool translucent = (fill_alpha >= 1 && fill_alpha <= 254) ||
                           (style && stroke_alpha >= 1 && stroke_alpha <= 254);
  if (gdiplus) {
    // GDI+ is wanted for translucent paths, for dashed strokes, and for smoothed paths on anything
    // but a printer unless the fill mode forbids smoothing.
    const bool wanted = translucent ||
                        (device_class_ != ZV_DEVICE_PRINTER && !(fill_mode & ZV_FILL_NO_SMOOTHING)) ||
                        (style && style->dash_count > 0);
    const int32_t count = path->GetPointCount();
    // Even then, an axis-aligned rectangle under a unit matrix with a one-pixel stroke is left to
    // GDI; ZV_IsUnitMatrix ignores translation.
    const bool simple = (!matrix || ZV_IsUnitMatrix(matrix)) && (!style || style->line_width == 1.0f) &&
                        (count == 4 || count == 5) && path->IsRect();
    if (wanted && !simple &&
        ZV_GdiplusRenderPath(dc_, path, matrix, style, fill, stroke, fill_mode))
      return true;
  }
  // GDI draws every colour opaque: translucent ones are left to the caller.
  if (translucent) return false;

  platform::GdiPen* pen = nullptr;
  platform::GdiBrush* brush = nullptr;
  platform::GdiPen* old_pen = nullptr;
  platform::GdiBrush* old_brush = nullptr;
  // A stroke is drawn only with a style and a nonzero stroke alpha; a fill only with a fill rule
  // and a nonzero fill alpha.
  if (style && stroke_alpha != 0) {
    // A stroke after a stroke mostly finds the limit it sets.
    if (dc_->GetMiterLimit() != style->miter_limit) dc_->SetMiterLimit(style->miter_limit);
    pen = ZV_CreateStrokePen(style, stroke, matrix);
    old_pen = dc_->SelectPen(pen);
  }
  if ((fill_mode & ZV_FILL_RULE_MASK) != 0 && fill_alpha != 0) {
    dc_->SetPolyFillMode((fill_mode & ZV_FILL_RULE_MASK) == ZV_FILL_WINDING ? platform::PolyFill::Winding
                                                                           : platform::PolyFill::Alternate);
    brush = ZV_CreateFillBrush(fill);
    old_brush = dc_->SelectBrush(brush);
  }
  const ZV_PathPoint* points = path->GetPoints();
  // A two-point dashed line is clipped to the device's size and drawn with the dashed pen as one
  // MoveTo and LineTo instead of as a path.
  if (path->GetPointCount() == 2 && pen && style->dash_count > 0) {
    float x1 = points[0].x, y1 = points[0].y, x2 = points[1].x, y2 = points[1].y;
    if (matrix) {
      matrix->TransformPoint(x1, y1);
      matrix->TransformPoint(x2, y2);
    }
    DrawClippedLine(x1, y1, x2, y2);
  } else if (pen || brush) {
    ZV_BuildGdiPath(path, matrix, dc_);
    // With both a pen and a brush, one call strokes and fills the same path.
    if (pen && brush) dc_->StrokeAndFillPath();
    else if (pen) dc_->StrokePath();
    else dc_->FillPath();
  }
  // Each object is selected out before it is deleted, which restores what the context held before.
  if (pen) {
    dc_->SelectPen(old_pen);
    platform::DeleteGdiObject(pen);
  }
  if (brush) {
    dc_->SelectBrush(old_brush);
    platform::DeleteGdiObject(brush);
  }
  // Also true when neither a stroke nor a fill was drawn, because a fully transparent path shows
  // nothing.
  return true;
}

bool CGdiDeviceDriver::FillRectangle(const CZV_IntRect* rect, uint32_t colour, uint32_t alpha_flag,
                                     IccTransform* icc, int32_t blend_type) {
  if (blend_type != 0 || !rect) return false;
  const uint32_t argb = FillArgb(colour, alpha_flag, icc);
  // Alpha 0 draws nothing and counts as done, and a partial alpha goes back to the caller. Only
  // opaque colours reach FillRect.
  const uint32_t alpha = argb >> 24;
  if (alpha == 0) return true;
  if (alpha < 255) return false;
  platform::GdiBrush* brush = platform::GdiBrush::CreateSolid(ColorRefOf(argb));
  dc_->FillRect(platform::Rect{rect->left, rect->top, rect->right, rect->bottom}, brush);
  platform::DeleteGdiObject(brush);
  return true;
}

bool CGdiDeviceDriver::DrawHairline(float x1, float y1, float x2, float y2, uint32_t colour, uint32_t alpha_flag,
                                    IccTransform* icc, int32_t blend_type) {
  if (blend_type != 0) return false;
  const uint32_t argb = FillArgb(colour, alpha_flag, icc);
  // Only a fully transparent colour skips drawing; otherwise the line is one pixel wide in the
  // colour's RGB.
  if ((argb >> 24) == 0) return true;
  platform::GdiPen* pen = platform::GdiPen::Create(1, ColorRefOf(argb));
  platform::GdiPen* old = dc_->SelectPen(pen);
  dc_->MoveTo(ZV_Round(x1), ZV_Round(y1));
  dc_->LineTo(ZV_Round(x2), ZV_Round(y2));
  dc_->SelectPen(old);
  platform::DeleteGdiObject(pen);
  return true;
}

int32_t CGdiDeviceDriver::GetClipBounds(CZV_IntRect* rect) {
  const platform::ClipBox box = dc_->GetClipBox();
  if (rect) *rect = CZV_IntRect{box.box.left, box.box.top, box.box.right, box.box.bottom};
  // The kind of clip that GDI reports is answered as an integer; the box goes out through rect
  // when one is given.
  return static_cast<int32_t>(box.kind);
}

platform::GdiRegion* CGdiDeviceDriver::GetClipRegion() {
  // The 1 x 1 region only receives the clip. It is kept when GetClipRgn answers 1 and deleted
  // otherwise, so the caller owns any region answered.
  platform::GdiRegion* region = platform::GdiRegion::Create(platform::Rect{0, 0, 1, 1});
  if (dc_->GetClipRgn(region) == 1) return region;
  platform::DeleteGdiObject(region);
  return nullptr;
}

bool CGdiDeviceDriver::SelectClipRegion(platform::GdiRegion* region) {
  dc_->SelectClipRgn(region);
  return true;
}

bool CGdiDeviceDriver::DeleteRegion(platform::GdiRegion* region) {
  platform::DeleteGdiObject(region);
  return true;
}

bool CGdiDeviceDriver::DrawClippedLine(float x1, float y1, float x2, float y2) {
  // Clipped to the whole device, 0 to width and 0 to height, not to the current clip region.
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  auto outcode = [&](float x, float y) {
    // One bit for each side the point lies beyond: 1 left, 2 right, 4 above, 8 below.
    return (x < 0 ? 1 : 0) | (x > w ? 2 : 0) | (y < 0 ? 4 : 0) | (y > h ? 8 : 0);
  };
  const int c1 = outcode(x1, y1), c2 = outcode(x2, y2);
  // When both ends lie beyond the same side, nothing of the line shows, and that counts as drawn.
  if (c1 & c2) return true;
  if (c1 | c2) {
    // Liang-Barsky: the parameter range of the segment inside the rectangle.
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(x1), w - static_cast<double>(x1), static_cast<double>(y1),
                         h - static_cast<double>(y1)};
    // Example: from (-10, 5) to (10, 5) on a device 100 wide, dx is 20. The left edge gives t =
    // -10 / -20 = 0.5 for t0, and the right edge gives 110 / 20 = 5.5, which leaves t1 at 1, so
    // the line now starts at (0, 5).
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return true;  // parallel and outside
        continue;
      }
      const double t = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
    // An entry parameter past the exit parameter means the line crosses no part of the device.
    if (t0 > t1) return true;
    const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
    const double nx2 = x1 + t1 * dx, ny2 = y1 + t1 * dy;
    x1 = static_cast<float>(nx1);
    y1 = static_cast<float>(ny1);
    x2 = static_cast<float>(nx2);
    y2 = static_cast<float>(ny2);
  }
  dc_->MoveTo(ZV_Round(x1), ZV_Round(y1));
  dc_->LineTo(ZV_Round(x2), ZV_Round(y2));
  return true;
}

bool CGdiDeviceDriver::BlitDIB(const CZV_DIBSource* bitmap, const CZV_IntRect* src_rect, int32_t left, int32_t top,
                               IccTransform* icc) {
  if (!bitmap || !src_rect) return false;
  const int32_t bitmap_height = bitmap->GetHeight();
  if (device_class_ == ZV_DEVICE_PRINTER) {
    // Printers draw from a flipped copy, which is converted to 24-bit RGB in place for CMYK or
    // colour management.
    Bitmap flipped(bitmap->FlipImage(false, true));
    if (!flipped) return false;
    if ((bitmap->IsCmyk() || icc) && !flipped->ConvertFormat(ZV_FMT_RGB24, icc)) return false;
    std::vector<uint8_t> info = InfoOf(flipped.get());
    const int32_t rows = flipped->GetHeight();
    std::memcpy(info.data() + 8, &rows, 4);  // positive: bottom-up rows
    // The width and height stop at the bitmap's edges. Example for the origin below: a bitmap 100
    // rows high and a rectangle bottom of 80 give a source y of 20.
    const int32_t width = std::min(src_rect->right, bitmap->GetWidth()) - src_rect->left;
    const int32_t height = std::min(src_rect->bottom, bitmap_height) - src_rect->top;
    // The source rectangle's origin, from the picture's lower-left corner.
    dc_->StretchDIBits(left, top, width, height, src_rect->left, bitmap_height - src_rect->bottom, width, height,
                       flipped->GetPixelBuffer(), info.data(), platform::RasterOp::SrcCopy);
    return true;
  }
  Bitmap converted;
  // A display draws from a 24-bit RGB copy for CMYK or colour management. bitmap_height was read
  // before the copy, and the copies keep the height.
  if (bitmap->IsCmyk() || icc) {
    converted.reset(bitmap->CloneConvert(ZV_FMT_RGB24, nullptr, icc));
    if (!converted) return false;
    bitmap = converted.get();
  }
  Bitmap aligned;
  bitmap = Drawable(bitmap, aligned);
  if (!bitmap) return false;
  const std::vector<uint8_t> info = InfoOf(bitmap);
  dc_->SetDIBitsToDevice(left, top, src_rect->right - src_rect->left, src_rect->bottom - src_rect->top,
                         src_rect->left, bitmap_height - src_rect->bottom, 0, bitmap_height,
                         bitmap->GetPixelBuffer(), info.data());
  return true;
}

bool CGdiDeviceDriver::StretchDIB(const CZV_DIBSource* bitmap, int32_t left, int32_t top, int32_t width,
                                  int32_t height, uint32_t flags, IccTransform* icc) {
  if (!bitmap) return false;
  // A converted copy: the caller's bitmap is left as it is.
  Bitmap converted;
  if (bitmap->IsCmyk() || icc) {
    converted.reset(bitmap->CloneConvert(ZV_FMT_RGB24, nullptr, icc));
    if (!converted) return false;
    bitmap = converted.get();
  }
  const int64_t pixels = int64_t{bitmap->GetWidth()} * bitmap->GetHeight();
  const int64_t area = std::abs(int64_t{width}) * std::abs(int64_t{height});
  // Halftone when the target area is under four times the source's pixels, or when a smoothing
  // filter is asked for. Example: a 100 x 100 source drawn at 150 x 150 (22500, under 40000) is
  // halftoned; at 300 x 300 without those flags it is colour-on-colour.
  const bool halftone = area < 4 * pixels || (flags & (ZV_STRETCH_BILINEAR | ZV_STRETCH_BICUBIC));
  dc_->SetStretchBltMode(halftone ? platform::StretchMode::Halftone : platform::StretchMode::ColorOnColor);
  Bitmap shrunk;
  // A printer that shrinks the image gets it shrunk here first; if that fails, GDI stretches the
  // original.
  if (device_class_ == ZV_DEVICE_PRINTER && area < pixels) {
    shrunk.reset(bitmap->StretchTo(width, height, 0, nullptr));
    if (shrunk) bitmap = shrunk.get();
  }
  Bitmap aligned;
  bitmap = Drawable(bitmap, aligned);
  if (!bitmap) return false;
  const std::vector<uint8_t> info = InfoOf(bitmap);
  dc_->StretchDIBits(left, top, width, height, 0, 0, bitmap->GetWidth(), bitmap->GetHeight(),
                     bitmap->GetPixelBuffer(), info.data(), platform::RasterOp::SrcCopy);
  return true;
}

bool CGdiDeviceDriver::StretchMask(const CZV_DIBSource* mask, int32_t left, int32_t top, int32_t width,
                                   int32_t height, uint32_t colour, uint32_t alpha_flag, IccTransform* icc) {
  if (!mask || mask->GetBPP() != 1) return false;
  const uint32_t argb = FillArgb(colour, alpha_flag, icc);
  Bitmap aligned;
  mask = Drawable(mask, aligned);
  if (!mask) return false;
  // A 40-byte BITMAPINFOHEADER with a negative height for top-down rows, followed by a two-entry
  // palette.
  std::vector<uint8_t> info(48, 0);
  const uint32_t header_size = 40;
  const int32_t w = mask->GetWidth(), h = -mask->GetHeight();
  const uint16_t planes = 1, bits = 1;
  std::memcpy(info.data(), &header_size, 4);
  std::memcpy(info.data() + 4, &w, 4);
  std::memcpy(info.data() + 8, &h, 4);
  std::memcpy(info.data() + 12, &planes, 2);
  std::memcpy(info.data() + 14, &bits, 2);
  auto set_palette = [&](uint32_t first, uint32_t second) {
    std::memcpy(info.data() + 40, &first, 4);
    std::memcpy(info.data() + 44, &second, 4);
  };
  // Halftone unless the device itself is 1-bit.
  if (bpp_ != 1) dc_->SetStretchBltMode(platform::StretchMode::Halftone);
  // First pass, with AND: bit 0 maps to white and leaves the device pixel as it is, and bit 1 maps
  // to black and clears it.
  set_palette(0xFFFFFF, 0);
  dc_->StretchDIBits(left, top, width, height, 0, 0, mask->GetWidth(), mask->GetHeight(), mask->GetPixelBuffer(),
                     info.data(), platform::RasterOp::SrcAnd);
  // Second pass, with OR: bit 0 maps to black and changes nothing, and bit 1 paints the colour
  // onto the cleared pixels. A black colour needs no second pass, since the first already left
  // black. Stored little-endian, the low three bytes of the ARGB value fall in the palette entry's
  // blue, green, red order.
  if ((argb & 0xFFFFFF) != 0) {
    set_palette(0, argb & 0xFFFFFF);
    dc_->StretchDIBits(left, top, width, height, 0, 0, mask->GetWidth(), mask->GetHeight(),
                       mask->GetPixelBuffer(), info.data(), platform::RasterOp::SrcPaint);
  }
  return true;
}

// ---- CGdiDisplayDriver

CGdiDisplayDriver::CGdiDisplayDriver(GdiContext* dc) : CGdiDeviceDriver(dc, ZV_DEVICE_DISPLAY) {
  // With GDI+ loaded, a display also reports smooth paths and alpha images.
  if (ZV_GetGdiplus()) render_caps_ |= ZV_RENDER_SMOOTH_PATHS | ZV_RENDER_ALPHA_IMAGES;
}

bool CGdiDisplayDriver::ReadBackBits(CZV_DIBitmap* bitmap, int32_t left, int32_t top, IccTransform* icc, bool) {
  if (!bitmap || !bitmap->GetPixelBuffer()) return false;
  const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  // The device area is first copied into a compatible bitmap through a memory context, and its
  // bits are read from that copy.
  platform::GdiBitmap* copy = dc_->CreateCompatibleBitmap(width, height);
  if (!copy) return false;
  std::unique_ptr<GdiContext> memory(dc_->CreateCompatibleContext());
  platform::GdiBitmap* old = memory->SelectBitmap(copy);
  memory->BitBlt(0, 0, width, height, *dc_, left, top, platform::RasterOp::SrcCopy);
  memory->SelectBitmap(old);
  // The transform is dropped when ZV_GetIccModule answers nothing for it.
  if (!ZV_GetIccModule(icc)) icc = nullptr;

  auto header = [&](int32_t bpp) {
    std::vector<uint8_t> info(40, 0);
    const uint32_t size = 40;
    const int32_t h = -height;
    const uint16_t planes = 1, bits = static_cast<uint16_t>(bpp);
    std::memcpy(info.data(), &size, 4);
    std::memcpy(info.data() + 4, &width, 4);
    std::memcpy(info.data() + 8, &h, 4);
    std::memcpy(info.data() + 12, &planes, 2);
    std::memcpy(info.data() + 14, &bits, 2);
    return info;
  };
  bool done = false;
  // Targets of 8 bits or fewer, CMYK targets and colour-managed reads go through a 24-bit RGB
  // bitmap and are transferred into the target from there.
  if (bitmap->GetBPP() <= 8 || bitmap->IsCmyk() || icc) {
    CZV_DIBitmap rgb;
    if (rgb.Create(width, height, ZV_FMT_RGB24)) {
      const std::vector<uint8_t> info = header(24);
      if (dc_->GetDIBits(*copy, 0, height, rgb.GetPixelBuffer(), info.data()) == height)
        done = bitmap->TransferBitmap(0, 0, width, height, &rgb, 0, 0, icc);
    }
  } else {
    const int32_t bpp = bitmap->GetBPP();
    const std::vector<uint8_t> info = header(bpp);
    // The target's own rows serve only when their pitch matches GDI's 32-bit alignment.
    if (bitmap->GetPitch() == AlignedPitch(bitmap)) {
      done = dc_->GetDIBits(*copy, 0, height, bitmap->GetPixelBuffer(), info.data()) == height;
    } else {
      // GDI writes 32-bit aligned rows: through a buffer of those.
      const int32_t pitch = AlignedPitch(bitmap);
      std::vector<uint8_t> rows(static_cast<size_t>(pitch) * static_cast<size_t>(height));
      done = dc_->GetDIBits(*copy, 0, height, rows.data(), info.data()) == height;
      // Only each row's pixel bytes are copied, not the alignment padding. Example: a width of 5
      // at 24 bpp copies 15 of the 16 bytes.
      const size_t row_bytes = static_cast<size_t>((int64_t{width} * bpp + 7) / 8);
      for (int32_t y = 0; done && y < height; ++y)
        std::memcpy(bitmap->GetWritableScanline(y), rows.data() + static_cast<size_t>(y) * pitch, row_bytes);
    }
  }
  // Read-back pixels are opaque: any alpha channel is filled with 255.
  if (done && bitmap->HasAlpha()) bitmap->FillChannel(ZV_CHANNEL_ALPHA, 255);
  // The copy is deleted on every path after it was made; the memory context goes with its
  // unique_ptr.
  platform::DeleteGdiObject(copy);
  return done;
}

bool CGdiDisplayDriver::CompositeOver(const CZV_DIBSource* source, const CZV_IntRect& window, int32_t left,
                                      int32_t top, uint32_t colour, uint32_t alpha_flag, int32_t blend_type,
                                      IccTransform* icc, CZV_DIBitmap* backdrop) {
  const int32_t width = window.right - window.left, height = window.bottom - window.top;
  // An empty window draws nothing and counts as done.
  if (width <= 0 || height <= 0) return true;
  const bool mask = source->IsAlphaMask();
  // Four-byte pixels composite and copy faster than three; both give the
  // same colours. Colour management reads back in 24 bits.
  const int32_t format = mask || !icc ? ZV_FMT_RGB32 : ZV_FMT_RGB24;
  CZV_DIBitmap own;
  // Without a caller's backdrop, a local one is used. A caller's backdrop is kept when its size
  // and format already match, so repeated bands skip reallocation.
  if (!backdrop) backdrop = &own;
  if (!backdrop->GetPixelBuffer() || backdrop->GetWidth() != width || backdrop->GetHeight() != height ||
      backdrop->GetFormat() != format) {
    if (!backdrop->Create(width, height, format)) return false;
  }
  // Read back without colour management; the transform is applied once, in the composite.
  if (!ReadBackBits(backdrop, left, top, nullptr, false)) return false;
  const bool composited =
      mask ? backdrop->CompositeMask(0, 0, width, height, source, colour, window.left, window.top, blend_type,
                                     nullptr, 0, alpha_flag, icc)
           : backdrop->CompositeBitmap(0, 0, width, height, source, window.left, window.top, blend_type, nullptr,
                                       0, icc);
  if (!composited) return false;
  const CZV_IntRect whole{0, 0, width, height};
  // The composited backdrop goes back over the same device area, without a transform.
  return BlitDIB(backdrop, &whole, left, top, nullptr);
}

bool CGdiDisplayDriver::PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect,
                                  int32_t left, int32_t top, int32_t blend_type, uint32_t alpha_flag,
                                  IccTransform* icc) {
  if (!bitmap || !src_rect) return false;
  // The source rectangle, cut to the bitmap.
  CZV_IntRect window = *src_rect;
  // Example: a window from -5 to 20 across a bitmap 10 wide is cut to 0 to 10, and left moves 5 to
  // the right, so bitmap column 0 still lands where it would have.
  window.Normalize();
  const int64_t shift_x = std::max(window.left, 0) - int64_t{window.left};
  const int64_t shift_y = std::max(window.top, 0) - int64_t{window.top};
  window.Intersect(CZV_IntRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
  left = Clamp32(int64_t{left} + shift_x);
  top = Clamp32(int64_t{top} + shift_y);
  // Nothing left after the cut draws nothing and counts as done.
  if (window.right <= window.left || window.bottom <= window.top) return true;

  if (bitmap->GetFormat() >> 8 == ZV_FMT_FLAG_MASK) {
    // The mask's alpha comes from the alpha flag's low byte when ZV_AlphaFlagIsCmyk holds for the
    // flag, else from the colour's top byte.
    const int32_t mask_alpha = ZV_AlphaFlagIsCmyk(alpha_flag) ? static_cast<int32_t>(alpha_flag & 0xFF)
                                                              : static_cast<int32_t>(colour >> 24);
    // An opaque 1-bit mask goes through PutStretchedBitmap at its natural size. Its origin is
    // shifted back by the window's corner and clipped to the window; example: window left 3, top 4
    // and a target of (100, 100) give an origin of (97, 96).
    if (bitmap->GetBPP() == 1 && mask_alpha == 255) {
      const CZV_IntRect clip{left, top, Clamp32(int64_t{left} + window.right - window.left),
                             Clamp32(int64_t{top} + window.bottom - window.top)};
      return PutStretchedBitmap(bitmap, colour, Clamp32(int64_t{left} - window.left),
                                Clamp32(int64_t{top} - window.top), bitmap->GetWidth(), bitmap->GetHeight(), &clip, 0,
                                alpha_flag, icc, blend_type);
    }
    return CompositeOver(bitmap, window, left, top, colour, alpha_flag, blend_type, icc);
  }
  // Bitmaps with alpha, and any blend mode, are composited over the read-back device pixels.
  if (bitmap->HasAlpha() || blend_type != 0)
    return CompositeOver(bitmap, window, left, top, 0, 0, blend_type, icc);
  // The rest is blitted straight from the extractor's view, with the colour transform.
  CZV_DIBExtractor view(bitmap);
  if (!view.GetBitmap()) return false;
  return BlitDIB(view.GetBitmap(), &window, left, top, icc);
}

bool CGdiDisplayDriver::PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                           int32_t width, int32_t height, const CZV_IntRect* clip, uint32_t flags,
                                           uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) {
  if (!bitmap || !clip) return false;
  // Any filter flag, or a size beyond 10000 pixels on either side, goes to the banded path, which
  // keeps the flags; past this point flags is 0.
  if (flags != 0 || std::abs(int64_t{width}) > 10000 || std::abs(int64_t{height}) > 10000)
    return StretchViaBitmap(bitmap, colour, left, top, width, height, clip, flags, alpha_flag, icc, blend_type);
  // Masks always go to the banded path.
  if (bitmap->IsAlphaMask())
    return StretchViaBitmap(bitmap, colour, left, top, width, height, clip, 0, alpha_flag, icc, blend_type);
  // Opaque and without a blend mode: GDI stretches it itself.
  if (!bitmap->HasAlpha() && blend_type == 0) {
    CZV_DIBExtractor view(bitmap);
    if (!view.GetBitmap()) return false;
    return StretchDIB(view.GetBitmap(), left, top, width, height, 0, icc);
  }
  // Alpha with no blend mode, colour management or CMYK goes to GDI+ when it is loaded; a GDI+
  // failure falls through to the banded path.
  if (bitmap->HasAlpha() && blend_type == 0 && ZV_GetGdiplus() && !icc && !bitmap->IsCmyk()) {
    CZV_DIBExtractor view(bitmap);
    if (view.GetBitmap() && ZV_GdiplusDrawImage(dc_, view.GetBitmap(), left, top, width, height, clip, flags))
      return true;
  }
  return StretchViaBitmap(bitmap, colour, left, top, width, height, clip, 0, alpha_flag, icc, blend_type);
}

bool CGdiDisplayDriver::StretchViaBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                         int32_t width, int32_t height, const CZV_IntRect* clip, uint32_t flags,
                                         uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) {
  // Nothing to draw counts as done.
  if (!bitmap || !clip || width == 0 || height == 0) return true;
  // The destination's top-left corner, in 64 bits.
  const int64_t corner_x = int64_t{left} + std::min<int64_t>(width, 0);
  const int64_t corner_y = int64_t{top} + std::min<int64_t>(height, 0);
  // The visible part, relative to that corner.
  CZV_IntRect visible = *clip;
  visible.Normalize();
  // The visible part's coordinates, relative to the corner. The clip and the image rectangle are
  // intersected in 64 bits, so no sum overflows.
  const int64_t vis_left = std::max<int64_t>(visible.left, corner_x) - corner_x;
  const int64_t vis_top = std::max<int64_t>(visible.top, corner_y) - corner_y;
  const int64_t vis_right = std::min<int64_t>(visible.right, corner_x + std::abs(int64_t{width})) - corner_x;
  const int64_t vis_bottom = std::min<int64_t>(visible.bottom, corner_y + std::abs(int64_t{height})) - corner_y;
  if (vis_right <= vis_left || vis_bottom <= vis_top) return true;
  const CZV_IntRect visible_part{static_cast<int32_t>(vis_left), static_cast<int32_t>(vis_top),
                                 static_cast<int32_t>(vis_right), static_cast<int32_t>(vis_bottom)};
  const int32_t in_place = StretchOntoPixels(bitmap, colour, corner_x, corner_y, width, height, visible_part, flags,
                                             alpha_flag, icc, blend_type);
  // -1 means the pixels could not be composed directly; 0 and 1 are that path's answer.
  if (in_place >= 0) return in_place != 0;
  // Stretched in bands of rows, so no copy of the whole visible part is held.
  // A clipped stretch clamps its filter taps into the clip's own source rows,
  // so each band is stretched with a margin of rows that covers the filter's
  // reach (two source rows) and only its own rows are drawn: the seams then
  // match one stretch of the visible part. Bands are kept at least twice the
  // margin, so a large enlargement does not stretch the margins over and over.
  const int64_t vis_height = vis_bottom - vis_top;
  const int64_t src_height = std::max<int64_t>(1, bitmap->GetHeight());
  // Example: a source 100 rows high stretched to 250 rows gives 2 * 3 + 2 = 8 margin rows, never
  // more than the visible height.
  const int64_t margin = std::min(vis_height, 2 * ((std::abs(int64_t{height}) + src_height - 1) / src_height) + 2);
  // At least 16 rows, about a mebibyte of four-byte pixels per band, and twice the margin, capped
  // at the visible height. Example: a visible width of 512 gives 1048576 / 2048 = 512 rows.
  const int64_t band = std::min(
      vis_height, std::max<int64_t>({16, (int64_t{1} << 20) / ((vis_right - vis_left) * 4), 2 * margin}));
  bool drawn = true;
  // What the pixels would take straight is stretched onto each band's
  // read-back pixels by the same composer, so both ways leave the same bytes.
  const bool composes = ComposesStretchOf(bitmap, width, height, icc, blend_type);
  // The band's stretch and read-back buffers serve every band of one size.
  Bitmap stretched;
  CZV_DIBitmap backdrop;
  for (int64_t y = vis_top; y < vis_bottom; y += band) {
    const int64_t band_bottom = std::min(vis_bottom, y + band);
    // Example: with visible rows 0 to 100, a band of 40 and a margin of 8, the first band
    // stretches rows 0 to 48 and draws 0 to 40. The second stretches 32 to 88 and draws 40 to 80,
    // starting from the part's row 8.
    const int64_t ext_top = std::max(vis_top, y - margin), ext_bottom = std::min(vis_bottom, band_bottom + margin);
    const CZV_IntRect part{static_cast<int32_t>(vis_left), static_cast<int32_t>(ext_top),
                           static_cast<int32_t>(vis_right), static_cast<int32_t>(ext_bottom)};
    // x and y0 are the band's device position, taken at its own first row, not the margin's.
    const int32_t x = Clamp32(corner_x + part.left), y0 = Clamp32(corner_y + y);
    if (composes) {
      // The band is drawn before drawn is read, so a failed band does not stop later ones; the
      // answer is false if any band failed.
      drawn = StretchOntoBand(bitmap, colour, width, height, part, static_cast<int32_t>(y - ext_top),
                              static_cast<int32_t>(band_bottom - y), x, y0, flags, alpha_flag, blend_type,
                              &backdrop) &&
              drawn;
      continue;
    }
    // A failed stretch skips the band and leaves drawn unchanged.
    stretched.reset(bitmap->StretchTo(width, height, flags, &part, stretched.release()));
    if (!stretched) continue;
    // The band's own rows of the stretched part.
    const CZV_IntRect whole{0, static_cast<int32_t>(y - ext_top), stretched->GetWidth(),
                            static_cast<int32_t>(band_bottom - ext_top)};
    // Masks are composited here: handing a 1-bit one to PutBitmap would come
    // back. What PutBitmap would composite goes the same way, with the kept
    // backdrop; the rest PutBitmap draws.
    bool band_drawn;
    if (stretched->IsAlphaMask()) {
      band_drawn = CompositeOver(stretched.get(), whole, x, y0, colour, alpha_flag, blend_type, icc, &backdrop);
    } else if (stretched->HasAlpha() || blend_type != 0) {
      band_drawn = CompositeOver(stretched.get(), whole, x, y0, 0, 0, blend_type, icc, &backdrop);
    } else {
      band_drawn = PutBitmap(stretched.get(), colour, &whole, x, y0, blend_type, alpha_flag, icc);
    }
    drawn = band_drawn && drawn;
  }
  return drawn;
}

int32_t CGdiDisplayDriver::StretchOntoPixels(const CZV_DIBSource* bitmap, uint32_t colour, int64_t corner_x,
                                             int64_t corner_y, int32_t width, int32_t height,
                                             const CZV_IntRect& part, uint32_t flags, uint32_t alpha_flag,
                                             IccTransform* icc, int32_t blend_type) {
  // -1 when the stretch is not composed, or when the context is not a memory one holding a 32-bit
  // DIB section.
  if (!ComposesStretchOf(bitmap, width, height, icc, blend_type)) return -1;
  // A DIB section of 32 bits, as GetObject describes the selected bitmap.
  platform::GdiBitmap* pixels =
      dc_->ObjectType() == platform::GdiContextType::Memory ? dc_->SelectedBitmap() : nullptr;
  if (!pixels || !pixels->dib_section() || pixels->bpp() != 32) return -1;
  std::vector<CZV_IntRect> clip;
  // The context's clip region, as rectangles, limits what the composer writes.
  for (const platform::Rect& r : dc_->GetRegionData()) clip.push_back(CZV_IntRect{r.left, r.top, r.right, r.bottom});
  // GDI's pending drawing is flushed before the pixels are written directly.
  platform::GdiFlush();
  // A bottom-up section is walked with a negative pitch.
  const ptrdiff_t pitch = pixels->top_down() ? pixels->pitch() : -static_cast<ptrdiff_t>(pixels->pitch());
  // The composer places the stretched part at the part's top-left corner in device space.
  CZV_DeviceRowComposer composer(pixels->Row(0), pitch, std::move(clip), Clamp32(corner_x + part.left),
                                 Clamp32(corner_y + part.top), colour, alpha_flag, blend_type);
  // A stretch that fails leaves the pixels alone, as a missing stretched
  // copy does; a compositor that cannot be had is a composite that failed.
  composer.Stretch(bitmap, width, height, part, static_cast<int32_t>(flags));
  // 0 only when the composer refused; a failed stretch still answers 1.
  return composer.Refused() ? 0 : 1;
}

bool CGdiDisplayDriver::ComposesStretchOf(const CZV_DIBSource* bitmap, int32_t width, int32_t height,
                                          IccTransform* icc, int32_t blend_type) {
  // Sources whose rows cannot fail, stretched (an equal size is a copy),
  // into a format CompositeOver would composite.
  if (icc || !bitmap->GetPixelBuffer() || (width == bitmap->GetWidth() && height == bitmap->GetHeight()))
    return false;
  return CZV_DeviceRowComposer::TakesStretchOf(bitmap, blend_type);
}

bool CGdiDisplayDriver::StretchOntoBand(const CZV_DIBSource* bitmap, uint32_t colour, int32_t width,
                                        int32_t height, const CZV_IntRect& part, int32_t band_top,
                                        int32_t band_rows, int32_t left, int32_t top, uint32_t flags,
                                        uint32_t alpha_flag, int32_t blend_type, CZV_DIBitmap* backdrop) {
  const int32_t band_width = part.right - part.left;
  // The backdrop is reused while the band's size matches; a last, shorter band gets a new one.
  if (!backdrop->GetPixelBuffer() || backdrop->GetWidth() != band_width || backdrop->GetHeight() != band_rows) {
    if (!backdrop->Create(band_width, band_rows, ZV_FMT_RGB32)) return false;
  }
  if (!ReadBackBits(backdrop, left, top, nullptr, false)) return false;
  // The part's rows above the band (its margin) fall outside the one clip
  // rectangle, as rows outside the device's clip do.
  CZV_DeviceRowComposer composer(backdrop->GetPixelBuffer(), backdrop->GetPitch(),
                                 std::vector<CZV_IntRect>{CZV_IntRect{0, 0, band_width, band_rows}}, 0, -band_top,
                                 colour, alpha_flag, blend_type);
  const bool stretched = composer.Stretch(bitmap, width, height, part, static_cast<int32_t>(flags));
  // A refusal fails the band; a failed stretch, below, does not.
  if (composer.Refused()) return false;
  // A stretch that fails leaves the pixels alone.
  if (!stretched) return true;
  const CZV_IntRect whole{0, 0, band_width, band_rows};
  // The composed band is blitted back to where it was read from.
  return BlitDIB(backdrop, &whole, left, top, nullptr);
}
