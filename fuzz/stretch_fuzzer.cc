// Stretching, the quarter turn, the 1-bit transform and the path boxes with
// hostile sizes, clips, flags, matrices and points. A stretch gives null or a
// bitmap of exactly the clipped window in the stretched format, and its
// mirror through a negative size is the mirrored bitmap; the quarter turn
// puts every pixel where its formula says; the 1-bit transform gives null
// or a 1-bit bitmap of its rectangle; the path boxes read only the points.
// Input: 60 bytes of parameters (read in order below); the bytes after them
// are both the pixels (repeated to fill the source) and the path (a count,
// then 8 bytes a point, then the line width).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "graphics/dib.h"
#include "graphics/image_transform.h"
#include "graphics/path.h"
#include "graphics/resample_simd.h"
#include "graphics/resample_weights.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

void Require(bool ok) {
  if (!ok) std::abort();
}

constexpr int32_t kFormats[] = {ZV_FMT_RGB1,   ZV_FMT_RGB8,   ZV_FMT_RGB24,  ZV_FMT_RGB32,   ZV_FMT_MASK1,
                                ZV_FMT_MASK8,  ZV_FMT_RGB8A,  ZV_FMT_RGB24A, ZV_FMT_ARGB32,  ZV_FMT_CMYK1,
                                ZV_FMT_CMYK8,  ZV_FMT_CMYK32, ZV_FMT_CMYK8A, ZV_FMT_CMYK32A};

// The most pixels a window may hold here: the work, not the code, is bounded.
constexpr int64_t kMaxWindow = 1 << 18;

// Reads the parameter bytes in order and yields zeros past the end, so a short input still gives
// every parameter.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Big-endian: the bytes 01 02 03 04 give 0x01020304.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<int32_t>(v);
  }
  // The float is the raw bit pattern of the next four bytes, so NaN, infinities and denormals all
  // reach the matrix.
  float Float() {
    const int32_t bits = Int();
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
  }
};

// A size that is often small, sometimes hostile.
int32_t Size(Reader& in) {
  // Kinds 2 and 3 both take the small range. The remainder keeps the sign, so kind 1 gives -199 to
  // 199; for example, -450 gives -50.
  const uint8_t kind = in.Byte();
  const int32_t value = in.Int();
  switch (kind & 3) {
    case 0:
      return value;
    case 1:
      return value % 200;
    default:
      return value % 40;
  }
}

// The destination rectangle of the given size, cut to the clip when there is one.
CZV_IntRect Window(const CZV_IntRect* clip, int32_t width, int32_t height) {
  CZV_IntRect window{0, 0, width, height};
  if (clip) window.Intersect(*clip);
  return window;
}

// The sizes are widened first, so hostile coordinates such as -2^31 and 2^31-1 cannot overflow the
// product.
int64_t Area(const CZV_IntRect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  return (static_cast<int64_t>(r.right) - r.left) * (static_cast<int64_t>(r.bottom) - r.top);
}

void CheckStretch(const CZV_DIBitmap& source, int32_t width, int32_t height, int32_t flags, const CZV_IntRect* clip) {
  // std::abs of INT32_MIN has no int32 value, so only the null result is checked.
  if (width == INT32_MIN || height == INT32_MIN) {
    Require(source.StretchTo(width, height, flags, clip) == nullptr);
    return;
  }
  // A negative size mirrors the image, so the window is laid over the absolute size.
  const CZV_IntRect window = Window(clip, std::abs(width), std::abs(height));
  if (Area(window) == 0) {
    Require(source.StretchTo(width, height, flags, clip) == nullptr);
    return;
  }
  // These bounds limit the work only; larger windows are skipped, not checked.
  if (Area(window) > kMaxWindow || window.right - window.left > 1 << 14) return;
  Bitmap plain(source.StretchTo(width, height, flags, clip));
  if (!plain) return;
  Require(plain->GetWidth() == window.right - window.left && plain->GetHeight() == window.bottom - window.top);
  // Only an unchanged size keeps the source format; any other size gives the stretched format.
  const bool same = width == source.GetWidth() && height == source.GetHeight();
  Require(plain->GetFormat() == (same ? source.GetFormat()
                                      : ZV_StretchedFormat(source.GetFormat(), source.GetPalette() != nullptr)));
  // The vector kernels give the bytes of the per-pixel rules.
  zv_resample::LimitVectorLevel(zv_resample::VectorLevel::kNone);
  Bitmap per_pixel(source.StretchTo(width, height, flags, clip));
  zv_resample::LimitVectorLevel(zv_resample::VectorLevel::kAvx2);
  if (!per_pixel) return;
  for (int32_t y = 0; y < plain->GetHeight(); ++y) {
    // The meaningful bytes of a row, rounded up: width 10 at 1 bpp gives 2, so row padding is
    // never compared.
    const size_t bytes = (static_cast<size_t>(plain->GetWidth()) * plain->GetBPP() + 7) / 8;
    Require(std::memcmp(per_pixel->GetScanline(y), plain->GetScanline(y), bytes) == 0);
    if (plain->GetAlphaMask())
      Require(std::memcmp(per_pixel->GetAlphaMask()->GetScanline(y), plain->GetAlphaMask()->GetScanline(y),
                          static_cast<size_t>(plain->GetWidth())) == 0);
  }
  // Mirrors of the whole destination, through the filter engine: quick rows
  // sample top-left corners, whose mirror is another sampling.
  if (same || clip || (flags & ZV_STRETCH_QUICK) || width < 0 || height < 0) return;
  // The unclipped stretch to the negated width must equal the plain result flipped left to right.
  Bitmap mirrored(source.StretchTo(-width, height, flags));
  Bitmap flipped(plain->FlipImage(true, false));
  if (!mirrored || !flipped) return;
  for (int32_t y = 0; y < plain->GetHeight(); ++y) {
    const size_t bytes = (static_cast<size_t>(plain->GetWidth()) * plain->GetBPP() + 7) / 8;
    Require(std::memcmp(mirrored->GetScanline(y), flipped->GetScanline(y), bytes) == 0);
  }
}

void CheckSwap(const CZV_DIBitmap& source, bool flip_x, bool flip_y, const CZV_IntRect* clip) {
  Bitmap turned(source.SwapXY(flip_x, flip_y, clip));
  // The turned bitmap is the source's height wide and its width high, so the window uses the
  // swapped sizes.
  const CZV_IntRect window = Window(clip, source.GetHeight(), source.GetWidth());
  if (Area(window) == 0) {
    Require(!turned);
    return;
  }
  if (!turned) return;
  Require(turned->GetWidth() == window.right - window.left && turned->GetHeight() == window.bottom - window.top);
  Require(turned->GetFormat() == source.GetFormat());
  const int32_t bpp = source.GetBPP();
  for (int32_t r = 0; r < source.GetHeight(); ++r) {
    for (int32_t i = 0; i < source.GetWidth(); ++i) {
      // Source row r becomes destination column x, and source column i becomes row y, each
      // reversed by its flip and moved by the window origin. For a 2-row source with flip_x, row 0
      // lands in column 1.
      const int32_t x = (flip_x ? source.GetHeight() - 1 - r : r) - window.left;
      const int32_t y = (flip_y ? source.GetWidth() - 1 - i : i) - window.top;
      if (x < 0 || y < 0 || x >= turned->GetWidth() || y >= turned->GetHeight()) continue;
      // 1-bit rows keep the most significant bit first: pixel 10 is bit 5 of byte 1.
      if (bpp == 1) {
        const int from = source.GetScanline(r)[i / 8] >> (7 - i % 8) & 1;
        const int to = turned->GetScanline(y)[x / 8] >> (7 - x % 8) & 1;
        Require(from == to);
      } else {
        const int32_t bytes = bpp / 8;
        Require(std::memcmp(source.GetScanline(r) + i * bytes, turned->GetScanline(y) + x * bytes, bytes) == 0);
      }
    }
  }
}

void CheckMono(const CZV_DIBitmap& source, const CZV_Transform& matrix) {
  if (source.GetBPP() != 1) {
    Require(ZV_TransformMonoBitmap(&matrix, &source) == nullptr);
    return;
  }
  // When the geometry is refused, the transform must also give null. Otherwise the result's size
  // must be the rectangle the geometry reports.
  CZV_IntRect rect;
  CZV_FixedTransform inverse;
  if (!ZV_GetMonoTransformGeometry(matrix, source.GetWidth(), source.GetHeight(), rect, inverse)) {
    Require(ZV_TransformMonoBitmap(&matrix, &source) == nullptr);
    return;
  }
  if (Area(rect) > kMaxWindow * 4) return;
  Bitmap result(ZV_TransformMonoBitmap(&matrix, &source));
  if (!result) return;
  Require(result->GetWidth() == rect.right - rect.left && result->GetHeight() == rect.bottom - rect.top);
  Require(result->GetFormat() == source.GetFormat());
}

void CheckPath(Reader& in) {
  CZV_Path path;
  // Each point uses 8 bytes: x from a signed byte times 0.75, y from the low 16 bits of an int
  // over 64, a flag byte, and two skipped bytes.
  const int32_t count = in.Byte() % 24;
  if (!path.SetPointCount(count)) return;
  for (int32_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.75f;
    const float y = static_cast<float>(static_cast<int16_t>(in.Int() & 0xFFFF)) / 64.0f;
    const uint8_t flags = in.Byte();
    // A flag with the high bit keeps all its bits; otherwise only the low three bits are kept.
    path.SetPoint(i, x, y, flags & 0x80 ? flags : flags & 7);
    in.Byte();
    in.Byte();
  }
  // The line width is from 0 to 31.875 in steps of one eighth.
  const float width = static_cast<float>(in.Byte()) / 8;
  const CZV_FloatBox box = path.GetBoundingBoxForStroke(width, 10);
  const CZV_FloatBox plain = path.GetBoundingBox();
  // An empty path must give an all-zero box.
  if (count == 0) {
    Require(plain.left == 0 && plain.right == 0 && plain.bottom == 0 && plain.top == 0);
  }
  (void)box;
  CZV_FloatBox rect;
  // The rectangle tests are only run for crashes and overreads, including one through a
  // quarter-turn matrix with a shift; their answers are not checked.
  path.IsRect();
  path.IsRect(nullptr, &rect);
  const CZV_Transform turn{0, 1, -1, 0, 3, 4};
  path.IsRect(&turn, &rect);
  // A copy keeps the point count, can be cut to half and must then take three more points.
  CZV_Path copy(path);
  Require(copy.GetPointCount() == path.GetPointCount());
  copy.TrimPoints(count / 2);
  Require(copy.AddPointCount(3));
}

}  // namespace

// After the 60 parameter bytes, the remaining bytes, at least 4, serve as the pixels and then as
// the path that CheckPath reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 64 || size > 1 << 16) return 0;
  Reader in{data, size};
  const int32_t format = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
  const int32_t src_width = 1 + in.Byte() % 64;
  const int32_t src_height = 1 + in.Byte() % 64;
  const uint8_t options = in.Byte();
  const int32_t width = Size(in);
  const int32_t height = Size(in);
  CZV_IntRect clip{Size(in), Size(in), Size(in), Size(in)};
  // Only the low 9 bits are kept, so flags range from 0 to 511.
  const int32_t flags = (in.Byte() << 8 | in.Byte()) & 0x1FF;
  const CZV_Transform matrix{in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float()};

  Bitmap source(new CZV_DIBitmap);
  Require(source->Create(src_width, src_height, format));
  const uint8_t* pixels = data + in.at;
  const size_t count = size - in.at;
  for (int32_t y = 0; y < src_height; ++y) {
    uint8_t* row = source->GetWritableScanline(y);
    // Row y starts 131 bytes further into the pixel bytes than row y-1, wrapping at the end, so
    // the rows differ even when the input is short.
    for (int32_t i = 0; i < source->GetPitch(); ++i) row[i] = pixels[(static_cast<size_t>(y) * 131 + i) % count];
    if (CZV_DIBitmap* mask = source->GetAlphaMask()) {
      uint8_t* alpha = mask->GetWritableScanline(y);
      for (int32_t i = 0; i < mask->GetPitch(); ++i) alpha[i] = pixels[(static_cast<size_t>(y) * 37 + i * 7) % count];
    }
  }
  // Option bit 0 overwrites the palette from the pixel bytes. Bit 1 turns the clip on, and bits 2
  // and 3 choose the quarter-turn flips.
  if ((options & 1) && source->GetPaletteSize() > 0) {
    for (int32_t i = 0; i < source->GetPaletteSize(); ++i)
      source->SetPaletteColour(i, static_cast<uint32_t>(pixels[i % count]) * 0x01030507u);
  }
  const CZV_IntRect* clip_or_null = options & 2 ? &clip : nullptr;
  CheckStretch(*source, width, height, flags, clip_or_null);
  CheckSwap(*source, options & 4, options & 8, clip_or_null);
  CheckMono(*source, matrix);
  CheckPath(in);
  return 0;
}
