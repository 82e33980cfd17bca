/*
 * Resamples a clipped window of a source bitmap to a destination size in two separable passes,
 * handing each finished row to a scanline composer. The constructor maps the destination clip back
 * to a source window, picks one of eight per-format methods and allocates the output row; any
 * failure leaves the state kFailed. Either StartHorizontalPass then repeated Continue calls filter
 * every window row across into an intermediate buffer before the vertical pass, or RunStreaming
 * keeps a ring of filtered rows built as the vertical weights ask. Both end in VerticalRows, which
 * sums rows down, turns alpha-weighted colours straight unless the composer takes premultiplied
 * rows, and composes each row.
 */
#include "graphics/resample_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codec/scanline_decoder.h"
#include "core/memory.h"
#include "graphics/bitmap_storer.h"
#include "graphics/dib.h"
#include "graphics/resample_simd.h"

namespace {

using Entry = CZV_ResampleWeights::Entry;

// Sums of 16.16 weights times bytes, and of 16.16 weights alone; only
// bicubic weights (their negative lobes) leave these ranges.
constexpr int32_t kColourMax = 0xFF0000;
constexpr int32_t kWeightMax = 0x10000;

// Clamps to 0..high; a bicubic sum of -300 gives 0.
inline int32_t ClampSum(int32_t sum, int32_t high) { return sum < 0 ? 0 : sum > high ? high : sum; }

// Rounded, not truncated: two truncating passes left three samples in four a
// level below the area average, every stretch a shade darker.
inline uint8_t ColourByte(int32_t sum) { return static_cast<uint8_t>((ClampSum(sum, kColourMax) + 0x8000) >> 16); }

// A colour sum weighted by alpha, back to a straight colour byte.
inline uint8_t Unweight(int32_t colour_sum, uint32_t alpha_sum) {
  // The sum is clamped to kColourMax before the multiply, so the product stays below 2^32. For
  // example a colour sum of 0x400000 over an alpha sum of 0x800000 gives 127. Callers pass a
  // nonzero alpha sum.
  const uint32_t value = static_cast<uint32_t>(ClampSum(colour_sum, kColourMax)) * 255u / alpha_sum;
  // A colour sum above its alpha sum would exceed 255, so it is capped.
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// A pixel of colours weighted by alpha, as the vertical pass leaves it from
// one row at full weight: straight again.
inline void StraightPixel(uint8_t* p) {
  // The alpha byte at full weight is the alpha sum that Unweight divides by.
  const uint32_t alpha = static_cast<uint32_t>(ClampSum(ZV_WEIGHT_ONE * p[3], kColourMax));
  // A fully transparent pixel gets colour 0.
  for (int k = 0; k < 3; ++k) p[k] = alpha ? Unweight(ZV_WEIGHT_ONE * p[k], alpha) : 0;
  p[3] = ColourByte(static_cast<int32_t>(alpha));
}

// Bits run most significant first: x = 10 reads bit 5 of byte 1.
inline int32_t Bit(const uint8_t* row, int32_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// Calls pixel(column, first, last, weights) for each destination column of
// the window from `start` on.
template <typename Pixel>
inline void ForEachColumn(const CZV_ResampleWeights& weights, int32_t left, int32_t width, Pixel pixel,
                          int32_t start = 0) {
  for (int32_t col = start; col < width; ++col) {
    // Entries are looked up by absolute destination column, while col counts from the window's
    // left edge.
    const Entry* entry = weights.GetEntry(left + col);
    pixel(col, entry->first, entry->last, entry->weights());
  }
}

// True-colour pixels of kSrcBytes bytes, kSum of them summed (method 7).
template <int kSrcBytes, int kSum, int kDestBytes>
void HorizontalColour(const CZV_ResampleWeights& weights, int32_t left, int32_t width, const uint8_t* src,
                      uint8_t* out) {
  ForEachColumn(weights, left, width, [&](int32_t col, int32_t first, int32_t last, const int32_t* w) {
    int32_t sum[kSum] = {};
    const uint8_t* p = src + static_cast<size_t>(first) * kSrcBytes;
    for (int32_t j = first; j <= last; ++j, ++w, p += kSrcBytes) {
      for (int k = 0; k < kSum; ++k) sum[k] += *w * p[k];
    }
    uint8_t* o = out + static_cast<size_t>(col) * kDestBytes;
    for (int k = 0; k < kSum; ++k) o[k] = ColourByte(sum[k]);
    // Only the 4-in, 3-summed, 4-out form has this byte.
    if (kDestBytes > kSum) o[3] = 255;  // the unused byte of RGB32
  });
}

// The source span a destination span lo..hi - 1 needs, in the source's
// bounds; a negative destination length mirrors the span first.
void SourceSpan(int32_t src_len, int32_t dest_len, int32_t lo, int32_t hi, int32_t& src_lo, int32_t& src_hi) {
  // For src_len 100, dest_len 200, lo 50, hi 150: scale 0.5, span 25..75. With dest_len -200 and
  // lo 0, hi 50, the span mirrors to 150..200, giving 75..100.
  const int64_t length = std::llabs(dest_len);
  int64_t a = lo, b = hi;
  if (dest_len < 0) {
    a = length - hi;
    b = length - lo;
  }
  const double scale = static_cast<double>(src_len) / static_cast<double>(length);
  const double from = std::floor(scale * static_cast<double>(a));
  const double to = std::ceil(scale * static_cast<double>(b));
  // Floor and ceil widen the span to whole source pixels; both ends are held to 0..src_len.
  src_lo = from < 0 ? 0 : from > src_len ? src_len : static_cast<int32_t>(from);
  src_hi = to < 0 ? 0 : to > src_len ? src_len : static_cast<int32_t>(to);
}

}  // namespace

CZV_ResampleEngine::CZV_ResampleEngine(IZV_ScanlineComposer* composer, const CZV_DIBSource* source,
                                       int32_t dest_format, int32_t dest_width, int32_t dest_height,
                                       const CZV_IntRect& clip, int32_t flags)
    : dest_format_(dest_format),
      dest_bpp_(ZV_FormatBpp(dest_format)),
      src_bpp_(source->GetBPP()),
      src_alpha_(source->GetFormat() == ZV_FMT_ARGB32 || (source->HasAlpha() && source->GetAlphaMask())),
      composer_(composer),
      dest_width_(dest_width),
      dest_height_(dest_height),
      clip_(clip),
      source_(source),
      src_width_(source->GetWidth()),
      src_height_(source->GetHeight()),
      src_pitch_(source->GetPitch()),
      flags_(ZV_EffectiveStretchFlags(flags, dest_width, dest_height, source->GetWidth(), source->GetHeight())) {
  // Set first so that every early return below leaves the engine failed.
  state_ = kFailed;
  const int64_t width = static_cast<int64_t>(clip_.right) - clip_.left;
  // Rejects destinations under 8 bits per pixel, empty clips and rows whose bit width passes the
  // fixed limit.
  if (dest_bpp_ < 8 || width <= 0 || clip_.bottom <= clip_.top || width * dest_bpp_ > 0x7FFFFFE0) return;
  // Rounded up to whole 32-bit words: 3 pixels at 24 bpp are 72 bits, 3 words, 12 bytes.
  const size_t row_size = static_cast<size_t>((width * dest_bpp_ + 31) >> 5) * 4;
  dest_row_ = static_cast<uint8_t*>(ZV_Allocate(row_size, 1, ZV_ALLOC_MAY_FAIL));
  if (!dest_row_) return;
  // For RGB32 the fourth byte starts as 0xFF; other formats start at 0.
  std::memset(dest_row_, dest_format_ == ZV_FMT_RGB32 ? 0xFF : 0x00, row_size);
  SourceSpan(src_width_, dest_width_, clip_.left, clip_.right, src_clip_.left, src_clip_.right);
  SourceSpan(src_height_, dest_height_, clip_.top, clip_.bottom, src_clip_.top, src_clip_.bottom);
  switch (src_bpp_) {
    case 1:
      // Methods 1 and 2 share the horizontal code for 1-bit sources.
      method_ = dest_bpp_ == 8 ? 1 : 2;
      break;
    case 8:
      if (dest_bpp_ == 8) {
        method_ = src_alpha_ ? 4 : 3;
      } else {
        // Palette sources into wider destinations sum palette bytes, so the palette is unpacked
        // into per-channel bytes once here.
        method_ = src_alpha_ ? 6 : 5;
        const bool cmyk = ZV_FormatIsCmyk(dest_format_);
        for (int32_t i = 0; i < 256; ++i) {
          const uint32_t word = source_->GetPaletteColour(i);
          for (int k = 0; k < 4; ++k) {
            // B, G, R from an ARGB word; C, M, Y, K from a CMYK word.
            palette_[i][k] = static_cast<uint8_t>(cmyk ? word >> (24 - 8 * k) : word >> (8 * k));
          }
        }
      }
      break;
    case 24:
    case 32:
      method_ = src_alpha_ ? 8 : 7;
      break;
    // Any other source depth leaves the engine failed.
    default:
      return;
  }
  state_ = kIdle;
}

CZV_ResampleEngine::~CZV_ResampleEngine() {
  ZV_Release(dest_row_, 0);
  ZV_Release(dest_alpha_row_, 0);
  ZV_Release(inter_, 0);
  ZV_Release(inter_alpha_, 0);
  ZV_Release(h_table_, 0);
  ZV_Release(ring_tags_, 0);
  ZV_Release(span_table_, 0);
  ZV_Release(span_pixels_, 0);
  ZV_Release(span_index_, 0);
}

bool CZV_ResampleEngine::StartHorizontalPass() {
  // An engine runs once: only the idle state starts, and a failed allocation leaves it failed.
  if (state_ != kIdle) return false;
  state_ = kFailed;
  // The two-pass path keeps every source row of the window.
  if (!AllocateIntermediate(src_clip_.bottom - src_clip_.top)) return false;
  current_row_ = src_clip_.top;
  state_ = kHorizontal;
  return true;
}

bool CZV_ResampleEngine::AllocateIntermediate(int32_t rows) {
  const int32_t width = clip_.right - clip_.left;
  // An empty destination width or source window fails here.
  if (dest_width_ == 0 || !dest_row_ || src_clip_.right <= src_clip_.left || rows <= 0) return false;
  inter_pitch_ = static_cast<int32_t>((static_cast<int64_t>(width) * dest_bpp_ + 31) / 32 * 4);
  inter_alpha_pitch_ = static_cast<int32_t>((static_cast<int64_t>(width) * 8 + 31) / 32 * 4);
  // Checked by division so that the byte count is bounded before the product is formed.
  if (0x20000000 / inter_pitch_ < rows) return false;
  inter_ = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(inter_pitch_) * rows, 1, ZV_ALLOC_MAY_FAIL));
  if (!inter_) return false;
  // A separate alpha plane is needed only for mask alpha; ARGB32 carries alpha in its fourth byte.
  if (src_alpha_ && source_->GetFormat() != ZV_FMT_ARGB32) {
    inter_alpha_ = static_cast<uint8_t*>(
        ZV_Allocate(static_cast<size_t>(inter_alpha_pitch_) * rows, 1, ZV_ALLOC_MAY_FAIL));
    dest_alpha_row_ = static_cast<uint8_t*>(ZV_Allocate(inter_alpha_pitch_, 1, ZV_ALLOC_MAY_FAIL));
    if (!inter_alpha_ || !dest_alpha_row_) return false;
    std::memset(dest_alpha_row_, 0, inter_alpha_pitch_);
  }
  // The horizontal weights are computed once and serve every row.
  if (!h_weights_.Calc(dest_width_, clip_.left, clip_.right, src_width_, src_clip_.left, src_clip_.right, flags_))
    return false;
  // The vector table serves only ARGB32 sources filtered into 32-bit destinations by method 8.
  if (method_ == 8 && source_->GetFormat() == ZV_FMT_ARGB32 && dest_bpp_ == 32) MakeVectorTable();
  return true;
}

bool CZV_ResampleEngine::RunStreaming() {
  if (state_ != kIdle) return false;
  state_ = kFailed;
  CZV_ResampleWeights weights;
  if (!weights.Calc(dest_height_, clip_.top, clip_.bottom, src_height_, src_clip_.top, src_clip_.bottom, flags_))
    return false;
  // The ring holds the most rows one destination row reads: the rows of an
  // entry then never share a slot.
  int32_t reach = 1;
  // For example an entry reading rows 10..13 needs 4 slots.
  for (int32_t row = clip_.top; row < clip_.bottom; ++row) {
    const Entry* entry = weights.GetEntry(row);
    reach = std::max(reach, entry->last - entry->first + 1);
  }
  // The ring never needs more slots than the window has rows.
  reach = std::min(reach, src_clip_.bottom - src_clip_.top);
  if (!AllocateIntermediate(reach)) return false;
  // By short-circuit, the composer is asked only when the other conditions hold.
  premultiplied_ = method_ == 8 && !inter_alpha_ && dest_format_ == ZV_FMT_ARGB32 && composer_->TakePremultipliedRows();
  // Straight rows need the span shortcut and every destination row reading one source row at full
  // weight.
  straight_rows_ = span_pixels_ != nullptr;
  for (int32_t row = clip_.top; straight_rows_ && row < clip_.bottom; ++row) {
    const Entry* entry = weights.GetEntry(row);
    straight_rows_ = entry->first == entry->last && entry->weights()[0] == ZV_WEIGHT_ONE;
  }
  ring_tags_ = static_cast<int32_t*>(ZV_Allocate(static_cast<size_t>(reach), sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
  if (!ring_tags_) return false;
  // -1 marks an empty slot; source rows are never negative, so no row matches it.
  for (int32_t i = 0; i < reach; ++i) ring_tags_[i] = -1;
  ring_rows_ = reach;
  // A true answer, which ContinueHorizontal treats as a pause, is a failure here: the streaming
  // run has no way to resume.
  if (source_->SeekScanline(src_clip_.top, nullptr)) return false;
  if (!VerticalRows(weights)) return false;
  state_ = kFinished;
  return true;
}

size_t CZV_ResampleEngine::InterIndex(int32_t row) const {
  const size_t index = static_cast<size_t>(row - src_clip_.top);
  // Without a ring (the two-pass path) the index is direct; with one it wraps, so with top 20 and
  // 4 slots row 27 uses slot 3.
  return ring_rows_ ? index % static_cast<size_t>(ring_rows_) : index;
}

bool CZV_ResampleEngine::MakeRingRow(int32_t row) {
  const size_t index = InterIndex(row);
  // A row already in its slot is reused, so destination rows sharing source rows filter them once.
  if (ring_tags_[index] == row) return true;
  const CZV_DIBSource* mask = inter_alpha_ ? source_->GetAlphaMask() : nullptr;
  const uint8_t* src = source_->GetScanline(row);
  const uint8_t* src_alpha = mask ? mask->GetScanline(row) : nullptr;
  // A missing scanline or mask scanline fails the whole run.
  if (!src || (mask && !src_alpha)) return false;
  HorizontalRow(src, src_alpha, inter_ + index * inter_pitch_,
                inter_alpha_ ? inter_alpha_ + index * inter_alpha_pitch_ : nullptr);
  ring_tags_[index] = row;
  return true;
}

void CZV_ResampleEngine::MakeVectorTable() {
  // The vector row reads its weights as planes: tap t of every column, a
  // column's taps past its run weighing 0 at its first pixel.
  const int32_t width = clip_.right - clip_.left;
  int32_t taps = 0;
  bool small = true, whole = true;
  for (int32_t col = clip_.left; col < clip_.right; ++col) {
    const Entry* entry = h_weights_.GetEntry(col);
    taps = std::max(taps, entry->last - entry->first + 1);
    for (int32_t k = 0; k <= entry->last - entry->first; ++k) {
      const int32_t weight = entry->weights()[k];
      // Any weight too large for the vector kernels, or more than 64 taps, leaves h_table_ null
      // and the scalar loop in charge.
      if (std::abs(weight) > zv_resample::kMaxWeight) return;
      // small: every weight lies in 0..ZV_WEIGHT_ONE; whole: every weight is exactly
      // ZV_WEIGHT_ONE.
      small = small && weight >= 0 && weight <= ZV_WEIGHT_ONE;
      whole = whole && weight == ZV_WEIGHT_ONE;
    }
  }
  if (taps > 64) return;
  h_small_ = small;
  const size_t plane = static_cast<size_t>(width);
  // Two planes of width times taps: source indices first, then weight pairs.
  h_table_ = static_cast<int32_t*>(ZV_Allocate(plane * taps * 2, sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
  if (!h_table_) return;
  int32_t* index = h_table_;
  int32_t* weight = h_table_ + plane * taps;
  for (int32_t col = 0; col < width; ++col) {
    const Entry* entry = h_weights_.GetEntry(clip_.left + col);
    for (int32_t t = 0; t < taps; ++t) {
      const bool in = t <= entry->last - entry->first;
      // Padding taps point at the column's first pixel with weight 0, adding nothing while reading
      // an in-range pixel.
      index[t * plane + col] = entry->first + (in ? t : 0);
      weight[t * plane + col] = zv_resample::WeightPair(in ? entry->weights()[t] : 0);
    }
  }
  h_taps_ = taps;
  // One source pixel per column at full weight (nearest sampling): each
  // source pixel of the window is weighted once per row, then copied to
  // the columns that show it. A shortcut of the vector forms, held to the
  // per-pixel rules by the tests.
  if (taps == 1 && whole && zv_resample::VectorsEnabled()) {
    const size_t span = static_cast<size_t>(src_clip_.right - src_clip_.left);
    span_table_ = static_cast<int32_t*>(ZV_Allocate(span * 2, sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
    span_pixels_ = static_cast<uint8_t*>(ZV_Allocate(span, 4, ZV_ALLOC_MAY_FAIL));
    span_index_ = static_cast<int32_t*>(ZV_Allocate(plane, sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
    if (span_table_ && span_pixels_ && span_index_) {
      for (size_t i = 0; i < span; ++i) {
        // The span table lists each window source pixel once, at full weight.
        span_table_[i] = src_clip_.left + static_cast<int32_t>(i);
        span_table_[span + i] = zv_resample::WeightPair(ZV_WEIGHT_ONE);
      }
      // Tap 0's index, made relative to the window, is the span pixel each column copies.
      for (size_t col = 0; col < plane; ++col) span_index_[col] = h_table_[col] - src_clip_.left;
    } else {
      // On any failed allocation all three are dropped, since the other code tests span_pixels_
      // alone to choose the shortcut.
      ZV_Release(span_table_, 0);
      ZV_Release(span_pixels_, 0);
      ZV_Release(span_index_, 0);
      span_table_ = nullptr;
      span_pixels_ = nullptr;
      span_index_ = nullptr;
    }
  }
}

bool CZV_ResampleEngine::Continue(IZV_PauseCheck* pause) {
  // True means paused with work left. Once the horizontal pass ends, the vertical pass runs in the
  // same call, and false comes back whether it finished or failed, so callers read the state to
  // tell.
  while (state_ == kHorizontal) {
    if (ContinueHorizontal(pause)) return true;
    if (state_ == kFailed) return false;
    state_ = VerticalPass() ? kFinished : kFailed;
  }
  return false;
}

bool CZV_ResampleEngine::ContinueHorizontal(IZV_PauseCheck* pause) {
  // A true answer from the seek is treated as not ready; the next Continue tries again from
  // current_row_.
  if (source_->SeekScanline(current_row_, pause)) return true;
  const CZV_DIBSource* mask = inter_alpha_ ? source_->GetAlphaMask() : nullptr;
  for (int32_t done = 0; current_row_ < src_clip_.bottom; ++current_row_, ++done) {
    // Polled before every tenth row, never before the first: a pause object
    // that always answers yes still lets the work go on.
    if (pause && done > 0 && done % 10 == 0 && pause->ShouldPause()) return true;
    const uint8_t* src = source_->GetScanline(current_row_);
    const uint8_t* src_alpha = mask ? mask->GetScanline(current_row_) : nullptr;
    if (!src || (mask && !src_alpha)) {
      state_ = kFailed;
      return false;
    }
    // The full intermediate is indexed from the window's top row.
    const size_t row = static_cast<size_t>(current_row_ - src_clip_.top);
    HorizontalRow(src, src_alpha, inter_ + row * inter_pitch_,
                  inter_alpha_ ? inter_alpha_ + row * inter_alpha_pitch_ : nullptr);
  }
  return false;
}

void CZV_ResampleEngine::HorizontalRow(const uint8_t* src, const uint8_t* src_alpha, uint8_t* out,
                                       uint8_t* out_alpha) const {
  const CZV_ResampleWeights& weights = h_weights_;
  const int32_t left = clip_.left;
  const int32_t width = clip_.right - clip_.left;
  const int32_t dest_bytes = dest_bpp_ / 8;
  const int32_t src_format = source_->GetFormat();
  switch (method_) {
    case 1:
    case 2:
      ForEachColumn(weights, left, width, [&](int32_t col, int32_t first, int32_t last, const int32_t* w) {
        int32_t sum = 0;
        for (int32_t j = first; j <= last; ++j, ++w) {
          // The sum is the weight landing on set bits; half the weight, 0x8000, gives 0x7F8000 and
          // then 128.
          if (Bit(src, j)) sum += *w;
        }
        out[col] = ColourByte(ClampSum(sum, kWeightMax) * 255);
      });
      return;
    case 3:
      ForEachColumn(weights, left, width, [&](int32_t col, int32_t first, int32_t last, const int32_t* w) {
        int32_t sum = 0;
        for (int32_t j = first; j <= last; ++j, ++w) sum += *w * src[j];
        out[col] = ColourByte(sum);
      });
      return;
    case 4:
      // The value stays weighted by alpha; the vertical pass divides. The
      // alpha sums weights times alpha bytes whole: summing the weights
      // divided by 255 first would lose one level (200 became 199).
      ForEachColumn(weights, left, width, [&](int32_t col, int32_t first, int32_t last, const int32_t* w) {
        int32_t sum = 0, alpha = 0;
        for (int32_t j = first; j <= last; ++j, ++w) {
          // Colour is summed weighted by alpha; the vertical pass divides it back by the alpha
          // sum.
          const int32_t a = src_alpha[j] * *w / 255;
          sum += a * src[j];
          alpha += src_alpha[j] * *w;
        }
        out[col] = ColourByte(sum);
        out_alpha[col] = ColourByte(alpha);
      });
      return;
    case 5:
    case 6: {
      // All four palette bytes are summed, but only as many as the destination holds are written.
      const int32_t count = dest_bytes;  // B, G, R or C, M, Y, K
      const bool weighted = method_ == 6;
      ForEachColumn(weights, left, width, [&](int32_t col, int32_t first, int32_t last, const int32_t* w) {
        int32_t sum[4] = {}, alpha = 0;
        for (int32_t j = first; j <= last; ++j, ++w) {
          // Method 5 sums the plain weight.
          const int32_t a = weighted ? src_alpha[j] * *w / 255 : *w;
          const uint8_t* entry = palette_[src[j]];
          for (int k = 0; k < 4; ++k) sum[k] += a * entry[k];
          if (weighted) alpha += src_alpha[j] * *w;
        }
        uint8_t* o = out + static_cast<size_t>(col) * dest_bytes;
        for (int k = 0; k < count; ++k) o[k] = ColourByte(sum[k]);
        if (weighted) out_alpha[col] = ColourByte(alpha);
      });
      return;
    }
    case 7:
      // 24-bit sources sum three bytes; CMYK32 output sums all four; otherwise three are summed
      // and the fourth set to 255.
      if (src_bpp_ == 24) {
        HorizontalColour<3, 3, 3>(weights, left, width, src, out);
      } else if (dest_format_ == ZV_FMT_CMYK32) {
        HorizontalColour<4, 4, 4>(weights, left, width, src, out);
      } else {
        HorizontalColour<4, 3, 4>(weights, left, width, src, out);
      }
      return;
    case 8: {
      const int32_t src_bytes = src_bpp_ / 8;
      const bool inline_alpha = src_format == ZV_FMT_ARGB32;
      // CMYK32A output carries four colour bytes before alpha.
      const int32_t count = dest_format_ == ZV_FMT_CMYK32A ? 4 : 3;
      const size_t plane = static_cast<size_t>(width);
      if (span_pixels_) {
        const size_t span = static_cast<size_t>(src_clip_.right - src_clip_.left);
        const uint8_t* first = src + static_cast<size_t>(src_clip_.left) * 4;
        // The vector kernel does a prefix of the span and returns where the scalar loop goes on;
        // GatherPixels and VerticalUnweight below follow the same pattern.
        for (size_t i = zv_resample::HorizontalArgb(span_table_, span_table_ + span, 1, span, span, src, src_width_,
                                                    span_pixels_, true);
             i < span; ++i) {
          const uint8_t* p = first + 4 * i;
          const int32_t weighted_alpha = ZV_WEIGHT_ONE * p[3];
          // Every span entry weighs ZV_WEIGHT_ONE, so each pixel is weighted by alpha at full
          // weight.
          const int32_t a = weighted_alpha / 255;
          uint8_t* o = span_pixels_ + 4 * i;
          for (int k = 0; k < 3; ++k) o[k] = ColourByte(a * p[k]);
          o[3] = ColourByte(weighted_alpha);
        }
        // With each destination row being one source row at full weight, the vertical sums are
        // skipped, so straight colour is restored here when the composer wants it.
        if (straight_rows_ && !premultiplied_) {
          const int32_t one = ZV_WEIGHT_ONE;
          const uint8_t* rows[1] = {span_pixels_};
          for (size_t i = zv_resample::VerticalUnweight(rows, &one, 1, span, false, span_pixels_); i < span; ++i)
            StraightPixel(span_pixels_ + 4 * i);
        }
        for (size_t col = zv_resample::GatherPixels(span_index_, plane, span_pixels_, static_cast<int32_t>(span), out);
             col < plane; ++col)
          std::memcpy(out + 4 * col, span_pixels_ + 4 * static_cast<size_t>(span_index_[col]), 4);
        return;
      }
      const int32_t start =
          h_table_ ? static_cast<int32_t>(zv_resample::HorizontalArgb(h_table_, h_table_ + plane * h_taps_, h_taps_,
                                                                      plane, plane, src, src_width_, out, h_small_))
                   : 0;
      // The scalar loop starts at the first column the vector kernel left.
      ForEachColumn(weights, left, width, [&](int32_t col, int32_t first, int32_t last, const int32_t* w) {
        int32_t sum[4] = {}, alpha = 0;
        const uint8_t* p = src + static_cast<size_t>(first) * src_bytes;
        for (int32_t j = first; j <= last; ++j, ++w, p += src_bytes) {
          const int32_t weighted_alpha = *w * (inline_alpha ? p[3] : src_alpha[j]);
          const int32_t a = weighted_alpha / 255;
          for (int k = 0; k < count; ++k) sum[k] += a * p[k];
          alpha += weighted_alpha;
        }
        uint8_t* o = out + static_cast<size_t>(col) * dest_bytes;
        for (int k = 0; k < count; ++k) o[k] = ColourByte(sum[k]);
        // Alpha goes to the fourth byte for ARGB32 sources, otherwise to the separate alpha plane.
        if (inline_alpha) {
          o[3] = ColourByte(alpha);
        } else {
          out_alpha[col] = ColourByte(alpha);
        }
      }, start);
      return;
    }
    default:
      return;
  }
}

bool CZV_ResampleEngine::VerticalPass() {
  // The two-pass path computes the vertical weights only now, after every row is filtered.
  CZV_ResampleWeights weights;
  if (!weights.Calc(dest_height_, clip_.top, clip_.bottom, src_height_, src_clip_.top, src_clip_.bottom, flags_))
    return false;
  return VerticalRows(weights);
}

bool CZV_ResampleEngine::VerticalRows(const CZV_ResampleWeights& weights) {
  const int32_t width = clip_.right - clip_.left;
  const int32_t dest_bytes = dest_bpp_ / 8;
  const size_t row_bytes = static_cast<size_t>(width) * dest_bytes;
  // One sum per intermediate byte (and per alpha byte), made once for all rows.
  const size_t sums_count = row_bytes + (inter_alpha_ ? static_cast<size_t>(width) : 0);
  int32_t* sums = static_cast<int32_t*>(ZV_Allocate(sums_count, sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
  if (!sums) return false;
  int32_t* alpha_sums = sums + row_bytes;
  // Methods 4, 6 and 8 carry colours weighted by alpha, to be divided back,
  // unless the composer takes them weighted.
  const bool weighted = (method_ == 4 || method_ == 6 || method_ == 8) && !premultiplied_;
  // Inline alpha means the fourth intermediate byte holds the alpha sum, leaving three colour
  // bytes.
  const bool inline_alpha = weighted && !inter_alpha_;
  const int32_t colour_bytes = inline_alpha ? 3 : dest_bytes;
  // The vector kernels do what they can of each row (a prefix), the loops
  // below the rest.
  constexpr int32_t kVectorTaps = 64;
  const uint8_t* rows[kVectorTaps];
  if (straight_rows_) {
    // The ring's rows are already the destination rows.
    for (int32_t row = clip_.top; row < clip_.bottom; ++row) {
      // Straight rows are set only by RunStreaming, where every entry reads one row at full
      // weight; the ring row is composed as it stands, without alpha.
      const int32_t source_row = weights.GetEntry(row)->first;
      if (!MakeRingRow(source_row)) {
        ZV_Release(sums, 0);
        return false;
      }
      composer_->ComposeScanline(row - clip_.top, inter_ + InterIndex(source_row) * inter_pitch_, nullptr);
    }
    ZV_Release(sums, 0);
    return true;
  }
  const bool vector_bytes = !weighted;
  const bool vector_pixels = inline_alpha && dest_bytes == 4 && colour_bytes == 3;
  const Entry* previous = nullptr;
  for (int32_t row = clip_.top; row < clip_.bottom; ++row) {
    const Entry* entry = weights.GetEntry(row);
    const int32_t taps = entry->last - entry->first + 1;
    // Enlarging without a filter repeats rows: the same rows and weights
    // make the row just made again.
    if (previous && previous->first == entry->first && previous->last == entry->last &&
        std::memcmp(previous->weights(), entry->weights(), static_cast<size_t>(taps) * sizeof(int32_t)) == 0) {
      composer_->ComposeScanline(row - clip_.top, dest_row_, dest_alpha_row_);
      continue;
    }
    previous = entry;
    // In streaming, every row the entry reads is filtered into the ring before summing.
    if (ring_rows_) {
      for (int32_t j = entry->first; j <= entry->last; ++j)
        if (!MakeRingRow(j)) {
          ZV_Release(sums, 0);
          return false;
        }
    }
    size_t start_x = 0;  // the first pixel, and byte, left to the loops
    size_t start = 0;
    // The rows array holds 64 pointers, so entries with more taps use the loops alone.
    if ((vector_bytes || vector_pixels) && taps <= kVectorTaps) {
      int32_t positive = 0;
      bool negative = false;
      for (int32_t t = 0; t < taps; ++t) {
        rows[t] = inter_ + InterIndex(entry->first + t) * inter_pitch_;
        const int32_t weight = entry->weights()[t];
        negative = negative || weight < 0;
        // Each weight is capped at one above ZV_WEIGHT_ONE, so the total flags an excess without
        // overflowing.
        if (weight > 0) positive += std::min(weight, ZV_WEIGHT_ONE + 1);
      }
      if (vector_bytes) {
        start = zv_resample::VerticalBytes(rows, entry->weights(), taps, row_bytes, dest_row_);
      } else {
        // Weights of one or less, none negative, keep every sum in range.
        const bool clamp = negative || positive > ZV_WEIGHT_ONE;
        start_x = zv_resample::VerticalUnweight(rows, entry->weights(), taps, static_cast<size_t>(width), clamp,
                                                dest_row_);
        // The pixel prefix becomes a byte offset for the colour loops.
        start = start_x * static_cast<size_t>(dest_bytes);
      }
    }
    const int32_t* w = entry->weights();
    for (int32_t j = entry->first; j <= entry->last; ++j, ++w) {
      const size_t index = InterIndex(j);
      const uint8_t* in = inter_ + index * inter_pitch_;
      const int32_t weight = *w;
      if (j == entry->first) {
        // The first row's product replaces the old sum, so sums needs no clearing between rows.
        for (size_t i = start; i < row_bytes; ++i) sums[i] = weight * in[i];
      } else {
        for (size_t i = start; i < row_bytes; ++i) sums[i] += weight * in[i];
      }
      if (inter_alpha_) {
        const uint8_t* in_alpha = inter_alpha_ + index * inter_alpha_pitch_;
        if (j == entry->first) {
          for (int32_t i = 0; i < width; ++i) alpha_sums[i] = weight * in_alpha[i];
        } else {
          for (int32_t i = 0; i < width; ++i) alpha_sums[i] += weight * in_alpha[i];
        }
      }
    }
    if (!weighted) {
      for (size_t i = start; i < row_bytes; ++i) dest_row_[i] = ColourByte(sums[i]);
      // Negative lobes, across or down, can leave a premultiplied colour
      // above its alpha, which no straight colour gives.
      if (premultiplied_ && (flags_ & ZV_STRETCH_BICUBIC))
        for (size_t i = 0; i < row_bytes; i += 4)
          for (int k = 0; k < 3; ++k) dest_row_[i + k] = std::min(dest_row_[i + k], dest_row_[i + 3]);
    } else {
      for (int32_t x = static_cast<int32_t>(start_x); x < width; ++x) {
        const int32_t* colour = sums + static_cast<size_t>(x) * dest_bytes;
        uint8_t* out = dest_row_ + static_cast<size_t>(x) * dest_bytes;
        // The alpha sum comes from the fourth byte or from the separate alpha plane.
        const int32_t alpha = ClampSum(inline_alpha ? colour[3] : alpha_sums[x], kColourMax);
        // A transparent pixel's colour is 0 rather than what the row before left.
        for (int32_t k = 0; k < colour_bytes; ++k) out[k] = alpha ? Unweight(colour[k], alpha) : 0;
        if (inline_alpha) {
          out[3] = ColourByte(alpha);
        } else if (dest_alpha_row_) {
          dest_alpha_row_[x] = ColourByte(alpha);
        }
      }
    }
    // dest_alpha_row_ is null unless the source has mask alpha.
    composer_->ComposeScanline(row - clip_.top, dest_row_, dest_alpha_row_);
  }
  ZV_Release(sums, 0);
  return true;
}
