// GDI stand-in: device contexts of four kinds (a display, a memory context
// with a bitmap selected, a printer, an enhanced-metafile context), the
// objects they draw with (bitmaps, pens, brushes, rectangle-list regions) and
// the operations the render drivers call. Pixels are 32-bit B, G, R, X rows
// drawn with cairo without anti-aliasing; every call is written to one call
// log that tests read.
//
// Semantics follow what GDI does where callers rely on it: DIB source
// rectangles have their origin at the lower-left corner, a negative
// destination size mirrors, SaveDC/RestoreDC keep the clip, the pen, the
// brush, the fill mode and the stretch mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui_geometry.h"

namespace platform {

// The numbers are GDI's, which callers compare with.
enum class GdiTechnology : int32_t { Plotter = 0, RasterDisplay = 1, RasterPrinter = 2, Metafile = 5 };
enum class GdiContextType : int32_t { Display = 3, Memory = 10, EnhancedMetafile = 12 };
enum class GdiCap : int32_t { Technology = 2, HorzSize = 4, VertSize = 6, HorzRes = 8, VertRes = 10, BitsPixel = 12 };
enum class StretchMode : int32_t { ColorOnColor = 3, Halftone = 4 };
enum class PolyFill : int32_t { Alternate = 1, Winding = 2 };
enum class RasterOp : uint32_t { SrcCopy = 0x00CC0020, SrcAnd = 0x008800C6, SrcPaint = 0x00EE0086 };
// GetClipBox's answers.
enum class RegionKind : int32_t { Error = 0, Null = 1, Simple = 2, Complex = 3 };

// Escapes.
inline constexpr int32_t kEscQuerySupport = 8;
inline constexpr int32_t kEscPassThrough = 19;
inline constexpr int32_t kEscPostScriptData = 37;
inline constexpr int32_t kEscPostScriptIdentify = 4117;
inline constexpr int32_t kEscGetPsFeatureSetting = 4121;

// Pen flags of a geometric pen, with GDI's values.
enum : uint32_t {
  kPenSolid = 0,
  kPenUserStyle = 7,
  kPenEndCapRound = 0x000,
  kPenEndCapSquare = 0x100,
  kPenEndCapFlat = 0x200,
  kPenJoinRound = 0x0000,
  kPenJoinBevel = 0x1000,
  kPenJoinMiter = 0x2000,
  kPenGeometric = 0x10000,
};

enum class GdiObjectKind { Bitmap, Pen, Brush, Region, Font };

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  GdiObjectKind kind() const { return kind_; }
  // The contexts, and their saved states, that hold it selected: it is not
  // deleted while any does.
  int selections() const { return selections_; }
  void CountSelection(int delta) const { selections_ += delta; }

 protected:
  explicit GdiObject(GdiObjectKind kind) : kind_(kind) {}

 private:
  GdiObjectKind kind_;
  mutable int selections_ = 0;
};

// A device-independent bitmap section (1, 8, 24 or 32 bits; a negative
// height is top-down) or a compatible bitmap. Rows are 32-bit aligned.
class GdiBitmap : public GdiObject {
 public:
  // Null for sizes that are not positive, above 32768 or too large; the
  // palette (B, G, R, X words) is copied for 1 and 8 bits (grey levels
  // without one).
  static GdiBitmap* CreateDibSection(int32_t width, int32_t height, int32_t bpp,
                                     const uint32_t* palette = nullptr);
  // 1 bit, black and white, bottom-up.
  static GdiBitmap* CreateMonochrome(int32_t width, int32_t height);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }  // negative: top-down
  int32_t rows() const { return height_ < 0 ? -height_ : height_; }
  int32_t bpp() const { return bpp_; }
  int32_t pitch() const { return pitch_; }
  uint8_t* bits() { return bits_.data(); }
  const uint8_t* bits() const { return bits_.data(); }
  bool top_down() const { return height_ < 0; }
  // A DIB section, whose bits the program may touch (after GdiFlush), as
  // GetObject's DIBSECTION hands them out; a compatible bitmap's are the
  // device's own.
  bool dib_section() const { return dib_section_; }
  // Row y counted from the top of the picture.
  uint8_t* Row(int32_t y);
  const uint8_t* Row(int32_t y) const;
  // 0x00RRGGBB of the pixel (palette looked up); 0 outside.
  uint32_t PixelAt(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, uint32_t rgb);
  const std::vector<uint32_t>& palette() const { return palette_; }

 private:
  friend class GdiContext;
  GdiBitmap() : GdiObject(GdiObjectKind::Bitmap) {}
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bpp_ = 0;
  int32_t pitch_ = 0;
  bool dib_section_ = true;
  std::vector<uint8_t> bits_;
  std::vector<uint32_t> palette_;
};

class GdiPen : public GdiObject {
 public:
  // A cosmetic solid pen (width 0 or 1 draws one pixel).
  static GdiPen* Create(int32_t width, ColorRef color);
  // A geometric pen: the flags above, user dashes in device units.
  static GdiPen* CreateExtended(uint32_t flags, int32_t width, ColorRef color, std::vector<uint32_t> dashes);

  uint32_t flags = kPenSolid;
  int32_t width = 1;
  ColorRef color = 0;
  std::vector<uint32_t> dashes;
  std::vector<double> cairo_dashes;  // the dashes as cairo takes them, made with the pen
  bool null_pen = false;

 private:
  GdiPen() : GdiObject(GdiObjectKind::Pen) {}
};

class GdiBrush : public GdiObject {
 public:
  static GdiBrush* CreateSolid(ColorRef color);
  // The stock null brush: never deleted.
  static GdiBrush* Null();

  ColorRef color = 0;
  bool null_brush = false;

 private:
  GdiBrush() : GdiObject(GdiObjectKind::Brush) {}
};

// A set of pixels as rectangles that do not overlap, in bands of rows.
class GdiRegion : public GdiObject {
 public:
  static GdiRegion* Create(const Rect& rect);
  std::vector<Rect> rects;
  Rect Box() const;

 private:
  GdiRegion() : GdiObject(GdiObjectKind::Region) {}
};

// Completes the drawing GDI may have batched, before a program touches a
// DIB section's bits itself; logged.
void GdiFlush();

// Deletes any object; the stock null brush and selected objects are kept.
bool DeleteGdiObject(GdiObject* object);
// Objects created and not yet deleted.
int32_t LiveGdiObjects();

// The escapes a printer answers, set by a test.
enum class PrinterEscapes { None, PostScriptDataOnly, FeatureSetting, Identify };
struct PrinterProfile {
  bool plotter = false;
  int32_t width = 2480, height = 3508, bpp = 24;
  int32_t width_mm = 210, height_mm = 297;
  PrinterEscapes escapes = PrinterEscapes::None;
  // The level GET_PS_FEATURESETTING answers (with Identify: only once the
  // printer runs GDI-centric).
  int32_t level = 3;
  // Pass-through bytes the printer takes before it refuses every packet
  // (its escape answers 0); negative: no limit.
  int64_t accepted_bytes = -1;
};

struct ClipBox {
  RegionKind kind;
  Rect box;
};

class GdiFont;  // platform/gdi_font.h
struct FontMetrics;

class GdiContext {
 public:
  static GdiContext* CreateDisplay(int32_t width, int32_t height);
  // A memory context with the stock 1 x 1 monochrome bitmap selected.
  static GdiContext* CreateMemory();
  static GdiContext* CreatePrinter(const PrinterProfile& profile);
  static GdiContext* CreateEnhancedMetafile();
  ~GdiContext();
  GdiContext(const GdiContext&) = delete;
  GdiContext& operator=(const GdiContext&) = delete;

  GdiContextType ObjectType() const { return type_; }
  int32_t GetDeviceCaps(GdiCap cap) const;
  // The bitmap a memory context draws on; the previous one.
  GdiBitmap* SelectBitmap(GdiBitmap* bitmap);
  GdiBitmap* SelectedBitmap() const { return bitmap_; }
  GdiPen* SelectPen(GdiPen* pen);
  GdiBrush* SelectBrush(GdiBrush* brush);
  // A bitmap the context's kind can select: 32 bits, top-down.
  GdiBitmap* CreateCompatibleBitmap(int32_t width, int32_t height);
  GdiContext* CreateCompatibleContext() { return CreateMemory(); }

  // ---- Fonts (platform/gdi_font.h): the selected font (null: the stock
  // system font), the face GDI realised for it, its metrics and its data.
  GdiFont* SelectFont(GdiFont* font);
  GdiFont* SelectedFont() const { return font_; }
  // GetTextFaceA: the face name in the system's ANSI code page.
  std::string GetTextFace() const;
  bool GetTextMetrics(FontMetrics* metrics) const;
  // GetFontData: `table` in GDI's byte order (the first letter in the low
  // byte), 0 the font file from the face's table directory on, "ttcf" the
  // whole collection. With no buffer (or size 0) the size from `offset` on;
  // else the bytes copied. kGdiError when the font has no such data.
  uint32_t GetFontData(uint32_t table, uint32_t offset, void* buffer, uint32_t size) const;

  // ---- State
  // The number of saved states after the save, 0 on failure.
  int32_t SaveDC();
  // Returns to the saved state `level` (negative: relative to the last);
  // false when there is no such state.
  bool RestoreDC(int32_t level);
  StretchMode SetStretchBltMode(StretchMode mode);
  PolyFill SetPolyFillMode(PolyFill mode);
  float SetMiterLimit(float limit);
  float GetMiterLimit() const { return miter_limit_; }

  // ---- Clipping (device pixels)
  // A copy of the region, or no clip for null.
  RegionKind SelectClipRgn(const GdiRegion* region);
  // 1 and a copy into the region when a clip is set, 0 without.
  int32_t GetClipRgn(GdiRegion* region) const;
  RegionKind IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  ClipBox GetClipBox() const;
  // The clip's rectangles (the whole device without a clip).
  std::vector<Rect> GetRegionData() const;
  // Intersects the clip with the inside of the path as it is filled; the
  // path is used up. False without a closed path.
  bool SelectClipPath();

  // ---- Paths (device pixels)
  bool BeginPath();
  bool EndPath();
  bool AbortPath();
  bool MoveTo(int32_t x, int32_t y);
  // Outside a path, draws with the pen from the current point.
  bool LineTo(int32_t x, int32_t y);
  bool PolyBezierTo(const Point* points, int32_t count);
  bool CloseFigure();
  // The path becomes the outline of its stroke with the selected pen.
  bool WidenPath();
  bool FillPath();
  bool StrokePath();
  bool StrokeAndFillPath();

  // ---- Pixels
  bool FillRect(const Rect& rect, const GdiBrush* brush);
  // `info` is a BITMAPINFOHEADER with its colour table. Source rectangles
  // start at the lower-left corner of the DIB. Answer: lines drawn.
  int32_t SetDIBitsToDevice(int32_t x, int32_t y, int32_t width, int32_t height, int32_t src_x, int32_t src_y,
                            int32_t start_scan, int32_t lines, const void* bits, const void* info);
  int32_t StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t src_x, int32_t src_y,
                        int32_t src_width, int32_t src_height, const void* bits, const void* info, RasterOp rop);
  bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const GdiContext& source, int32_t src_x,
              int32_t src_y, RasterOp rop);
  // Copies rows start_scan.. of the bitmap (it must not be selected into
  // another context) in the format of `info` (24 or 32 bits; a negative
  // height is top-down) with 32-bit aligned rows. Answer: rows copied.
  int32_t GetDIBits(const GdiBitmap& bitmap, int32_t start_scan, int32_t lines, void* bits, const void* info) const;

  // ---- Printers
  // QUERYESCSUPPORT, GET_PS_FEATURESETTING, POSTSCRIPT_IDENTIFY,
  // POSTSCRIPT_DATA and PASSTHROUGH (a 2-byte length, then the bytes).
  int32_t ExtEscape(int32_t escape, const void* in, int32_t in_size, void* out, int32_t out_size);
  // Bytes passed through to the printer.
  const std::string& PrinterJob() const { return job_; }
  // What a PostScript printer receives when the driver runs GDI-centric: a
  // job header that sets up the page in device pixels with y down (one unit
  // a pixel), the pass-through bytes, and showpage.
  std::string PostScriptJob() const;

  // The pixels drawn on (the display's, the printer page's, or the selected
  // bitmap's); null for a metafile.
  GdiBitmap* Target() const;
  // 0x00RRGGBB at a device pixel.
  uint32_t PixelAt(int32_t x, int32_t y) const;
  bool WritePng(const std::string& path) const;

 private:
  struct State;
  struct PathData;
  GdiContext(GdiContextType type, GdiTechnology technology);
  void Log(std::string text) const;
  void ClipToRegion(void* cairo) const;
  bool InClip(int32_t x, int32_t y) const;
  std::vector<Rect> ClipRects() const;
  bool DrawPath(bool fill, bool stroke);
  void ApplyPen(void* cairo) const;
  // With `with_pen`, `fn` draws with the pen, set before it, and the pen and
  // the clip stay set on the kept context after it.
  template <typename Fn>
  void Draw(Fn&& fn, bool with_pen = false);
  // Whether the kept context still holds what the last line drawn left set:
  // the same pen, miter limit and clip.
  bool PenStillSet() const;
  // Undoes what a line left set on the kept context.
  void ReleasePen(void* cairo);
  // The cairo context over a 32-bit top-down target, made once and kept
  // while the target's pixels stay where they are: making one for every
  // line costs as much as a short dashed stroke.
  void* DirectCairo(GdiBitmap* target);
  void DropCairo();
  void PutPixel(int32_t x, int32_t y, uint32_t rgb, RasterOp rop);

  GdiContextType type_;
  GdiTechnology technology_;
  PrinterProfile profile_;
  bool gdi_centric_ = false;
  GdiBitmap* own_ = nullptr;
  GdiBitmap* bitmap_ = nullptr;
  GdiPen* pen_;
  GdiBrush* brush_;
  GdiFont* font_ = nullptr;
  bool has_clip_ = false;
  std::vector<Rect> clip_;
  StretchMode stretch_mode_ = StretchMode::ColorOnColor;
  PolyFill fill_mode_ = PolyFill::Alternate;
  float miter_limit_ = 10;
  Point current_{0, 0};
  std::vector<State> saved_;
  PathData* path_;
  struct KeptPen;
  KeptPen* kept_pen_;
  std::string job_;
  void* cairo_ = nullptr;  // cairo_t*, with its surface over cairo_bits_
  const uint8_t* cairo_bits_ = nullptr;
  int32_t cairo_width_ = 0, cairo_rows_ = 0, cairo_pitch_ = 0;
};

// Every GDI and GDI+ call since the last clear, in order
// ("StretchDIBits 0,0,10,10 <- 0,0,10,10 h=-10 COLORONCOLOR SRCCOPY"), while
// the log is switched on (off by default: nothing else reads it, and a
// program that draws for hours would keep every call).
const std::vector<std::string>& GdiCalls();
void ClearGdiCalls();
void SetGdiCallLog(bool on);
bool GdiCallLogOn();
void LogGdiCall(std::string text);

// The Windows version GetVersionExA reports (6.1 unless set).
struct WindowsVersion {
  uint32_t major = 6;
  uint32_t minor = 1;
};
WindowsVersion GetWindowsVersion();
void SetWindowsVersion(WindowsVersion version);

// The system folder: ZV_SYSTEM_DIR, else the build's own.
std::string SystemDirectory();
// A module of the system folder by file name ("GDIPLUS.DLL"), loaded once
// and never unloaded; "GDI32.DLL" is the platform's own entry table. Null
// when it cannot be loaded.
void* LoadSystemModule(const std::string& name);
// An entry point of a module, null when absent.
void* GetModuleEntry(void* module, const char* name);

}  // namespace platform

// What a drawing library loaded at run time reaches of a device context
// through the program's exports: the 32-bit top-down pixels it draws on and
// the clip rectangles. Answers 0 when the context has no such pixels.
extern "C" {
struct ZV_GdiTarget {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t stride;
  const platform::Rect* clip;
  int32_t clip_count;
};
int ZV_GdiTargetOf(void* context, ZV_GdiTarget* target);
int ZV_GdiLogOn(void);
void ZV_GdiLogCall(const char* text);
}
