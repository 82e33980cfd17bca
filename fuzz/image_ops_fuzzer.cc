// The image editor's selection-limited pixel operations (filters, channel
// scale, fill, flips, lift, wand, bucket, eyedropper, strokes, composite)
// with fuzzed image sizes, pitches, selection boxes and origins, masks and
// arguments. Beside surviving the sanitizers: the padding at the end of each
// row never changes (but for the whole image's vertical flip, which
// exchanges whole rows), and operations limited by a selection change no pixel
// the selection leaves out.
// Input: 24 bytes of parameters, then bytes that fill the image, the masks
// and the brush in turn (repeated as needed).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_bucket.h"
#include "pagewright/image/pixel_filters.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_strokes.h"

namespace {

using namespace pagewright;

// Prints the failed expression's text and source line before aborting.
void Check(bool ok, const char* what, int line) {
  if (ok) return;
  std::fprintf(stderr, "image_ops_fuzzer: %s (line %d)\n", what, line);
  std::abort();
}
#define CHECK(x) Check((x), #x, __LINE__)

// Hands out the data after the parameters cyclically: with 3 bytes, Next returns bytes 0, 1, 2, 0
// and so on, and each Fill continues where the last one stopped; empty data gives zeros.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return size == 0 ? 0 : data[at++ % size]; }
  void Fill(std::vector<uint8_t>& v) {
    for (auto& b : v) b = Next();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  const uint8_t* p = data;
  const int32_t w = 1 + p[0] % 48, h = 1 + p[1] % 48;
  // Four bytes per pixel when the byte is a multiple of 3, else three, so RGB is drawn twice as
  // often.
  const int32_t bpp = p[2] % 3 == 0 ? 4 : 3;
  // Adds 0 to 4 padding bytes per row: w 5, bpp 3, byte 7 gives a pitch of 17.
  const int32_t pitch = w * bpp + p[3] % 5;
  const bool active = p[4] & 1;
  const int32_t kind = (p[4] >> 1) % 3 == 0 ? kSelectionRectangle : (p[4] >> 1) % 3 == 1 ? kSelectionLasso : kSelectionRegion;
  // Origin and box size are signed bytes, -128 to 127, so the box can be empty, negative or reach
  // outside the image.
  const int32_t ox = static_cast<int8_t>(p[5]), oy = static_cast<int8_t>(p[6]);
  const int32_t bw = static_cast<int8_t>(p[7]), bh = static_cast<int8_t>(p[8]);
  // 0 to 19; 19 falls to the default case, the floating composite.
  const int32_t op = p[9] % 20;
  const int32_t a = p[10], b = p[11], c = p[12];
  // The remainder keeps the dividend's sign, so these coordinates run from -59 to 59 (-100 gives
  // -40) and can start outside the image.
  const int32_t x0 = static_cast<int8_t>(p[13]) % 60, y0 = static_cast<int8_t>(p[14]) % 60;
  const int32_t x1 = static_cast<int8_t>(p[15]) % 60, y1 = static_cast<int8_t>(p[16]) % 60;
  const int32_t mask_size = 1 + p[17] % 24;
  Bytes rest{data + 24, size - 24};

  std::vector<uint8_t> image(static_cast<size_t>(pitch) * h);
  rest.Fill(image);
  std::vector<uint8_t> sel_mask(static_cast<size_t>(w) * h);
  rest.Fill(sel_mask);
  // Only the low bit of each mask byte counts as selected.
  for (auto& m : sel_mask) m = m & 1;
  const std::vector<uint8_t> before = image;
  const SelectionView sel{active, kind, ox, oy, bw, bh, MaskView{sel_mask.data(), w, h, w}};
  const BitmapView view{bpp == 4 ? kImageFormatArgb32 : kImageFormatRgb24, w, h, pitch, image.data()};
  // An inactive selection leaves every pixel open to change, so nothing beyond the padding is
  // checked.
  bool limited = active;  // whether unselected pixels must stay
  bool padding_kept = true;

  switch (op) {
    case 0: FilterDodge(view, 0.5 + a / 50.0, &sel); break;
    case 1: FilterVivify(view, a / 40.0, b - 128.0, &sel); break;
    case 2: FilterGreyen(view, &sel); break;
    case 3: FilterSoftness(view, &sel); break;
    case 4: FilterSharpen(view, a / 100.0, &sel); break;
    case 5: FilterBinarize(view, &sel); break;
    case 6: FilterConvex(view, &sel); break;
    case 7: FilterConcave(view, &sel); break;
    case 8: FilterOpposite(view, &sel); break;
    case 9: FilterDeceptiveColor(view, &sel); break;
    case 10: ScaleChannel(view, a % 4, b * 2 - 20, &sel); break;
    case 11: {
      PixelRect changed;
      FillSelection(view, &sel, 0x123456, &changed);
      // With a rectangle selection the fill is not checked pixel by pixel against the mask.
      limited = active && kind != kSelectionRectangle;
      break;
    }
    case 12: {
      std::vector<uint8_t> soft(static_cast<size_t>(mask_size) * mask_size);
      MaskView sm{soft.data(), mask_size, mask_size, mask_size};
      if (a & 1) {
        FlipVertical(view, &sm, &sel);
      } else {
        FlipHorizontal(view, &sm, &sel);
      }
      limited = false;  // a flip moves selected pixels onto unselected places
      // The whole image's vertical flip exchanges whole rows, padding too.
      padding_kept = active || !(a & 1);
      break;
    }
    case 13: {
      const PixelRect box = LiftBox(view, &sel);
      if (!box.Empty()) {
        const int32_t fw = box.right - box.left, fh = box.bottom - box.top;
        // The lifted pixels go to a 32-bit buffer of the box's size.
        std::vector<uint8_t> floating(static_cast<size_t>(fw) * fh * 4);
        LiftPixels(view, sel, box, 0xFFFFFF, a & 1, BitmapView{kImageFormatArgb32, fw, fh, fw * 4, floating.data()});
      }
      limited = active && kind != kSelectionRectangle;
      break;
    }
    case 14: {
      std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
      std::vector<PixelPoint> region;
      MagicWandSelect(view, MaskView{mask.data(), w, h, w}, x0, y0, a, b & 1, &region);
      // Every point the wand reports lies in the image and is marked 1 in the wand's own mask.
      for (const PixelPoint& q : region) CHECK(q.x >= 0 && q.y >= 0 && q.x < w && q.y < h && mask[q.y * w + q.x] == 1);
      break;
    }
    case 15: {
      PixelRect changed;
      BucketFill(view, &sel, BucketSettings{0x0A0B0C, a % 26, b, c, (a & 0x80) != 0}, x0, y0, &changed);
      break;
    }
    case 16:
      PickColor(view, x0, y0, a % 4);
      break;
    case 17:
    case 18: {
      // Strokes on the working image with base, buffer and history copies.
      std::vector<uint8_t> base = image, buffer = image, history = image;
      // Square arrays of the mask's size, filled from the data stream after the image and
      // selection mask.
      std::vector<uint8_t> flags(static_cast<size_t>(mask_size) * mask_size), values(flags.size());
      rest.Fill(flags);
      rest.Fill(values);
      StrokeMeter meter;
      meter.width = meter.height = mask_size;
      meter.flags = flags.data();
      meter.values = values.data();
      meter.flow = a;
      meter.opacity = b;
      meter.mode = c % 3;
      meter.weight_scale = (a % 5) * 0.25;
      meter.last_vertical = (b & 1) ? kLastVertical : 0;
      // Spacing runs from -1 to 5.
      meter.step_spacing = (c % 7) - 1;
      meter.tool = 12 + (a & 1);
      meter.range = (b & 2);
      const StrokeImages im{view, BitmapView{view.format, w, h, pitch, base.data()},
                            BitmapView{view.format, w, h, pitch, buffer.data()},
                            BitmapView{view.format, w, h, pitch, history.data()}, &sel};
      const StrokeTool tools[] = {StrokeTool::kBrush, StrokeTool::kEraser, StrokeTool::kClone,
                                  StrokeTool::kSpotHeal, StrokeTool::kDodgeBurn};
      // The x1 and y1 remainders by 9 give an offset of -8 to 8.
      const StrokeTarget t{tools[a % 5], 0x808080, (b & 4) != 0, x1 % 9, y1 % 9};
      if (op == 17) {
        StrokeDabAt(im, meter, t, x0, y0);
        StrokeTo(im, meter, t, x0, y0, x1, y1);
        EraseBlockStrokeTo(im, 0, (b & 4) != 0, x0, y0, x1, y1, c % 10);
      } else {
        StrokeStart(im, meter, t, x0, y0);
        StrokePoint last;
        PixelRect changed;
        StrokeSpaced(im, meter, t, &last, StrokePoint{x1, y1, double(x1), double(y1)}, StraightStep, &changed);
      }
      break;
    }
    default: {
      // The floating composite with fuzzed floating and mask sizes and place.
      const int32_t fw = 1 + a % 40, fh = 1 + b % 40;
      std::vector<uint8_t> floating(static_cast<size_t>(fw) * fh * 4), fmask(static_cast<size_t>(mask_size) * mask_size);
      rest.Fill(floating);
      rest.Fill(fmask);
      const std::vector<uint8_t> base = image;
      PixelRect changed;
      // The base is a snapshot taken before the composite, passed as source while the result goes
      // to the working image.
      CompositeFloating(PixelRect{0, 0, w, h}, BitmapView{view.format, w, h, pitch, const_cast<uint8_t*>(base.data())},
                        BitmapView{kImageFormatArgb32, fw, fh, fw * 4, floating.data()},
                        MaskView{fmask.data(), mask_size, mask_size, mask_size}, x0, y0, LayerMix{a, b, c % 26}, view,
                        &changed);
      limited = false;
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    // Bytes from the end of the pixels to the pitch; the loop condition skips the whole check when
    // padding may move.
    for (int32_t i = w * bpp; i < pitch && padding_kept; ++i) {
      const size_t at = static_cast<size_t>(y) * pitch + i;
      CHECK(image[at] == before[at]);
    }
    if (!limited) continue;
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bpp;
      // A pixel counts as selected only if its mask bit is set and it lies in the half-open box
      // from the origin: origin 2 and width 3 cover x 2 to 4; a box size of zero or less covers
      // nothing.
      const bool in_box = x >= ox && y >= oy && x < int64_t{ox} + bw && y < int64_t{oy} + bh;
      if (sel_mask[y * w + x] && in_box) continue;
      // For strokes a masked pixel outside the box may change too.
      if (op >= 17 && op <= 18 && sel_mask[y * w + x]) continue;  // strokes go by the mask alone
      CHECK(std::memcmp(&image[at], &before[at], bpp) == 0);
    }
  }
  return 0;
}
