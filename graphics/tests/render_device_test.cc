// The render device, driver choice, GDI display driver and GDI+ helpers over
// the GDI and GDI+ stand-ins, read through their call log and pixels.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/device_row_composer.h"
#include "graphics/dib.h"
#include "graphics/gdi_driver.h"
#include "graphics/gdiplus_helpers.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/render_device.h"
#include "platform/gdi.h"

namespace {

// These tests read the GDI call log, which is kept only when asked for.
[[maybe_unused]] const bool kRenderTestsReadTheCallLog = (platform::SetGdiCallLog(true), true);

using platform::GdiCalls;
using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

enum class Gdiplus { Missing, Incomplete, Loaded };

// The graphics module with GDI+ as asked; destroyed at the end of the test.
class Module {
 public:
  // Destroys any module left by an earlier test before setting ZV_SYSTEM_DIR, so that Create reads
  // this test's folder when it sets up GDI+. Clearing the call log after Create keeps the module's
  // start-up calls out of what Logged sees.
  explicit Module(Gdiplus gdiplus) {
    CZV_GraphicsModule::Destroy();
    // Missing points at a folder that does not exist, Incomplete at ZV_SYSTEM_DIR_INCOMPLETE and
    // Loaded at ZV_SYSTEM_DIR_FULL. The last argument overwrites a value left by an earlier
    // Module.
    setenv("ZV_SYSTEM_DIR",
           gdiplus == Gdiplus::Loaded       ? ZV_SYSTEM_DIR_FULL
           : gdiplus == Gdiplus::Incomplete ? ZV_SYSTEM_DIR_INCOMPLETE
                                            : "/nonexistent-system-folder",
           1);
    CZV_GraphicsModule::Create();
    platform::ClearGdiCalls();
  }
  // Tears down in reverse: the module goes first, then the variable, so the next Module starts
  // with neither.
  ~Module() {
    CZV_GraphicsModule::Destroy();
    unsetenv("ZV_SYSTEM_DIR");
  }
};

// A memory context with a DIB section selected, white.
struct Memory {
  // Defaults give a 64 x 64, 32-bit surface. The fill loops over rows() rather than height because
  // height may be negative; both -40 and 40 report 40 rows in
  // MemoryContextReportsTheSelectedBitmap.
  explicit Memory(int32_t width = 64, int32_t height = -64, int32_t bpp = 32) {
    dc.reset(platform::GdiContext::CreateMemory());
    bitmap = platform::GdiBitmap::CreateDibSection(width, height, bpp);
    for (int32_t y = 0; y < bitmap->rows(); ++y)
      for (int32_t x = 0; x < width; ++x) bitmap->SetPixel(x, y, 0xFFFFFF);
    // SelectBitmap hands back the bitmap that was selected before; it is kept in old so the
    // destructor can put it back.
    old = dc->SelectBitmap(bitmap);
  }
  // The driver wraps dc, so it is reset first. The original bitmap is then selected again, which
  // takes this test's bitmap out of the context before DeleteGdiObject frees it.
  ~Memory() {
    driver.reset();
    dc->SelectBitmap(old);
    platform::DeleteGdiObject(bitmap);
  }
  // Makes the driver on first use and reuses it afterwards. Each call clears the call log, so a
  // Logged check after a Driver() call sees only what that call drew. Tests that must keep earlier
  // log entries use the driver member directly.
  CGdiDisplayDriver* Driver() {
    if (!driver) driver.reset(new CGdiDisplayDriver(dc.get()));
    platform::ClearGdiCalls();
    return driver.get();
  }
  uint32_t At(int32_t x, int32_t y) const { return dc->PixelAt(x, y); }
  // Counts pixels equal to a 0xRRGGBB value with no alpha byte; an untouched default Memory gives
  // 64 * 64 = 4096 for 0xFFFFFF.
  int32_t Count(uint32_t rgb) const {
    int32_t n = 0;
    for (int32_t y = 0; y < bitmap->rows(); ++y)
      for (int32_t x = 0; x < bitmap->width(); ++x) n += At(x, y) == rgb;
    return n;
  }
  std::unique_ptr<platform::GdiContext> dc;
  platform::GdiBitmap* bitmap;
  platform::GdiBitmap* old;
  std::unique_ptr<CGdiDisplayDriver> driver;
};

// rfind(prefix, 0) == 0 is a starts-with test, so "StretchDIBits" matches "StretchDIBits
// 20,0,-10,10 ...".
bool Logged(const std::string& prefix) {
  return std::any_of(GdiCalls().begin(), GdiCalls().end(),
                     [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// Joins the log one call per line for failure messages.
std::string Log() {
  std::string text;
  for (const std::string& call : GdiCalls()) text += call + "\n";
  return text;
}

CZV_Path Rect(float x1, float y1, float x2, float y2) {
  CZV_Path path;
  path.AppendRect(x1, y1, x2, y2);
  return path;
}

// Two points, a move then a line, with no close.
CZV_Path Line(float x1, float y1, float x2, float y2) {
  CZV_Path path;
  path.SetPointCount(2);
  path.SetPoint(0, x1, y1, ZV_PT_MOVETO);
  path.SetPoint(1, x2, y2, ZV_PT_LINETO);
  return path;
}

// One dash and one gap, both in the style's units before any matrix.
void SetDashes(CZV_StrokeStyle& style, float dash, float gap) {
  style.SetDashCount(2);
  style.dash_array[0] = dash;
  style.dash_array[1] = gap;
}

// ---- Driver choice and capabilities

TEST(RenderDeviceTest, DriverChoiceAndCapabilities) {
  // Display and GdiPrinter differ only in the device class they expect; PostScript also expects
  // IsPostScriptDriver and a process level.
  enum Kind { Display, GdiPrinter, PostScript };
  struct Case {
    const char* name;
    Gdiplus gdiplus;
    std::function<platform::GdiContext*()> make;
    Kind kind;
    int32_t caps;
    // 0 where the context is not a PostScript printer.
    int32_t level;  // the PostScript level the probe answers
  };
  // plain keeps the profile's default escapes; each of the others sets escapes, a level or the
  // plotter flag.
  platform::PrinterProfile plain, data_only, level3, identify, plotter;
  data_only.escapes = platform::PrinterEscapes::PostScriptDataOnly;
  level3.escapes = platform::PrinterEscapes::FeatureSetting;
  level3.level = 3;
  identify.escapes = platform::PrinterEscapes::Identify;
  identify.level = 2;
  plotter.plotter = true;
  plotter.escapes = platform::PrinterEscapes::FeatureSetting;
  // caps is compared to GetRenderCaps as it stands, so a change in any capability bit shows up
  // here.
  const Case cases[] = {
      {"display", Gdiplus::Missing, [] { return platform::GdiContext::CreateDisplay(300, 200); }, Display, 0x03, 0},
      {"display with GDI+", Gdiplus::Loaded, [] { return platform::GdiContext::CreateDisplay(300, 200); }, Display,
       0x33, 0},
      {"display, GDI+ lacking a name", Gdiplus::Incomplete,
       [] { return platform::GdiContext::CreateDisplay(300, 200); }, Display, 0x03, 0},
      {"printer without escapes", Gdiplus::Missing, [&] { return platform::GdiContext::CreatePrinter(plain); },
       GdiPrinter, 0x02, 0},
      {"printer with POSTSCRIPT_DATA only", Gdiplus::Missing,
       [&] { return platform::GdiContext::CreatePrinter(data_only); }, PostScript, 0x02, 2},
      {"printer at level 3", Gdiplus::Missing, [&] { return platform::GdiContext::CreatePrinter(level3); },
       PostScript, 0x02, 3},
      {"printer made GDI-centric", Gdiplus::Missing, [&] { return platform::GdiContext::CreatePrinter(identify); },
       PostScript, 0x02, 2},
      {"plotter", Gdiplus::Missing, [&] { return platform::GdiContext::CreatePrinter(plotter); }, GdiPrinter, 0x02, 0},
      {"enhanced metafile", Gdiplus::Missing, [] { return platform::GdiContext::CreateEnhancedMetafile(); },
       GdiPrinter, 0x02, 0},
  };
  // Each case builds its own Module because the GDI+ setting differs from case to case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module module(c.gdiplus);
    std::unique_ptr<platform::GdiContext> dc(c.make());
    // The level probe is checked on its own, before any device is built on the context.
    EXPECT_EQ(QueryPostScriptLevel(dc.get()), c.level);
    // The PostScript level is process-wide; resetting it here means the check below sees what this
    // device's construction set, not the level left by the previous case.
    ZV_SetPostScriptLevel(0);
    CZV_WindowsDevice device(dc.get(), false, false, 0);
    ASSERT_NE(device.GetDriver(), nullptr);
    EXPECT_EQ(device.GetDriver()->IsPostScriptDriver(), c.kind == PostScript);
    if (c.kind == PostScript) {
      EXPECT_EQ(ZV_GetPostScriptLevel(), c.level);
    }
    // Only a display reports the display class; printers, plotters and the enhanced metafile all
    // report the printer class.
    EXPECT_EQ(device.GetDeviceClass(), c.kind == Display ? ZV_DEVICE_DISPLAY : ZV_DEVICE_PRINTER);
    EXPECT_EQ(device.GetRenderCaps(), c.caps);
    if (c.kind == Display) {
      EXPECT_EQ(device.GetWidth(), 300);
      EXPECT_EQ(device.GetHeight(), 200);
      EXPECT_EQ(device.GetClipBox(), (CZV_IntRect{0, 0, 300, 200}));
    } else if (dc->ObjectType() != platform::GdiContextType::EnhancedMetafile) {
      EXPECT_EQ(device.GetWidth(), 2480);
      EXPECT_EQ(device.GetHeight(), 3508);
      EXPECT_EQ(device.GetDriver()->QueryCapability(ZV_CAP_WIDTH_MM), 210);
      EXPECT_EQ(device.GetDriver()->QueryCapability(ZV_CAP_HEIGHT_MM), 297);
      EXPECT_EQ(device.GetClipBox(), (CZV_IntRect{0, 0, 2480, 3508}));
    }
  }
  // Leaves the process-wide level at 0 for later tests.
  ZV_SetPostScriptLevel(0);
}

// CreateDriver with true takes the printer's answer of 3 as the process level. Building a device
// with true and 2 as its last arguments then leaves the level at 2. The driver's own caps (0x202)
// and the device's (0x02) are expected to differ.
TEST(RenderDeviceTest, PostScriptLevelOfTheProcess) {
  Module module(Gdiplus::Missing);
  platform::PrinterProfile level3;
  level3.escapes = platform::PrinterEscapes::FeatureSetting;
  level3.level = 3;
  std::unique_ptr<platform::GdiContext> dc(platform::GdiContext::CreatePrinter(level3));
  ZV_SetPostScriptLevel(0);
  // CreateDriver returns a driver the caller owns; the unique_ptr deletes it.
  std::unique_ptr<IZV_RenderDeviceDriver> driver(CZV_WindowsDevice::CreateDriver(dc.get(), true));
  ASSERT_NE(driver, nullptr);
  EXPECT_TRUE(driver->IsPostScriptDriver());
  EXPECT_EQ(driver->QueryCapability(ZV_CAP_RENDER_CAPS), 0x202);
  EXPECT_EQ(ZV_GetPostScriptLevel(), 3);
  CZV_WindowsDevice device(dc.get(), false, true, 2);
  EXPECT_EQ(ZV_GetPostScriptLevel(), 2);
  ASSERT_NE(device.GetDriver(), nullptr);
  EXPECT_TRUE(device.GetDriver()->IsPostScriptDriver());
  EXPECT_EQ(device.GetRenderCaps(), 0x02);
  ZV_SetPostScriptLevel(0);
}

// A negative and a positive height both report 40 rows and the bitmap's 24 bits.
TEST(RenderDeviceTest, MemoryContextReportsTheSelectedBitmap) {
  Module module(Gdiplus::Missing);
  for (int32_t height : {-40, 40}) {
    Memory memory(30, height, 24);
    CZV_WindowsDevice device(memory.dc.get(), false, false, 0);
    EXPECT_EQ(device.GetWidth(), 30);
    EXPECT_EQ(device.GetHeight(), 40);
    EXPECT_EQ(device.GetBPP(), 24);
    // The 1 x 1 bitmap that measured it is gone, the bitmap back in place.
    EXPECT_EQ(memory.dc->SelectedBitmap(), memory.bitmap);
  }
}

// StretchBitmap must report success when nothing is visible, mirror on a negative width, and cope
// with a position plus a width that passes INT32_MAX.
TEST(RenderDeviceTest, StretchBitmapClipsAndKeepsTheSize) {
  Module module(Gdiplus::Missing);
  Memory memory(64, -64, 32);
  CZV_WindowsDevice device(memory.dc.get(), false, false, 0);
  // A 2 x 2 image cleared to opaque blue, so any drawn pixel reads 0x0000FF.
  CZV_DIBitmap image;
  image.Create(2, 2, ZV_FMT_RGB24);
  image.Clear(0xFF0000FF);
  platform::ClearGdiCalls();
  // Entirely outside: true, nothing drawn.
  EXPECT_TRUE(device.StretchBitmap(&image, 100, 100, 10, 10, 0, nullptr, 0));
  EXPECT_FALSE(Logged("StretchDIBits"));
  // A negative width mirrors to the left of the position; sums past the int
  // range are held to it.
  EXPECT_TRUE(device.StretchBitmap(&image, 20, 0, -10, 10, 0, nullptr, 0));
  // The logged call keeps the negative width as given. The mirrored image covers x from 10 to 20,
  // which is why (15, 5) is blue.
  EXPECT_TRUE(Logged("StretchDIBits 20,0,-10,10"));
  EXPECT_EQ(memory.At(15, 5), 0x0000FFu);
  // INT32_MAX - 5 + 100 does not fit in an int32_t; the call is still expected to return true.
  EXPECT_TRUE(device.StretchBitmap(&image, INT32_MAX - 5, 0, 100, 10, 0, nullptr, 0));
}

// ---- RenderPath

TEST(GdiDriverTest, ThinShapesWithoutGdiplusAreHairlines) {
  // A filled rectangle of zero width from (10, 10) to (10, 30) is drawn as a one-pixel line. The
  // logged end is 10,31, one past the last point, so that point is drawn too: rows 10 to 30 give
  // 21 red pixels.
  Module module(Gdiplus::Missing);
  Memory memory;
  CZV_Path zero_width = Rect(10, 10, 10, 30);
  EXPECT_TRUE(memory.Driver()->RenderPath(&zero_width, nullptr, nullptr, 0xFFFF0000, 0, ZV_FILL_WINDING, 0, nullptr, 0));
  EXPECT_TRUE(Logged("LineTo 10,31")) << Log();
  EXPECT_EQ(memory.At(10, 20), 0xFF0000u);
  EXPECT_EQ(memory.Count(0xFF0000), 21);
}

TEST(GdiDriverTest, TranslucentColoursAreLeftToTheCaller) {
  // Both with and without GDI+, a colour with alpha 0x80 makes RenderPath return false and leaves
  // all 4096 pixels white.
  for (Gdiplus gdiplus : {Gdiplus::Missing, Gdiplus::Loaded}) {
    Module module(gdiplus);
    Memory memory;
    // A unit-matrix rectangle GDI+ leaves to GDI; GDI would draw it opaque.
    CZV_Path rect = Rect(4, 4, 40, 40);
    CZV_StrokeStyle style;
    EXPECT_FALSE(memory.Driver()->RenderPath(&rect, nullptr, &style, 0x80FF0000, 0, ZV_FILL_WINDING, 0, nullptr, 0));
    EXPECT_EQ(memory.Count(0xFFFFFF), 64 * 64);
  }
}

// A fill and a stroke in one call go through a single StrokeAndFillPath. The stroke is drawn over
// the fill, so (10, 30), on the left edge, is blue, while the middle (30, 30) is green.
TEST(GdiDriverTest, FillAndStrokeTogether) {
  Module module(Gdiplus::Missing);
  Memory memory;
  CZV_Path rect = Rect(10, 10, 50, 50);
  CZV_StrokeStyle style;
  style.line_width = 4;
  EXPECT_TRUE(memory.Driver()->RenderPath(&rect, nullptr, &style, 0xFF00FF00, 0xFF0000FF, ZV_FILL_ALTERNATE, 0,
                                          nullptr, 0));
  EXPECT_TRUE(Logged("StrokeAndFillPath")) << Log();
  EXPECT_EQ(memory.At(30, 30), 0x00FF00u);  // fill
  EXPECT_EQ(memory.At(10, 30), 0x0000FFu);  // stroke over the edge
  // Every pen and brush made was deleted.
  EXPECT_TRUE(Logged("DeleteObject pen"));
  EXPECT_TRUE(Logged("DeleteObject brush"));
}

// Each stroke draws with its own miter limit; one the context already has
// is not set again.
TEST(GdiDriverTest, StrokesSetTheirMiterLimitWhenItChanges) {
  // The five limits give one SetMiterLimit call whenever the limit differs from the context's
  // current one and none when it is the same. Driver() clears the log on each pass, so miters()
  // counts this pass only.
  Module module(Gdiplus::Missing);
  Memory memory;
  const CZV_Path line = Line(4, 4, 60, 60);
  CZV_StrokeStyle style;
  SetDashes(style, 6, 3);
  style.line_width = 3;
  const auto miters = [] {
    return std::count_if(GdiCalls().begin(), GdiCalls().end(),
                         [](const std::string& call) { return call.rfind("SetMiterLimit", 0) == 0; });
  };
  // Repeated values (4 after 4, 10 after 10) test the case where nothing is set.
  for (float limit : {4.0f, 4.0f, 2.5f, 10.0f, 10.0f}) {
    style.miter_limit = limit;
    const float before = memory.dc->GetMiterLimit();
    // A fill colour of 0 draws only the opaque black stroke.
    ASSERT_TRUE(memory.Driver()->RenderPath(&line, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr, 0));
    EXPECT_EQ(memory.dc->GetMiterLimit(), limit);
    EXPECT_EQ(miters(), before == limit ? 0 : 1) << limit;
  }
  EXPECT_EQ(memory.At(30, 30), 0x000000u);
}

// A dashed line from x -100000 to 100000 at y 32 is cut to the 64-pixel surface before drawing, so
// the log shows a move to 0,32 and a line to 64,32.
TEST(GdiDriverTest, DashedLineFarOutsideDrawsItsVisiblePart) {
  Module module(Gdiplus::Missing);
  Memory memory;
  CZV_StrokeStyle style;
  SetDashes(style, 3, 1);
  CZV_Path line = Line(-100000, 32, 100000, 32);
  EXPECT_TRUE(memory.Driver()->RenderPath(&line, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr, 0));
  EXPECT_TRUE(Logged("MoveToEx 0,32")) << Log();
  EXPECT_TRUE(Logged("LineTo 64,32"));
  // Wholly outside: nothing.
  line.SetPoint(0, -100000, -50, ZV_PT_MOVETO);
  line.SetPoint(1, 100000, -40, ZV_PT_LINETO);
  platform::ClearGdiCalls();
  EXPECT_TRUE(memory.driver->RenderPath(&line, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr, 0));
  EXPECT_FALSE(Logged("LineTo"));
}

// Four points: a zero-length line, then a move and a single Bezier point that has no partners. The
// expected log has three steps, and the dot at (5, 5) is black.
TEST(GdiDriverTest, GdiPathBuilding) {
  Module module(Gdiplus::Missing);
  Memory memory;
  // A line that ends where it starts shows one pixel; a curve lacking its
  // last points is dropped.
  CZV_Path path;
  path.SetPointCount(4);
  path.SetPoint(0, 5, 5, ZV_PT_MOVETO);
  path.SetPoint(1, 5, 5, ZV_PT_LINETO);
  path.SetPoint(2, 20, 20, ZV_PT_MOVETO);
  path.SetPoint(3, 30, 20, ZV_PT_BEZIERTO);
  CZV_StrokeStyle style;
  EXPECT_TRUE(memory.Driver()->RenderPath(&path, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr, 0));
  EXPECT_TRUE(Logged("StrokePath 3 steps")) << Log();
  EXPECT_EQ(memory.At(5, 5), 0u);
  // The dash rounding and pen width under a matrix.
  CZV_Transform matrix;
  matrix.Scale(2, 2);
  style.line_width = 1.4f;
  style.SetDashCount(2);
  style.dash_array[0] = 0.1f;
  style.dash_array[1] = 2;
  platform::GdiPen* pen = ZV_CreateStrokePen(&style, 0xFF000000, &matrix);
  EXPECT_EQ(pen->width, 3);
  EXPECT_EQ(pen->dashes, (std::vector<uint32_t>{1, 4}));
  // The pen from ZV_CreateStrokePen is the caller's to delete.
  platform::DeleteGdiObject(pen);
}

// The rectangle runs from 2 to 10 on each axis with right and bottom excluded, so an opaque fill
// covers 8 * 8 = 64 pixels. Alpha 0x80 is refused. Alpha 0 returns true but draws nothing, and any
// blend other than 0 is refused.
TEST(GdiDriverTest, RectanglesAndHairlines) {
  Module module(Gdiplus::Missing);
  Memory memory;
  CGdiDisplayDriver* driver = memory.Driver();
  const CZV_IntRect rect{2, 2, 10, 10};
  EXPECT_FALSE(driver->FillRectangle(&rect, 0x8000FF00, 0, nullptr, 0));
  EXPECT_TRUE(driver->FillRectangle(&rect, 0x0000FF00, 0, nullptr, 0));
  EXPECT_EQ(memory.Count(0xFFFFFF), 64 * 64);
  EXPECT_FALSE(driver->FillRectangle(&rect, 0xFF00FF00, 0, nullptr, 1));  // blends are refused
  EXPECT_TRUE(driver->FillRectangle(&rect, 0xFF00FF00, 0, nullptr, 0));
  EXPECT_EQ(memory.Count(0x00FF00), 64);
}

// Checks clip bounds through a push and a pop, that PopState(true) restores the clip but keeps the
// saved state, and that a stroke's outline can be used as a clip.
TEST(GdiDriverTest, StateAndClipping) {
  Module module(Gdiplus::Missing);
  Memory memory;
  CGdiDisplayDriver* driver = memory.Driver();
  EXPECT_TRUE(driver->PushState());
  CZV_Path clip = Rect(8, 8, 24, 24);
  EXPECT_TRUE(driver->ClipByPathFill(&clip, nullptr, ZV_FILL_WINDING));
  CZV_IntRect box;
  EXPECT_EQ(driver->GetClipBounds(&box), static_cast<int32_t>(platform::RegionKind::Simple));
  EXPECT_EQ(box, (CZV_IntRect{8, 8, 24, 24}));
  // The region from GetClipRegion belongs to the caller and goes back through DeleteRegion.
  platform::GdiRegion* region = driver->GetClipRegion();
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->rects.size(), 1u);
  driver->DeleteRegion(region);
  // Popping with keep saved leaves one saved state.
  EXPECT_TRUE(driver->PopState(true));
  EXPECT_EQ(driver->GetClipBounds(&box), static_cast<int32_t>(platform::RegionKind::Simple));
  EXPECT_EQ(box, (CZV_IntRect{0, 0, 64, 64}));
  EXPECT_TRUE(driver->PopState(false));
  EXPECT_FALSE(driver->PopState(false));
  EXPECT_EQ(driver->GetClipRegion(), nullptr);
  // A stroke's outline as the clip.
  CZV_StrokeStyle style;
  style.line_width = 4;
  CZV_Path line;
  line.SetPointCount(2);
  line.SetPoint(0, 0, 32, ZV_PT_MOVETO);
  line.SetPoint(1, 64, 32, ZV_PT_LINETO);
  EXPECT_TRUE(driver->ClipByPathStroke(&line, nullptr, &style));
  EXPECT_EQ(driver->GetClipBounds(&box), static_cast<int32_t>(platform::RegionKind::Simple));
  // A 4-wide stroke along y 32 reaches 2 pixels each side, so the clip spans rows 30 to 34 across
  // the full width.
  EXPECT_EQ(box, (CZV_IntRect{0, 30, 64, 34}));
}

// ---- Bitmaps

Bitmap Solid(int32_t width, int32_t height, int32_t format, uint32_t colour) {
  // The Bitmap unique_ptr owns the result and frees it with ZV_BitmapDeleter.
  Bitmap bitmap(new CZV_DIBitmap);
  bitmap->Create(width, height, format);
  bitmap->Clear(colour);
  return bitmap;
}

TEST(GdiDriverTest, ReadBackBitsSetsAlphaAndHonoursThePitch) {
  Module module(Gdiplus::Missing);
  Memory memory;
  memory.dc->FillRect(platform::Rect{0, 0, 64, 64}, platform::GdiBrush::Null());
  // A solid brush of 0xFF0000; the byte check below expects 255 in the first channel of a
  // read-back pixel.
  platform::GdiBrush* blue = platform::GdiBrush::CreateSolid(0xFF0000);
  memory.dc->FillRect(platform::Rect{10, 10, 20, 20}, blue);
  platform::DeleteGdiObject(blue);
  CZV_DIBitmap argb;
  argb.Create(10, 10, ZV_FMT_ARGB32);
  // Reads 10 x 10 pixels from (10, 10), all inside the filled square. Each alpha byte must be 255
  // even though the surface has no alpha of its own.
  EXPECT_TRUE(memory.Driver()->ReadBackBits(&argb, 10, 10, nullptr, false));
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(argb.GetScanline(y)[4 * x + 3], 255);
  EXPECT_EQ(argb.GetScanline(0)[0], 255);  // blue
  // Rows wider than GDI's: no row runs into the next one's bytes or past the end.
  std::vector<uint8_t> buffer(7 * 40 + 16, 0xAB);
  CZV_DIBitmap wide;
  wide.Create(7, 5, ZV_FMT_RGB24, buffer.data(), 40);
  EXPECT_TRUE(memory.driver->ReadBackBits(&wide, 10, 10, nullptr, false));
  EXPECT_EQ(buffer[21], 0xAB);  // past the row's 21 bytes
  EXPECT_EQ(buffer[40], 255);
  EXPECT_EQ(buffer[5 * 40], 0xAB);
}

// Arguments run source, colour, left, top, width, height, clip, flags, then two more and the
// blend. Here the image is placed at left -100, top 0, 20000 wide and 30 high. That covers the
// full width for rows 0 to 29, giving 64 * 30 green pixels, drawn with SetDIBitsToDevice rather
// than StretchDIBits.
TEST(GdiDriverTest, PutStretchedBitmapRoutes) {
  Module module(Gdiplus::Missing);
  Memory memory;
  Bitmap image = Solid(4, 4, ZV_FMT_RGB24, 0xFF00FF00);
  const CZV_IntRect clip{0, 0, 64, 64};
  // Width 20000 goes through a stretched copy.
  EXPECT_TRUE(memory.Driver()->PutStretchedBitmap(image.get(), 0, -100, 0, 20000, 30, &clip, 0, 0, nullptr, 0));
  EXPECT_FALSE(Logged("StretchDIBits"));
  EXPECT_TRUE(Logged("SetDIBitsToDevice"));
  EXPECT_EQ(memory.Count(0x00FF00), 64 * 30);
  // Hostile sizes: only the visible part is stretched.
  for (uint32_t flags : {0u, static_cast<uint32_t>(ZV_STRETCH_BILINEAR)}) {
    EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, -1000000000, -1000000000, 2000000000, 2000000000,
                                                  &clip, flags, 0, nullptr, 0));
    EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, INT32_MAX, 0, -INT32_MAX, -30000, &clip, flags, 0,
                                                  nullptr, 0));
  }
  EXPECT_EQ(memory.Count(0x00FF00), 64 * 64);
  // Outside the clip: true, nothing drawn.
  platform::ClearGdiCalls();
  // Left 100 is past the 64-pixel clip, so nothing reaches the device.
  EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, 100, 100, 20000, 30, &clip, 0, 0, nullptr, 0));
  EXPECT_FALSE(Logged("SetDIBitsToDevice"));
  // Small: StretchDIBits, HALFTONE below four times the area.
  platform::ClearGdiCalls();
  // 4 x 4 onto 6 x 6 is 36 pixels, below 4 * 16 = 64, so HALFTONE is used. 16 x 16 is 256 pixels,
  // which is not below 64, so COLORONCOLOR is used.
  EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, 0, 40, 6, 6, &clip, 0, 0, nullptr, 0));
  EXPECT_TRUE(Logged("StretchDIBits 0,40,6,6 <- 0,0,4,4 h=-4 bpp=24 HALFTONE")) << Log();
  platform::ClearGdiCalls();
  EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, 0, 40, 16, 16, &clip, 0, 0, nullptr, 0));
  EXPECT_TRUE(Logged("StretchDIBits 0,40,16,16 <- 0,0,4,4 h=-4 bpp=24 COLORONCOLOR")) << Log();
}

// A stretch wide enough to go in bands (the stretch and read-back buffers
// kept from band to band, the last band shorter) gives the pixels of each
// band stretched and composited on its own in fresh buffers: odd sizes,
// mirrored, clipped, an image and a mask.
TEST(GdiDriverTest, BandsMatchOneStretchOfTheVisiblePart) {
  // The image and the mask are 1003 x 81 so the stretched widths and heights fall on no round
  // ratio.
  Module module(Gdiplus::Missing);
  Bitmap image(new CZV_DIBitmap), mask(new CZV_DIBitmap);
  ASSERT_TRUE(image->Create(1003, 81, ZV_FMT_ARGB32));
  ASSERT_TRUE(mask->Create(1003, 81, ZV_FMT_MASK8));
  // A linear congruential sequence from a fixed seed, so every run draws the same pixels.
  uint32_t seed = 12345;
  for (int32_t y = 0; y < 81; ++y) {
    for (int32_t x = 0; x < 1003 * 4; ++x) {
      seed = seed * 1103515245 + 12345;
      image->GetWritableScanline(y)[x] = static_cast<uint8_t>(seed >> 16);
    }
    // The mask varies along both axes, so a seam between bands would change the pixels.
    for (int32_t x = 0; x < 1003; ++x) mask->GetWritableScanline(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  struct Case {
    const CZV_DIBitmap* source;
    int32_t left, top, width, height;
    CZV_IntRect clip;
    uint32_t flags;
  };
  // Widths of 3011 overrun the 3000-pixel device. Negative sizes mirror from the given corner, and
  // the clips cut into each side.
  const Case cases[] = {
      {image.get(), -13, -7, 3011, 213, {0, 0, 3000, 200}, 0},
      {image.get(), 3050, 190, -3011, -213, {5, 3, 2990, 197}, 0},
      {image.get(), 1, 2, 2999, 197, {0, 0, 3000, 200}, static_cast<uint32_t>(ZV_STRETCH_BILINEAR)},
      {mask.get(), -13, -7, 3011, 213, {7, 1, 2999, 200}, 0},
      {mask.get(), 3050, -7, -3011, 213, {0, 0, 3000, 200}, static_cast<uint32_t>(ZV_STRETCH_BILINEAR)},
  };
  const uint32_t colour = 0xFF2060A0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    Memory memory(3000, -200);
    ASSERT_TRUE(memory.Driver()->PutStretchedBitmap(c.source, colour, c.left, c.top, c.width, c.height, &c.clip,
                                                    c.flags, 0, nullptr, 0));
    // One stretch of the whole visible part composited on white (masks) or
    // laid on it as it is stretched (images): the driver's bands (as many
    // rows as make 1 MB of pixels) must leave no seams.
    const int32_t corner_x = c.left + std::min(c.width, 0), corner_y = c.top + std::min(c.height, 0);
    // The part of the placed rectangle inside the clip, relative to its corner. In the first case
    // the corner is (-13, -7) and the clip is the device, giving {13, 7, 3013, 207}: 3000 by 200.
    const CZV_IntRect visible{std::max(c.clip.left, corner_x) - corner_x, std::max(c.clip.top, corner_y) - corner_y,
                              std::min(c.clip.right, corner_x + std::abs(c.width)) - corner_x,
                              std::min(c.clip.bottom, corner_y + std::abs(c.height)) - corner_y};
    // Rows per band for 1 MB of 4-byte pixels, but never fewer than 16. At width 3000 that is
    // 1048576 / 12000 = 87 rows. 200 rows then split 87, 87 and 26, which is what the next line
    // asserts.
    const int32_t band = std::max(16, (1 << 20) / ((visible.right - visible.left) * 4));
    ASSERT_GT(visible.bottom - visible.top, 2 * band);  // three bands, the last one shorter
    // Pixels outside the visible part stay white on the device.
    std::vector<uint32_t> want(3000 * 200, 0xFFFFFF);
    if (!c.source->IsAlphaMask()) {
      // The image is laid onto the pixels row by row as it is stretched.
      std::vector<uint8_t> white(static_cast<size_t>(visible.right - visible.left) * (visible.bottom - visible.top) * 4,
                                 0xFF);
      const int32_t w = visible.right - visible.left, h = visible.bottom - visible.top;
      // One composer over the whole visible part, in a single buffer, gives the pixels that the
      // banded driver must match.
      CZV_DeviceRowComposer composer(white.data(), w * 4, {CZV_IntRect{0, 0, w, h}}, 0, 0, colour, 0, 0);
      ASSERT_TRUE(composer.Stretch(c.source, c.width, c.height, visible, static_cast<int32_t>(c.flags)));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = &white[(static_cast<size_t>(y) * w + x) * 4];
          // Bytes are stored blue, green, red, so they are packed back into 0xRRGGBB to compare
          // with PixelAt.
          want[static_cast<size_t>(corner_y + visible.top + y) * 3000 + static_cast<size_t>(corner_x + visible.left + x)] =
              static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        }
    } else {
      const CZV_IntRect& part = visible;
      // StretchTo returns only the visible part of the stretched source.
      Bitmap stretched(c.source->StretchTo(c.width, c.height, static_cast<int32_t>(c.flags), &part));
      ASSERT_TRUE(stretched);
      const int32_t w = stretched->GetWidth(), h = stretched->GetHeight();
      const bool is_mask = stretched->IsAlphaMask();
      // The stretched result is composited on white: a mask onto 4-byte pixels in the colour,
      // anything else onto 3-byte pixels.
      Bitmap composited = Solid(w, h, is_mask ? ZV_FMT_RGB32 : ZV_FMT_RGB24, 0xFFFFFFFF);
      ASSERT_TRUE(is_mask ? composited->CompositeMask(0, 0, w, h, stretched.get(), colour, 0, 0, 0, nullptr, 0, 0,
                                                      nullptr)
                          : composited->CompositeBitmap(0, 0, w, h, stretched.get(), 0, 0, 0, nullptr, 0, nullptr));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = composited->GetScanline(y) + static_cast<size_t>(x) * (is_mask ? 4 : 3);
          want[static_cast<size_t>(corner_y + part.top + y) * 3000 + static_cast<size_t>(corner_x + part.left + x)] =
              static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        }
    }
    // Every device pixel is compared, so a difference anywhere, including outside the visible
    // part, fails the case.
    int32_t differing = 0;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 3000; ++x) differing += memory.At(x, y) != want[static_cast<size_t>(y) * 3000 + x];
    EXPECT_EQ(differing, 0);
  }
}

// A DIB section selected into a memory context has its stretched images
// composited straight onto its pixels; a compatible bitmap (whose bits the
// program cannot reach) goes through read-back, composite and blit. Both must
// leave the same bytes and answer alike: every source kind the driver
// composites, odd sizes, shrunk, mirrored, flipped, partly off the device,
// past 10000 pixels, clipped by the caller and by a two-rectangle region, and
// each stretch flag.
TEST(GdiDriverTest, StretchOntoPixelsMatchesReadBackAndBlit) {
  // Runs 11 sources x 7 places x 6 flag sets x 2 clips x with and without a region, which is 1848
  // cases. Each case draws the same call on a DIB section and on a compatible bitmap.
  Module module(Gdiplus::Missing);
  constexpr int32_t kWidth = 128, kHeight = 100;
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return static_cast<uint8_t>(seed >> 16);
  };
  // Fills every byte of every row up to the pitch, and the separate alpha mask when the format has
  // one.
  auto noisy = [&](int32_t width, int32_t height, int32_t format) {
    Bitmap bitmap(new CZV_DIBitmap);
    EXPECT_TRUE(bitmap->Create(width, height, format));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t i = 0; i < bitmap->GetPitch(); ++i) bitmap->GetWritableScanline(y)[i] = next();
    if (CZV_DIBitmap* mask = bitmap->GetAlphaMask())
      for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < mask->GetPitch(); ++i) mask->GetWritableScanline(y)[i] = next();
    return bitmap;
  };
  // Besides the noise, cells of 5 x 4 pixels get alpha 0 where (x/5 + y/4) % 3 is 0 and 255 where
  // it is 1; cells where it is 2 keep noisy alpha.
  Bitmap argb = noisy(37, 23, ZV_FMT_ARGB32);
  // Runs of clear and opaque pixels besides the noise.
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x)
      if ((x / 5 + y / 4) % 3 != 2) argb->GetWritableScanline(y)[4 * x + 3] = (x / 5 + y / 4) % 3 ? 255 : 0;
  Bitmap mask8 = noisy(29, 31, ZV_FMT_MASK8);
  Bitmap mask1 = noisy(33, 17, ZV_FMT_MASK1);
  Bitmap rgb = noisy(31, 19, ZV_FMT_RGB24);
  Bitmap indexed = noisy(23, 21, ZV_FMT_RGB8);
  // Every palette entry is opaque and distinct, so a wrong index shows as a wrong colour.
  for (int32_t i = 0; i < 256; ++i) indexed->SetPaletteColour(i, 0xFF000000u | (i * 0x30507u));
  Bitmap bits = noisy(35, 13, ZV_FMT_RGB1);
  bits->SetPaletteColour(0, 0xFF102030);
  bits->SetPaletteColour(1, 0xFFF0C080);
  Bitmap separate = noisy(27, 15, ZV_FMT_RGB24A);
  Bitmap cmyk = noisy(21, 25, ZV_FMT_CMYK32);
  struct Source {
    const CZV_DIBitmap* bitmap;
    uint32_t colour;
    int32_t blend;
  };
  // The colour only matters for the masks. It covers opaque, half and zero alpha; the blends
  // include values other than 0.
  const Source sources[] = {{argb.get(), 0, 0},          {argb.get(), 0, 3},         {mask8.get(), 0xFF2060A0, 0},
                            {mask8.get(), 0x80C04020, 1}, {mask8.get(), 0x002060A0, 0}, {mask1.get(), 0xFF20A060, 0},
                            {rgb.get(), 0, 1},           {indexed.get(), 0, 10},     {bits.get(), 0, 2},
                            {separate.get(), 0, 0},      {cmyk.get(), 0, 1}};
  struct Place {
    int32_t left, top, width, height;
  };
  // Places cover shrinking, mirroring on either or both axes, running off each edge, and a width
  // of 20000.
  const Place places[] = {{3, -5, 101, 67},  {10, 10, 20, 9},   {120, 4, -95, 61}, {2, 90, 83, -77},
                          {125, 97, -131, -93}, {-40, 20, 20000, 50}, {60, 50, 200, 170}};
  const uint32_t flag_cases[] = {0, ZV_STRETCH_NEAREST, ZV_STRETCH_BILINEAR, ZV_STRETCH_BICUBIC, ZV_STRETCH_NO_SMOOTH,
                                 ZV_STRETCH_NO_SMOOTH | ZV_STRETCH_NEAREST};
  const CZV_IntRect clips[] = {{0, 0, kWidth, kHeight}, {7, 5, 90, 70}};
  // Random background bytes, copied into both contexts, so the comparison shows any byte the two
  // paths treat differently.
  std::vector<uint8_t> background(static_cast<size_t>(kWidth) * kHeight * 4);
  for (uint8_t& byte : background) byte = next();
  // A memory context whose bitmap is a DIB section or a compatible bitmap,
  // the same background on both, with or without a clip region.
  struct Context {
    Context(bool dib_section, bool region, const std::vector<uint8_t>& background) {
      dc.reset(platform::GdiContext::CreateMemory());
      // A top-down DIB section for the direct path, or a compatible bitmap for read-back and blit.
      bitmap = dib_section ? platform::GdiBitmap::CreateDibSection(kWidth, -kHeight, 32)
                           : dc->CreateCompatibleBitmap(kWidth, kHeight);
      std::memcpy(bitmap->bits(), background.data(), background.size());
      old = dc->SelectBitmap(bitmap);
      // The region is two rectangles with a gap between them, so clipping cannot be reduced to one
      // box.
      if (region) {
        platform::GdiRegion* two = platform::GdiRegion::Create(platform::Rect{0, 0, 60, 40});
        two->rects.push_back(platform::Rect{70, 45, 128, 100});
        dc->SelectClipRgn(two);
        platform::DeleteGdiObject(two);
      }
      driver.reset(new CGdiDisplayDriver(dc.get()));
    }
    ~Context() {
      driver.reset();
      dc->SelectBitmap(old);
      platform::DeleteGdiObject(bitmap);
    }
    std::unique_ptr<platform::GdiContext> dc;
    platform::GdiBitmap* bitmap;
    platform::GdiBitmap* old;
    std::unique_ptr<CGdiDisplayDriver> driver;
  };
  int32_t in_place = 0;
  for (const Source& source : sources)
    for (const Place& place : places)
      for (uint32_t flags : flag_cases)
        for (const CZV_IntRect& clip : clips)
          for (bool region : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << std::hex << source.bitmap->GetFormat() << std::dec
                                            << " blend " << source.blend << " at " << place.left << "," << place.top
                                            << " " << place.width << "x" << place.height << " flags " << flags
                                            << " clip " << clip.left << (region ? " region" : ""));
            // A fresh pair of contexts for each case, both starting from the same background.
            Context direct(true, region, background), blitted(false, region, background);
            platform::ClearGdiCalls();
            const bool direct_answer = direct.driver->PutStretchedBitmap(
                source.bitmap, source.colour, place.left, place.top, place.width, place.height, &clip, flags, 0,
                nullptr, source.blend);
            // A GdiFlush marks the direct path, which works on the section's pixels in place.
            const bool flushed = Logged("GdiFlush");
            in_place += flushed;
            // The direct path must not also read the pixels back with GetDIBits.
            EXPECT_FALSE(flushed && Logged("GetDIBits")) << Log();
            const bool blitted_answer = blitted.driver->PutStretchedBitmap(
                source.bitmap, source.colour, place.left, place.top, place.width, place.height, &clip, flags, 0,
                nullptr, source.blend);
            EXPECT_EQ(direct_answer, blitted_answer);
            for (size_t i = 0; i < background.size(); ++i)
              if (direct.bitmap->bits()[i] != blitted.bitmap->bits()[i]) {
                // Reports the channel, the pixel and the background byte of the first difference,
                // then returns so one wrong case does not flood the output.
                ADD_FAILURE() << "byte " << i % 4 << " pixel " << (i / 4) % kWidth << "," << i / 4 / kWidth << ": "
                              << int{direct.bitmap->bits()[i]} << " " << int{blitted.bitmap->bits()[i]} << " was "
                              << int{background[i]};
                return;
              }
          }
  // Most cases went the direct way (not the separate-alpha source nor the
  // unblended colour images).
  EXPECT_GT(in_place, 1000);
}

// The same source is composited onto equal RGB24 and RGB32 backdrops; the first three bytes of
// each 32-bit pixel must match the 24-bit pixel.
TEST(GdiDriverTest, FourByteBackdropsCompositeAsThreeByteOnes) {
  // The driver composites onto read-back pixels of four bytes: every source
  // kind and blend must give the colours a three-byte backdrop gives.
  const struct {
    int32_t format;
    bool palette;
  } sources[] = {{ZV_FMT_ARGB32, false}, {ZV_FMT_RGB24A, false}, {ZV_FMT_RGB8A, true}, {ZV_FMT_RGB24, false},
                 {ZV_FMT_RGB32, false},  {ZV_FMT_RGB8, true},    {ZV_FMT_CMYK32A, false}};
  // The blend values used are 0 to 11 and 21 to 24.
  const int32_t blends[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 23, 24};
  uint32_t seed = 99;
  auto noise = [&](CZV_DIBitmap& bitmap) {
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      for (int32_t i = 0; i < bitmap.GetPitch(); ++i) {
        seed = seed * 1103515245 + 12345;
        bitmap.GetWritableScanline(y)[i] = static_cast<uint8_t>(seed >> 16);
      }
      if (CZV_DIBitmap* mask = bitmap.GetAlphaMask())
        for (int32_t i = 0; i < mask->GetPitch(); ++i) {
          seed = seed * 1103515245 + 12345;
          // About one mask byte in five is forced to 0, so fully clear pixels occur among the
          // partial ones.
          mask->GetWritableScanline(y)[i] = static_cast<uint8_t>(seed >> 16) % 5 == 0 ? 0 : static_cast<uint8_t>(seed >> 8);
        }
    }
  };
  for (const auto& s : sources) {
    Bitmap source(new CZV_DIBitmap);
    ASSERT_TRUE(source->Create(37, 9, s.format));
    noise(*source);
    if (s.palette)
      for (int32_t i = 0; i < 256; ++i) source->SetPaletteColour(i, 0xFF000000u | (i * 0x10307u));
    for (int32_t blend : blends) {
      SCOPED_TRACE(testing::Message() << std::hex << s.format << std::dec << " blend " << blend);
      Bitmap three(new CZV_DIBitmap), four(new CZV_DIBitmap);
      ASSERT_TRUE(three->Create(37, 9, ZV_FMT_RGB24));
      ASSERT_TRUE(four->Create(37, 9, ZV_FMT_RGB32));
      noise(*three);
      // Copies each 3-byte pixel into the first three bytes of the 4-byte one, so both backdrops
      // start with the same colours.
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 37; ++x) std::memcpy(four->GetWritableScanline(y) + 4 * x, three->GetScanline(y) + 3 * x, 3);
      ASSERT_TRUE(three->CompositeBitmap(0, 0, 37, 9, source.get(), 0, 0, blend, nullptr, 0, nullptr));
      ASSERT_TRUE(four->CompositeBitmap(0, 0, 37, 9, source.get(), 0, 0, blend, nullptr, 0, nullptr));
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 37; ++x)
          ASSERT_EQ(0, std::memcmp(four->GetScanline(y) + 4 * x, three->GetScanline(y) + 3 * x, 3)) << x << "," << y;
    }
  }
}

// The pixman OVER of a straight-alpha colour (a, r, g, b) on white.
uint32_t PixmanOver(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  // The colour is premultiplied with rounding, as (c * a + 127) / 255. For a = 0x80 and r = 0xC0
  // that gives 24703 / 255 = 96. It is then composited OVER one white x8r8g8b8 pixel, and the
  // colour bits of the result are returned.
  uint32_t dest = 0xFFFFFFFF;
  const uint32_t src = a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 | (b * a + 127) / 255;
  // pixman takes a non-const pointer to the bits.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, const_cast<uint32_t*>(&src), 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1, 1, &dest, 4);
  pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
  pixman_image_unref(s);
  pixman_image_unref(d);
  return dest & 0xFFFFFF;
}

// True when each of the three colour channels is within 2 of the other.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 2) return false;
  return true;
}

// Checks an ARGB image at 1:1 and stretched, and an 8-bit mask, both with and without GDI+,
// against pixman's OVER on white. The pixels just outside each drawn area must stay white.
TEST(GdiDriverTest, AlphaImagesAndMasksMatchPixmanOver) {
  for (Gdiplus gdiplus : {Gdiplus::Missing, Gdiplus::Loaded}) {
    SCOPED_TRACE(gdiplus == Gdiplus::Loaded ? "with GDI+" : "without GDI+");
    Module module(gdiplus);
    Memory memory;
    // An ARGB image, 1:1 and stretched (GDI+ draws the stretched one when loaded).
    Bitmap image = Solid(8, 8, ZV_FMT_ARGB32, 0x80C04020);
    const CZV_IntRect whole{0, 0, 8, 8};
    // The argument after the rectangle is the left then the top, so the 8 x 8 image covers 2 to 10
    // and (5, 5) lies inside it.
    EXPECT_TRUE(memory.Driver()->PutBitmap(image.get(), 0, &whole, 2, 2, 0, 0, nullptr));
    const uint32_t expected = PixmanOver(0x80, 0xC0, 0x40, 0x20);
    EXPECT_TRUE(Near(memory.At(5, 5), expected)) << std::hex << memory.At(5, 5) << " " << expected;
    const CZV_IntRect clip{0, 0, 64, 64};
    EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, 20, 20, 24, 24, &clip, 0, 0, nullptr, 0));
    // The stretched copy covers 20 to 44, so (30, 30) is inside and (19, 30) is one pixel to its
    // left.
    EXPECT_TRUE(Near(memory.At(30, 30), expected)) << std::hex << memory.At(30, 30);
    EXPECT_EQ(memory.At(19, 30), 0xFFFFFFu);
    // An 8-bit mask at coverage 0x60 in green, only its source rectangle.
    Bitmap mask = Solid(16, 16, ZV_FMT_MASK8, 0);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 8; x < 16; ++x) mask->GetWritableScanline(y)[x] = 0x60;
    const CZV_IntRect right_half{8, 0, 16, 16};
    // Only the rectangle's 8 columns are drawn, at x 48 to 56, so 47 and 56 stay white.
    EXPECT_TRUE(memory.driver->PutBitmap(mask.get(), 0xFF00FF00, &right_half, 48, 0, 0, 0, nullptr));
    EXPECT_TRUE(Near(memory.At(50, 5), PixmanOver(0x60, 0, 0xFF, 0))) << std::hex << memory.At(50, 5);
    EXPECT_EQ(memory.At(47, 5), 0xFFFFFFu);
    EXPECT_EQ(memory.At(56, 5), 0xFFFFFFu);  // the mask's left half was not asked for
  }
}

// GDI+ premultiplies a straight image before drawing it: every alpha and
// colour byte (rows of 255, so the last pixels of each row go one at a time),
// drawn 1:1, equals pixman's OVER of the plainly premultiplied pixels.
TEST(GdiDriverTest, GdiplusImagesEqualPixmanOverOfPremultipliedPixels) {
  // A 255 x 256 image: x gives blue from 0 to 254 and green as 255 - blue, while the row gives
  // alpha from 0 to 255. Every alpha then meets many colours.
  Module module(Gdiplus::Loaded);
  constexpr int32_t kWidth = 255, kHeight = 256;
  Memory memory(kWidth, -kHeight);
  Bitmap image = Solid(kWidth, kHeight, ZV_FMT_ARGB32, 0);
  std::vector<uint32_t> premultiplied(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = image->GetWritableScanline(y) + 4 * x;
      const uint32_t b = static_cast<uint32_t>(x), g = 255u - b, r = static_cast<uint32_t>(x * 7 + y) & 255u;
      const uint32_t a = static_cast<uint32_t>(y);
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      p[3] = static_cast<uint8_t>(a);
      // The same rounded premultiply as PixmanOver, done in place.
      const auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      premultiplied[static_cast<size_t>(y) * kWidth + x] = a << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
    }
  const CZV_IntRect clip{0, 0, kWidth, kHeight};
  ASSERT_TRUE(memory.Driver()->PutStretchedBitmap(image.get(), 0, 0, 0, kWidth, kHeight, &clip, 0, 0, nullptr, 0));
  // Makes sure GDI+ drew the image; without that call the comparison would test the GDI path.
  ASSERT_TRUE(Logged("Gdip DrawImagePointsI")) << Log();
  std::vector<uint32_t> expected(premultiplied.size(), 0xFFFFFFu);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, premultiplied.data(), kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, expected.data(), kWidth * 4);
  pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      ASSERT_EQ(memory.At(x, y) & 0xFFFFFFu, expected[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFFu)
          << "x " << x << " alpha " << y;
}

// Blend 1 on grey: 0x80 * 0x80 / 255 is about 64, so both the 1:1 and the stretched paths must
// give 0x404040.
TEST(GdiDriverTest, BlendTypesAreComposited) {
  Module module(Gdiplus::Missing);
  Memory memory;
  platform::GdiBrush* grey = platform::GdiBrush::CreateSolid(0x808080);
  memory.dc->FillRect(platform::Rect{0, 0, 64, 64}, grey);
  platform::DeleteGdiObject(grey);
  Bitmap image = Solid(4, 4, ZV_FMT_RGB24, 0xFF808080);
  const CZV_IntRect whole{0, 0, 4, 4};
  EXPECT_TRUE(memory.Driver()->PutBitmap(image.get(), 0, &whole, 0, 0, 1, 0, nullptr));  // Multiply
  EXPECT_EQ(memory.At(1, 1), 0x404040u);
  const CZV_IntRect clip{0, 0, 64, 64};
  EXPECT_TRUE(memory.driver->PutStretchedBitmap(image.get(), 0, 10, 10, 8, 8, &clip, 0, 0, nullptr, 1));
  EXPECT_EQ(memory.At(12, 12), 0x404040u);
}

// A driver of device class 2, for the printer branches of the bitmap helpers.
class PrinterLike : public CGdiDeviceDriver {
 public:
  // Made on a printer context with the printer class, so BlitDIB and StretchMask take their
  // printer paths.
  explicit PrinterLike(platform::GdiContext* dc) : CGdiDeviceDriver(dc, ZV_DEVICE_PRINTER) {}
  // The drawing overrides return false; only the base helpers are called in the test.
  bool PutBitmap(const CZV_DIBSource*, uint32_t, const CZV_IntRect*, int32_t, int32_t, int32_t, uint32_t,
                 IccTransform*) override {
    return false;
  }
  bool PutStretchedBitmap(const CZV_DIBSource*, uint32_t, int32_t, int32_t, int32_t, int32_t, const CZV_IntRect*,
                          uint32_t, uint32_t, IccTransform*, int32_t) override {
    return false;
  }
  bool BeginTransformedBitmap(const CZV_DIBSource*, int32_t, uint32_t, const CZV_Transform*, uint32_t, void**,
                              uint32_t, IccTransform*, int32_t) override {
    return false;
  }
};

TEST(GdiDriverTest, PrinterBlitTakesTheSourceRectangle) {
  Module module(Gdiplus::Missing);
  platform::PrinterProfile profile;
  profile.width = 64;
  profile.height = 64;
  std::unique_ptr<platform::GdiContext> dc(platform::GdiContext::CreatePrinter(profile));
  PrinterLike printer(dc.get());
  // Four quadrants of 4 x 4: red, green over blue, white.
  Bitmap image = Solid(8, 8, ZV_FMT_RGB24, 0xFFFFFFFF);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      uint8_t* p = image->GetWritableScanline(y) + 3 * x;
      // Each 0xRRGGBB value is stored low byte first, as blue, green, red.
      const uint32_t c = y < 4 ? (x < 4 ? 0xFF0000 : 0x00FF00) : (x < 4 ? 0x0000FF : 0xFFFFFF);
      p[0] = c & 0xFF;
      p[1] = c >> 8 & 0xFF;
      p[2] = c >> 16;
    }
  const CZV_IntRect green{4, 0, 8, 4};
  // The rectangle picks columns 4 to 8 of rows 0 to 4 and puts them at (10, 10), so (11, 11) shows
  // only that quadrant's colour.
  EXPECT_TRUE(printer.BlitDIB(image.get(), &green, 10, 10, nullptr));
  EXPECT_EQ(dc->PixelAt(11, 11), 0x00FF00u);
  const CZV_IntRect blue{0, 4, 4, 8};
  EXPECT_TRUE(printer.BlitDIB(image.get(), &blue, 20, 20, nullptr));
  EXPECT_EQ(dc->PixelAt(21, 21), 0x0000FFu);
  // A mask in one colour: SRCAND blackens, SRCPAINT adds the colour.
  Bitmap mask = Solid(4, 4, ZV_FMT_MASK1, 0);
  // 0x80 sets only the first pixel of the first row.
  mask->GetWritableScanline(0)[0] = 0x80;
  platform::ClearGdiCalls();
  // The 4 x 4 mask is stretched to 8 x 8 at (40, 40) by two StretchDIBits calls, SRCAND then
  // SRCPAINT. The set pixel covers (40, 40) in the colour, and (47, 47) comes from a clear pixel
  // and stays white.
  EXPECT_TRUE(printer.StretchMask(mask.get(), 40, 40, 8, 8, 0xFF0000FF, 0, nullptr));
  EXPECT_TRUE(Logged("StretchDIBits 40,40,8,8 <- 0,0,4,4 h=-4 bpp=1 HALFTONE SRCAND")) << Log();
  EXPECT_TRUE(Logged("StretchDIBits 40,40,8,8 <- 0,0,4,4 h=-4 bpp=1 HALFTONE SRCPAINT"));
  EXPECT_EQ(dc->PixelAt(40, 40), 0x0000FFu);
  EXPECT_EQ(dc->PixelAt(47, 47), 0xFFFFFFu);
}

// Source rectangles and positions at the limits of an int, for plain,
// alpha and mask bitmaps: only what falls on the device is drawn, and no sum
// overflows (the sanitiser build checks).
TEST(GdiDriverTest, PutBitmapAtTheLimits) {
  // 3 bitmaps x 3 rectangles x 3 lefts x 3 tops make 81 calls, and their return values are not
  // checked.
  Module module(Gdiplus::Missing);
  Memory memory;
  Bitmap image = Solid(4, 4, ZV_FMT_RGB24, 0xFF00FF00);
  Bitmap alpha = Solid(4, 4, ZV_FMT_ARGB32, 0xFF00FF00);
  Bitmap mask = Solid(4, 4, ZV_FMT_MASK1, 0);
  // 0xF0 sets all four pixels of each row, so the mask draws a full 4 x 4 square in the colour.
  for (int32_t y = 0; y < 4; ++y) mask->GetWritableScanline(y)[0] = 0xF0;
  const CZV_IntRect rects[] = {{INT32_MIN, INT32_MIN, 4, 4}, {INT32_MIN, 0, INT32_MAX, 4}, {0, 0, INT32_MAX, INT32_MAX}};
  const int32_t positions[] = {INT32_MIN, 0, INT32_MAX};
  for (const CZV_DIBSource* bitmap : {image.get(), alpha.get(), mask.get()})
    for (const CZV_IntRect& rect : rects)
      for (int32_t left : positions)
        for (int32_t top : positions)
          memory.Driver()->PutBitmap(bitmap, 0xFF00FF00, &rect, left, top, 0, 0, nullptr);
  // Only the whole bitmap at (0, 0), from a rectangle that starts at its
  // corner, is on the device.
  EXPECT_EQ(memory.Count(0x00FF00), 16);
  EXPECT_EQ(memory.At(3, 3), 0x00FF00u);
}

// ---- GDI+ helpers

TEST(GdiplusTest, LoaderFindsEveryNameOrNone) {
  {
    // GDI+ lacking a name is treated like no GDI+ at all.
    Module module(Gdiplus::Incomplete);
    EXPECT_EQ(ZV_GetGdiplus(), nullptr);
  }
  {
    Module module(Gdiplus::Missing);
    EXPECT_EQ(ZV_GetGdiplus(), nullptr);
  }
  Module module(Gdiplus::Loaded);
  // With the full folder the loader is there and also holds the GDI font-memory functions.
  const CGdiplusLoader* loader = ZV_GetGdiplus();
  ASSERT_NE(loader, nullptr);
  // GDI32's font-memory pair.
  EXPECT_NE(loader->GdiModule(), nullptr);
  EXPECT_NE(loader->AddFontMemResourceEx(), nullptr);
  EXPECT_NE(loader->RemoveFontMemResourceEx(), nullptr);
}

// The first two cases scale by 10. Width 0.02 becomes 0.2 device pixels and is logged as 0.1,
// which is one device pixel. Width 0.2 becomes 2 pixels and is logged as it is. The dash cases log
// the array that is set: 3,0,2,1 is expected as 5,1, and 3,1 with cap 1 as 4,0.1.
TEST(GdiplusTest, PenRules) {
  Module module(Gdiplus::Loaded);
  Memory memory;
  CZV_Transform scale10;
  scale10.Scale(10, 10);
  CZV_StrokeStyle style;
  struct Case {
    float width;
    std::vector<float> dashes;
    int32_t cap;
    const CZV_Transform* matrix;
    const char* expected;
  };
  const Case cases[] = {
      {0.02f, {}, 0, &scale10, "Gdip CreatePen1 width=0.1 unit=0"},
      {0.2f, {}, 0, &scale10, "Gdip CreatePen1 width=0.2 unit=0"},
      {1, {3, 0, 2, 1}, 0, nullptr, "Gdip SetPenDashArray 5,1"},
      {1, {3, 1}, 1, nullptr, "Gdip SetPenDashArray 4,0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    style.line_width = c.width;
    style.line_cap = c.cap;
    style.SetDashCount(static_cast<int32_t>(c.dashes.size()));
    for (size_t i = 0; i < c.dashes.size(); ++i) style.dash_array[i] = c.dashes[i];
    platform::ClearGdiCalls();
    // The last argument false lets the width be adjusted; the pen is deleted through the loader's
    // GdipDeletePen.
    gdiplus_flat::GpPen* pen = ZV_GdiplusCreatePen(c.matrix, &style, 0xFF000000, false);
    ASSERT_NE(pen, nullptr);
    EXPECT_TRUE(Logged(c.expected)) << Log();
    ZV_GetGdiplus()->Get<gdiplus_flat::FnGdipDeletePen>(gdiplus_flat::kGdipDeletePen)(pen);
  }
  // A pen of width 0 kept as it is: its dashes count in device pixels.
  style.line_width = 0;
  style.line_cap = 0;
  style.SetDashCount(2);
  style.dash_array[0] = 0.4f;
  style.dash_array[1] = 0.2f;
  platform::ClearGdiCalls();
  // With true, width 0 is kept, so the 0.4 and 0.2 dashes are scaled by 10 to 4 and 2.
  gdiplus_flat::GpPen* pen = ZV_GdiplusCreatePen(&scale10, &style, 0xFF000000, true);
  EXPECT_TRUE(Logged("Gdip SetPenDashArray 4,2")) << Log();
  ZV_GetGdiplus()->Get<gdiplus_flat::FnGdipDeletePen>(gdiplus_flat::kGdipDeletePen)(pen);
}

// A path 0.5 wide scaled by 2 is 1 device pixel wide, so it is drawn with DrawLineI and no
// FillPath. A translucent triangle must be filled with its alpha and a smoothing mode of 4. The
// GDI+ smoothing-off flag in the fill mode gives mode 3.
TEST(GdiplusTest, RenderPathChoicesAndThinShapes) {
  Module module(Gdiplus::Loaded);
  Memory memory;
  // A filled rectangle 1 device pixel wide is a one-pixel line in the fill colour.
  CZV_Path thin;
  thin.SetPointCount(4);
  thin.SetPoint(0, 5, 5, ZV_PT_MOVETO);
  thin.SetPoint(1, 5, 20, ZV_PT_LINETO);
  thin.SetPoint(2, 5.5f, 20, ZV_PT_LINETO);
  thin.SetPoint(3, 5.5f, 5, ZV_PT_LINETO | ZV_PT_CLOSEFIGURE);
  CZV_Transform scale2;
  scale2.Scale(2, 2);
  EXPECT_TRUE(memory.Driver()->RenderPath(&thin, &scale2, nullptr, 0xFF0000FF, 0, ZV_FILL_WINDING, 0, nullptr, 0));
  EXPECT_TRUE(Logged("Gdip DrawLineI")) << Log();
  EXPECT_FALSE(Logged("Gdip FillPath"));
  // A translucent triangle goes to GDI+, anti-aliased, with its alpha.
  CZV_Path triangle;
  triangle.SetPointCount(3);
  triangle.SetPoint(0, 20, 20, ZV_PT_MOVETO);
  triangle.SetPoint(1, 60, 20, ZV_PT_LINETO);
  triangle.SetPoint(2, 40, 60, ZV_PT_LINETO | ZV_PT_CLOSEFIGURE);
  platform::ClearGdiCalls();
  EXPECT_TRUE(memory.driver->RenderPath(&triangle, nullptr, nullptr, 0x80FF0000, 0, ZV_FILL_WINDING, 0, nullptr, 0));
  EXPECT_TRUE(Logged("Gdip SetSmoothingMode 4")) << Log();
  EXPECT_TRUE(Logged("Gdip CreateSolidFill 0x80FF0000"));
  EXPECT_TRUE(Near(memory.At(40, 30), PixmanOver(0x80, 0xFF, 0, 0))) << std::hex << memory.At(40, 30);
  // Smoothing off by the fill-mode word.
  platform::ClearGdiCalls();
  EXPECT_TRUE(memory.driver->RenderPath(&triangle, nullptr, nullptr, 0xFF00FF00, 0,
                                        ZV_FILL_WINDING | ZV_FILL_GDIPLUS_SMOOTHING_OFF, 0, nullptr, 0));
  EXPECT_TRUE(Logged("Gdip SetSmoothingMode 3"));
}

// The GDI+ stand-in keeps one cairo context from one graphics object to the
// next on the same pixels and clip. The same random drawings, clips and pixel
// changes on a second context, drawn while a graphics object elsewhere holds
// the kept context (so each gets a fresh one), must leave the same pixels.
TEST(GdiplusTest, KeptContextDrawsAsAFreshOne) {
  // Runs the same 300 random steps on two surfaces. The second runs while another graphics object
  // exists on a third context, and the two must leave equal pixels.
  Module module(Gdiplus::Loaded);
  const CGdiplusLoader* gdiplus = ZV_GetGdiplus();
  ASSERT_NE(gdiplus, nullptr);
  auto run = [&](Memory& memory) {
    // The fixed seed gives both runs the same sequence of steps.
    std::mt19937 random(67);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    CZV_StrokeStyle style;
    for (int32_t step = 0; step < 300; ++step) {
      // Kinds: 0 narrows the clip, 1 removes it, 2 writes a pixel straight into the bitmap, 3
      // fills, 4 draws a dashed stroke and 5 a solid stroke.
      const int32_t kind = pick(6);
      const uint32_t colour = random();
      if (kind == 0) {
        memory.dc->IntersectClipRect(pick(64), pick(64), 32 + pick(40), 32 + pick(40));
      } else if (kind == 1) {
        memory.dc->SelectClipRgn(nullptr);
      } else if (kind == 2) {
        memory.bitmap->SetPixel(pick(64), pick(64), colour & 0xFFFFFF);  // behind cairo's back
      } else {
        CZV_Path path;
        path.SetPointCount(3);
        for (int32_t i = 0; i < 3; ++i)
          path.SetPoint(i, static_cast<float>(pick(80) - 8), static_cast<float>(pick(80) - 8),
                        i == 0 ? ZV_PT_MOVETO : ZV_PT_LINETO);
        CZV_Transform matrix;
        matrix.Scale(0.5f + pick(3) * 0.5f, 0.5f + pick(3) * 0.5f);
        style.line_width = 0.5f + static_cast<float>(pick(6));
        style.line_cap = pick(3);
        style.SetDashCount(kind == 5 ? 0 : 2);
        if (kind != 5) {
          style.dash_array[0] = 1.0f + static_cast<float>(pick(6));
          style.dash_array[1] = 1.0f + static_cast<float>(pick(4));
        }
        // About half the shapes turn GDI+ smoothing off.
        const int32_t fill_mode = ZV_FILL_WINDING | (pick(2) ? ZV_FILL_GDIPLUS_SMOOTHING_OFF : 0);
        // Alpha from 0x40 to 0xFF, so every shape is at least partly visible.
        const uint32_t alpha = (0x40u + static_cast<uint32_t>(pick(0xC0))) << 24;
        const bool fill = kind == 3;
        EXPECT_TRUE(memory.Driver()->RenderPath(&path, &matrix, fill ? nullptr : &style,
                                                fill ? alpha | (colour & 0xFFFFFF) : 0,
                                                fill ? 0 : alpha | (colour & 0xFFFFFF), fill_mode, 0, nullptr, 0));
      }
    }
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) pixels.push_back(memory.At(x, y));
    return pixels;
  };
  Memory kept;
  const std::vector<uint32_t> with_kept = run(kept);
  // The first run must have drawn through GDI+.
  EXPECT_TRUE(Logged("Gdip DrawPath")) << Log();
  Memory fresh, holder;
  gdiplus_flat::GpGraphics* held = nullptr;
  // The holder's graphics object exists for the whole second run and is deleted after it.
  ASSERT_EQ(gdiplus->Get<gdiplus_flat::FnGdipCreateFromHDC>(gdiplus_flat::kGdipCreateFromHDC)(holder.dc.get(), &held),
            gdiplus_flat::Ok);
  const std::vector<uint32_t> with_fresh = run(fresh);
  gdiplus->Get<gdiplus_flat::FnGdipDeleteGraphics>(gdiplus_flat::kGdipDeleteGraphics)(held);
  EXPECT_EQ(with_kept, with_fresh);
  // More than 64 white pixels must remain.
  EXPECT_GT(std::count(with_kept.begin(), with_kept.end(), 0xFFFFFFu), 64);  // not painted over
}

// GDI+ drawings keep to the device context's clip, and reach the whole
// surface once the clip is gone.
TEST(GdiplusTest, DrawingsKeepToTheClip) {
  // Clipped to 10 to 30, a half-alpha triangle over the whole surface changes only the clipped
  // square. Once the clip is removed, a second fill gives the outside pixels one coat, equal to
  // the inside's first coat, while the inside now has two.
  Module module(Gdiplus::Loaded);
  Memory memory;
  CZV_Path all;  // a triangle over the whole surface (a rectangle would stay with GDI)
  all.SetPointCount(3);
  all.SetPoint(0, -5, -5, ZV_PT_MOVETO);
  all.SetPoint(1, 200, -5, ZV_PT_LINETO);
  all.SetPoint(2, -5, 200, ZV_PT_LINETO | ZV_PT_CLOSEFIGURE);
  memory.dc->IntersectClipRect(10, 10, 30, 30);
  EXPECT_TRUE(memory.Driver()->RenderPath(&all, nullptr, nullptr, 0x80FF0000, 0, ZV_FILL_WINDING, 0, nullptr, 0));
  EXPECT_TRUE(Logged("Gdip FillPath")) << Log();
  EXPECT_EQ(memory.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(memory.At(40, 20), 0xFFFFFFu);
  EXPECT_NE(memory.At(20, 20), 0xFFFFFFu);
  const uint32_t once = memory.At(20, 20);
  memory.dc->SelectClipRgn(nullptr);
  EXPECT_TRUE(memory.Driver()->RenderPath(&all, nullptr, nullptr, 0x80FF0000, 0, ZV_FILL_WINDING, 0, nullptr, 0));
  EXPECT_EQ(memory.At(5, 5), once);
  EXPECT_EQ(memory.At(63, 63), once);
  EXPECT_NE(memory.At(20, 20), once);
}

// RGB24A is refused, with nothing drawn. An 8-bit image gets a 256-entry palette, and
// ZV_STRETCH_NO_SMOOTH sets interpolation mode 5. The width of -8 is logged as the three
// destination points shown.
TEST(GdiplusTest, DrawImageFormats) {
  Module module(Gdiplus::Loaded);
  Memory memory;
  const CZV_IntRect clip{0, 0, 64, 64};
  Bitmap rgb24a = Solid(4, 4, ZV_FMT_RGB24A, 0xFF00FF00);
  EXPECT_FALSE(ZV_GdiplusDrawImage(memory.dc.get(), rgb24a.get(), 0, 0, 8, 8, &clip, 0));
  EXPECT_EQ(memory.Count(0xFFFFFF), 64 * 64);
  Bitmap grey = Solid(4, 4, ZV_FMT_RGB8, 0xFF000000);
  platform::ClearGdiCalls();
  EXPECT_TRUE(ZV_GdiplusDrawImage(memory.dc.get(), grey.get(), 0, 0, -8, 8, &clip, ZV_STRETCH_NO_SMOOTH));
  EXPECT_TRUE(Logged("Gdip SetImagePalette 256"));
  EXPECT_TRUE(Logged("Gdip SetInterpolationMode 5"));
  EXPECT_TRUE(Logged("Gdip DrawImagePointsI 0,0 -9,0 0,8")) << Log();
}

// ---- DirectWrite

TEST(DirectWriteTest, StreamsOverMemoryFonts) {
  // Twelve bytes of font data; the key is the pointer and the size.
  const uint8_t font[12] = {};
  CDwFontFileLoader* loader = CDwFontFileLoader::GetInstance();
  loader->AddRef();
  // The stream is set to a non-null value first, so the check below shows that a failed call
  // writes null.
  IDWriteFontFileStream* stream = reinterpret_cast<IDWriteFontFileStream*>(1);
  EXPECT_EQ(loader->CreateStreamFromKey(nullptr, 12, &stream), platform::com::E_FAIL);
  EXPECT_EQ(stream, nullptr);
  ASSERT_EQ(loader->CreateStreamFromKey(font, 12, &stream), platform::com::S_OK);
  const void* start = font;
  void* context = &start;
  // Offset 10 plus 5 bytes passes the 12-byte end and fails with start set to null. 10 plus 2 ends
  // exactly at 12 and succeeds.
  EXPECT_EQ(stream->ReadFileFragment(&start, 10, 5, &context), platform::com::E_FAIL);
  EXPECT_EQ(start, nullptr);
  EXPECT_EQ(stream->ReadFileFragment(&start, 10, 2, &context), platform::com::S_OK);
  EXPECT_EQ(start, font + 10);
  // An offset of 2^32 fails even for 0 bytes; offset 12 with 0 bytes, at the very end, succeeds.
  EXPECT_EQ(stream->ReadFileFragment(&start, uint64_t{1} << 32, 0, &context), platform::com::E_FAIL);
  EXPECT_EQ(stream->ReadFileFragment(&start, 12, 0, &context), platform::com::S_OK);
  uint64_t size = 0;
  EXPECT_EQ(stream->GetFileSize(&size), platform::com::S_OK);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(stream->GetLastWriteTime(&size), platform::com::E_NOTIMPL);
  void* other = nullptr;
  EXPECT_EQ(stream->QueryInterface(IID_IDWriteFontFileLoader, &other), platform::com::E_NOINTERFACE);
  EXPECT_EQ(stream->QueryInterface(IID_IDWriteFontFileStream, &other), platform::com::S_OK);
  // Two releases: one for the reference QueryInterface added and one for the stream's own.
  // Releasing the loader to 0 must remove the shared instance.
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(loader->Release(), 0u);
  EXPECT_FALSE(CDwFontFileLoader::HasInstance());
}

// Counts Release calls and keeps the loader passed to UnregisterFontFileLoader. AddRef always
// answers 1 and Release always answers 0.
class FakeFactory : public IDWriteFactory {
 public:
  platform::com::HRESULT QueryInterface(platform::com::REFIID, void**) override { return platform::com::E_NOTIMPL; }
  platform::com::ULONG AddRef() override { return 1; }
  platform::com::ULONG Release() override {
    ++released;
    return 0;
  }
  platform::com::HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* loader) override {
    unregistered = loader;
    return platform::com::S_OK;
  }
  int released = 0;
  IDWriteFontFileLoader* unregistered = nullptr;
};

TEST(DirectWriteTest, HolderTearDown) {
  for (bool skip : {false, true}) {
    FakeFactory factory;
    CZV_DirectWriteHolder holder;
    // The record's first field is skip. When it is set, the holder releases the factory without
    // unregistering a loader; either way the record is cleared.
    holder.record = new CZV_DirectWriteFactoryRecord{skip, &factory};
    holder.Release();
    EXPECT_EQ(holder.record, nullptr);
    EXPECT_EQ(factory.released, 1);
    EXPECT_EQ(factory.unregistered != nullptr, !skip);
  }
  // Release is also called on a holder that never got a record.
  CZV_DirectWriteHolder empty;
  empty.Release();
}

// Off, the log keeps nothing, so a program that draws for hours does not
// keep every call; the tests here switch it on.
TEST(GdiCallLogTest, KeptOnlyWhileSwitchedOn) {
  // The pen is made and a flush done while the log is off. Only the delete and the flush after it
  // is switched on may appear, in that order.
  platform::ClearGdiCalls();
  platform::SetGdiCallLog(false);
  platform::GdiPen* pen = platform::GdiPen::CreateExtended(0x10007, 3, 0xFF, {4, 2});
  platform::GdiFlush();
  // Read before switching the log back on, so the check covers only what was logged while it was
  // off.
  const bool kept_while_off = !GdiCalls().empty();
  platform::SetGdiCallLog(true);
  platform::DeleteGdiObject(pen);
  platform::GdiFlush();
  EXPECT_FALSE(kept_while_off);
  EXPECT_EQ(GdiCalls(), (std::vector<std::string>{"DeleteObject pen", "GdiFlush"}));
}

}  // namespace
