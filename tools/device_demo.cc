// The test page: fills, dashed strokes with each cap and join, translucent
// fills, alpha images, masks, stretched and mirrored images, text. What the
// driver refuses (it answers false), the page draws itself as a caller does:
// on a memory context, the path rasterised with cairo into a mask, which goes
// to PutBitmap; on a printer, which takes neither translucency nor masks, the
// area flattened: the same step drawn on a display context holding the page
// so far, and that area put as an opaque bitmap.
#include "tools/device_demo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/dib.h"
#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/ps_page_writer.h"
#include "graphics/gdi_driver.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/render_device.h"
#include "platform/gdi.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;
// Page size in pixels; the cairo mask, both display contexts, the printer profile and
// Ghostscript's -g size all use it, so masks and flattened areas line up with the page.
constexpr int32_t kWidth = 720, kHeight = 480;

// The caller's part: the path filled or stroked into an 8-bit mask.
bool DrawItself(IZV_RenderDeviceDriver* driver, const CZV_Path& path, const CZV_StrokeStyle* style, uint32_t fill,
                uint32_t stroke) {
  // One A8 surface the size of the whole page, reused by both passes, so each mask can be put at
  // the page origin with no offset.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Turns the path into cairo calls; any point type other than move-to or line-to is taken as the
  // first of three Bézier points.
  auto trace = [&] {
    const ZV_PathPoint* p = path.GetPoints();
    for (int32_t i = 0; i < path.GetPointCount(); ++i) {
      const int32_t type = p[i].flags & ZV_PT_TYPE;
      if (type == ZV_PT_MOVETO) cairo_move_to(cr, p[i].x, p[i].y);
      else if (type == ZV_PT_LINETO) cairo_line_to(cr, p[i].x, p[i].y);
      else if (i + 2 < path.GetPointCount()) {
        cairo_curve_to(cr, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
        // Skipping two points makes the close flag below be read from the curve's end point.
        i += 2;
      }
      if (p[i].flags & ZV_PT_CLOSEFIGURE) cairo_close_path(cr);
    }
  };
  bool ok = true;
  // Pass 0 fills with the fill colour and pass 1 strokes with the stroke colour, each as its own
  // mask and PutBitmap, so the stroke lands over the fill.
  for (int pass = 0; pass < 2; ++pass) {
    const uint32_t colour = pass == 0 ? fill : stroke;
    // A zero alpha byte skips the pass; Draw hands over fill 0 for stroke-only shapes, so a
    // zig-zag makes one mask. A stroke also needs a style for its width.
    if ((colour >> 24) == 0 || (pass == 1 && !style)) continue;
    // Clearing with CLEAR erases the previous pass's coverage; OVER is then restored for the new
    // drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr);
    trace();
    if (pass == 0) {
      cairo_fill(cr);
    } else {
      // Only the width is taken from the style; cap, join and dashes stay at cairo's defaults
      // here.
      cairo_set_line_width(cr, style->line_width);
      cairo_stroke(cr);
    }
    // Flushing makes cairo's drawing visible in the surface memory before it is read.
    cairo_surface_flush(surface);
    CZV_DIBitmap mask;
    if (!mask.Create(kWidth, kHeight, ZV_FMT_MASK8)) return false;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Only kWidth bytes are copied per row, since cairo's stride may be wider than the row.
    for (int32_t y = 0; y < kHeight; ++y)
      std::copy(data + y * stride, data + y * stride + kWidth, mask.GetWritableScanline(y));
    const CZV_IntRect whole{0, 0, kWidth, kHeight};
    // The colour tints the mask. `ok` is combined after the call, so one refused pass makes the
    // result false without skipping the other pass.
    ok = driver->PutBitmap(&mask, colour, &whole, 0, 0, 0, 0, nullptr) && ok;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

// The driver is asked first; only if it answers false does the caller rasterise. The fill is
// zeroed when fill_mode's low two bits are clear, as in the zig-zags' mode 0.
bool Draw(IZV_RenderDeviceDriver* driver, const CZV_Path& path, const CZV_StrokeStyle* style, uint32_t fill,
          uint32_t stroke, int32_t fill_mode) {
  return driver->RenderPath(&path, nullptr, style, fill, stroke, fill_mode, 0, nullptr, 0) ||
         DrawItself(driver, path, style, (fill_mode & 3) ? fill : 0, stroke);
}

// The pixels a path's paint may touch, with a margin for its stroke.
CZV_IntRect PathArea(const CZV_Path& path, float stroke_width) {
  // An empty path gives an empty rectangle, which Do rejects after clipping.
  if (path.GetPointCount() == 0) return CZV_IntRect{0, 0, 0, 0};
  // Seeding from the first point keeps min and max inside the path; control points are included,
  // and they enclose their curves.
  float left = path.GetPoints()[0].x, right = left, top = path.GetPoints()[0].y, bottom = top;
  for (int32_t i = 0; i < path.GetPointCount(); ++i) {
    left = std::min(left, path.GetPoints()[i].x);
    right = std::max(right, path.GetPoints()[i].x);
    top = std::min(top, path.GetPoints()[i].y);
    bottom = std::max(bottom, path.GetPoints()[i].y);
  }
  // For a zig-zag of width 7 the margin is 7*2+2 = 16, so points x 380..470, y 25..50 give the
  // area 364..486 by 9..66.
  const float margin = stroke_width * 2 + 2;
  return CZV_IntRect{static_cast<int32_t>(std::floor(left - margin)), static_cast<int32_t>(std::floor(top - margin)),
                     static_cast<int32_t>(std::ceil(right + margin)), static_cast<int32_t>(std::ceil(bottom + margin))};
}

// Draws each step of the page on a device; on a printer, what its driver
// refuses is flattened from a shadow page: a display context that draws
// every step too, so that it holds the page so far.
class PagePainter {
 public:
  using Step = std::function<bool(CZV_RenderDevice& device)>;

  // The device is held by reference and must outlive the painter; there is no shadow until Flatten
  // runs.
  explicit PagePainter(CZV_RenderDevice& device) : device_(device) {}
  // With a white display context of the page's size that follows the device.
  bool Flatten() {
    // Flatten must come before the first step, or the shadow misses the earlier steps that
    // flattened areas would cover.
    shadow_dc_.reset(platform::GdiContext::CreateMemory());
    shadow_pixels_ = platform::GdiBitmap::CreateDibSection(kWidth, -kHeight, 32);
    if (!shadow_dc_ || !shadow_pixels_) return false;
    // The previous bitmap is kept so the destructor can select it back before deleting the DIB.
    old_ = shadow_dc_->SelectBitmap(shadow_pixels_);
    platform::GdiBrush* white = platform::GdiBrush::CreateSolid(0xFFFFFF);
    // White, as unprinted paper, so flattened areas match the page around them.
    shadow_dc_->FillRect(platform::Rect{0, 0, kWidth, kHeight}, white);
    platform::DeleteGdiObject(white);
    shadow_.reset(new CZV_WindowsDevice(shadow_dc_.get(), false, false, 0));
    // False when no driver serves the shadow context; shadow_ stays set even then.
    return shadow_->GetDriver() != nullptr;
  }
  ~PagePainter() {
    // The shadow device goes first, before its bitmap is swapped out and deleted; shadow_dc_
    // itself is destroyed after this body.
    shadow_.reset();
    if (shadow_dc_ && old_) shadow_dc_->SelectBitmap(old_);
    if (shadow_pixels_) platform::DeleteGdiObject(shadow_pixels_);
  }
  PagePainter(const PagePainter&) = delete;
  PagePainter& operator=(const PagePainter&) = delete;

  // One step, touching at most `area`.
  void Do(CZV_IntRect area, const Step& step) {
    // The shadow draws every step, its result ignored, so it holds the page beneath any later
    // flattened area, including what the device itself drew.
    if (shadow_) step(*shadow_);
    // Done when the device drew the step, or when there is no shadow, as on display pages; there a
    // refusal is neither drawn nor counted.
    if (step(device_) || !shadow_) return;
    // Areas from PathArea can start above or left of the page or run past it, so they are
    // normalised and clipped first.
    area.Normalize();
    area.Intersect(CZV_IntRect{0, 0, kWidth, kHeight});
    if (area.right <= area.left || area.bottom <= area.top) return;
    // Pending GDI drawing is flushed so the DIB's memory holds the shadow's latest step before it
    // is read.
    platform::GdiFlush();
    CZV_DIBitmap flat;
    // 24-bit with no alpha: the printer takes no translucency, so the area is sent opaque and
    // replaces what lies under it with the shadow's copy.
    if (!flat.Create(area.right - area.left, area.bottom - area.top, ZV_FMT_RGB24)) return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
      uint8_t* out = flat.GetWritableScanline(y - area.top);
      for (int32_t x = area.left; x < area.right; ++x) {
        // The 32-bit value is split from its lowest byte up, keeping its byte order in the 3-byte
        // pixel.
        const uint32_t rgb = shadow_pixels_->PixelAt(x, y);
        uint8_t* pixel = out + (x - area.left) * 3;
        pixel[0] = static_cast<uint8_t>(rgb);
        pixel[1] = static_cast<uint8_t>(rgb >> 8);
        pixel[2] = static_cast<uint8_t>(rgb >> 16);
      }
    }
    // The whole bitmap is the source, placed at the area's top-left corner.
    const CZV_IntRect whole{0, 0, flat.GetWidth(), flat.GetHeight()};
    // A step counts as lost only when this put is refused.
    if (!device_.GetDriver()->PutBitmap(&flat, 0, &whole, area.left, area.top, 0, 0, nullptr)) ++lost_;
  }
  // Steps that neither the driver nor the flattening drew.
  int lost() const { return lost_; }

 private:
  // The target device; every step is drawn on it first.
  CZV_RenderDevice& device_;
  // Owns the shadow's memory context; set only by Flatten.
  std::unique_ptr<platform::GdiContext> shadow_dc_;
  // The shadow's 32-bit DIB, read by Do and deleted by the destructor.
  platform::GdiBitmap* shadow_pixels_ = nullptr;
  // The bitmap that was selected into shadow_dc_ before shadow_pixels_.
  platform::GdiBitmap* old_ = nullptr;
  // The device drawing on shadow_dc_; when null, Do draws on device_ only.
  std::unique_ptr<CZV_WindowsDevice> shadow_;
  // Count of steps whose flattened area the driver also refused.
  int lost_ = 0;
};

// Points advance by 4π/5 (144°), a pentagram; the sixth point repeats the first (i%5 = 0) and
// closes the figure.
CZV_Path Star(float cx, float cy, float r) {
  CZV_Path path;
  path.SetPointCount(6);
  for (int32_t i = 0; i <= 5; ++i) {
    // Starting at -π/2 puts the first point straight above the centre on the y-down page; i = 1
    // gives 54°.
    const double a = -M_PI / 2 + (i % 5) * 4 * M_PI / 5;
    path.SetPoint(i, static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)),
                  i == 0 ? ZV_PT_MOVETO : i == 5 ? ZV_PT_LINETO | ZV_PT_CLOSEFIGURE : ZV_PT_LINETO);
  }
  return path;
}

// Blue-order bytes ramp across and down, the third byte is 220 on the left half and 40 on the
// right, and 32-bit images get an alpha ramp along the diagonal.
Bitmap Gradient(int32_t width, int32_t height, int32_t format) {
  Bitmap image(new CZV_DIBitmap);
  // A failed Create gives a null image.
  if (!image->Create(width, height, format)) return nullptr;
  // Every format but RGB24 is written as 4 bytes per pixel.
  const int32_t bytes = format == ZV_FMT_RGB24 ? 3 : 4;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = image->GetWritableScanline(y) + bytes * x;
      // For width 96, x = 48 gives 255*48/96 = 127; alpha at (95,95) is 255*190/192 = 252.
      p[0] = static_cast<uint8_t>(255 * x / width);
      p[1] = static_cast<uint8_t>(255 * y / height);
      p[2] = static_cast<uint8_t>(x < width / 2 ? 220 : 40);
      if (bytes == 4) p[3] = static_cast<uint8_t>(255 * (x + y) / (width + height));
    }
  return image;
}

// A line of text in built-in font program 4: through the driver's glyph
// runs where it draws them (PostScript), else the caller fills the outlines.
bool Text(IZV_RenderDeviceDriver* driver, const char* text, float x, float y, float size, uint32_t colour) {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  CZV_FontRepository* repository = module->GetFontRepository();
  const uint8_t* data = nullptr;
  uint32_t bytes = 0;
  // False when the repository has no data for font 4; the step then falls to flattening or is left
  // out.
  if (!repository->GetStandardFontData(4, &data, &bytes)) return false;
  CZV_FontFace face;
  face.SetFace(repository->LoadFaceFromMemory(data, bytes, 0), false);
  FT_Face ft = face.GetFace();
  if (!ft) return false;
  std::vector<ZV_GlyphPos> run;
  CZV_Path outlines;
  CZV_GlyphCacheStore* store = module->GetGlyphCacheStore();
  // The face's glyph cache is released after the loop; outlines are copied out of it first.
  CZV_FaceGlyphCache* cache = store->GetFaceCache(&face);
  for (const char* c = text; *c; ++c) {
    ZV_GlyphPos glyph{};
    // The cast to unsigned char keeps bytes above 127 from becoming negative character codes.
    glyph.glyph_index = FT_Get_Char_Index(ft, static_cast<unsigned char>(*c));
    glyph.origin_x = x;
    glyph.origin_y = y;
    run.push_back(glyph);
    // Outline points are scaled by size, negated in y and moved to the pen position; a glyph with
    // no outline adds nothing but still advances.
    if (const CZV_Path* outline = cache->GetGlyphPath(&face, glyph.glyph_index, 0)) {
      const int32_t at = outlines.GetPointCount();
      outlines.AddPointCount(outline->GetPointCount());
      for (int32_t i = 0; i < outline->GetPointCount(); ++i) {
        const ZV_PathPoint& p = outline->GetPoints()[i];
        outlines.SetPoint(at + i, x + p.x * size, y - p.y * size, p.flags);
      }
    }
    // With FT_LOAD_NO_SCALE the advance is in font units: 500 of 1000 units at size 22 moves the
    // pen 11.
    FT_Load_Glyph(ft, glyph.glyph_index, FT_LOAD_NO_SCALE);
    x += static_cast<float>(ft->glyph->advance.x) * size / static_cast<float>(ft->units_per_EM);
  }
  store->ReleaseFaceCache(&face);
  // Glyph space has y up, the page y down.
  for (ZV_GlyphPos& glyph : run) glyph.origin_y = -glyph.origin_y;
  // With the negated origins, this matrix negates y back: a baseline of 350 is sent as -350 and
  // lands at 350.
  const CZV_Transform flip{1, 0, 0, -1, 0, 0};
  // The fallback fills the gathered outlines by the winding rule, with no stroke and no style.
  return driver->DrawGlyphRun(static_cast<int32_t>(run.size()), run.data(), &face, nullptr, &flip, size, colour, 0,
                              nullptr) ||
         Draw(driver, outlines, nullptr, colour, 0, ZV_FILL_WINDING | ZV_FILL_NO_SMOOTHING);
}

// Each step of the page through the painter. Returns the steps lost.
int DrawPage(PagePainter& page) {
  // Each shape becomes one step whose area comes from PathArea; Do runs the step at once, so
  // capturing the shape by reference is enough.
  auto path = [&page](const CZV_Path& shape, const CZV_StrokeStyle* style, uint32_t fill, uint32_t stroke,
                      int32_t fill_mode) {
    // Fills without a style get width 0, so a margin of 2.
    page.Do(PathArea(shape, style ? style->line_width : 0), [&](CZV_RenderDevice& device) {
      return Draw(device.GetDriver(), shape, style, fill, stroke, fill_mode);
    });
  };
  // Fills: a star by both rules, a rectangle.
  path(Star(70, 70, 55), nullptr, 0xFF2050C0, 0, ZV_FILL_ALTERNATE);
  // The alternate rule leaves the centre pentagon of the left star empty; the winding rule fills
  // the right one.
  path(Star(190, 70, 55), nullptr, 0xFF2050C0, 0, ZV_FILL_WINDING);
  CZV_Path rect;
  rect.AppendRect(260, 20, 340, 120);
  CZV_StrokeStyle outline;
  outline.line_width = 3;
  // A width-3 stroke widens the area by 8 on each side.
  path(rect, &outline, 0xFFE0B030, 0xFF303030, ZV_FILL_WINDING);
  // Dashed zig-zags with each cap (rows) and join (columns).
  for (int32_t cap = 0; cap < 3; ++cap)
    for (int32_t join = 0; join < 3; ++join) {
      // Caps and joins take the values 0 to 2; dashes are 18 on, 9 off.
      CZV_StrokeStyle style;
      style.line_width = 7;
      style.line_cap = cap;
      style.line_join = join;
      style.SetDashCount(2);
      style.dash_array[0] = 18;
      style.dash_array[1] = 9;
      CZV_Path zigzag;
      zigzag.SetPointCount(4);
      // Cells are 110 apart across and 45 down; the last, at x 600, y 115, reaches x 690, and its
      // area ends at 706, inside the page.
      const float x = 380.0f + join * 110, y = 25.0f + cap * 45;
      zigzag.SetPoint(0, x, y + 25, ZV_PT_MOVETO);
      zigzag.SetPoint(1, x + 30, y, ZV_PT_LINETO);
      zigzag.SetPoint(2, x + 60, y + 25, ZV_PT_LINETO);
      zigzag.SetPoint(3, x + 90, y, ZV_PT_LINETO);
      // Fill 0 and fill mode 0 make this stroke only.
      path(zigzag, &style, 0, 0xFF803020, 0);
    }
  // Translucent fills overlapping.
  path(Star(90, 230, 70), nullptr, 0x80E03030, 0, ZV_FILL_WINDING);
  CZV_Path band;
  band.AppendRect(40, 200, 260, 260);
  // Alpha 0x60 over the star's 0x80 shows how the driver composes overlapping translucent fills.
  path(band, nullptr, 0x6030A030, 0, ZV_FILL_WINDING);
  // Alpha images: 1:1 and stretched.
  Bitmap argb = Gradient(96, 96, ZV_FMT_ARGB32);
  const CZV_IntRect whole96{0, 0, 96, 96};
  // The area equals the bitmap placed 1:1 at 290,170.
  page.Do(CZV_IntRect{290, 170, 290 + 96, 170 + 96}, [&](CZV_RenderDevice& device) {
    return device.GetDriver()->PutBitmap(argb.get(), 0, &whole96, 290, 170, 0, 0, nullptr);
  });
  page.Do(CZV_IntRect{400, 170, 580, 290},
          [&](CZV_RenderDevice& device) { return device.StretchBitmap(argb.get(), 400, 170, 180, 120, 0, nullptr, 0); });
  // Masks: an 8-bit ramp and a 1-bit checker in colours.
  Bitmap mask8(new CZV_DIBitmap);
  // The ramp is x*2, so x = 119 gives 238 and the mask is never fully opaque.
  mask8->Create(120, 60, ZV_FMT_MASK8);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 120; ++x) mask8->GetWritableScanline(y)[x] = static_cast<uint8_t>(x * 2);
  const CZV_IntRect whole_mask{0, 0, 120, 60};
  page.Do(CZV_IntRect{590, 170, 710, 230}, [&](CZV_RenderDevice& device) {
    return device.GetDriver()->PutBitmap(mask8.get(), 0xFF6020A0, &whole_mask, 590, 170, 0, 0, nullptr);
  });
  Bitmap mask1(new CZV_DIBitmap);
  mask1->Create(16, 16, ZV_FMT_MASK1);
  for (int32_t y = 0; y < 16; ++y) {
    // Two bytes cover the 16 pixels; each band of four rows swaps the two nibbles, making 4-by-4
    // cells.
    mask1->GetWritableScanline(y)[0] = (y / 4) % 2 ? 0xF0 : 0x0F;
    mask1->GetWritableScanline(y)[1] = (y / 4) % 2 ? 0xF0 : 0x0F;
  }
  const CZV_IntRect clip{0, 0, kWidth, kHeight};
  page.Do(CZV_IntRect{590, 240, 710, 300}, [&](CZV_RenderDevice& device) {
    // The 16-by-16 mask is stretched to 120 by 60, clipped to the page.
    return device.GetDriver()->PutStretchedBitmap(mask1.get(), 0xFF008080, 590, 240, 120, 60, &clip, 0, 0, nullptr, 0);
  });
  // Stretched and mirrored images.
  Bitmap rgb = Gradient(64, 48, ZV_FMT_RGB24);
  // The 64-by-48 image is stretched to 200 by 140.
  page.Do(CZV_IntRect{20, 320, 220, 460},
          [&](CZV_RenderDevice& device) { return device.StretchBitmap(rgb.get(), 20, 320, 200, 140, 0, nullptr, 0); });
  // A negative width from x 440 mirrors the image left to right over 240..440.
  page.Do(CZV_IntRect{240, 320, 440, 460},
          [&](CZV_RenderDevice& device) { return device.StretchBitmap(rgb.get(), 440, 320, -200, 140, 0, nullptr, 0); });
  // A negative height from y 460 flips the image upside down over 320..460.
  page.Do(CZV_IntRect{460, 320, 660, 460},
          [&](CZV_RenderDevice& device) { return device.StretchBitmap(rgb.get(), 460, 460, 200, -140, 0, nullptr, 0); });
  // The text is not measured, so its areas run to the page's right edge; baseline 350 at size 22
  // fits within 322..358.
  page.Do(CZV_IntRect{230, 322, kWidth, 358}, [](CZV_RenderDevice& device) {
    return Text(device.GetDriver(), "Glyph outlines: Hamburgefonstiv 0123", 240, 350, 22, 0xFF202020);
  });
  page.Do(CZV_IntRect{230, 362, kWidth, 386}, [](CZV_RenderDevice& device) {
    return Text(device.GetDriver(), "through the device's driver", 240, 380, 16, 0xFF2050C0);
  });
  // On display pages there is no shadow, so this is always 0.
  return page.lost();
}

bool Page(const std::string& path) {
  // A memory display context painted light grey, with no shadow: refused steps are left undrawn.
  std::unique_ptr<platform::GdiContext> dc(platform::GdiContext::CreateMemory());
  platform::GdiBitmap* pixels = platform::GdiBitmap::CreateDibSection(kWidth, -kHeight, 32);
  if (!dc || !pixels) return false;
  platform::GdiBitmap* old = dc->SelectBitmap(pixels);
  platform::GdiBrush* white = platform::GdiBrush::CreateSolid(0xF8F8F8);
  dc->FillRect(platform::Rect{0, 0, kWidth, kHeight}, white);
  platform::DeleteGdiObject(white);
  {
    // The device and painter end with this block, before the page is written and its bitmap
    // deselected.
    CZV_WindowsDevice device(dc.get(), false, false, 0);
    PagePainter page(device);
    DrawPage(page);
  }
  const bool ok = dc->WritePng(path);
  // The old bitmap is selected back before the DIB is deleted.
  dc->SelectBitmap(old);
  platform::DeleteGdiObject(pixels);
  return ok;
}

// The module is made afresh, since it finds GDI+ when it starts.
void Restart() {
  // The codec module is carried over to the new module; with no module it is null.
  CCodec_ModuleSet* codecs = CZV_GraphicsModule::Get() ? CZV_GraphicsModule::Get()->GetCodecModule() : nullptr;
  CZV_GraphicsModule::Destroy();
  CZV_GraphicsModule::Create();
  if (CZV_GraphicsModule::Get()) CZV_GraphicsModule::Get()->SetCodecModule(codecs);
}

// Runs a program with its arguments (no shell); true on exit status 0.
bool RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers stay valid while `args` lives; execvp's signature needs non-const char pointers.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // execvp searches PATH; if it fails, the child exits with 127 through _exit, skipping the exit
    // handlers copied from the parent.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // True only for a normal exit with status 0, so a signal or a failed exec counts as failure.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The page printed: through the PostScript driver into page.ps, rendered by
// Ghostscript into page-postscript.png, and through the GDI printer driver
// onto the printer's raster, page-gdi-printer.png.
bool PrinterPages(const std::string& folder) {
  platform::PrinterProfile profile;
  profile.width = kWidth;
  profile.height = kHeight;
  profile.escapes = platform::PrinterEscapes::FeatureSetting;
  profile.level = 3;
  // This context must get a PostScript driver, which is checked once the device exists.
  std::unique_ptr<platform::GdiContext> ps(platform::GdiContext::CreatePrinter(profile));
  if (!ps) return false;
  {
    CZV_WindowsDevice device(ps.get(), false, false, 0);
    if (!device.GetDriver() || !device.GetDriver()->IsPostScriptDriver()) return false;
    PagePainter page(device);
    // A step that neither the driver nor flattening drew fails the whole printer run.
    if (!page.Flatten() || DrawPage(page) != 0) return false;
  }
  const std::string job = folder + "/page.ps";
  if (FILE* file = std::fopen(job.c_str(), "wb")) {
    // The device is gone by here, so the job text is complete; a short write or a failed close
    // returns false.
    const std::string text = ps->PostScriptJob();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) return false;
  } else {
    return false;
  }
  std::printf("page.ps: the test page through the PostScript driver (%zu bytes)\n", ps->PostScriptJob().size());
  // At 72 dpi the -g720x480 size maps one point to one pixel, and alpha bits of 1 turn off
  // antialiasing; a failed gs run only prints a note.
  if (RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
                  "-g" + std::to_string(kWidth) + "x" + std::to_string(kHeight), "-dGraphicsAlphaBits=1",
                  "-dTextAlphaBits=1", "-sOutputFile=" + folder + "/page-postscript.png", job}))
    std::printf("page-postscript.png: page.ps rendered by Ghostscript\n");
  else
    std::printf("Ghostscript (gs) did not render page.ps: page-postscript.png is left out\n");
  // The same profile without escapes must give a driver that is not PostScript.
  profile.escapes = platform::PrinterEscapes::None;
  std::unique_ptr<platform::GdiContext> gdi(platform::GdiContext::CreatePrinter(profile));
  if (!gdi) return false;
  {
    CZV_WindowsDevice device(gdi.get(), false, false, 0);
    if (!device.GetDriver() || device.GetDriver()->IsPostScriptDriver()) return false;
    PagePainter page(device);
    if (!page.Flatten() || DrawPage(page) != 0) return false;
  }
  std::printf("page-gdi-printer.png: the test page through the GDI printer driver\n");
  // The printer context holds the raster drawn by the GDI printer driver.
  return gdi->WritePng(folder + "/page-gdi-printer.png");
}

}  // namespace

bool DevicePages(const std::string& folder) {
  // The value is copied, since a later setenv may invalidate the pointer getenv returned.
  const char* system = std::getenv("ZV_SYSTEM_DIR");
  const std::string saved = system ? system : "";
  // A folder that does not exist, with the module restarted, makes the first page start without
  // GDI+.
  setenv("ZV_SYSTEM_DIR", "/nonexistent-system-folder", 1);
  Restart();
  // A missing module short-circuits before Page runs.
  bool ok = CZV_GraphicsModule::Get() && Page(folder + "/render-gdi.png");
  if (system) setenv("ZV_SYSTEM_DIR", saved.c_str(), 1);
  else unsetenv("ZV_SYSTEM_DIR");
  // The module is restarted again with the variable restored to its old value, or removed if it
  // was unset.
  Restart();
  // Only a note: this page is still drawn when GDI+ is absent.
  if (!ZV_GetGdiplus()) std::printf("no GDI+ stand-in in the system folder: render-gdiplus.png is drawn without it\n");
  ok = ok && CZV_GraphicsModule::Get() && Page(folder + "/render-gdiplus.png");
  // The printer pages are made only when both display pages succeeded.
  return ok && PrinterPages(folder);
}
