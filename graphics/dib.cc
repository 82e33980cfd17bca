/*
 * CZV_DIBSource keeps a bitmap's size, depth, format flags, pitch, a palette from ZV_Allocate and
 * a separate MASK8 alpha mask that it deletes itself, and builds copies (Clone, CloneAlphaMask,
 * FlipImage) by reading rows only through GetScanline. CZV_DIBitmap adds the pixel buffer, which
 * Create allocates or borrows, and changes pixels by filling, copying, or handing differing
 * formats to ZV_ConvertBuffer. An indexed bitmap without a palette acts as if it had the default
 * one, on which DefaultPaletteColour, GetPaletteColour and FindPaletteIndex agree. Until Create
 * succeeds, GetScanline gives null and the copies return null.
 */
#include "graphics/dib.h"

#include <cstring>
#include <memory>
#include <utility>

#include "graphics/clip_region.h"
#include "graphics/convert.h"
#include "graphics/dib_memory.h"

namespace {

using BitmapOwner = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

// RGB entries form a grey ramp with top byte 0xFF, so index 0x80 gives 0xFF808080, and at 1 bpp
// index 0 is black and 1 white. CMYK entries set only the low byte, which Clear stores last (the K
// byte): 255 - index at 8 bpp, and 0xFF for index 0, 0 for index 1 at 1 bpp. FindPaletteIndex
// inverts these values.
uint32_t DefaultPaletteColour(int32_t bpp, bool cmyk, int32_t index) {
  if (bpp == 1) {
    if (cmyk) return index == 0 ? 0x000000FFu : 0x00000000u;
    return index == 0 ? 0xFF000000u : 0xFFFFFFFFu;
  }
  if (cmyk) return static_cast<uint32_t>(255 - index);
  return 0xFF000000u | static_cast<uint32_t>(index) * 0x010101u;
}

// Bits run most significant first: pixel x is bit 7 - x % 8 of byte x / 8, so x 10 is bit 5 of
// byte 1.
inline int32_t GetBit(const uint8_t* row, int32_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

inline void SetBit(uint8_t* row, int32_t x, int32_t bit) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  if (bit)
    row[x >> 3] |= mask;
  else
    row[x >> 3] &= static_cast<uint8_t>(~mask);
}

// Sum of squared differences of the four bytes of two words.
uint32_t WordDistance(uint32_t a, uint32_t b) {
  uint32_t sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t d = static_cast<int32_t>(a >> shift & 0xFF) - static_cast<int32_t>(b >> shift & 0xFF);
    sum += static_cast<uint32_t>(d * d);
  }
  return sum;
}

// Mirrors `source` into `dest`, a bitmap of the same size and format.
void FlipPixels(const CZV_DIBSource& source, CZV_DIBitmap& dest, bool flip_x, bool flip_y) {
  const int32_t width = source.GetWidth();
  const int32_t height = source.GetHeight();
  const int32_t bytes = source.GetBPP() / 8;
  // Copies at most the smaller pitch per row, so pads of different widths are neither overread nor
  // overwritten; rows for which either side gives null are skipped.
  const size_t row_bytes = static_cast<size_t>(source.GetPitch() < dest.GetPitch() ? source.GetPitch()
                                                                                    : dest.GetPitch());
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = source.GetScanline(row);
    uint8_t* dst = dest.GetWritableScanline(flip_y ? height - 1 - row : row);
    if (!src || !dst) continue;
    if (!flip_x) {
      std::memcpy(dst, src, row_bytes);
    } else if (bytes == 0) {
      for (int32_t x = 0; x < width; ++x) SetBit(dst, width - 1 - x, GetBit(src, x));
    } else {
      for (int32_t x = 0; x < width; ++x) std::memcpy(dst + (width - 1 - x) * bytes, src + x * bytes, bytes);
    }
  }
}

}  // namespace

// Byte offset of a channel inside a pixel: RGB pixels lie as B, G, R and CMYK pixels as C, M, Y,
// K, so blue and cyan both sit at 0; any other channel maps to byte 3.
int32_t ZV_ChannelOffset(int32_t channel) {
  switch (channel) {
    case ZV_CHANNEL_RED:
      return 2;
    case ZV_CHANNEL_GREEN:
      return 1;
    case ZV_CHANNEL_BLUE:
    case ZV_CHANNEL_CYAN:
      return 0;
    case ZV_CHANNEL_MAGENTA:
      return 1;
    case ZV_CHANNEL_YELLOW:
      return 2;
    default:
      return 3;
  }
}

CZV_DIBSource::~CZV_DIBSource() {
  ZV_Release(palette_, 0);
  delete alpha_mask_;
}

bool CZV_DIBSource::SeekScanline(int32_t, IZV_PauseCheck*) const { return false; }

void CZV_DIBSource::SetResampleSize(int32_t, int32_t) {}

bool CZV_DIBSource::BuildAlphaMask() {
  // Keeps an existing mask whatever its size; a new mask takes the current width_ and height_, so
  // those must already be set. The owner deletes the mask if Create fails.
  if (alpha_mask_) return true;
  BitmapOwner mask(new CZV_DIBitmap);
  if (!mask || !mask->Create(width_, height_, ZV_FMT_MASK8)) return false;
  std::memset(mask->buffer_, 0xFF, static_cast<size_t>(mask->pitch_) * mask->height_);
  alpha_mask_ = mask.release();
  return true;
}

void CZV_DIBSource::BuildDefaultPalette() {
  const int32_t count = GetPaletteSize();
  if (palette_ || count == 0) return;
  // An allocation failure leaves palette_ null, which GetPaletteColour and FindPaletteIndex still
  // answer from the default colours.
  palette_ = static_cast<uint32_t*>(ZV_Allocate(count, sizeof(uint32_t), 0));
  if (!palette_) return;
  for (int32_t i = 0; i < count; ++i) palette_[i] = DefaultPaletteColour(bpp_, IsCmyk(), i);
}

uint32_t CZV_DIBSource::GetPaletteColour(int32_t index) const {
  if (index < 0 || index >= GetPaletteSize()) return 0;
  return palette_ ? palette_[index] : DefaultPaletteColour(bpp_, IsCmyk(), index);
}

void CZV_DIBSource::SetPaletteColour(int32_t index, uint32_t colour) {
  if (index < 0 || index >= GetPaletteSize()) return;
  // Allocating the default palette first keeps every other entry at its default colour once one
  // entry changes.
  BuildDefaultPalette();
  if (palette_) palette_[index] = colour;
}

int32_t CZV_DIBSource::FindPaletteIndex(uint32_t colour) const {
  if (palette_) {
    const int32_t count = GetPaletteSize();
    for (int32_t i = 0; i < count; ++i) {
      if (palette_[i] == colour) return i;
    }
    return -1;
  }
  // Without a palette only the low byte is looked at. Example: RGB 8 bpp with 0xFF404040 gives 64;
  // CMYK 8 bpp with low byte 0x40 gives 255 - 64 = 191; RGB 1 bpp gives 1 only for low byte 255.
  const int32_t low = static_cast<int32_t>(colour & 0xFF);
  if (IsCmyk()) {
    if (bpp_ == 1) return low == 255 ? 0 : 1;
    return 255 - low;
  }
  if (bpp_ == 1) return low == 255 ? 1 : 0;
  return low;
}

void CZV_DIBSource::CopyPalette(const uint32_t* entries, int32_t count) {
  const int32_t size = GetPaletteSize();
  if (!entries || size == 0) {
    ZV_Release(palette_, 0);
    palette_ = nullptr;
    return;
  }
  // A new palette is zero-filled, so entries past count read 0 rather than default colours; an
  // existing palette keeps its entries past count.
  if (!palette_) {
    palette_ = static_cast<uint32_t*>(ZV_Allocate(size, sizeof(uint32_t), 0));
    if (!palette_) return;
    std::memset(palette_, 0, size * sizeof(uint32_t));
  }
  // count is cut to the palette size, so callers can pass 256 for either depth; zero or negative
  // copies nothing.
  if (count > size) count = size;
  if (count > 0) std::memcpy(palette_, entries, count * sizeof(uint32_t));
}

bool CZV_DIBSource::CopyAlphaMask(const CZV_DIBSource* mask, const CZV_IntRect* clip) {
  if (!HasAlpha() || GetFormat() == ZV_FMT_ARGB32) return false;
  if (!BuildAlphaMask()) return false;
  CZV_DIBitmap* own = alpha_mask_;
  if (!mask) {
    std::memset(own->buffer_, 0xFF, static_cast<size_t>(own->pitch_) * own->height_);
    return true;
  }
  // The mask's window must match this bitmap's size exactly; each row copies width_ bytes from the
  // window's left column, and a missing mask row stops with false, keeping the rows already
  // copied.
  if (mask->GetBPP() != 8) return false;
  CZV_IntRect window;
  if (!mask->GetClipWindow(clip, window)) return false;
  if (window.right - window.left != width_ || window.bottom - window.top != height_) return false;
  for (int32_t row = 0; row < height_; ++row) {
    const uint8_t* src = mask->GetScanline(window.top + row);
    if (!src) return false;
    std::memcpy(own->GetWritableScanline(row), src + window.left, width_);
  }
  return true;
}

bool CZV_DIBSource::GetClipWindow(const CZV_IntRect* clip, CZV_IntRect& window) const {
  window = CZV_IntRect{0, 0, width_, height_};
  if (clip) window.Intersect(*clip);
  return window.right > window.left && window.bottom > window.top;
}

void CZV_DIBSource::GetOverlapRect(int32_t& dest_left, int32_t& dest_top, int32_t& width, int32_t& height,
                                   int32_t src_width, int32_t src_height, int32_t& src_left, int32_t& src_top,
                                   const CZV_ClipRgn* clip) const {
  // A zero size returns with every argument untouched; a destination start past this bitmap sets
  // only the size to 0.
  if (width == 0 || height == 0) return;
  if (dest_left > width_ || dest_top > height_) {
    width = 0;
    height = 0;
    return;
  }
  // In 64 bits: positions and sizes near the int32 limits must not wrap.
  struct Rect {
    int64_t left, top, right, bottom;
    void Intersect(int64_t l, int64_t t, int64_t r, int64_t b) {
      left = left > l ? left : l;
      top = top > t ? top : t;
      right = right < r ? right : r;
      bottom = bottom < b ? bottom : b;
      if (right < left || bottom < top) *this = Rect{0, 0, 0, 0};
    }
  };
  // A negative width or height makes the window reach left or up from src_left, src_top, hence the
  // swaps.
  Rect window{src_left, src_top, static_cast<int64_t>(src_left) + width, static_cast<int64_t>(src_top) + height};
  if (window.right < window.left) std::swap(window.left, window.right);
  if (window.bottom < window.top) std::swap(window.top, window.bottom);
  // Example: this bitmap 100 x 100, source 50 x 50, window (40, 40) 20 x 20, destination (90, 0).
  // Cut to the source it is 40..50 by 40..50; dx 50 and dy -40 move it to 90..100 by 0..10, inside
  // this bitmap, so the result is destination (90, 0), source (40, 40), 10 x 10.
  window.Intersect(0, 0, src_width, src_height);
  const int64_t dx = static_cast<int64_t>(dest_left) - src_left;
  const int64_t dy = static_cast<int64_t>(dest_top) - src_top;
  Rect dest{window.left + dx, window.top + dy, window.right + dx, window.bottom + dy};
  dest.Intersect(0, 0, width_, height_);
  if (clip) {
    const CZV_IntRect& box = clip->GetBox();
    dest.Intersect(box.left, box.top, box.right, box.bottom);
  }
  const int64_t w = dest.right - dest.left;
  const int64_t h = dest.bottom - dest.top;
  // An empty overlap zeroes all six outputs, not just the size.
  if (w <= 0 || h <= 0) {
    dest_left = dest_top = src_left = src_top = width = height = 0;
    return;
  }
  dest_left = static_cast<int32_t>(dest.left);
  dest_top = static_cast<int32_t>(dest.top);
  src_left = static_cast<int32_t>(dest.left - dx);
  src_top = static_cast<int32_t>(dest.top - dy);
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
}

CZV_DIBitmap* CZV_DIBSource::Clone(const CZV_IntRect* clip) const {
  CZV_IntRect window;
  if (!GetClipWindow(clip, window)) return nullptr;
  const int32_t width = window.right - window.left;
  const int32_t height = window.bottom - window.top;
  BitmapOwner copy(new CZV_DIBitmap);
  if (!copy || !copy->Create(width, height, GetFormat())) return nullptr;
  // CopyPalette clamps 256 to the palette size and drops the palette when this one is null; the
  // alpha mask is cut with the same clip, so its window matches the copy's size.
  copy->CopyPalette(palette_, 256);
  if (HasAlpha() && GetFormat() != ZV_FMT_ARGB32) copy->CopyAlphaMask(alpha_mask_, clip);
  const int32_t src_pitch = pitch_;
  // A window starting mid-byte builds each destination byte from two source bytes. Example: left
  // 11 gives first 1 and shift 3, so dst[0] is src[1] << 3 | src[2] >> 5, the cast dropping bits
  // shifted above 8.
  if (bpp_ == 1 && window.left % 8 != 0) {
    // Bytes at or past the source pitch read as 0: the last row has nothing
    // after it, and those bits fall outside the image anyway.
    const int32_t shift = window.left % 8;
    const int32_t first = window.left / 8;
    const int32_t dest_pitch = copy->GetPitch();
    for (int32_t row = 0; row < height; ++row) {
      const uint8_t* src = GetScanline(window.top + row);
      uint8_t* dst = copy->GetWritableScanline(row);
      if (!src) return nullptr;
      for (int32_t j = 0; j < dest_pitch; ++j) {
        const int32_t k = first + j;
        const uint32_t a = k < src_pitch ? src[k] : 0;
        const uint32_t b = k + 1 < src_pitch ? src[k + 1] : 0;
        dst[j] = static_cast<uint8_t>(a << shift | b >> (8 - shift));
      }
    }
  } else {
    // Here the window starts on a byte boundary (always from 8 bpp up, and at 1 bpp when left is a
    // multiple of 8), so each row copies its packed bytes, capped at the source pitch.
    const int32_t row_bytes = (bpp_ * width + 7) / 8;
    const size_t copy_bytes = static_cast<size_t>(src_pitch < row_bytes ? src_pitch : row_bytes);
    const size_t offset = static_cast<size_t>(window.left) * bpp_ / 8;
    for (int32_t row = 0; row < height; ++row) {
      const uint8_t* src = GetScanline(window.top + row);
      if (!src) return nullptr;
      std::memcpy(copy->GetWritableScanline(row), src + offset, copy_bytes);
    }
  }
  return copy.release();
}

CZV_DIBitmap* CZV_DIBSource::CloneAlphaMask(const CZV_IntRect* clip) const {
  CZV_IntRect window;
  if (bpp_ != 32 || !GetClipWindow(clip, window)) return nullptr;
  const int32_t width = window.right - window.left;
  const int32_t height = window.bottom - window.top;
  BitmapOwner mask(new CZV_DIBitmap);
  if (!mask || !mask->Create(width, height, ZV_FMT_MASK8)) return nullptr;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = GetScanline(window.top + row);
    if (!src) return nullptr;
    src += static_cast<size_t>(window.left) * 4 + 3;
    uint8_t* dst = mask->GetWritableScanline(row);
    for (int32_t x = 0; x < width; ++x) dst[x] = src[4 * x];
  }
  return mask.release();
}

CZV_DIBitmap* CZV_DIBSource::FlipImage(bool flip_x, bool flip_y) const {
  BitmapOwner copy(new CZV_DIBitmap);
  // Create gives the copy its own opaque mask when the format keeps alpha apart; flipping the
  // source mask into it overwrites that, both being 8 bpp masks of the same size.
  if (!copy || !copy->Create(width_, height_, GetFormat())) return nullptr;
  copy->CopyPalette(palette_, 256);
  FlipPixels(*this, *copy, flip_x, flip_y);
  if (alpha_mask_ && copy->alpha_mask_) FlipPixels(*alpha_mask_, *copy->alpha_mask_, flip_x, flip_y);
  return copy.release();
}

CZV_DIBitmap::~CZV_DIBitmap() {
  if (!external_) ZV_Release(buffer_, 0);
}

bool CZV_DIBitmap::Create(int32_t width, int32_t height, int32_t format, uint8_t* buffer, int32_t pitch) {
  // Create may be called again: an owned buffer is freed and the size reset before any check, so a
  // refused call leaves a bitmap with no pixels.
  if (!external_) ZV_Release(buffer_, 0);
  bpp_ = ZV_FormatBpp(format);
  flags_ = ZV_FormatFlags(format);
  width_ = height_ = pitch_ = 0;
  buffer_ = nullptr;
  external_ = false;
  // Other depths have no pixel layout (and would give a pitch of 0).
  if (bpp_ != 1 && bpp_ != 8 && bpp_ != 24 && bpp_ != 32) return false;
  // The division test keeps width * bpp + 31 within int32. Example: width 100000000 at 32 bpp
  // gives 0x7FFFFFE0 / width = 21 < 32, refused.
  if (width <= 0 || height <= 0 || pitch < 0 || 0x7FFFFFE0 / width < bpp_) return false;
  const int32_t row_bytes = (width * bpp_ + 7) / 8;
  if (pitch == 0) {
    // Default rows are padded to 4 bytes: width 10 at 24 bpp has 30 bytes of pixels and a pitch of
    // (240 + 31) / 32 * 4 = 32.
    pitch = (width * bpp_ + 31) / 32 * 4;
  } else if (pitch < row_bytes) {
    // Rows would overlap and the last one run past the buffer.
    return false;
  }
  // Caps the buffer at 0x40000000 bytes by dividing, so pitch * height is never formed while it
  // could overflow.
  if (0x40000000 / pitch < height) return false;
  const size_t size = static_cast<size_t>(pitch) * height;
  if (buffer) {
    buffer_ = buffer;
    external_ = true;
  } else {
    buffer_ = ZV_AllocateBitmapBuffer(size + 4);
    if (!buffer_) return false;
    std::memset(buffer_, 0, size + 4);
  }
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  // width_ and height_ are set first because BuildAlphaMask sizes the mask from them. With a
  // borrowed buffer a failed mask is not a failure: Create returns true without a mask.
  if (HasAlpha() && format != ZV_FMT_ARGB32 && !BuildAlphaMask() && !external_) {
    ZV_Release(buffer_, 0);
    buffer_ = nullptr;
    width_ = height_ = pitch_ = 0;
    return false;
  }
  return true;
}

const uint8_t* CZV_DIBitmap::GetScanline(int32_t row) const {
  if (!buffer_ || row < 0 || row >= height_) return nullptr;
  return buffer_ + static_cast<size_t>(row) * pitch_;
}

void CZV_DIBitmap::ResampleScanline(int32_t row, uint8_t* dest, int32_t dest_bpp, int32_t dest_width, bool flip_x,
                                    int32_t clip_left, int32_t clip_width) const {
  const uint8_t* src = GetScanline(row);
  if (!src || dest_width <= 0 || clip_left < 0 || clip_width <= 0 ||
      static_cast<int64_t>(clip_left) + clip_width > dest_width)
    return;
  // Palette entries go out only into a true-colour row: an 8-bit row (a mask
  // given a palette stretches to 8 bits) takes the index, and no pixel is
  // wider than the row's pixels.
  const bool entries = bpp_ == 8 && palette_ && dest_bpp >= 24;
  // written is the bytes put out per pixel. Example: a CMYK 8 bpp bitmap with a palette into a 24
  // bpp row needs 4 > 3 and writes nothing; into 32 bpp it writes 4. Pixels are packed written
  // bytes apart, not dest_bpp apart.
  const int32_t written = bpp_ == 1 ? 1 : entries ? (IsCmyk() ? 4 : 3) : bpp_ / 8;
  if (written > (dest_bpp < 8 ? 1 : dest_bpp / 8)) return;
  // In 64 bits: (clip left + i) * width overflows 32 bits for wide images.
  auto source_x = [&](int32_t i) {
    // Nearest neighbour: destination pixel i takes source column (clip_left + i) * width_ /
    // dest_width. Example: width_ 3, dest_width 6, pixel 5 gives 15 / 6 = 2, or 0 with flip_x.
    const int32_t x = static_cast<int32_t>(static_cast<int64_t>(clip_left + i) * width_ / dest_width);
    return flip_x ? width_ - x - 1 : x;
  };
  if (bpp_ == 1) {
    for (int32_t i = 0; i < clip_width; ++i) dest[i] = GetBit(src, source_x(i)) ? 0xFF : 0x00;
  } else if (entries) {
    const bool cmyk = IsCmyk();
    const int32_t step = cmyk ? 4 : 3;
    for (int32_t i = 0; i < clip_width; ++i, dest += step) {
      const uint32_t entry = palette_[src[source_x(i)]];
      if (cmyk) {
        // CMYK words go out high byte first (C, M, Y, K) and RGB words low byte first (B, G, R),
        // the byte orders Clear uses for 32-bit pixels.
        dest[0] = static_cast<uint8_t>(entry >> 24);
        dest[1] = static_cast<uint8_t>(entry >> 16);
        dest[2] = static_cast<uint8_t>(entry >> 8);
        dest[3] = static_cast<uint8_t>(entry);
      } else {
        dest[0] = static_cast<uint8_t>(entry);
        dest[1] = static_cast<uint8_t>(entry >> 8);
        dest[2] = static_cast<uint8_t>(entry >> 16);
      }
    }
  } else {
    const int32_t bytes = bpp_ / 8;
    for (int32_t i = 0; i < clip_width; ++i, dest += bytes) std::memcpy(dest, src + source_x(i) * bytes, bytes);
  }
}

void CZV_DIBitmap::Clear(uint32_t colour) {
  if (!buffer_) return;
  const size_t size = static_cast<size_t>(pitch_) * height_;
  const int32_t format = GetFormat();
  switch (format) {
    case ZV_FMT_RGB1:
    case ZV_FMT_CMYK1:
    case ZV_FMT_RGB8:
    case ZV_FMT_RGB8A:
    case ZV_FMT_CMYK8:
    case ZV_FMT_CMYK8A: {
      int32_t index = FindPaletteIndex(colour);
      // -1 only comes back when a palette exists and lacks the colour, so palette_ is non-null in
      // this search.
      if (index < 0) {
        // Not in the palette: the nearest entry, the first on ties.
        uint32_t best = UINT32_MAX;
        for (int32_t i = 0; i < GetPaletteSize(); ++i) {
          const uint32_t distance = WordDistance(palette_[i], colour);
          if (distance < best) {
            best = distance;
            index = i;
          }
        }
      }
      // At 1 bpp one byte holds 8 pixels, so any index other than 0 fills with every bit set.
      const uint8_t byte = bpp_ == 1 ? (index == 0 ? 0x00 : 0xFF) : static_cast<uint8_t>(index);
      std::memset(buffer_, byte, size);
      return;
    }
    case ZV_FMT_MASK1:
      std::memset(buffer_, (colour >> 24) != 0 ? 0xFF : 0x00, size);
      return;
    case ZV_FMT_MASK8:
      std::memset(buffer_, static_cast<int>(colour >> 24), size);
      return;
    default:
      break;
  }
  if (bpp_ == 24) {
    const uint8_t b = static_cast<uint8_t>(colour);
    const uint8_t g = static_cast<uint8_t>(colour >> 8);
    const uint8_t r = static_cast<uint8_t>(colour >> 16);
    // A grey colour has three equal bytes, so one memset fills everything including padding; other
    // colours write row 0 and copy it down.
    if (r == g && g == b) {
      std::memset(buffer_, r, size);
      return;
    }
    for (int32_t x = 0; x < width_; ++x) {
      buffer_[3 * x] = b;
      buffer_[3 * x + 1] = g;
      buffer_[3 * x + 2] = r;
    }
  } else if (bpp_ == 32) {
    // RGB words lie in memory as B, G, R, A; CMYK words as C, M, Y, K.
    const uint32_t word = IsCmyk() ? __builtin_bswap32(colour) : colour;
    uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                        static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    for (int32_t x = 0; x < width_; ++x) std::memcpy(buffer_ + 4 * x, bytes, 4);
  } else {
    return;
  }
  // Only the pixel bytes of each row are copied from row 0; padding past them keeps its contents.
  const size_t row_bytes = static_cast<size_t>(width_) * (bpp_ / 8);
  for (int32_t row = 1; row < height_; ++row) std::memcpy(buffer_ + static_cast<size_t>(row) * pitch_, buffer_, row_bytes);
}

bool CZV_DIBitmap::TransferBitmap(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height,
                                  const CZV_DIBSource* source, int32_t src_left, int32_t src_top,
                                  IccTransform* transform) {
  if (!buffer_ || !source) return false;
  GetOverlapRect(dest_left, dest_top, width, height, source->GetWidth(), source->GetHeight(), src_left, src_top,
                 nullptr);
  if (width == 0 || height == 0) return true;
  const int32_t format = GetFormat();
  if (format != source->GetFormat() || transform) {
    // Conversion into a bitmap with a palette is refused. An 8-bit target is converted as
    // ZV_FMT_MASK8, one byte per pixel, and any palette the converter hands out is released at
    // once.
    if (palette_) return false;
    const int32_t target = bpp_ == 8 ? ZV_FMT_MASK8 : format;
    uint8_t* dest = buffer_ + static_cast<size_t>(dest_top) * pitch_ + static_cast<size_t>(dest_left) * bpp_ / 8;
    uint32_t* palette = nullptr;
    const bool converted =
        ZV_ConvertBuffer(target, dest, pitch_, width, height, source, src_left, src_top, palette, transform);
    ZV_Release(palette, 0);
    return converted;
  }
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = source->GetScanline(src_top + row);
    uint8_t* dst = GetWritableScanline(dest_top + row);
    if (!src) return false;
    if (bpp_ == 1) {
      for (int32_t x = 0; x < width; ++x) SetBit(dst, dest_left + x, GetBit(src, src_left + x));
    } else {
      const int32_t bytes = bpp_ / 8;
      // memmove, since the source may be this bitmap with overlapping windows.
      std::memmove(dst + static_cast<size_t>(dest_left) * bytes, src + static_cast<size_t>(src_left) * bytes,
                   static_cast<size_t>(width) * bytes);
    }
  }
  return true;
}
