/*
 * Implements the bitmap's construction, copying, cropping, growth and composition. Every routine
 * that would read or write pixels first checks that a pixel block exists, so a bitmap left without
 * one (bad size, work used up, failed allocation) acts as empty. Composition clips the source
 * rectangle and the destination area, spends their area from the module's work, then picks one
 * ComposeRow instance per operator. ComposeRow writes whole destination bytes: it masks the two
 * edge bytes and builds each source byte from two neighbours through BitsAt or BitsInside.
 * SubImage reuses BitsAt so pixels outside the source read as white.
 */
#include "codec/jbig2/jbig2_bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// The 8 bits of a row that start at bit `bit` (which may be negative); bytes
// outside 0 .. size - 1 read 0.
inline uint8_t BitsAt(const uint8_t* row, int64_t size, int64_t bit) {
  // The arithmetic shift rounds down, so bit -3 gives index -1 and shift 5: high reads 0, low is
  // row[0], and the result keeps only the top 5 bits of row[0], with pixels -3..-1 as 0.
  const int64_t index = bit >> 3;
  const int shift = static_cast<int>(bit & 7);
  const uint32_t high = (index >= 0 && index < size) ? row[index] : 0;
  if (shift == 0) return static_cast<uint8_t>(high);
  const uint32_t low = (index + 1 >= 0 && index + 1 < size) ? row[index + 1] : 0;
  return static_cast<uint8_t>(((high << 8) | low) >> (8 - shift));
}

// Interior bytes lie wholly inside the source row: no bounds to check.
inline uint8_t BitsInside(const uint8_t* row, int64_t bit) {
  const int64_t index = bit >> 3;
  const int shift = static_cast<int>(bit & 7);
  // Unlike BitsAt, this reads row[index + 1] with no check; callers pass only bits whose two bytes
  // both hold source pixels.
  if (shift == 0) return row[index];
  return static_cast<uint8_t>(((static_cast<uint32_t>(row[index]) << 8) | row[index + 1]) >> (8 - shift));
}

template <int32_t kOp>
inline uint8_t Combine(uint8_t d, uint8_t s) {
  // kOp is a template constant, so each instance compiles to a single operator; any value other
  // than the four listed falls to OR.
  switch (kOp) {
    case JBIG2_COMPOSE_AND:
      return d & s;
    case JBIG2_COMPOSE_XOR:
      return d ^ s;
    case JBIG2_COMPOSE_XNOR:
      return static_cast<uint8_t>(~(d ^ s));
    case JBIG2_COMPOSE_REPLACE:
      return s;
    default:
      return d | s;
  }
}

// One row: destination bits [d0, d1) take source bit (d - shift).
template <int32_t kOp>
void ComposeRow(uint8_t* dst, const uint8_t* src, int64_t src_size, int32_t d0, int32_t d1, int64_t shift) {
  // Bytes first and last are partial. For d0 = 3 and d1 = 13, first = 0 and last = 1. The first
  // mask is 0xFF >> 3 = 0x1F (pixels 3..7), and the last is 0xFF << 3 = 0xF8 (pixels 8..12). When
  // both edges fall in one byte, both masks apply to it.
  const int32_t first = d0 >> 3;
  const int32_t last = (d1 - 1) >> 3;
  auto edge = [&](int32_t b) {
    uint8_t mask = 0xFF;
    if (b == first) mask &= static_cast<uint8_t>(0xFF >> (d0 & 7));
    if (b == last) mask &= static_cast<uint8_t>(0xFF << (7 - ((d1 - 1) & 7)));
    const uint8_t s = BitsAt(src, src_size, static_cast<int64_t>(b) * 8 - shift);
    // Destination bits outside the mask keep their old value, so neighbouring pixels outside [d0,
    // d1) are never touched, whatever the source byte holds there.
    dst[b] = static_cast<uint8_t>((dst[b] & ~mask) | (Combine<kOp>(dst[b], s) & mask));
  };
  edge(first);
  // A single-byte span is fully handled by the masked edge call; running the interior loop or a
  // second edge would combine it twice.
  if (last == first) return;
  // When the shift is a whole number of bytes, each interior destination byte matches exactly one
  // source byte, so a plain pointer walk replaces the two-byte splice.
  if ((shift & 7) == 0) {
    const uint8_t* s = src + ((static_cast<int64_t>(first + 1) * 8 - shift) >> 3);
    for (int32_t b = first + 1; b < last; ++b) dst[b] = Combine<kOp>(dst[b], *s++);
  } else {
    // Interior destination bytes map to source columns within the clipped rectangle, so both
    // source bytes they span lie within the row's width and need no bounds test.
    for (int32_t b = first + 1; b < last; ++b) {
      dst[b] = Combine<kOp>(dst[b], BitsInside(src, static_cast<int64_t>(b) * 8 - shift));
    }
  }
  edge(last);
}

}  // namespace

CJBig2_Bitmap* CJBig2_Bitmap::Create(CJBig2_Module* module, int32_t width, int32_t height) {
  // An unusable width gets stride 0 and no block, and it is not owned, so Expand can never grow
  // it.
  if (width <= 0 || width > kMaxWidth) return JBig2_New<CJBig2_Bitmap>(module, width, height, 0, nullptr, false);
  // Without rows the bitmap keeps its stride, so that a page of no rows yet
  // (a striped page whose stripes are 0 rows) can grow.
  const int32_t stride = StrideFor(width);
  uint8_t* data = nullptr;
  // The height test keeps stride * height below kMaxBytes without overflow. Spend is charged in
  // bits (stride * 8 * height) before the memory is taken, and a refused spend leaves the bitmap
  // without a block.
  if (height > 0 && height < kMaxBytes / stride && module->Spend(static_cast<uint64_t>(stride) * 8 * height)) {
    data = static_cast<uint8_t*>(module->AllocateArray(static_cast<uint32_t>(stride), static_cast<uint32_t>(height)));
    // Cleared, so that pixels read before they are decoded (forward AT
    // pixels, rows not yet reached) are white rather than stale memory.
    if (data) std::memset(data, 0, static_cast<size_t>(stride) * height);
  }
  CJBig2_Bitmap* bitmap = JBig2_New<CJBig2_Bitmap>(module, width, height, stride, data, true);
  // Without the object nothing else holds the block, so it is freed here to avoid leaking it.
  if (!bitmap && data) module->Free(data);
  return bitmap;
}

CJBig2_Bitmap* CJBig2_Bitmap::Wrap(CJBig2_Module* module, int32_t width, int32_t height, int32_t stride,
                                   uint8_t* block) {
  // The width is widened before adding 7 so that a width near INT32_MAX cannot overflow; the
  // required row bytes are the exact (width + 7) / 8, not the word-padded stride.
  const bool usable = block && width > 0 && height > 0 && stride >= (static_cast<int64_t>(width) + 7) / 8;
  return JBig2_New<CJBig2_Bitmap>(module, width, height, stride, usable ? block : nullptr, false);
}

CJBig2_Bitmap* CJBig2_Bitmap::Copy(const CJBig2_Bitmap* source) {
  CJBig2_Bitmap* copy = Create(source->GetModule(), source->width, source->height);
  if (!copy || !source->data) return copy;
  // The source has pixels but the copy could not get its block; returning a pixel-less copy would
  // silently lose the image, so the copy fails.
  if (!copy->data) {
    Destroy(copy);
    return nullptr;
  }
  // Both strides come from the same width in the usual case. Taking the smaller one keeps the copy
  // inside both rows when the source wraps a caller's block with a wider pitch.
  const int32_t bytes = std::min(copy->stride, source->stride);
  for (int32_t y = 0; y < source->height; ++y) std::memcpy(copy->Row(y), source->Row(y), bytes);
  return copy;
}

void CJBig2_Bitmap::Destroy(CJBig2_Bitmap* bitmap) { JBig2_Free(bitmap); }

void CJBig2_Bitmap::ReleasePixels() {
  // A wrapped block belongs to the caller and is only forgotten. Clearing data afterwards makes a
  // second release and the destructor harmless.
  if (owned && data) GetModule()->Free(data);
  data = nullptr;
}

int32_t CJBig2_Bitmap::SetPixel(int32_t x, int32_t y, int32_t value) {
  if (!data || x < 0 || y < 0 || x >= width || y >= height) return 0;
  uint8_t& byte = Row(y)[x >> 3];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = value ? (byte | bit) : (byte & ~bit);
  return 1;
}

void CJBig2_Bitmap::CopyLine(int32_t row, int32_t from) {
  if (!data || row < 0 || row >= height) return;
  // A source row outside the bitmap is treated as white, matching GetPixel's reading of outside
  // pixels as 0.
  if (from < 0 || from >= height) {
    std::memset(Row(row), 0, stride);
  } else if (from != row) {
    std::memcpy(Row(row), Row(from), stride);
  }
}

void CJBig2_Bitmap::Fill(int32_t value) {
  // Filling is charged like creation (stride * 8 * height bits). Once the work is used up, the
  // pixels are left unchanged.
  if (!data || !GetModule()->Spend(static_cast<uint64_t>(stride) * 8 * height)) return;
  std::memset(data, value ? 0xFF : 0, static_cast<size_t>(stride) * height);
}

CJBig2_Bitmap* CJBig2_Bitmap::SubImage(int32_t x, int32_t y, int32_t w, int32_t h) const {
  if (w <= 0 || h <= 0) return nullptr;
  CJBig2_Bitmap* sub = Create(GetModule(), w, h);
  if (!sub || !sub->data || !data) return sub;
  const int32_t bytes = (w + 7) / 8;
  // Source bits from the source's width on are padding (set in a page
  // filled with 1): they read 0 like every pixel outside.
  const int64_t keep = static_cast<int64_t>(width) - x;
  for (int32_t j = 0; j < h; ++j) {
    const int64_t sy = static_cast<int64_t>(y) + j;
    // Rows above or below the source stay as Create cleared them, so they read white.
    if (sy < 0 || sy >= height) continue;
    const uint8_t* src = Row(static_cast<int32_t>(sy));
    uint8_t* dst = sub->Row(j);
    for (int32_t k = 0; k < bytes; ++k) dst[k] = BitsAt(src, stride, static_cast<int64_t>(x) + 8 * k);
    const int64_t valid = std::min<int64_t>(w, std::max<int64_t>(keep, 0));
    if (valid < static_cast<int64_t>(bytes) * 8) {
      const int32_t v = static_cast<int32_t>(valid);
      if (v & 7) dst[v >> 3] &= static_cast<uint8_t>(0xFF << (8 - (v & 7)));
      const int32_t from = (v + 7) >> 3;
      if (from < bytes) std::memset(dst + from, 0, bytes - from);
    }
  }
  return sub;
}

bool CJBig2_Bitmap::Expand(int32_t new_height, int32_t value) {
  // stride 0 marks a bitmap Create could not size; a non-owned block cannot be reallocated.
  // WithinLimits keeps the grown block under the same cap Create uses.
  if (!owned || stride <= 0 || new_height <= height || !WithinLimits(width, new_height)) return false;
  // A bitmap created with rows but no block has height > 0 and no data; counting its old height as
  // 0 fills and charges all new_height rows.
  const int32_t old_height = data ? height : 0;
  // Only the added rows are charged, in bits, matching Create's charge for the same area.
  if (!GetModule()->Spend(static_cast<uint64_t>(stride) * 8 * (new_height - old_height))) return false;
  void* grown = GetModule()->Reallocate(data, static_cast<size_t>(stride) * new_height);
  if (!grown) return false;
  data = static_cast<uint8_t*>(grown);
  // The fill starts at the first new row, after the reallocation, because the old pointer may have
  // moved.
  std::memset(Row(old_height), value ? 0xFF : 0, static_cast<size_t>(stride) * (new_height - old_height));
  height = new_height;
  return true;
}

bool CJBig2_Bitmap::WithinLimits(int32_t width, int32_t height) {
  // Same test as Create's. For width 33, StrideFor gives 8, so the height must stay below
  // kMaxBytes / 8.
  return width > 0 && width <= kMaxWidth && height > 0 && height < kMaxBytes / StrideFor(width);
}

int32_t CJBig2_Bitmap::ComposeTo(CJBig2_Bitmap* destination, int32_t x, int32_t y, int32_t op) const {
  return ComposeRectTo(destination, x, y, op, nullptr);
}

int32_t CJBig2_Bitmap::ComposeRectTo(CJBig2_Bitmap* destination, int32_t x, int32_t y, int32_t op,
                                     const JBig2Rect* rect) const {
  if (!data || !destination || !destination->data) return 0;
  // Bounding the offset keeps x plus the rectangle width and the later 64-bit products far from
  // overflow; placements this far off draw nothing.
  if (x < -kMaxOffset || x > kMaxOffset || y < -kMaxOffset || y > kMaxOffset) return 0;
  JBig2Rect r = rect ? *rect : JBig2Rect{0, 0, width, height};
  // The rectangle is clipped to this bitmap first, so every source row and column read afterwards
  // exists.
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  // Destination area, clipped.
  const int64_t x0 = std::max<int64_t>(x, 0);
  // The destination span is the rectangle's size placed at (x, y) and clipped to [0, width) by [0,
  // height); a region hanging off the left or top keeps only its visible part.
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + (r.right - r.left), destination->width);
  const int64_t y0 = std::max<int64_t>(y, 0);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + (r.bottom - r.top), destination->height);
  if (x0 >= x1 || y0 >= y1) return 0;
  // The charge is the clipped area in pixels, taken before any write, so a refused spend leaves
  // the destination untouched.
  if (!GetModule()->Spend(static_cast<uint64_t>((x1 - x0) * (y1 - y0)))) return 0;
  // Destination column d takes source column d - shift. With x = 5 and r.left = 2, shift is 3, so
  // column 5 takes source column 2, the rectangle's left edge.
  const int64_t shift = static_cast<int64_t>(x) - r.left;
  auto rows = [&](auto compose_row) {
    for (int64_t dy = y0; dy < y1; ++dy) {
      // For the same reason, destination row dy maps to source row r.top + (dy - y); with y = -4
      // and r.top = 0, dy = 0 takes source row 4.
      const int32_t sy = static_cast<int32_t>(r.top + (dy - y));
      compose_row(destination->Row(static_cast<int32_t>(dy)), Row(sy), static_cast<int64_t>(stride),
                  static_cast<int32_t>(x0), static_cast<int32_t>(x1), shift);
    }
  };
  // Dispatching once per call, rather than per byte, lets each row loop run a single fixed
  // operator.
  switch (op) {
    case JBIG2_COMPOSE_AND:
      rows(ComposeRow<JBIG2_COMPOSE_AND>);
      break;
    case JBIG2_COMPOSE_XOR:
      rows(ComposeRow<JBIG2_COMPOSE_XOR>);
      break;
    case JBIG2_COMPOSE_XNOR:
      rows(ComposeRow<JBIG2_COMPOSE_XNOR>);
      break;
    case JBIG2_COMPOSE_REPLACE:
      rows(ComposeRow<JBIG2_COMPOSE_REPLACE>);
      break;
    default:
      rows(ComposeRow<JBIG2_COMPOSE_OR>);
      break;
  }
  return 1;
}
