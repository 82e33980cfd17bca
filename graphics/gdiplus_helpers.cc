/*
 * Loads GDI+ and draws through its flat API, and serves in-memory fonts to DirectWrite.
 * CGdiplusLoader::Load resolves GDI+ entries by name and starts GDI+ only if every entry resolved.
 * ZV_GetGdiplus gives the loaded loader, or null. Each drawing helper fetches the loader first and
 * then calls entries through the GDIP macro: building a pen from a stroke style, rendering a path
 * onto a device context, and drawing a bitmap. The DirectWrite part is a process-wide font file
 * loader that turns a key (a pointer to font bytes) into a stream reading straight from those
 * bytes; CZV_DirectWriteHolder::Release unregisters that loader before releasing its factory.
 */
#include "graphics/gdiplus_helpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/render_device.h"
#include "platform/gdi.h"

using namespace gdiplus_flat;
using platform::com::HRESULT;
using platform::com::ULONG;

namespace {

// The names come in the order of the ZV_GDIPLUS_ENTRIES list, and Load resolves entry i from name
// i, so this table and the entry indices must come from the same list.
const char* const kEntryNames[] = {
#define ZV_GDIPLUS_NAME(name) #name,
    ZV_GDIPLUS_ENTRIES(ZV_GDIPLUS_NAME)
#undef ZV_GDIPLUS_NAME
};

// Looks up entry k<name> as type Fn<name>. It needs a local named gdiplus in scope, which is why
// each helper calls ZV_GetGdiplus first.
#define GDIP(name) (gdiplus->Get<Fn##name>(k##name))

}  // namespace

void CGdiplusLoader::Load() {
  gdiplus_module_ = platform::LoadSystemModule("GDIPLUS.DLL");
  if (gdiplus_module_) {
    for (int i = 0; i < kEntryCount; ++i) {
      entries_[i] = platform::GetModuleEntry(gdiplus_module_, kEntryNames[i]);
      if (!entries_[i]) {
        // One name missing: no GDI+ (the module stays loaded).
        gdiplus_module_ = nullptr;
        break;
      }
    }
  }
  if (gdiplus_module_) {
    StartupInput input{1, nullptr, 0, 0};
    uintptr_t token = 0;
    // The version-1 input has no debug callback and does not suppress the background thread or
    // external codecs; the returned status and the token are not kept.
    Get<FnGdiplusStartup>(kGdiplusStartup)(&token, &input, nullptr);
  }
  // The GDI32 font-memory entries are resolved whether or not GDI+ loaded.
  gdi32_module_ = platform::LoadSystemModule("GDI32.DLL");
  if (gdi32_module_) {
    add_font_mem_ = platform::GetModuleEntry(gdi32_module_, "AddFontMemResourceEx");
    remove_font_mem_ = platform::GetModuleEntry(gdi32_module_, "RemoveFontMemResourceEx");
  }
}

const CGdiplusLoader* ZV_GetGdiplus() {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  CZV_PlatformData* data = module ? module->GetPlatformData() : nullptr;
  // Null when there is no graphics module, no platform data, or the GDI+ entries did not all load.
  return data && data->gdiplus.IsLoaded() ? &data->gdiplus : nullptr;
}

GpBrush* ZV_GdiplusSolidBrush(uint32_t argb) {
  const CGdiplusLoader* gdiplus = ZV_GetGdiplus();
  GpBrush* brush = nullptr;
  if (gdiplus) GDIP(GdipCreateSolidFill)(argb, &brush);
  return brush;
}

// The width is in world units. Unless keep_width is set, it is raised to one device pixel: with
// scales 2 and 4, unit = 1/3, so a width of 0.1 becomes 0.333. Returns null without GDI+, without
// a style, or when creation fails; the caller deletes the pen.
GpPen* ZV_GdiplusCreatePen(const CZV_Transform* matrix, const CZV_StrokeStyle* style, uint32_t stroke_argb,
                           bool keep_width) {
  const CGdiplusLoader* gdiplus = ZV_GetGdiplus();
  if (!gdiplus || !style) return nullptr;
  float width = style->line_width;
  // One device pixel in user units.
  const float unit = matrix ? 1 / ((matrix->GetXUnit() + matrix->GetYUnit()) / 2) : 1;
  if (!keep_width && width < unit) width = unit;
  GpPen* pen = nullptr;
  if (GDIP(GdipCreatePen1)(stroke_argb, width, UnitWorld, &pen) != Ok) return nullptr;
  int cap = LineCapFlat, dash_cap = DashCapFlat;
  // line_cap 1 gives round caps and round dash caps; 2 gives square caps with flat dash caps;
  // anything else is flat. For joins, 0 is miter-clipped, 1 is round and any other value is bevel.
  if (style->line_cap == 1) {
    cap = LineCapRound;
    dash_cap = DashCapRound;
  } else if (style->line_cap == 2) {
    cap = LineCapSquare;
  }
  GDIP(GdipSetPenLineCap197819)(pen, cap, cap, dash_cap);
  GDIP(GdipSetPenLineJoin)(pen, style->line_join == 0   ? LineJoinMiterClipped
                                : style->line_join == 1 ? LineJoinRound
                                                        : LineJoinBevel);
  if (style->dash_count > 0 && style->dash_array) {
    // Dashes count in pen widths; a pen of width 0 has them divided by one
    // device pixel instead.
    const float divisor = width > 0 ? width : unit;
    const bool capped = style->line_cap == 1 || style->line_cap == 2;
    std::vector<float> pairs;
    float carry_dash = 0, carry_gap = 0;
    // Entries are read two at a time, and an odd last dash serves as its own gap: with {3} and
    // width 1, the pair is 3,3.
    for (int32_t i = 0; i < style->dash_count; i += 2) {
      float dash = style->dash_array[i] / divisor;
      float gap = (i + 1 < style->dash_count ? style->dash_array[i + 1] : style->dash_array[i]) / divisor;
      // A pair whose total is nearly zero becomes 0.1 and 0.1.
      if (dash + gap <= 0.00002f) {
        dash = 0.1f;
        gap = 0.1f;
      }
      // With round or square caps, each dash gains one pen width and its gap loses one, stopping
      // at 0: dash 2 gap 3 becomes 3 and 2.
      if (capped) {
        dash += 1;
        gap = std::max(gap - 1, 0.0f);
      }
      dash += carry_dash;
      gap += carry_gap;
      carry_dash = carry_gap = 0;
      // GDI+ cannot take a zero-length entry, so such a pair is merged into the previous pair, or
      // carried into the next one when no pair exists yet. Uncapped {0,2,4,1} at width 1: 0,2 is
      // carried, and 4,1 becomes 4,3.
      if (dash == 0 || gap == 0) {
        if (!pairs.empty()) {
          pairs[pairs.size() - 2] += dash;
          pairs.back() += gap;
        } else {
          carry_dash = dash;
          carry_gap = gap;
        }
        continue;
      }
      pairs.push_back(dash);
      pairs.push_back(gap);
    }
    // If every pair was carried, the carry becomes the only pair, with 0.1 standing in for a zero.
    if (pairs.empty() && (carry_dash > 0 || carry_gap > 0)) {
      pairs.push_back(carry_dash > 0 ? carry_dash : 0.1f);
      pairs.push_back(carry_gap > 0 ? carry_gap : 0.1f);
    }
    if (!pairs.empty()) GDIP(GdipSetPenDashArray)(pen, pairs.data(), static_cast<int>(pairs.size()));
    float phase = style->dash_phase;
    // With caps, the dash offset is shifted back by half a unit, but never below 0.
    if (capped) phase = std::max(phase - 0.5f, 0.0f);
    GDIP(GdipSetPenDashOffset)(pen, phase);
  }
  GDIP(GdipSetPenMiterLimit)(pen, style->miter_limit);
  return pen;
}

bool ZV_GdiplusRenderPath(platform::GdiContext* dc, const CZV_Path* path, const CZV_Transform* matrix,
                          const CZV_StrokeStyle* style, uint32_t fill_argb, uint32_t stroke_argb, int32_t fill_mode) {
  // An empty path counts as drawn even without GDI+. Points stay in user space, and the matrix
  // becomes the world transform.
  const CGdiplusLoader* gdiplus = ZV_GetGdiplus();
  const int32_t count = path ? path->GetPointCount() : 0;
  if (count == 0) return true;
  if (!gdiplus) return false;
  GpGraphics* graphics = nullptr;
  if (GDIP(GdipCreateFromHDC)(dc, &graphics) != Ok) return false;
  GDIP(GdipSetPageUnit)(graphics, UnitPixel);
  GDIP(GdipSetPixelOffsetMode)(graphics, PixelOffsetModeHalf);
  GpMatrix* gp_matrix = nullptr;
  if (matrix) {
    GDIP(GdipCreateMatrix2)(matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f, &gp_matrix);
    GDIP(GdipSetWorldTransform)(graphics, gp_matrix);
  }
  // Frees the matrix and the graphics object; it is called on every exit once the graphics object
  // exists.
  auto release = [&]() {
    if (gp_matrix) GDIP(GdipDeleteMatrix)(gp_matrix);
    GDIP(GdipDeleteGraphics)(graphics);
  };

  const ZV_PathPoint* points = path->GetPoints();
  std::vector<PointF> gp_points(static_cast<size_t>(count));
  std::vector<uint8_t> types(static_cast<size_t>(count));
  bool slanted = false;
  int32_t figure_start = 0;
  int32_t last_close = -1;
  // Converts the point flags to GDI+ types and sets slanted when any curve, diagonal line or
  // diagonal closing edge is seen, which later decides antialiasing.
  for (int32_t i = 0; i < count; ++i) {
    float x = points[i].x, y = points[i].y;
    float tx = x, ty = y;
    if (matrix) matrix->TransformPoint(tx, ty);
    // Far points are held at +-50000 device units, which GDI+ can still draw.
    if (tx > 50000) x = 50000;
    if (tx < -50000) x = -50000;
    if (ty > 50000) y = 50000;
    if (ty < -50000) y = -50000;
    gp_points[static_cast<size_t>(i)] = PointF{x, y};
    const int32_t type = points[i].flags & ZV_PT_TYPE;
    if (type == ZV_PT_MOVETO) {
      types[static_cast<size_t>(i)] = PathPointTypeStart;
      figure_start = i;
      last_close = -1;
    } else if (type == ZV_PT_LINETO) {
      types[static_cast<size_t>(i)] = PathPointTypeLine;
      // A lineto standing alone between movetos (or at the end) that sits on its moveto's point is
      // moved 0.01 in x, so the segment is not zero-length.
      const bool alone = i > 0 && (points[i - 1].flags & ZV_PT_TYPE) == ZV_PT_MOVETO &&
                         (i + 1 == count || (points[i + 1].flags & ZV_PT_TYPE) == ZV_PT_MOVETO);
      if (alone && i > 0 && points[i - 1].x == points[i].x && points[i - 1].y == points[i].y)
        gp_points[static_cast<size_t>(i)].x += 0.01f;
      if (i > 0 && points[i - 1].x != points[i].x && points[i - 1].y != points[i].y) slanted = true;
    } else {
      types[static_cast<size_t>(i)] = PathPointTypeBezier;
      slanted = true;
    }
    // Within one figure, only the last point flagged for closing keeps CloseSubpath. If points 3
    // and 5 of a figure are both flagged, the flag on 3 is cleared; last_close resets at each
    // moveto.
    if (points[i].flags & ZV_PT_CLOSEFIGURE) {
      if (last_close >= 0) types[static_cast<size_t>(last_close)] &= static_cast<uint8_t>(~PathPointTypeCloseSubpath);
      types[static_cast<size_t>(i)] |= PathPointTypeCloseSubpath;
      last_close = i;
      if (points[figure_start].x != points[i].x && points[figure_start].y != points[i].y) slanted = true;
    }
  }

  const int32_t rule = fill_mode & ZV_FILL_RULE_MASK;
  // The GDI+ smoothing-off flag wins. Otherwise antialiasing is turned on for slanted paths, for
  // any fill, or for strokes wider than 2, unless ZV_FILL_NO_SMOOTHING is set; in all other cases
  // the default mode is kept.
  if (fill_mode & ZV_FILL_GDIPLUS_SMOOTHING_OFF) {
    GDIP(GdipSetSmoothingMode)(graphics, SmoothingModeNone);
  } else if (!(fill_mode & ZV_FILL_NO_SMOOTHING) && (slanted || rule != 0 || (style && style->line_width > 2))) {
    GDIP(GdipSetSmoothingMode)(graphics, SmoothingModeAntiAlias);
  }

  // A four-point shape less than 1.5 device pixels across is a line.
  if (count == 4 && !style) {
    // The point pairs (1,2), (0,2) and (0,1) are tested in turn. For the first pair closer than
    // 1.5 px (squared 2.25), a 1-px line in the fill colour goes from the pair's first point to
    // the third of points 0–2. For (0,0),(10,0),(10,1),(0,1), pair (1,2) is 1 px apart, so the
    // line runs from (10,0) to (0,0).
    static const int pairs[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    float dx[4], dy[4];
    for (int i = 0; i < 4; ++i) {
      dx[i] = points[i].x;
      dy[i] = points[i].y;
      if (matrix) matrix->TransformPoint(dx[i], dy[i]);
    }
    for (const auto& pair : pairs) {
      const float ex = dx[pair[0]] - dx[pair[1]], ey = dy[pair[0]] - dy[pair[1]];
      if (ex * ex + ey * ey >= 2.25f) continue;
      // The point outside the pair.
      int other = 0;
      while (other == pair[0] || other == pair[1]) ++other;
      GpPen* pen = nullptr;
      GDIP(GdipCreatePen1)(fill_argb, 1.0f, UnitPixel, &pen);
      // dx and dy are already device points, so the world transform is reset to identity before
      // drawing.
      if (gp_matrix) {
        // The line is drawn between device points.
        GpMatrix* identity = nullptr;
        GDIP(GdipCreateMatrix2)(1, 0, 0, 1, 0, 0, &identity);
        GDIP(GdipSetWorldTransform)(graphics, identity);
        GDIP(GdipDeleteMatrix)(identity);
      }
      GDIP(GdipDrawLineI)(graphics, pen, static_cast<int>(std::lround(dx[pair[0]])),
                          static_cast<int>(std::lround(dy[pair[0]])), static_cast<int>(std::lround(dx[other])),
                          static_cast<int>(std::lround(dy[other])));
      GDIP(GdipDeletePen)(pen);
      release();
      return true;
    }
  }

  const int gp_fill = rule == ZV_FILL_ALTERNATE ? FillModeAlternate : FillModeWinding;
  GpPath* gp_path = nullptr;
  if (GDIP(GdipCreatePath2)(gp_points.data(), types.data(), count, gp_fill, &gp_path) != Ok) {
    release();
    return false;
  }
  // Fills only when a fill rule is set; strokes only with a style and a nonzero stroke colour.
  if (rule != 0) {
    GpBrush* brush = ZV_GdiplusSolidBrush(fill_argb);
    if (brush) {
      GDIP(GdipFillPath)(graphics, brush, gp_path);
      GDIP(GdipDeleteBrush)(brush);
    }
  }
  if (style && stroke_argb) {
    GpPen* pen = ZV_GdiplusCreatePen(matrix, style, stroke_argb, (fill_mode & ZV_FILL_KEEP_STROKE_WIDTH) != 0);
    if (pen) {
      std::vector<int32_t> starts;
      for (int32_t i = 0; i < count; ++i)
        if (types[static_cast<size_t>(i)] == PathPointTypeStart) starts.push_back(i);
      // Counts the figures by their start points; a path with a single figure is drawn in one
      // call.
      if (starts.size() <= 1) {
        GDIP(GdipDrawPath)(graphics, pen, gp_path);
      } else {
        // Each figure on its own, so dashes restart with each.
        starts.push_back(count);
        for (size_t f = 0; f + 1 < starts.size(); ++f) {
          GpPath* figure = nullptr;
          const int32_t from = starts[f], n = starts[f + 1] - starts[f];
          // Each figure is a slice of the shared point and type arrays; a figure whose path cannot
          // be built is skipped.
          if (GDIP(GdipCreatePath2)(gp_points.data() + from, types.data() + from, n, gp_fill, &figure) != Ok)
            continue;
          GDIP(GdipDrawPath)(graphics, pen, figure);
          GDIP(GdipDeletePath)(figure);
        }
      }
      GDIP(GdipDeletePen)(pen);
    }
  }
  GDIP(GdipDeletePath)(gp_path);
  release();
  return true;
}

// Wraps the bitmap's own pixel buffer as a GDI+ image (Scan0 is not copied) and maps it onto the
// destination. The clip argument is not used. Returns true only if the draw returned Ok.
bool ZV_GdiplusDrawImage(platform::GdiContext* dc, const CZV_DIBSource* bitmap, int32_t left, int32_t top,
                         int32_t width, int32_t height, const CZV_IntRect*, uint32_t flags) {
  const CGdiplusLoader* gdiplus = ZV_GetGdiplus();
  if (!gdiplus || !bitmap) return false;
  int32_t format = 0;
  switch (bitmap->GetFormat()) {
    case ZV_FMT_RGB1: format = PixelFormat1bppIndexed; break;
    case ZV_FMT_RGB8: format = PixelFormat8bppIndexed; break;
    case ZV_FMT_RGB24: format = PixelFormat24bppRGB; break;
    case ZV_FMT_RGB32: format = PixelFormat32bppRGB; break;
    case ZV_FMT_ARGB32: format = PixelFormat32bppARGB; break;
    default: return false;  // nothing GDI+ could draw
  }
  if (!bitmap->GetPixelBuffer()) return false;
  GpGraphics* graphics = nullptr;
  if (GDIP(GdipCreateFromHDC)(dc, &graphics) != Ok) return false;
  GDIP(GdipSetPageUnit)(graphics, UnitPixel);
  const int64_t abs_width = std::abs(int64_t{width}), abs_height = std::abs(int64_t{height});
  int mode;
  // High-quality interpolation is used unless the image is enlarged at least 2x in both
  // directions. Drawing 100x100 into 150x150 gives high quality (100 > 75); drawing it into
  // 300x300 gives bilinear.
  if (flags & ZV_STRETCH_NO_SMOOTH) mode = InterpolationModeNearestNeighbor;
  else if (bitmap->GetWidth() > abs_width / 2 || bitmap->GetHeight() > abs_height / 2)
    mode = InterpolationModeHighQuality;
  else
    mode = InterpolationModeBilinear;
  GDIP(GdipSetInterpolationMode)(graphics, mode);
  GpImage* image = nullptr;
  bool drawn = false;
  if (GDIP(GdipCreateBitmapFromScan0)(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetPitch(), format,
                                      bitmap->GetPixelBuffer(), &image) == Ok) {
    if (format == PixelFormat8bppIndexed) {
      auto palette = std::make_unique<ColorPalette>();
      palette->flags = 0;
      palette->count = 256;
      // Palette entries are made fully opaque by setting the alpha byte.
      for (int i = 0; i < 256; ++i) palette->entries[i] = bitmap->GetPaletteColour(i) | 0xFF000000u;
      GDIP(GdipSetImagePalette)(image, palette.get());
    } else if (format == PixelFormat1bppIndexed) {
      auto palette = std::make_unique<ColorPalette>();
      palette->flags = 0;
      palette->count = 2;
      for (int i = 0; i < 2; ++i) palette->entries[i] = bitmap->GetPaletteColour(i) | 0xFF000000u;
      GDIP(GdipSetImagePalette)(image, palette.get());
    }
    // The image is placed by its upper-left, upper-right and lower-left corners, so negative sizes
    // flip it. A negative size is extended by one: left 20 with width -10 puts the right corner at
    // x = 9.
    const int32_t w = width < 0 ? width - 1 : width;
    const int32_t h = height < 0 ? height - 1 : height;
    const PointI corners[3] = {{left, top}, {left + w, top}, {left, top + h}};
    drawn = GDIP(GdipDrawImagePointsI)(graphics, image, corners, 3) == Ok;
    GDIP(GdipDisposeImage)(image);
  }
  GDIP(GdipDeleteGraphics)(graphics);
  return drawn;
}

// ---- DirectWrite

const platform::com::IID IID_IDWriteFontFileLoader = {
    0x727CAD4E, 0xD6AF, 0x4C9E, {0x8A, 0x08, 0xD6, 0x95, 0xB1, 0x1C, 0xAA, 0x49}};
// These IIDs are what the two QueryInterface methods answer to, together with IUnknown.
const platform::com::IID IID_IDWriteFontFileStream = {
    0x6D4865FE, 0x0AB8, 0x4D91, {0x8F, 0x62, 0x5D, 0xD6, 0xBE, 0x34, 0xA3, 0xE0}};

namespace {
// The one loader, created on demand by GetInstance and cleared when its last reference is
// released.
CDwFontFileLoader* g_loader = nullptr;

// Atomically adds delta and returns the new count, as COM reference counting needs.
ULONG Interlocked(int32_t& value, int32_t delta) {
  return static_cast<ULONG>(__atomic_add_fetch(&value, delta, __ATOMIC_ACQ_REL));
}
}  // namespace

// On success it hands out this object with one added reference; otherwise it sets *out to null.
HRESULT CDwFontFileStream::QueryInterface(platform::com::REFIID iid, void** out) {
  if (!out) return platform::com::E_POINTER;
  if (iid == platform::com::IID_IUnknown || iid == IID_IDWriteFontFileStream) {
    *out = static_cast<IDWriteFontFileStream*>(this);
    AddRef();
    return platform::com::S_OK;
  }
  *out = nullptr;
  return platform::com::E_NOINTERFACE;
}

ULONG CDwFontFileStream::AddRef() { return Interlocked(references_, 1); }

// At zero references the stream deletes itself; the font bytes it reads from stay with the caller.
ULONG CDwFontFileStream::Release() {
  const ULONG left = Interlocked(references_, -1);
  if (left == 0) delete this;  // the font data is the caller's
  return left;
}

HRESULT CDwFontFileStream::ReadFileFragment(const void** start, uint64_t offset, uint64_t size, void** context) {
  // Checked without overflow: with size_ 100, offset 90 and size 20, the test 20 <= 10 fails. On
  // success the fragment points into the data, and the context is null, so nothing needs
  // releasing.
  if (offset <= size_ && size <= size_ - offset) {
    if (start) *start = data_ + offset;
    if (context) *context = nullptr;
    return platform::com::S_OK;
  }
  if (start) *start = nullptr;
  if (context) *context = nullptr;
  return platform::com::E_FAIL;
}

HRESULT CDwFontFileStream::GetFileSize(uint64_t* size) {
  if (size) *size = size_;
  return platform::com::S_OK;
}

// No write time is known; 0 is stored and E_NOTIMPL returned.
HRESULT CDwFontFileStream::GetLastWriteTime(uint64_t* time) {
  if (time) *time = 0;
  return platform::com::E_NOTIMPL;
}

CDwFontFileLoader* CDwFontFileLoader::GetInstance() {
  if (!g_loader) g_loader = new CDwFontFileLoader;
  return g_loader;
}

// Lets callers check for the loader without creating one.
bool CDwFontFileLoader::HasInstance() { return g_loader != nullptr; }

HRESULT CDwFontFileLoader::QueryInterface(platform::com::REFIID iid, void** out) {
  if (!out) return platform::com::E_POINTER;
  if (iid == platform::com::IID_IUnknown || iid == IID_IDWriteFontFileLoader) {
    *out = static_cast<IDWriteFontFileLoader*>(this);
    AddRef();
    return platform::com::S_OK;
  }
  *out = nullptr;
  return platform::com::E_NOINTERFACE;
}

ULONG CDwFontFileLoader::AddRef() { return Interlocked(references_, 1); }

// Clearing g_loader makes the next GetInstance create a new loader rather than return a deleted
// one.
ULONG CDwFontFileLoader::Release() {
  const ULONG left = Interlocked(references_, -1);
  if (left == 0) {
    if (g_loader == this) g_loader = nullptr;
    delete this;
  }
  return left;
}

// The key is the address of the font bytes and key_size their length. The stream reads from them
// in place, so they must outlive it.
HRESULT CDwFontFileLoader::CreateStreamFromKey(const void* key, uint32_t key_size, IDWriteFontFileStream** stream) {
  if (!stream) return platform::com::E_POINTER;
  *stream = nullptr;
  auto* created = new CDwFontFileStream(key, key_size);
  if (!created) return platform::com::E_OUTOFMEMORY;
  // A null key fails; the AddRef and Release pair hands the fresh stream to its own reference
  // count for disposal.
  if (!key) {
    created->AddRef();
    created->Release();
    return platform::com::E_FAIL;
  }
  // The reference added here belongs to the caller.
  created->AddRef();
  *stream = created;
  return platform::com::S_OK;
}

// Unregisters the shared loader unless skip_unregister is set, then releases the factory and
// deletes the record, then releases second. The pointers are nulled, so a second call does
// nothing.
void CZV_DirectWriteHolder::Release() {
  if (record) {
    if (record->factory) {
      if (!record->skip_unregister) {
        CDwFontFileLoader* loader = CDwFontFileLoader::GetInstance();
        record->factory->UnregisterFontFileLoader(loader);
      }
      record->factory->Release();
    }
    delete record;
    record = nullptr;
  }
  if (second) {
    second->Release();
    second = nullptr;
  }
}
