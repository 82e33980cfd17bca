// The one-bit image of the JBIG2 decoder: pages, regions, symbols, patterns.
// Rows are padded to whole 32-bit words; one bit per pixel, most significant
// bit first, 1 = black. The padding bits of a bitmap the decoder makes are
// kept 0, so word-wide reads of a row see white beyond its width.
// Every operation that touches pixels (making, filling, growing, composing)
// spends its area from the decode's work (CJBig2_Module::Spend) and does
// nothing once the work is used up.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_module_interface.h"

// The five combination operators of T.88 7.4.1.5.
enum JBig2ComposeOp : int32_t {
  JBIG2_COMPOSE_OR = 0,
  JBIG2_COMPOSE_AND = 1,
  JBIG2_COMPOSE_XOR = 2,
  JBIG2_COMPOSE_XNOR = 3,
  JBIG2_COMPOSE_REPLACE = 4,
};

// Left, top, right, bottom; right and bottom exclusive.
struct JBig2Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class CJBig2_Bitmap : public CJBig2_Object {
 public:
  // A pixel block stays below this many bytes.
  static constexpr int32_t kMaxBytes = 104857600;
  // Composition offsets beyond this (either way) draw nothing.
  static constexpr int32_t kMaxOffset = 1048576;
  // The widest bitmap whose word-padded row still fits 32 bits.
  static constexpr int32_t kMaxWidth = 0x7FFFFFE0;

  // A new bitmap, null only when the object itself cannot be allocated. It
  // has no pixel block when the width or height is not positive, the width
  // passes kMaxWidth, the block would reach kMaxBytes, the decode's work is
  // used up or the allocation fails. A new block is all 0.
  static CJBig2_Bitmap* Create(CJBig2_Module* module, int32_t width, int32_t height);
  // A bitmap over the caller's block, not owned. A block too small for
  // the geometry (a stride under the row's bytes) is not taken.
  static CJBig2_Bitmap* Wrap(CJBig2_Module* module, int32_t width, int32_t height, int32_t stride, uint8_t* block);
  // A deep copy; null when the object or its block cannot be allocated.
  static CJBig2_Bitmap* Copy(const CJBig2_Bitmap* source);
  // Frees the block when owned, then the object. Null is allowed.
  static void Destroy(CJBig2_Bitmap* bitmap);

  CJBig2_Bitmap(CJBig2_Module* module, int32_t width, int32_t height, int32_t stride, uint8_t* data, bool owned)
      : CJBig2_Object(module), width(width), height(height), stride(stride), data(data), owned(owned) {}
  ~CJBig2_Bitmap() { ReleasePixels(); }
  CJBig2_Bitmap(const CJBig2_Bitmap&) = delete;
  CJBig2_Bitmap& operator=(const CJBig2_Bitmap&) = delete;

  void ReleasePixels();

  bool HasPixels() const { return data != nullptr; }
  uint8_t* Row(int32_t y) { return data + static_cast<intptr_t>(y) * stride; }
  const uint8_t* Row(int32_t y) const { return data + static_cast<intptr_t>(y) * stride; }

  // 0 outside the bitmap or without a block.
  int32_t GetPixel(int32_t x, int32_t y) const {
    if (!data || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
  }
  // 1, or 0 (nothing changed) outside the bitmap or without a block.
  int32_t SetPixel(int32_t x, int32_t y, int32_t value);
  // Row `row` becomes a copy of row `from`, or 0 when `from` is outside.
  void CopyLine(int32_t row, int32_t from);
  // Every byte of the block 0xFF (value not 0) or 0.
  void Fill(int32_t value);
  // A new bitmap of the pixels at (x, y) .. (x + w - 1, y + h - 1); pixels
  // outside this bitmap read 0. Null when w or h is not positive or the
  // object cannot be allocated.
  CJBig2_Bitmap* SubImage(int32_t x, int32_t y, int32_t w, int32_t h) const;
  // Grows to `new_height` rows, the new ones filled with `value` (a bitmap
  // made with no rows gets its first). False (and nothing changed) for a
  // bitmap not its own, when the height would pass the size cap of Create,
  // the work is used up or the block cannot grow.
  bool Expand(int32_t new_height, int32_t value);
  // Whether Create asks for a pixel block for this size.
  static bool WithinLimits(int32_t width, int32_t height);

  // Combines this bitmap into `destination` with its top-left pixel at
  // (x, y), clipped to the destination: 1 when a pixel was combined.
  // Operators other than the five of JBig2ComposeOp combine as OR.
  int32_t ComposeTo(CJBig2_Bitmap* destination, int32_t x, int32_t y, int32_t op) const;
  // The same for the part of this bitmap inside `rect` (null: all of it),
  // placed with the rectangle's top-left corner at (x, y).
  int32_t ComposeRectTo(CJBig2_Bitmap* destination, int32_t x, int32_t y, int32_t op, const JBig2Rect* rect) const;

  // Bytes per row of a bitmap `width` (1 to kMaxWidth) pixels wide: whole
  // 32-bit words.
  static int32_t StrideFor(int32_t width) { return ((width + 31) >> 3) & ~3; }

  int32_t width;
  int32_t height;
  int32_t stride;
  uint8_t* data;
  bool owned;
};
