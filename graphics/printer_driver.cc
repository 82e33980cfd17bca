/*
 * Implements the two printer drivers. CPSOutput cuts text into count-prefixed packets and sends
 * each through the pass-through escape, latching a failure flag at the first refused packet.
 * CPSPrinterDriver passes every drawing call to its page writer and checks Usable before and
 * after, so once the printer refuses data no further text is written and every later call returns
 * false. CGdiPrinterDriver works only on bitmaps: it crops the source to the asked rectangle,
 * flips the image for negative sizes, turns quarter-turn matrices into a SwapXY copy, and renders
 * a 1-bit image under any other matrix into a new bitmap drawn under a clip.
 */
#include "graphics/printer_driver.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/memory.h"
#include "graphics/bitmap_storer.h"
#include "graphics/dib.h"
#include "graphics/image_transform.h"
#include "graphics/path.h"
#include "platform/gdi.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;
using platform::GdiCap;

// The low byte of the alpha flag for a CMYK colour, else the colour's top byte; a mask is drawn
// only when this is 255. Example: colour 0x80FF0000 without the CMYK flag gives 0x80 = 128, so the
// mask is refused.
int32_t MaskAlpha(uint32_t colour, uint32_t alpha_flag) {
  return ZV_AlphaFlagIsCmyk(alpha_flag) ? static_cast<int32_t>(alpha_flag & 0xFF) : static_cast<int32_t>(colour >> 24);
}

// The source rectangle cut to the bitmap; false when nothing is left.
bool SourceWindow(const CZV_DIBSource* bitmap, const CZV_IntRect* src_rect, CZV_IntRect& window) {
  // Starts from the whole bitmap and cuts it by src_rect. Example: a 100x50 bitmap with src_rect
  // (90, 40, 120, 60) leaves (90, 40, 100, 50); a src_rect wholly outside leaves an empty window.
  window = CZV_IntRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  if (src_rect) window.Intersect(*src_rect);
  return window.right > window.left && window.bottom > window.top;
}

// True when no crop is needed, so callers can skip the clone.
bool IsWhole(const CZV_DIBSource* bitmap, const CZV_IntRect& window) {
  return window == CZV_IntRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
}

// Checks a sum done in 64 bits before it is narrowed back to int32_t.
bool FitsInt(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// ---- CPSOutput

CPSOutput::~CPSOutput() { ZV_Release(buffer_, 0); }

// Allocates once; a second call keeps the buffer. The two extra bytes hold the count prefix.
// Setting failed_ on failure keeps WriteBlock, which tests failed_ first, from ever touching a
// null buffer.
bool CPSOutput::AllocateBuffer() {
  if (!buffer_) buffer_ = static_cast<uint8_t*>(ZV_Allocate(kPacketSize + 2, 1, 1));
  if (!buffer_) failed_ = true;
  return buffer_ != nullptr;
}

void CPSOutput::WriteBlock(const char* text, int32_t length) {
  if (failed_ || !text) return;
  // A negative length means a NUL-terminated text, as the page writer's Write(const char*) passes
  // -1.
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  while (length > 0) {
    // Example: 2500 bytes go as packets of 1024, 1024 and 452.
    const int32_t n = length < kPacketSize ? length : kPacketSize;
    // The count is little-endian: 452 = 0x01C4 gives the bytes 0xC4, 0x01.
    buffer_[0] = static_cast<uint8_t>(n & 0xFF);
    buffer_[1] = static_cast<uint8_t>(n >> 8);
    std::memcpy(buffer_ + 2, text, static_cast<size_t>(n));
    // A printer that refuses a packet would get a page with a hole in it:
    // nothing more is sent.
    if (dc_->ExtEscape(platform::kEscPassThrough, buffer_, n + 2, nullptr, 0) <= 0) {
      failed_ = true;
      return;
    }
    text += n;
    length -= n;
  }
}

// ---- CPSPrinterDriver

CPSPrinterDriver::~CPSPrinterDriver() {
  // The output is ended first, so the writer's closing restore still goes out through output_
  // before Release deletes it.
  EndOutput();
  if (output_) output_->Release();
}

bool CPSPrinterDriver::Init(platform::GdiContext* dc, int32_t level, bool cmyk_output) {
  dc_ = dc;
  width_mm_ = dc->GetDeviceCaps(GdiCap::HorzSize);
  height_mm_ = dc->GetDeviceCaps(GdiCap::VertSize);
  width_ = dc->GetDeviceCaps(GdiCap::HorzRes);
  height_ = dc->GetDeviceCaps(GdiCap::VertRes);
  bpp_ = dc->GetDeviceCaps(GdiCap::BitsPixel);
  // The output exists before the writer's Init, which keeps a pointer to it. A failed buffer
  // allocation shows later through HasOutputFailed.
  output_ = new CPSOutput(dc);
  output_->AllocateBuffer();
  writer_.Init(output_, level, width_, height_, cmyk_output);
  cmyk_ = cmyk_output;
  // The region is made with a 1x1 rectangle and then filled by GetClipRgn. Init returns true even
  // when no region can be made or none is read.
  platform::GdiRegion* region = platform::GdiRegion::Create(platform::Rect{0, 0, 1, 1});
  if (!region) return true;
  if (dc->GetClipRgn(region) == 1 && !region->rects.empty()) {
    CZV_Path path;
    bool ok = true;
    for (const platform::Rect& r : region->rects)
      ok = ok && path.AppendRect(static_cast<float>(r.left), static_cast<float>(r.bottom),
                                 static_cast<float>(r.right), static_cast<float>(r.top));
    if (ok) writer_.SetClipPathFill(&path, nullptr, ZV_FILL_WINDING);
  }
  // Reached on both outcomes of GetClipRgn, so the region is always deleted once created.
  platform::DeleteGdiObject(region);
  return true;
}

int32_t CPSPrinterDriver::QueryCapability(int32_t id) const {
  switch (id) {
    case ZV_CAP_DEVICE_CLASS: return ZV_DEVICE_PRINTER;
    case ZV_CAP_WIDTH: return width_;
    case ZV_CAP_HEIGHT: return height_;
    case ZV_CAP_BPP: return bpp_;
    case ZV_CAP_WIDTH_MM: return width_mm_;
    case ZV_CAP_HEIGHT_MM: return height_mm_;
    case ZV_CAP_RENDER_CAPS: return cmyk_ ? ZV_RENDER_BITMAPS | ZV_RENDER_CMYK : ZV_RENDER_BITMAPS;
    // Unknown ids answer 0.
    default: return 0;
  }
}

// Start writes the prolog only once; the result also reports whether the output still accepts
// data.
bool CPSPrinterDriver::BeginOutput() { return writer_.Start() && Usable(); }

void CPSPrinterDriver::EndOutput() { writer_.End(); }

// The save is written whatever happened before; the result tells whether the printer still takes
// data.
bool CPSPrinterDriver::PushState() {
  writer_.SaveState();
  return Usable();
}

bool CPSPrinterDriver::PopState(bool keep_saved) {
  writer_.RestoreState(keep_saved);
  return Usable();
}

bool CPSPrinterDriver::ClipByPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode) {
  // Usable is checked before, so no text is written after a failure, and after, so a packet
  // refused during this call is reported.
  return Usable() && writer_.SetClipPathFill(path, matrix, fill_mode) && Usable();
}

bool CPSPrinterDriver::ClipByPathStroke(const CZV_Path* path, const CZV_Transform* matrix,
                                        const CZV_StrokeStyle* style) {
  return Usable() && writer_.SetClipPathStroke(path, matrix, style) && Usable();
}

bool CPSPrinterDriver::RenderPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                                  uint32_t fill_colour, uint32_t stroke_colour, int32_t fill_mode,
                                  uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) {
  // Nonzero blend types are refused; fill_mode & 3 keeps only the fill-rule bits the writer tests.
  if (blend_type != 0 || !Usable()) return false;
  return writer_.DrawPath(path, matrix, style, fill_colour, stroke_colour, fill_mode & 3, alpha_flag, icc) &&
         Usable();
}

int32_t CPSPrinterDriver::GetClipBounds(CZV_IntRect* rect) {
  // The writer's clip box is built from bounding boxes of clip paths, so it can be larger than the
  // real clip. The answer is 1 in every case.
  if (rect) *rect = writer_.GetClipBox();
  return 1;
}

bool CPSPrinterDriver::PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect,
                                 int32_t left, int32_t top, int32_t blend_type, uint32_t alpha_flag,
                                 IccTransform* icc) {
  // A blend other than 0 or a null bitmap is refused before anything is written.
  if (blend_type != 0 || !bitmap || !Usable()) return false;
  CZV_IntRect window;
  // An empty window is success: nothing was asked to be drawn.
  if (!SourceWindow(bitmap, src_rect, window)) return true;
  // Only the pixels asked for are painted.
  Bitmap part;
  if (!IsWhole(bitmap, window)) {
    part.reset(bitmap->Clone(&window));
    if (!part) return false;
  }
  return writer_.SetDIBits(part ? part.get() : bitmap, colour, left, top, alpha_flag, icc) && Usable();
}

bool CPSPrinterDriver::PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                          int32_t width, int32_t height, const CZV_IntRect*, uint32_t flags,
                                          uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) {
  // The sizes the GDI printer refuses: a mirror of INT_MIN has no size.
  if (blend_type != 0 || width == INT32_MIN || height == INT32_MIN || !Usable()) return false;
  return writer_.StretchDIBits(bitmap, colour, left, top, width, height, flags, alpha_flag, icc) && Usable();
}

bool CPSPrinterDriver::BeginTransformedBitmap(const CZV_DIBSource* bitmap, int32_t alpha, uint32_t colour,
                                              const CZV_Transform* matrix, uint32_t flags, void** handle,
                                              uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) {
  // Only fully opaque, unblended images are drawn. The whole drawing happens in this call; the
  // handle is left null.
  if (blend_type != 0 || alpha < 255 || !Usable()) return false;
  if (handle) *handle = nullptr;
  return writer_.DrawBitmap(bitmap, colour, matrix, flags, alpha_flag, icc) && Usable();
}

bool CPSPrinterDriver::DrawGlyphRun(int32_t count, const void* glyphs, void* font, void* cache,
                                    const CZV_Transform* matrix, float font_size, uint32_t colour,
                                    uint32_t alpha_flag, IccTransform* icc) {
  if (!Usable()) return false;
  // The void pointers are cast to the types the header names for them.
  return writer_.DrawText(count, static_cast<const ZV_GlyphPos*>(glyphs), static_cast<CZV_FontFace*>(font),
                          static_cast<CZV_GlyphCacheStore*>(cache), matrix, font_size, colour, alpha_flag, icc) &&
         Usable();
}

// ---- CGdiPrinterDriver

CGdiPrinterDriver::CGdiPrinterDriver(platform::GdiContext* dc)
    : CGdiDeviceDriver(dc, ZV_DEVICE_PRINTER),
      width_mm_(dc->GetDeviceCaps(GdiCap::HorzSize)),
      height_mm_(dc->GetDeviceCaps(GdiCap::VertSize)) {}

int32_t CGdiPrinterDriver::QueryCapability(int32_t id) const {
  // The millimetre sizes are read once in the constructor; every other id goes to the base driver.
  if (id == ZV_CAP_WIDTH_MM) return width_mm_;
  if (id == ZV_CAP_HEIGHT_MM) return height_mm_;
  return CGdiDeviceDriver::QueryCapability(id);
}

bool CGdiPrinterDriver::PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect,
                                  int32_t left, int32_t top, int32_t, uint32_t alpha_flag, IccTransform* icc) {
  if (!bitmap) return false;
  CZV_IntRect window;
  if (!SourceWindow(bitmap, src_rect, window)) return true;
  // Masks are drawn through this driver's own PutStretchedBitmap, which can colour them; other
  // bitmaps are copied directly with BlitDIB.
  if (bitmap->IsAlphaMask()) {
    // The stretch does not clip: only the source rectangle is handed on, so
    // no pixel outside it is painted.
    Bitmap part;
    if (!IsWhole(bitmap, window)) {
      part.reset(bitmap->Clone(&window));
      if (!part) return false;
    }
    const CZV_DIBSource* mask = part ? part.get() : bitmap;
    // left + width is summed in 64 bits and held at INT32_MAX, so a mask near the coordinate limit
    // gets a clip edge instead of an overflow.
    const CZV_IntRect clip{left, top, static_cast<int32_t>(std::min<int64_t>(int64_t{left} + mask->GetWidth(), INT32_MAX)),
                           static_cast<int32_t>(std::min<int64_t>(int64_t{top} + mask->GetHeight(), INT32_MAX))};
    return PutStretchedBitmap(mask, colour, left, top, mask->GetWidth(), mask->GetHeight(), &clip, 0, alpha_flag, icc,
                              0);
  }
  // A bitmap with an alpha channel is refused.
  if (bitmap->HasAlpha()) return false;
  CZV_DIBExtractor view(bitmap);
  if (!view.GetBitmap()) return false;
  return BlitDIB(view.GetBitmap(), &window, left, top, icc);
}

bool CGdiPrinterDriver::PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                           int32_t width, int32_t height, const CZV_IntRect*, uint32_t flags,
                                           uint32_t alpha_flag, IccTransform* icc, int32_t) {
  // Negating INT32_MIN would overflow, so those sizes are refused.
  if (!bitmap || width == INT32_MIN || height == INT32_MIN) return false;
  const bool mask = bitmap->IsAlphaMask();
  // A mask is drawn only when it is 1-bit, its colour is fully opaque and mask output is enabled.
  if (mask && (bitmap->GetBPP() != 1 || MaskAlpha(colour, alpha_flag) != 255 || !mask_output_)) return false;
  if (!mask && bitmap->HasAlpha()) return false;
  // A negative size mirrors: the copy is flipped and drawn from the far edge.
  Bitmap flipped;
  const CZV_DIBSource* source = bitmap;
  if (width < 0 || height < 0) {
    // Example: left 100, width -40 gives new left 60 and width 40, with the image mirrored left to
    // right, so the same pixels are covered.
    const int64_t new_left = width < 0 ? int64_t{left} + width : left;
    const int64_t new_top = height < 0 ? int64_t{top} + height : top;
    // The moved origin can leave the int32_t range (left -2147483600 with width -100), which is
    // refused.
    if (!FitsInt(new_left) || !FitsInt(new_top)) return false;
    flipped.reset(bitmap->FlipImage(width < 0, height < 0));
    if (!flipped) return false;
    source = flipped.get();
    left = static_cast<int32_t>(new_left);
    top = static_cast<int32_t>(new_top);
    width = width < 0 ? -width : width;
    height = height < 0 ? -height : height;
  }
  CZV_DIBExtractor view(source);
  if (!view.GetBitmap()) return false;
  if (mask) return StretchMask(view.GetBitmap(), left, top, width, height, colour, alpha_flag, icc);
  return StretchDIB(view.GetBitmap(), left, top, width, height, flags, icc);
}

bool CGdiPrinterDriver::BeginTransformedBitmap(const CZV_DIBSource* bitmap, int32_t alpha, uint32_t colour,
                                               const CZV_Transform* matrix, uint32_t, void** handle,
                                               uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) {
  // The handle is cleared first, so it is null on every return.
  if (handle) *handle = nullptr;
  // Only opaque images (alpha 255) without an alpha channel are drawn.
  if (!bitmap || !matrix || alpha <= 254 || bitmap->HasAlpha()) return false;
  if (bitmap->IsAlphaMask() && (bitmap->GetBPP() != 1 || !mask_output_)) return false;
  const CZV_Transform& m = *matrix;
  if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) ||
      !std::isfinite(m.e) || !std::isfinite(m.f))
    return false;
  // The integer box of the unit square under the matrix; the differences are taken in 64 bits so a
  // huge box is refused instead of overflowing.
  const CZV_IntRect r = m.GetUnitRect().GetOuterRect();
  const int64_t w64 = int64_t{r.right} - r.left, h64 = int64_t{r.bottom} - r.top;
  if (w64 > INT32_MAX || h64 > INT32_MAX) return false;
  const auto w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
  // |b| and |c| below 0.5 count as no turn. Example: a = 200, d = 100, b = c = 0, e = 10, f = 50
  // gives r = (10, 50, 210, 150); the call gets top 150 and height -100, which PutStretchedBitmap
  // turns into top 50, height 100 with a vertical flip.
  if (std::fabs(m.b) < 0.5f && m.a != 0 && std::fabs(m.c) < 0.5f && m.d != 0) {
    // No turn: a stretch, mirrored where the matrix mirrors.
    return PutStretchedBitmap(bitmap, colour, m.a < 0 ? r.right : r.left, m.d > 0 ? r.bottom : r.top,
                              m.a < 0 ? -w : w, m.d > 0 ? -h : h, nullptr, 0, alpha_flag, icc, blend_type);
  }
  // |a| and |d| below 0.5 is taken as a quarter turn: the copy made by SwapXY, with flip flags
  // from the signs of c and b, is then drawn upright in r.
  if (std::fabs(m.a) < 0.5f && std::fabs(m.d) < 0.5f) {
    Bitmap turned(bitmap->SwapXY(m.c > 0, m.b < 0));
    if (!turned) return false;
    return PutStretchedBitmap(turned.get(), colour, r.left, r.top, w, h, nullptr, 0, alpha_flag, icc, blend_type);
  }
  // Any other matrix is handled only for 1-bit images.
  if (bitmap->GetBPP() != 1) return false;
  Bitmap rendered(ZV_TransformMonoBitmap(matrix, bitmap));
  if (!rendered) return false;
  // The rendered image fills the box r; clipping to the unit square under the matrix keeps only
  // the image's own outline. PopState(false) drops the clip again.
  PushState();
  CZV_Path unit;
  unit.AppendRect(0, 0, 1, 1);
  ClipByPathFill(&unit, matrix, ZV_FILL_WINDING);
  const bool drawn =
      PutStretchedBitmap(rendered.get(), colour, r.left, r.top, w, h, nullptr, 0, alpha_flag, icc, blend_type);
  PopState(false);
  return drawn;
}
