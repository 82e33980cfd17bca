/*
 * Stretches a DIB source to a destination size and hands the result row by row to a scanline
 * composer. Setup checks the sizes and the clip, asks the composer to begin the image, then picks
 * one of two paths. With ZV_STRETCH_QUICK it allocates row buffers and samples the nearest rows
 * itself in ContinueQuick; otherwise a CZV_ResampleEngine does the work. A non-null row_ marks the
 * quick path and engine_ the filter path, and Continue and Run choose between them on that.
 * StretchTo drives the scaler into a bitmap storer.
 */
#include "graphics/image_scaler.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "codec/scanline_decoder.h"
#include "core/memory.h"
#include "graphics/bitmap_storer.h"
#include "graphics/dib.h"

namespace {

// Sources above this many pixels are left to Continue.
constexpr int64_t kStepThreshold = 999999;

// 256 entries between entry 0 and entry 1 of a two-colour palette, byte by
// byte from the top.
void BuildRamp(uint32_t from, uint32_t to, uint32_t ramp[256]) {
  // Each byte of the word is interpolated on its own, truncating toward zero. For example, with
  // from 0xFF000000 and to 0xFFFFFFFF the top byte stays 0xFF while the lower bytes follow i. A
  // falling byte with a = 255 and b = 0 gives 255 - 255 / 255 = 254 at i = 1.
  for (int32_t i = 0; i < 256; ++i) {
    uint32_t word = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
      const int32_t a = static_cast<int32_t>(from >> shift & 0xFF);
      const int32_t b = static_cast<int32_t>(to >> shift & 0xFF);
      word |= static_cast<uint32_t>(a + i * (b - a) / 255) << shift;
    }
    ramp[i] = word;
  }
}

}  // namespace

CZV_ImageScaler::~CZV_ImageScaler() {
  ZV_Release(row_, 0);
  ZV_Release(alpha_row_, 0);
}

bool CZV_ImageScaler::Start(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_width,
                            int32_t dest_height, const CZV_IntRect& clip, int32_t flags) {
  if (!Setup(composer, source, dest_width, dest_height, clip, flags)) return false;
  // Setup left failed_ true, so a refused first pass also reads as failed.
  if (engine_ && !engine_->StartHorizontalPass()) return false;
  failed_ = false;
  // For example, 1000 x 1000 is 1,000,000 pixels and is left for Continue, while 999 x 1001 is
  // 999,999 and is finished here. A false return means done or failed, and only Failed tells the
  // two apart.
  if (static_cast<int64_t>(source->GetWidth()) * source->GetHeight() > kStepThreshold) return true;
  Continue(nullptr);
  return false;
}

bool CZV_ImageScaler::Run(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_width,
                          int32_t dest_height, const CZV_IntRect& clip, int32_t flags) {
  if (!Setup(composer, source, dest_width, dest_height, clip, flags)) return false;
  failed_ = false;
  // The quick path samples with no pause object, while the filter path runs the engine in
  // streaming mode.
  if (row_) {
    ContinueQuick(nullptr);
  } else if (!engine_->RunStreaming()) {
    failed_ = true;
  }
  return !failed_;
}

bool CZV_ImageScaler::Setup(IZV_ScanlineComposer* composer, const CZV_DIBSource* source, int32_t dest_width,
                            int32_t dest_height, const CZV_IntRect& clip, int32_t flags) {
  // Set first so that every early return below leaves the scaler failed; Start and Run clear it
  // only after Setup succeeds.
  failed_ = true;
  // INT_MIN has no magnitude: it mirrors nothing.
  if (!composer || !source || dest_width == 0 || dest_height == 0 || dest_width == INT_MIN ||
      dest_height == INT_MIN || source->GetWidth() <= 0 || source->GetHeight() <= 0)
    return false;
  CZV_IntRect window = clip;
  // For example, a width of -300, a height of 200 and a clip of {-10, 0, 100, 500} give the window
  // {0, 0, 100, 200}.
  window.Intersect(CZV_IntRect{0, 0, std::abs(dest_width), std::abs(dest_height)});
  if (window.right <= window.left || window.bottom <= window.top) return false;
  composer_ = composer;
  source_ = source;
  flags_ = flags;
  dest_width_ = dest_width;
  dest_height_ = dest_height;
  clip_ = window;
  const int32_t clip_width = clip_.right - clip_.left;
  const int32_t clip_height = clip_.bottom - clip_.top;
  const int32_t src_format = source->GetFormat();
  dest_format_ = ZV_StretchedFormat(src_format, source->GetPalette() != nullptr);
  dest_bpp_ = ZV_FormatBpp(dest_format_);
  uint32_t ramp[256];
  // Only palettised 1-bit sources hand the composer a colour ramp; other sources pass null.
  const bool two_colours = (src_format == ZV_FMT_RGB1 || src_format == ZV_FMT_CMYK1) && source->GetPalette();
  if (two_colours) BuildRamp(source->GetPaletteColour(0), source->GetPaletteColour(1), ramp);
  if (!composer->BeginImage(clip_width, clip_height, dest_format_, two_colours ? ramp : nullptr)) return false;

  // Only the quick path folds the signs into flip flags; the filter engine gets the signed sizes.
  if (flags & ZV_STRETCH_QUICK) {
    if (dest_width_ < 0) {
      flip_x_ = true;
      dest_width_ = -dest_width_;
    }
    if (dest_height_ < 0) {
      flip_y_ = true;
      dest_height_ = -dest_height_;
    }
    // Guards clip_width * dest_bpp_ against int overflow. Rows are padded to 4 bytes: 101 pixels
    // at 24 bpp is 303 bytes, stored as 304.
    if (0x7FFFFFFF / clip_width < dest_bpp_) return false;
    const size_t row_size = static_cast<size_t>((clip_width * dest_bpp_ / 8 + 3) / 4) * 4;
    row_ = static_cast<uint8_t*>(ZV_Allocate(row_size, 1, ZV_ALLOC_MAY_FAIL));
    if (!row_) return false;
    std::memset(row_, 0, row_size);
    if (source->GetAlphaMask()) {
      // One byte per pixel, rounded up to a multiple of 4.
      const size_t alpha_size = static_cast<size_t>(clip_width + 3) / 4 * 4;
      alpha_row_ = static_cast<uint8_t*>(ZV_Allocate(alpha_size, 1, ZV_ALLOC_MAY_FAIL));
      if (!alpha_row_) return false;
      std::memset(alpha_row_, 0, alpha_size);
    }
    current_row_ = 0;
  } else {
    engine_.reset(new CZV_ResampleEngine(composer, source, dest_format_, dest_width_, dest_height_, clip_, flags));
    if (!engine_) return false;
  }
  return true;
}

// The return value is only the pause flag; callers check Failed for errors.
bool CZV_ImageScaler::Continue(IZV_PauseCheck* pause) {
  if (failed_) return false;
  if (row_) return ContinueQuick(pause);
  if (!engine_) return false;
  const bool paused = engine_->Continue(pause);
  if (engine_->Failed()) failed_ = true;
  return paused;
}

bool CZV_ImageScaler::ContinueQuick(IZV_PauseCheck* pause) {
  const int32_t clip_width = clip_.right - clip_.left;
  const int32_t clip_height = clip_.bottom - clip_.top;
  const int64_t src_height = source_->GetHeight();
  const CZV_DIBSource* mask = alpha_row_ ? source_->GetAlphaMask() : nullptr;
  // For example, with a source height of 100, dest_height_ of 300 and a top of 0, row 5 samples
  // source row 1. When flipped, the same source row is composed at clip_height - 1 - 5.
  for (; current_row_ < clip_height; ++current_row_) {
    // In 64 bits: source height times the row overflows 32 bits.
    int64_t row = flip_y_ ? (static_cast<int64_t>(dest_height_) - clip_.top - clip_height + current_row_) *
                                src_height / dest_height_
                          : src_height * (current_row_ + clip_.top) / dest_height_;
    // Clamped so that the scanline calls only see valid source rows.
    if (row < 0) row = 0;
    if (row > src_height - 1) row = src_height - 1;
    // A paused seek returns with current_row_ unchanged, so the next call resumes at the same row.
    if (source_->SeekScanline(static_cast<int32_t>(row), pause)) return true;
    // Enlarging repeats source rows: the buffers still hold this one.
    if (row != sampled_row_) {
      source_->ResampleScanline(static_cast<int32_t>(row), row_, dest_bpp_, dest_width_, flip_x_, clip_.left,
                                clip_width);
      if (mask)
        mask->ResampleScanline(static_cast<int32_t>(row), alpha_row_, 8, dest_width_, flip_x_, clip_.left,
                               clip_width);
      sampled_row_ = static_cast<int32_t>(row);
    }
    composer_->ComposeScanline(flip_y_ ? clip_height - 1 - current_row_ : current_row_, row_, alpha_row_);
  }
  return false;
}

CZV_DIBitmap* CZV_DIBSource::StretchTo(int32_t dest_width, int32_t dest_height, int32_t flags,
                                       const CZV_IntRect* clip, CZV_DIBitmap* recycle) const {
  CZV_BitmapStorer storer;
  storer.Recycle(recycle);
  if (dest_width == INT_MIN || dest_height == INT_MIN) return nullptr;
  CZV_IntRect window{0, 0, std::abs(dest_width), std::abs(dest_height)};
  if (clip) window.Intersect(*clip);
  if (window.right <= window.left || window.bottom <= window.top) return nullptr;
  // With sizes equal to the source's there is nothing to scale or mirror, so the window is cloned
  // directly.
  if (dest_width == width_ && dest_height == height_) return Clone(&window);
  CZV_ImageScaler scaler;
  // A true Start means work is left, and one Continue with no pause object finishes it.
  if (scaler.Start(&storer, this, dest_width, dest_height, window, flags)) scaler.Continue(nullptr);
  // Any failed step gives no bitmap, never a partly composed one.
  if (scaler.Failed()) return nullptr;
  return storer.Detach();
}
