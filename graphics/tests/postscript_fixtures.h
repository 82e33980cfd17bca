// Shared pieces of the PostScript tests: the library for the length of a
// test, a captured output, Ghostscript as the renderer of jobs, cairo as an
// independent drawing of the same content, and picture comparisons.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/module_set.h"
#include "core/tests/oracle_tools.h"
#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/ps_page_writer.h"

namespace ps_test {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

// Collects what the writer sends.
class Capture final : public IZV_PSOutput {
 public:
  void WriteBlock(const char* text, int32_t length) override {
    text_.append(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  }
  void Release() override {}
  std::string text_;
};

// The codec module set linked to a fresh graphics module (or none, when
// `link` is off), for the length of a test.
class Library {
 public:
  explicit Library(bool link = true) {
    CZV_GraphicsModule::Destroy();
    codecs_ = CCodec_ModuleSet::Create();
    CZV_GraphicsModule::Create();
    if (link) CZV_GraphicsModule::Get()->SetCodecModule(codecs_);
  }
  ~Library() {
    CZV_GraphicsModule::Destroy();
    CCodec_ModuleSet::Destroy(codecs_);
  }
  CCodec_ModuleSet* codecs() const { return codecs_; }

 private:
  CCodec_ModuleSet* codecs_;
};

// 0x00RRGGBB pixels, top row first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Picture FromSurface(cairo_surface_t* surface) {
  Picture picture;
  cairo_surface_flush(surface);
  picture.width = cairo_image_surface_get_width(surface);
  picture.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      uint32_t v;
      std::memcpy(&v, data + y * stride + 4 * x, 4);
      picture.pixels.push_back(v & 0xFFFFFF);
    }
  return picture;
}

inline std::string Ghostscript() { return ZV_GHOSTSCRIPT; }

#define ZV_REQUIRE_GHOSTSCRIPT()                                  \
  do {                                                            \
    if (ps_test::Ghostscript().empty()) {                         \
      if (std::getenv("CI")) FAIL() << "ghostscript is missing";  \
      GTEST_SKIP() << "ghostscript is missing";                   \
    }                                                             \
  } while (0)

// Renders a whole job (a page of width x height points at 72 dpi) with
// Ghostscript, which must exit 0 with nothing on its error output.
inline Picture RenderJob(const std::string& job, int32_t width, int32_t height) {
  oracle::ScratchFolder folder;
  oracle::WriteText(folder / "job.ps", job);
  const std::string command = "'" + Ghostscript() + "' -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -g" +
                              std::to_string(width) + "x" + std::to_string(height) +
                              " -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sOutputFile='" + (folder / "page.png") +
                              "' '" + (folder / "job.ps") + "' >'" + (folder / "out.txt") + "' 2>'" +
                              (folder / "err.txt") + "'";
  EXPECT_TRUE(oracle::Run(command)) << "gs failed: " << oracle::ReadText(folder / "err.txt")
                                    << oracle::ReadText(folder / "out.txt");
  EXPECT_EQ(oracle::ReadText(folder / "err.txt"), "");
  Picture picture;
  cairo_surface_t* surface = cairo_image_surface_create_from_png((folder / "page.png").c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) picture = FromSurface(surface);
  cairo_surface_destroy(surface);
  EXPECT_EQ(picture.width, width);
  EXPECT_EQ(picture.height, height);
  return picture;
}

// The printer's job header for a page of width x height pixels, y down.
inline std::string JobOf(const std::string& body, int32_t width, int32_t height) {
  return "%!PS\n<</PageSize[" + std::to_string(width) + " " + std::to_string(height) + "]>>setpagedevice 0 " +
         std::to_string(height) + " translate 1 -1 scale\n" + body + "\nshowpage\n";
}

// Pixels that differ, and of those the ones not within one pixel of an edge
// of the reference (whose 3 x 3 neighbourhood is all one colour; with a
// smooth reference every pixel an edge crosses is mixed).
struct Difference {
  int32_t total = 0;
  int32_t away_from_edges = 0;
  std::string first;
};

inline Difference Compare(const Picture& got, const Picture& want) {
  Difference d;
  if (got.width != want.width || got.height != want.height) {
    d.total = d.away_from_edges = -1;
    return d;
  }
  for (int32_t y = 0; y < want.height; ++y)
    for (int32_t x = 0; x < want.width; ++x) {
      if (got.At(x, y) == want.At(x, y)) continue;
      ++d.total;
      bool uniform = true;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < want.width && ny < want.height && want.At(nx, ny) != want.At(x, y))
            uniform = false;
        }
      if (!uniform) continue;
      if (d.away_from_edges++ == 0) {
        char text[100];
        std::snprintf(text, sizeof text, "(%d, %d): got %06X, want %06X", x, y, got.At(x, y), want.At(x, y));
        d.first = text;
      }
    }
  return d;
}

// A white cairo page without anti-aliasing, for the reference drawings.
class CairoPage {
 public:
  // With `smooth`, edge pixels are mixed: Compare then knows exactly which
  // pixels lie within one pixel of an edge.
  CairoPage(int32_t width, int32_t height, bool smooth = false) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
  }
  ~CairoPage() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPage(const CairoPage&) = delete;
  CairoPage& operator=(const CairoPage&) = delete;
  cairo_t* cr() const { return cr_; }
  Picture picture() const { return FromSurface(surface_); }
  void Trace(const CZV_Path& path) const {
    const ZV_PathPoint* p = path.GetPoints();
    for (int32_t i = 0; i < path.GetPointCount(); ++i) {
      const int32_t type = p[i].flags & ZV_PT_TYPE;
      if (type == ZV_PT_MOVETO) cairo_move_to(cr_, p[i].x, p[i].y);
      else if (type == ZV_PT_LINETO) cairo_line_to(cr_, p[i].x, p[i].y);
      else {
        cairo_curve_to(cr_, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
        i += 2;
      }
      if (p[i].flags & ZV_PT_CLOSEFIGURE) cairo_close_path(cr_);
    }
  }
  // An RGB24 bitmap (B, G, R) at (left, top), 1:1.
  void Image(const CZV_DIBSource& bitmap, int32_t left, int32_t top) const {
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
      for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
        const uint8_t* p = bitmap.GetScanline(y) + 3 * x;
        cairo_set_source_rgb(cr_, p[2] / 255.0, p[1] / 255.0, p[0] / 255.0);
        cairo_rectangle(cr_, left + x, top + y, 1, 1);
        cairo_fill(cr_);
      }
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Noise that no filter compresses.
inline Bitmap NoiseImage(int32_t width, int32_t height) {
  Bitmap bitmap(new CZV_DIBitmap);
  bitmap->Create(width, height, ZV_FMT_RGB24);
  uint32_t state = 12345;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < 3 * width; ++x) {
      state = state * 1103515245u + 12345u;
      bitmap->GetWritableScanline(y)[x] = static_cast<uint8_t>(state >> 16);
    }
  return bitmap;
}

// A picture of distinct colours that also compresses: bands and a ramp.
inline Bitmap TestImage(int32_t width, int32_t height) {
  Bitmap bitmap(new CZV_DIBitmap);
  bitmap->Create(width, height, ZV_FMT_RGB24);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      row[3 * x + 1] = static_cast<uint8_t>((y / 4) % 2 ? 200 : 40);
      row[3 * x + 2] = static_cast<uint8_t>((x / 8 + y / 8) % 3 * 120);
    }
  }
  return bitmap;
}

// A 1-bit bitmap in `format` with set bits where `on` says.
template <typename On>
Bitmap OneBit(int32_t width, int32_t height, int32_t format, On on) {
  Bitmap bitmap(new CZV_DIBitmap);
  bitmap->Create(width, height, format);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (on(x, y)) bitmap->GetWritableScanline(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return bitmap;
}

}  // namespace ps_test
