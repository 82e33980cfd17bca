/*
 * Decodes a refinement bitmap pixel by pixel with the MQ decoder. Each pixel's context comes from
 * the reference bitmap around the matching position, shifted by GRREFERENCEDX and GRREFERENCEDY,
 * and from pixels already decoded in the new bitmap. RowView hides the bounds: a read outside the
 * reference or the new bitmap gives 0, so a null or pixel-less reference acts as all 0. Work is
 * charged to the module before each row, and the decode gives null once the work runs out or the
 * arithmetic data is exhausted.
 */
#include "codec/jbig2/jbig2_refinement_region.h"

#include "codec/jbig2/jbig2_generic_region.h"

namespace {

// A row of a bitmap for pixel reads, or null outside it; reads past either
// end of a row give 0.
struct RowView {
  const uint8_t* row = nullptr;
  int32_t width = 0;

  // Gives the empty view for a null bitmap, one without pixels, or a row outside it; y is 64-bit
  // so y - dy and its neighbours never wrap.
  static RowView Of(const CJBig2_Bitmap* bitmap, int64_t y) {
    RowView view;
    if (bitmap && bitmap->HasPixels() && y >= 0 && y < bitmap->height) {
      view.row = bitmap->Row(static_cast<int32_t>(y));
      view.width = bitmap->width;
    }
    return view;
  }
  uint32_t operator()(int64_t x) const {
    if (!row || x < 0 || x >= width) return 0;
    // Most significant bit first: x 10 reads bit 5 of byte 1.
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
};

}  // namespace

CJBig2_Bitmap* CJBig2_RefinementRegionProc::Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts) {
  // A non-positive size decodes nothing and returns whatever Create makes of it.
  if (GRW <= 0 || GRH <= 0) return CJBig2_Bitmap::Create(GetModule(), GRW, GRH);
  CJBig2_Bitmap* image = CJBig2_Bitmap::Create(GetModule(), GRW, GRH);
  if (!image || !image->HasPixels()) {
    CJBig2_Bitmap::Destroy(image);
    GetModule()->ReportError(
        "Generic refinement region decoding procedure: Create Image Failed with width = %d, height = %d\n", GRW,
        GRH);
    return nullptr;
  }
  const CJBig2_Bitmap* reference = GRREFERENCE;
  const bool template1 = GRTEMPLATE & 1;
  // The word-wise variants (nominal GRAT, no horizontal offset, the
  // reference's width) take an offset beyond the reference's height as 0.
  int64_t dy = GRREFERENCEDY;
  const bool nominal = template1 || (GRAT[0] == -1 && GRAT[1] == -1 && GRAT[2] == -1 && GRAT[3] == -1);
  if (reference && nominal && GRREFERENCEDX == 0 && GRW == reference->width &&
      (dy < 1 - static_cast<int64_t>(reference->height) || dy > static_cast<int64_t>(reference->height) - 1)) {
    // Example: a nominal reference of height 10 with dy 12 (outside -9 to 9) is read as if dy were
    // 0.
    dy = 0;
  }
  const int64_t dx = GRREFERENCEDX;
  // SLTP's context: every pixel 0 but the reference pixel under the one
  // being decoded (T.88 6.3.5.6).
  const uint32_t sltp = template1 ? 0x0008 : 0x0010;
  CJBig2_MQDecoder::State& s = decoder->GetState();
  int32_t ltp = 0;
  for (int32_t y = 0; y < GRH; ++y) {
    // Pixel by pixel, as the slow generic variants.
    if (!GetModule()->Spend(static_cast<uint64_t>(GRW) * CJBig2_GenericRegionProc::kSlowPixelWork)) {
      // Running out of work discards the partial bitmap.
      CJBig2_Bitmap::Destroy(image);
      return nullptr;
    }
    // LTP flips on each coded SLTP bit and carries over to later rows; without TPGRON it stays 0.
    if (TPGRON) ltp ^= CJBig2_MQDecoder::DecodeBit(s, contexts + sltp);
    // Reference row ry lines up with row y of the new bitmap.
    const int64_t ry = y - dy;
    const RowView ref_up = RowView::Of(reference, ry - 1);
    const RowView ref_row = RowView::Of(reference, ry);
    const RowView ref_down = RowView::Of(reference, ry + 1);
    const RowView up = RowView::Of(image, y - 1);
    // Only template 0 reads its second adaptive pixel, in the reference row ry + GRAT[3].
    const RowView at_ref = template1 ? RowView() : RowView::Of(reference, ry + GRAT[3]);
    uint8_t* row = image->Row(y);
    uint32_t left = 0;  // the pixel decoded just before, in this row
    for (int32_t x = 0; x < GRW; ++x) {
      const int64_t rx = x - dx;
      uint32_t bit;
      bool predicted = false;
      if (ltp) {
        // Typical prediction: a uniform 3 x 3 reference neighbourhood.
        const uint32_t sum = ref_up(rx - 1) + ref_up(rx) + ref_up(rx + 1) + ref_row(rx - 1) + ref_row(rx) +
                             ref_row(rx + 1) + ref_down(rx - 1) + ref_down(rx) + ref_down(rx + 1);
        // Only a uniform neighbourhood is predicted; a mixed one is decoded as usual.
        if (sum == 0 || sum == 9) {
          bit = sum ? 1 : 0;
          predicted = true;
        }
      }
      if (!predicted) {
        uint32_t cx;
        // Template 1 builds a 10-bit context (indices below 1024) and template 0 a 13-bit one
        // (below 8192), the sizes JBig2_RefinementContextCount gives; the SLTP context above sets
        // only the ref_row(rx) bit of each layout.
        if (template1) {
          cx = ref_down(rx + 1) | (ref_down(rx) << 1) | (ref_row(rx + 1) << 2) | (ref_row(rx) << 3) |
               (ref_row(rx - 1) << 4) | (ref_up(rx) << 5) | (left << 6) | (up(x + 1) << 7) | (up(x) << 8) |
               (up(x - 1) << 9);
        } else {
          cx = ref_down(rx + 1) | (ref_down(rx) << 1) | (ref_down(rx - 1) << 2) | (ref_row(rx + 1) << 3) |
               (ref_row(rx) << 4) | (ref_row(rx - 1) << 5) | (ref_up(rx + 1) << 6) | (ref_up(rx) << 7) |
               (at_ref(rx + GRAT[2]) << 8) | (left << 9) | (up(x + 1) << 10) | (up(x) << 11) |
               (static_cast<uint32_t>(image->GetPixel(x + GRAT[0], y + GRAT[1])) << 12);
        }
        bit = static_cast<uint32_t>(CJBig2_MQDecoder::DecodeBit(s, contexts + cx));
      }
      // Only 1 bits are written into the row.
      if (bit) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      left = bit;
    }
    // Checked once per row, after the whole row is decoded.
    if (decoder->IsExhausted(s)) {
      CJBig2_Bitmap::Destroy(image);
      return nullptr;
    }
  }
  return image;
}
