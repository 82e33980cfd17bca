// The engine's bitmap model: the read-only interface CZV_DIBSource (size,
// format, pitch, palette, separate alpha mask, row access) and the memory
// bitmap CZV_DIBitmap, which owns or borrows its pixel buffer.
//
// Sizes are signed 32-bit; a bitmap is constructed empty and created once.
// Sizes and palettes can come from files: Create refuses what would overflow,
// and row access never reaches past a row.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/memory.h"
#include "graphics/dib_format.h"

class CZV_ClipRgn;
class CZV_DIBitmap;
class IZV_PauseCheck;
struct IccTransform;

class CZV_DIBSource : public CZV_Object {
 public:
  CZV_DIBSource(const CZV_DIBSource&) = delete;
  CZV_DIBSource& operator=(const CZV_DIBSource&) = delete;
  // Frees the palette and deletes the alpha mask.
  virtual ~CZV_DIBSource();

  // The whole pixel buffer; null for a source that has none.
  virtual uint8_t* GetPixelBuffer() const { return nullptr; }
  // The row's first byte, null outside the bitmap.
  virtual const uint8_t* GetScanline(int32_t row) const = 0;
  // Makes `row` readable; true when paused before it. Nothing to do here.
  virtual bool SeekScanline(int32_t row, IZV_PauseCheck* pause) const;
  // Samples row `row` for a destination `dest_width` pixels wide, writing the
  // pixels clip_left to clip_left + clip_width - 1 to `dest`: one byte per
  // pixel for 1 bpp (0xFF set, 0 clear) and palette-less 8 bpp, the palette
  // entry (B, G, R or C, M, Y, K) for 8 bpp with a palette, the 3 or 4 bytes
  // of 24- and 32-bit pixels.
  virtual void ResampleScanline(int32_t row, uint8_t* dest, int32_t dest_bpp, int32_t dest_width, bool flip_x,
                                int32_t clip_left, int32_t clip_width) const = 0;
  virtual void SetResampleSize(int32_t width, int32_t height);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetFormat() const { return ZV_MakeFormat(bpp_, flags_); }
  int32_t GetBPP() const { return bpp_; }
  int32_t GetPitch() const { return pitch_; }
  bool IsAlphaMask() const { return (flags_ & ZV_FMT_FLAG_MASK) != 0; }
  bool HasAlpha() const { return (flags_ & ZV_FMT_FLAG_ALPHA) != 0; }
  bool IsCmyk() const { return (flags_ & ZV_FMT_FLAG_CMYK) != 0; }
  const uint32_t* GetPalette() const { return palette_; }
  // 2^bpp for 1 and 8 bpp, else 0.
  int32_t GetPaletteSize() const { return bpp_ == 1 ? 2 : bpp_ == 8 ? 256 : 0; }
  CZV_DIBitmap* GetAlphaMask() const { return alpha_mask_; }

  // Builds an opaque ZV_FMT_MASK8 mask of the same size when there is none.
  bool BuildAlphaMask();
  // Gives an indexed bitmap without a palette its default palette.
  void BuildDefaultPalette();
  // The palette entry, or the default palette's value.
  uint32_t GetPaletteColour(int32_t index) const;
  // Builds the default palette first when there is none.
  void SetPaletteColour(int32_t index, uint32_t colour);
  // The first entry equal to the colour, -1 when none; without a palette the
  // index the default palette would give.
  int32_t FindPaletteIndex(uint32_t colour) const;
  // Copies min(count, 2^bpp) entries; null entries (or more than 8 bpp) drop
  // the palette.
  void CopyPalette(const uint32_t* entries, int32_t count);
  // Copies the window of `mask` (its full rectangle, clipped) into the own
  // alpha mask; without a mask the own mask becomes opaque. False for formats
  // without a separate mask or a window not of this bitmap's size.
  bool CopyAlphaMask(const CZV_DIBSource* mask, const CZV_IntRect* clip = nullptr);

  // Clips a copy from `source` to this bitmap: the source window (source
  // left and top, width, height) is cut to the source, moved to the
  // destination, cut to this bitmap and to the clip region's box. All
  // arguments but the source size are updated; an empty result has size 0.
  void GetOverlapRect(int32_t& dest_left, int32_t& dest_top, int32_t& width, int32_t& height, int32_t src_width,
                      int32_t src_height, int32_t& src_left, int32_t& src_top, const CZV_ClipRgn* clip) const;

  // A copy of the window (the whole bitmap cut to the clip) with palette and
  // alpha mask; null when the window is empty or memory runs out.
  CZV_DIBitmap* Clone(const CZV_IntRect* clip = nullptr) const;
  // A ZV_FMT_MASK8 bitmap of byte 3 of each 32-bit pixel in the window.
  CZV_DIBitmap* CloneAlphaMask(const CZV_IntRect* clip = nullptr) const;
  // A mirrored copy with palette and alpha mask.
  CZV_DIBitmap* FlipImage(bool flip_x, bool flip_y) const;
  // A copy of the window in another format (see ZV_ConvertBuffer).
  CZV_DIBitmap* CloneConvert(int32_t format, const CZV_IntRect* clip = nullptr,
                             IccTransform* transform = nullptr) const;
  // A copy stretched to |dest_width| x |dest_height| (a negative size mirrors)
  // with the stretch flags, cut to the clip; null when the window is empty or
  // any step fails. Equal sizes give a Clone. `recycle` (owned from then on)
  // is a result of an earlier call whose buffer may hold this one.
  CZV_DIBitmap* StretchTo(int32_t dest_width, int32_t dest_height, int32_t flags,
                          const CZV_IntRect* clip = nullptr, CZV_DIBitmap* recycle = nullptr) const;
  // A copy turned by exchanging x and y, then mirrored: source column i, row
  // r goes to column (flip x ? height - 1 - r : r), row (flip y ? width - 1 -
  // i : i), cut to the clip. Without flips a transpose, with one flip a
  // quarter turn.
  CZV_DIBitmap* SwapXY(bool flip_x, bool flip_y, const CZV_IntRect* clip = nullptr) const;

 protected:
  CZV_DIBSource() = default;

  // The window of the whole bitmap cut to the clip; false when empty.
  bool GetClipWindow(const CZV_IntRect* clip, CZV_IntRect& window) const;

  CZV_DIBitmap* alpha_mask_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bpp_ = 0;
  int32_t flags_ = 0;
  int32_t pitch_ = 0;
  uint32_t* palette_ = nullptr;
};

class CZV_DIBitmap : public CZV_DIBSource {
 public:
  CZV_DIBitmap() = default;
  // Frees an owned buffer.
  ~CZV_DIBitmap() override;

  // Width and height above 0; pitch 0 for (width * bpp + 31) / 32 * 4, else at
  // least a row's bytes; pitch * height at most 0x40000000. With a buffer the
  // bitmap borrows it (it must hold pitch * height bytes); else it owns a
  // zero-filled one. Formats with a separate alpha get an opaque mask. On
  // failure the bitmap stays empty.
  bool Create(int32_t width, int32_t height, int32_t format, uint8_t* buffer = nullptr, int32_t pitch = 0);

  uint8_t* GetPixelBuffer() const override { return buffer_; }
  const uint8_t* GetScanline(int32_t row) const override;
  uint8_t* GetWritableScanline(int32_t row) { return const_cast<uint8_t*>(GetScanline(row)); }
  void ResampleScanline(int32_t row, uint8_t* dest, int32_t dest_bpp, int32_t dest_width, bool flip_x,
                        int32_t clip_left, int32_t clip_width) const override;
  bool IsExternal() const { return external_; }

  // Fills every pixel with the colour word (an ARGB or a CMYK word by
  // format); the alpha mask is not touched. An indexed bitmap whose palette
  // lacks the colour takes the nearest entry.
  void Clear(uint32_t colour);
  // Copies (converting when the formats differ or a transform is given) the
  // clipped window of `source` to (dest left, dest top).
  bool TransferBitmap(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height,
                      const CZV_DIBSource* source, int32_t src_left, int32_t src_top,
                      IccTransform* transform = nullptr);
  // Copies one channel of `source` into one of this bitmap, converting either
  // side to a format that holds the channel.
  bool LoadChannel(int32_t dest_channel, const CZV_DIBSource* source, int32_t src_channel);
  // Sets one channel of every pixel, converting first when needed.
  bool FillChannel(int32_t dest_channel, int32_t value);
  // Converts in place; on failure the bitmap is unchanged.
  bool ConvertFormat(int32_t format, IccTransform* transform = nullptr);

  // Composites the window of `source` at (source left, source top) onto
  // (dest left, dest top) with a blend type, cut to the clip region's box and
  // weighed by its coverage mask. Fails for a mask source, a destination of
  // fewer than 8 bits per pixel or without a buffer, a pair the compositor
  // refuses, a clip region whose mask is missing or smaller than its box, and
  // exhausted memory, always before any pixel changes.
  bool CompositeBitmap(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height,
                       const CZV_DIBSource* source, int32_t src_left, int32_t src_top, int32_t blend_type,
                       const CZV_ClipRgn* clip, int32_t byte_order, IccTransform* transform);
  // The same with a fill colour (an ARGB word, or a CMYK word per the alpha
  // flag) painted through the coverage of a ZV_FMT_MASK1 or ZV_FMT_MASK8 mask.
  // A fill alpha of 0 succeeds without drawing.
  bool CompositeMask(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height, const CZV_DIBSource* mask,
                     uint32_t colour, int32_t src_left, int32_t src_top, int32_t blend_type, const CZV_ClipRgn* clip,
                     int32_t byte_order, uint32_t alpha_flag, IccTransform* transform);

 private:
  friend class CZV_DIBSource;

  uint8_t* buffer_ = nullptr;
  bool external_ = false;
};

// Owner of a bitmap made inside a function.
struct ZV_BitmapDeleter {
  void operator()(CZV_DIBitmap* bitmap) const { delete bitmap; }
};
