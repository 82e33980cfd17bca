// Demonstrates the graphics engine: writes PNG pictures of what it does into
// the folder given.
//   blend-modes.png  a colour ramp blended over a backdrop in each of the
//                    sixteen blend modes, one tile each, in type order
//   conversions.png  one picture converted through 1-bit, 8-bit palette,
//                    grey, ARGB and CMYK formats and back to RGB
//   stretching.png   one picture enlarged nearest, bilinear and bicubic,
//                    shrunk by area, mirrored, turned a quarter, and a 1-bit
//                    mask under 30 degrees
//   compositing.png  a translucent ARGB layer over a gradient in each of the
//                    sixteen blend modes, a palette image, and a solid colour
//                    through an 8-bit and a 1-bit mask inside a clip region
//   glyphs.png       a line of text in each built-in font program, in the two
//                    substitutes at three weights and widths, and slanted and
//                    emboldened by a substitution record
//   render-gdi.png,  a test page drawn through the render device on a memory
//   render-gdiplus.png  context, without and with the GDI+ stand-in
//   page.ps,         the same page printed through the PostScript driver
//   page-postscript.png  (the printer's job), rendered by Ghostscript, and
//   page-gdi-printer.png through the GDI printer driver onto the printer's
//                    raster
//   fonts.png        PDF font names, each set in the face the font mapper
//                    chose, imitating weight and slant where the face lacks
//                    them; the substitution records are printed
#include <png.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/icc_module.h"
#include "codec/module_set.h"
#include "graphics/blend.h"
#include "graphics/clip_region.h"
#include "graphics/convert.h"
#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "tools/device_demo.h"
#include "tools/fonts_demo.h"
#include "tools/glyphs_demo.h"
#include "tools/stretching_demo.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

constexpr const char* kPressProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Writes a ZV_FMT_RGB24 bitmap (B, G, R) as an 8-bit RGB PNG.
bool WritePng(const std::string& path, const CZV_DIBSource& bitmap) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, bitmap.GetWidth(), bitmap.GetHeight(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) png_write_row(png, const_cast<uint8_t*>(bitmap.GetScanline(y)));
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

Bitmap NewBitmap(int32_t width, int32_t height, int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  if (!bitmap || !bitmap->Create(width, height, format)) return nullptr;
  return bitmap;
}

// A hue ramp from left to right, fading to grey toward the bottom.
void HueRamp(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t bgr[3]) {
  const double h = 6.0 * x / width;
  const double s = 1.0 - 0.8 * y / height;
  const double c[3] = {std::fabs(h - 3) - 1, 2 - std::fabs(h - 2), 2 - std::fabs(h - 4)};
  for (int i = 0; i < 3; ++i) {
    const double v = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
    const double grey = 0.5;
    bgr[2 - i] = static_cast<uint8_t>(255 * (grey + (v - grey) * s) + 0.5);
  }
}

// Backdrop: a photo-like scene of vertical bands under a diagonal light.
void Backdrop(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t bgr[3]) {
  const int band = x * 4 / width;
  static const uint8_t colours[4][3] = {{40, 90, 200}, {60, 180, 90}, {200, 120, 40}, {150, 150, 150}};
  const double light = 0.25 + 0.75 * (1.0 - static_cast<double>(y) / height);
  for (int i = 0; i < 3; ++i) bgr[i] = static_cast<uint8_t>(colours[band][i] * light + 40 * (1 - light));
}

bool BlendModes(const std::string& path) {
  static const int kTypes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 23, 24};
  const int32_t tile_width = 192, tile_height = 128, gap = 8;
  const int32_t width = 4 * tile_width + 5 * gap, height = 4 * tile_height + 5 * gap;
  Bitmap picture = NewBitmap(width, height, ZV_FMT_RGB24);
  if (!picture) return false;
  picture->Clear(0xFFFFFFFF);
  for (int t = 0; t < 16; ++t) {
    const int32_t left = gap + (t % 4) * (tile_width + gap);
    const int32_t top = gap + (t / 4) * (tile_height + gap);
    for (int32_t y = 0; y < tile_height; ++y) {
      uint8_t* row = picture->GetWritableScanline(top + y) + 3 * left;
      for (int32_t x = 0; x < tile_width; ++x, row += 3) {
        uint8_t source[3], backdrop[3];
        HueRamp(x, y, tile_width, tile_height, source);
        Backdrop(x, y, tile_width, tile_height, backdrop);
        if (kTypes[t] > ZV_BLEND_NONSEPARABLE) {
          int32_t result[3];
          ZV_BlendNonSeparable(kTypes[t], source, backdrop, result);
          for (int i = 0; i < 3; ++i) row[i] = static_cast<uint8_t>(result[i]);
        } else {
          for (int i = 0; i < 3; ++i) row[i] = static_cast<uint8_t>(ZV_BlendChannel(kTypes[t], backdrop[i], source[i]));
        }
      }
    }
  }
  std::printf("blend-modes.png: tiles left to right, top to bottom: Normal, Multiply, Screen, Overlay, Darken,\n"
              "  Lighten, ColorDodge, ColorBurn, HardLight, SoftLight, Difference, Exclusion, Hue, Saturation,\n"
              "  Color, Luminosity\n");
  return WritePng(path, *picture);
}

// The test picture: the hue ramp with a soft disc and a grey wedge.
Bitmap TestPicture(int32_t width, int32_t height) {
  Bitmap picture = NewBitmap(width, height, ZV_FMT_RGB24);
  if (!picture) return nullptr;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = picture->GetWritableScanline(y);
    for (int32_t x = 0; x < width; ++x, row += 3) {
      HueRamp(x, y, width, height, row);
      const double dx = x - width * 0.65, dy = y - height * 0.45;
      const double d = std::sqrt(dx * dx + dy * dy) / (height * 0.3);
      if (d < 1) {
        for (int i = 0; i < 3; ++i) row[i] = static_cast<uint8_t>(row[i] * d + 250 * (1 - d));
      }
      if (y > height * 3 / 4) std::memset(row, x * 255 / width, 3);
    }
  }
  return picture;
}

// One panel: the picture in a format and back in ZV_FMT_RGB24.
struct Panel {
  const char* name;
  Bitmap rgb;
};

bool Conversions(const std::string& path, IccTransform* to_cmyk) {
  const int32_t size_x = 240, size_y = 180, gap = 8;
  Bitmap original = TestPicture(size_x, size_y);
  if (!original) return false;
  std::vector<Panel> panels;
  panels.push_back({"RGB24 (original)", Bitmap(original->Clone())});
  // 1 bit: the grey conversion thresholded by an ordered dither, then the
  // engine turns the bits back into RGB.
  Bitmap grey(original->CloneConvert(ZV_FMT_MASK8));
  Bitmap bits = NewBitmap(size_x, size_y, ZV_FMT_RGB1);
  if (!grey || !bits) return false;
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int32_t y = 0; y < size_y; ++y)
    for (int32_t x = 0; x < size_x; ++x)
      if (grey->GetScanline(y)[x] * 16 / 256 > kBayer[y % 4][x % 4])
        bits->GetWritableScanline(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  panels.push_back({"RGB1 (dithered grey)", Bitmap(bits->CloneConvert(ZV_FMT_RGB24))});
  Bitmap indexed(original->CloneConvert(ZV_FMT_RGB8));
  panels.push_back({"RGB8 (256-colour palette)", Bitmap(indexed ? indexed->CloneConvert(ZV_FMT_RGB24) : nullptr)});
  panels.push_back({"MASK8 (grey)", Bitmap(grey->CloneConvert(ZV_FMT_RGB24))});
  Bitmap argb(original->CloneConvert(ZV_FMT_ARGB32));
  panels.push_back({"ARGB32", Bitmap(argb ? argb->CloneConvert(ZV_FMT_RGB24) : nullptr)});
  if (to_cmyk) {
    // RGB to CMYK needs a transform; back through the built-in conversion.
    Bitmap cmyk(original->CloneConvert(ZV_FMT_CMYK32, nullptr, to_cmyk));
    panels.push_back({"CMYK32 (press profile, back by the built-in grid)",
                      Bitmap(cmyk ? cmyk->CloneConvert(ZV_FMT_RGB24) : nullptr)});
  }
  const int32_t columns = 3;
  const int32_t rows = (static_cast<int32_t>(panels.size()) + columns - 1) / columns;
  Bitmap sheet = NewBitmap(columns * size_x + (columns + 1) * gap, rows * size_y + (rows + 1) * gap, ZV_FMT_RGB24);
  if (!sheet) return false;
  sheet->Clear(0xFFFFFFFF);
  std::printf("conversions.png: panels left to right, top to bottom:\n");
  for (size_t i = 0; i < panels.size(); ++i) {
    if (!panels[i].rgb) {
      std::fprintf(stderr, "render_demo: the %s conversion failed\n", panels[i].name);
      return false;
    }
    const int32_t left = gap + static_cast<int32_t>(i % columns) * (size_x + gap);
    const int32_t top = gap + static_cast<int32_t>(i / columns) * (size_y + gap);
    if (!sheet->TransferBitmap(left, top, size_x, size_y, panels[i].rgb.get(), 0, 0)) return false;
    std::printf("  %s\n", panels[i].name);
  }
  return WritePng(path, *sheet);
}

bool Stretching(const std::string& path) {
  std::vector<std::string> panels;
  Bitmap sheet(MakeStretchingSheet(panels));
  if (!sheet) return false;
  std::printf("stretching.png: panels left to right, top to bottom:\n");
  for (const std::string& panel : panels) std::printf("  %s\n", panel.c_str());
  return WritePng(path, *sheet);
}

// compositing.png: CompositeBitmap and CompositeMask on an RGB24 sheet.
bool Compositing(const std::string& path) {
  static const int kTypes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 23, 24};
  const int32_t tile_w = 160, tile_h = 110, gap = 8;
  const int32_t width = 4 * tile_w + 5 * gap;
  const int32_t panel_w = (width - 4 * gap) / 3, panel_h = 150;
  const int32_t height = 4 * tile_h + panel_h + 6 * gap;
  Bitmap sheet = NewBitmap(width, height, ZV_FMT_RGB24);
  Bitmap backdrop = NewBitmap(panel_w, panel_h, ZV_FMT_RGB24);
  Bitmap layer = NewBitmap(tile_w, tile_h, ZV_FMT_ARGB32);
  if (!sheet || !backdrop || !layer) return false;
  sheet->Clear(0xFFFFFFFF);
  // A diagonal gradient from deep blue to warm yellow with a grey bar.
  for (int32_t y = 0; y < panel_h; ++y)
    for (int32_t x = 0; x < panel_w; ++x) {
      uint8_t* p = backdrop->GetWritableScanline(y) + 3 * x;
      const double t = (x + 0.6 * y) / (panel_w + 0.6 * panel_h);
      p[0] = static_cast<uint8_t>(170 * (1 - t) + 40 * t);
      p[1] = static_cast<uint8_t>(40 + 170 * t);
      p[2] = static_cast<uint8_t>(30 + 220 * t);
      if (y > tile_h / 2 - 8 && y < tile_h / 2 + 8) std::memset(p, x * 255 / panel_w, 3);
    }
  // The layer: the hue ramp in a disc, opaque at its centre, fading out.
  for (int32_t y = 0; y < tile_h; ++y)
    for (int32_t x = 0; x < tile_w; ++x) {
      uint8_t* p = layer->GetWritableScanline(y) + 4 * x;
      HueRamp(x, y, tile_w, tile_h, p);
      const double dx = (x - tile_w / 2.0) / (tile_w * 0.45), dy = (y - tile_h / 2.0) / (tile_h * 0.45);
      const double d = std::sqrt(dx * dx + dy * dy);
      p[3] = static_cast<uint8_t>(d >= 1 ? 0 : d < 0.5 ? 220 : 220 * (1 - d) / 0.5);
    }
  for (int t = 0; t < 16; ++t) {
    const int32_t left = gap + (t % 4) * (tile_w + gap), top = gap + (t / 4) * (tile_h + gap);
    if (!sheet->TransferBitmap(left, top, tile_w, tile_h, backdrop.get(), 0, 0) ||
        !sheet->CompositeBitmap(left, top, tile_w, tile_h, layer.get(), 0, 0, kTypes[t], nullptr, 0, nullptr))
      return false;
  }
  // Bottom row: a 16-colour palette image, then masks inside a clip region.
  const int32_t panel_top = 5 * gap + 4 * tile_h;
  Bitmap rings = NewBitmap(panel_w, panel_h, ZV_FMT_RGB8);
  Bitmap soft = NewBitmap(panel_w, panel_h, ZV_FMT_MASK8);
  Bitmap checks = NewBitmap(panel_w, panel_h, ZV_FMT_MASK1);
  if (!rings || !soft || !checks) return false;
  for (int32_t i = 0; i < 16; ++i) {
    uint8_t bgr[3];
    HueRamp(i * 16, 0, 256, 1, bgr);
    rings->SetPaletteColour(i, ZV_ArgbEncode(255, bgr[2], bgr[1], bgr[0]));
  }
  for (int32_t y = 0; y < panel_h; ++y)
    for (int32_t x = 0; x < panel_w; ++x) {
      const double dx = x - panel_w / 2.0, dy = y - panel_h / 2.0, d = std::sqrt(dx * dx + dy * dy);
      rings->GetWritableScanline(y)[x] = static_cast<uint8_t>(static_cast<int>(d / 6) % 16);
      soft->GetWritableScanline(y)[x] = static_cast<uint8_t>(d > 70 ? 0 : 255 * (70 - d) / 70);
      if ((x / 10 + y / 10) % 2 == 0) checks->GetWritableScanline(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  // The clip: a star-like coverage, soft at its rim, in each mask panel.
  const auto clip_for = [&](int32_t left) {
    CZV_ClipRgn clip;
    CZV_SharedMask* coverage = CZV_SharedMask::Create(panel_w, panel_h);
    if (!coverage) return clip;
    for (int32_t y = 0; y < panel_h; ++y)
      for (int32_t x = 0; x < panel_w; ++x) {
        const double dx = x - panel_w / 2.0, dy = y - panel_h / 2.0;
        const double r = std::sqrt(dx * dx + dy * dy), limit = 45 + 25 * std::cos(5 * std::atan2(dy, dx));
        const double v = (limit - r) / 4;
        coverage->GetWritableScanline(y)[x] = static_cast<uint8_t>(v <= 0 ? 0 : v >= 1 ? 255 : 255 * v);
      }
    clip.SetMask({left, panel_top, left + panel_w, panel_top + panel_h}, coverage);
    coverage->Release();
    return clip;
  };
  const int32_t lefts[3] = {gap, 2 * gap + panel_w, 3 * gap + 2 * panel_w};
  for (int32_t left : lefts)
    if (!sheet->TransferBitmap(left, panel_top, panel_w, panel_h, backdrop.get(), 0, 0)) return false;
  const CZV_ClipRgn soft_clip = clip_for(lefts[1]), check_clip = clip_for(lefts[2]);
  if (!soft_clip.GetMask() || !check_clip.GetMask() ||
      !sheet->CompositeBitmap(lefts[0], panel_top, panel_w, panel_h, rings.get(), 0, 0, 0, nullptr, 0, nullptr) ||
      !sheet->CompositeMask(lefts[1], panel_top, panel_w, panel_h, soft.get(), 0xFFF0F0F0, 0, 0, 0, &soft_clip, 0, 0,
                            nullptr) ||
      !sheet->CompositeMask(lefts[2], panel_top, panel_w, panel_h, checks.get(), 0xD0FF3010, 0, 0, 0, &check_clip, 0, 0,
                            nullptr))
    return false;
  std::printf("compositing.png: a translucent layer over a gradient in each blend mode, left to right, top to\n"
              "  bottom: Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight,\n"
              "  SoftLight, Difference, Exclusion, Hue, Saturation, Color, Luminosity; below: a 16-colour palette\n"
              "  image, white through a soft 8-bit mask and red through a 1-bit checker mask, each inside a star\n"
              "  clip region\n");
  return WritePng(path, *sheet);
}

bool Fonts(const std::string& path) {
  std::vector<std::string> records;
  const bool ok = WriteFontsPicture(path, records);
  std::printf("fonts.png: PDF font names, top to bottom, with the mapper's substitution records:\n");
  for (const std::string& record : records) std::printf("  %s\n", record.c_str());
  return ok;
}

bool Glyphs(const std::string& path) {
  std::vector<std::string> lines;
  if (!WriteGlyphsPicture(path, lines)) return false;
  std::printf("glyphs.png: lines top to bottom, filled from the glyph outlines:\n");
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] = "usage: render_demo OUTPUT_FOLDER   (writes the pictures listed in its source's header)\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A folder named like an option is taken as one: "./-x" names it.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string folder = argv[1];
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "render_demo: %s is not a folder\n", folder.c_str());
    return 1;
  }
  CCodec_ModuleSet* codecs = CCodec_ModuleSet::Create();
  CZV_GraphicsModule::Create();
  if (!codecs || !CZV_GraphicsModule::Get()) {
    std::fprintf(stderr, "render_demo: the library did not start\n");
    return 1;
  }
  CZV_GraphicsModule::Get()->SetCodecModule(codecs);
  IccTransform* to_cmyk = nullptr;
  std::vector<uint8_t> press;
  if (FILE* file = std::fopen(kPressProfile, "rb")) {
    uint8_t block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof(block), file)) > 0;) press.insert(press.end(), block, block + n);
    std::fclose(file);
    const IccProfileDescription srgb{kIccFamilySrgb, kIccSourceBuiltIn, 0, nullptr, 0, 0};
    const IccProfileDescription cmyk{0, kIccSourceBytes, 0, press.data(), static_cast<uint32_t>(press.size()), 0};
    to_cmyk = codecs->GetIccModule()->CreateTransform(&srgb, &cmyk, nullptr, 0, 0, 0, 0);
  }
  if (!to_cmyk) std::printf("no press profile (%s): the CMYK panel is left out\n", kPressProfile);
  bool ok = BlendModes(folder + "/blend-modes.png") && Conversions(folder + "/conversions.png", to_cmyk) &&
            Stretching(folder + "/stretching.png");
  ok = ok && Compositing(folder + "/compositing.png");
  ok = ok && Glyphs(folder + "/glyphs.png");
  ok = ok && DevicePages(folder);
  ok = ok && Fonts(folder + "/fonts.png");
  CZV_GraphicsModule::Destroy();
  CCodec_ModuleSet::Destroy(codecs);
  if (!ok) {
    std::fprintf(stderr, "render_demo: could not write the pictures into %s\n", folder.c_str());
    return 1;
  }
  std::printf("wrote blend-modes.png, conversions.png, stretching.png, compositing.png, glyphs.png, render-gdi.png, "
              "render-gdiplus.png, fonts.png, page.ps, page-postscript.png and page-gdi-printer.png into %s\n",
              folder.c_str());
  return 0;
}
