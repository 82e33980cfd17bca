#include "tools/stretching_demo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "graphics/dib.h"
#include "graphics/image_transform.h"
#include "graphics/resample_weights.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

constexpr int32_t kWidth = 160, kHeight = 120;  // the picture
constexpr int32_t kCell = 240, kGap = 8, kColumns = 4, kRows = 2;

// Gradients on the left; on the right one-pixel lines and rings above, bars
// like lines of text below.
Bitmap Picture() {
  Bitmap picture(new CZV_DIBitmap);
  if (!picture->Create(kWidth, kHeight, ZV_FMT_RGB24)) return nullptr;
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* p = picture->GetWritableScanline(y);
    for (int32_t x = 0; x < kWidth; ++x, p += 3) {
      uint8_t b, g, r;
      if (x < kWidth / 2) {
        r = static_cast<uint8_t>(x * 255 / (kWidth / 2 - 1));
        g = static_cast<uint8_t>(y * 255 / (kHeight - 1));
        b = static_cast<uint8_t>(255 - (x + y) * 255 / (kWidth / 2 + kHeight - 2));
      } else if (y < kHeight / 2) {
        const double dx = x - kWidth * 0.75, dy = y - kHeight * 0.25;
        const bool ring = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)) % 3 == 0;
        const bool line = x % 4 == 0 || (x + y) % 7 == 0;
        r = g = b = 245;
        if (line) r = g = b = 30;
        if (ring && dx * dx + dy * dy < 22 * 22) r = 200, g = 30, b = 40;
      } else {
        // Words of two to six letters, lines of text with a gap between.
        const int32_t line = (y - kHeight / 2) / 10, in_line = (y - kHeight / 2) % 10;
        const int32_t word = ((x - kWidth / 2) + line * 13) % 23;
        const bool ink = in_line >= 2 && in_line < 8 && word < 17 && (x + line) % 3 != 0;
        r = g = b = ink ? 20 : 250;
        if (ink && line == 2) b = 160;  // one line of blue links
      }
      p[0] = b, p[1] = g, p[2] = r;
    }
  }
  return picture;
}

// The lines, rings and bars of the picture, and a frame around it, as a
// 1-bit mask.
Bitmap MaskOf(const CZV_DIBitmap& picture) {
  Bitmap mask(new CZV_DIBitmap);
  if (!mask->Create(picture.GetWidth(), picture.GetHeight(), ZV_FMT_MASK1)) return nullptr;
  for (int32_t y = 0; y < picture.GetHeight(); ++y) {
    const uint8_t* p = picture.GetScanline(y);
    uint8_t* out = mask->GetWritableScanline(y);
    for (int32_t x = 0; x < picture.GetWidth(); ++x, p += 3) {
      const bool frame = x == 0 || y == 0 || x == picture.GetWidth() - 1 || y == picture.GetHeight() - 1;
      const bool dark = x >= picture.GetWidth() / 2 && p[0] + p[1] + p[2] < 3 * 128;
      if (frame || dark) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return mask;
}

// A 1-bit mask shown as black ink on white.
Bitmap Inked(const CZV_DIBitmap& mask) {
  Bitmap rgb(new CZV_DIBitmap);
  if (!rgb->Create(mask.GetWidth(), mask.GetHeight(), ZV_FMT_RGB24)) return nullptr;
  rgb->Clear(0xFFFFFFFF);
  for (int32_t y = 0; y < mask.GetHeight(); ++y) {
    const uint8_t* bits = mask.GetScanline(y);
    uint8_t* p = rgb->GetWritableScanline(y);
    for (int32_t x = 0; x < mask.GetWidth(); ++x, p += 3) {
      if (bits[x / 8] >> (7 - x % 8) & 1) p[0] = p[1] = p[2] = 0;
    }
  }
  return rgb;
}

}  // namespace

CZV_DIBitmap* MakeStretchingSheet(std::vector<std::string>& panels) {
  Bitmap picture = Picture();
  if (!picture) return nullptr;
  // The enlargements show the middle of a 3x stretch, where the four parts
  // of the picture meet: the clip keeps the work to what is shown.
  const CZV_IntRect middle{3 * kWidth / 2 - kCell / 2, 3 * kHeight / 2 - kCell / 2, 3 * kWidth / 2 + kCell / 2,
                           3 * kHeight / 2 + kCell / 2};
  const double turn = 30 * M_PI / 180;
  // Unit square onto the page, y flipped as a page's matrix has it.
  const CZV_Transform tilted{static_cast<float>(kWidth * std::cos(turn)), static_cast<float>(kWidth * std::sin(turn)),
                             static_cast<float>(kHeight * std::sin(turn)),
                             static_cast<float>(-kHeight * std::cos(turn)), 0, 0};
  Bitmap mask = MaskOf(*picture);
  Bitmap turned_mask(mask ? ZV_TransformMonoBitmap(&tilted, mask.get()) : nullptr);
  struct Panel {
    const char* name;
    Bitmap bitmap;
  } shown[] = {
      {"the picture, 160 x 120", Bitmap(picture->Clone())},
      {"nearest (0x04), 3x, the middle", Bitmap(picture->StretchTo(3 * kWidth, 3 * kHeight, ZV_STRETCH_QUICK, &middle))},
      {"bilinear (0x20), 3x, the middle",
       Bitmap(picture->StretchTo(3 * kWidth, 3 * kHeight, ZV_STRETCH_BILINEAR, &middle))},
      {"bicubic (0x80), 3x, the middle",
       Bitmap(picture->StretchTo(3 * kWidth, 3 * kHeight, ZV_STRETCH_BICUBIC, &middle))},
      {"shrunk by area to 100 x 75", Bitmap(picture->StretchTo(100, 75, 0))},
      {"mirrored (width -160)", Bitmap(picture->StretchTo(-kWidth, kHeight, 0))},
      {"turned a quarter (SwapXY, flip x)", Bitmap(picture->SwapXY(true, false))},
      {"its lines, bars and frame as a 1-bit mask under 30 degrees", turned_mask ? Inked(*turned_mask) : nullptr},
  };
  Bitmap sheet(new CZV_DIBitmap);
  if (!sheet->Create(kColumns * kCell + (kColumns + 1) * kGap, kRows * kCell + (kRows + 1) * kGap, ZV_FMT_RGB24))
    return nullptr;
  sheet->Clear(0xFFFFFFFF);
  int32_t index = 0;
  for (Panel& panel : shown) {
    if (!panel.bitmap || panel.bitmap->GetWidth() > kCell || panel.bitmap->GetHeight() > kCell) {
      std::fprintf(stderr, "render_demo: %s failed\n", panel.name);
      return nullptr;
    }
    const int32_t left = kGap + (index % kColumns) * (kCell + kGap);
    const int32_t top = kGap + (index / kColumns) * (kCell + kGap);
    ++index;
    // A grey cell shows where each result ends.
    for (int32_t y = top; y < top + kCell; ++y) std::memset(sheet->GetWritableScanline(y) + 3 * left, 0xC8, 3 * kCell);
    const int32_t width = panel.bitmap->GetWidth(), height = panel.bitmap->GetHeight();
    if (!sheet->TransferBitmap(left + (kCell - width) / 2, top + (kCell - height) / 2, width, height,
                               panel.bitmap.get(), 0, 0))
      return nullptr;
    panels.push_back(panel.name);
  }
  return sheet.release();
}
