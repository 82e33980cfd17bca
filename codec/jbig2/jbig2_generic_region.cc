#include "codec/jbig2/jbig2_generic_region.h"

#include "codec/fax_module.h"

namespace {

// How each template's fixed pixels ride in one shifting context register
// (T.88 6.2.5.3, Figures 3 to 6, context bits in the standard's order). The
// row above (and the row two above) enter one pixel per step: pixel x + N1 of
// row y - 1 at bit B1, pixel x + N2 of row y - 2 at bit B2; the decoded pixel
// enters at bit 0. kMask keeps what stays in each row's window when the
// register shifts. The nominal AT pixels lie in the windows; kAtMask marks
// their bits, which are looked up instead when the AT pixels are elsewhere.
template <int kTemplate>
struct Shape;

template <>
struct Shape<0> {
  static constexpr uint32_t kMask = 0x7BF7;
  static constexpr int kN1 = 4, kB1 = 4, kN2 = 3, kB2 = 11;
  static constexpr bool kRow2 = true;
  static constexpr uint32_t kAtMask = 0x8C10;
  static uint32_t Initial(uint32_t up1, uint32_t up2) { return (((up2 >> 5) & 7) << 11) | (up1 & 0xF0); }
  static uint32_t At(const CJBig2_Bitmap* image, int32_t x, int32_t y, const int16_t* at) {
    return (static_cast<uint32_t>(image->GetPixel(x + at[0], y + at[1])) << 4) |
           (static_cast<uint32_t>(image->GetPixel(x + at[2], y + at[3])) << 10) |
           (static_cast<uint32_t>(image->GetPixel(x + at[4], y + at[5])) << 11) |
           (static_cast<uint32_t>(image->GetPixel(x + at[6], y + at[7])) << 15);
  }
};

template <>
struct Shape<1> {
  static constexpr uint32_t kMask = 0xEFB;
  static constexpr int kN1 = 4, kB1 = 3, kN2 = 3, kB2 = 9;
  static constexpr bool kRow2 = true;
  static constexpr uint32_t kAtMask = 0x8;
  static uint32_t Initial(uint32_t up1, uint32_t up2) { return (((up2 >> 5) & 7) << 9) | (((up1 >> 4) & 0xF) << 3); }
  static uint32_t At(const CJBig2_Bitmap* image, int32_t x, int32_t y, const int16_t* at) {
    return static_cast<uint32_t>(image->GetPixel(x + at[0], y + at[1])) << 3;
  }
};

template <>
struct Shape<2> {
  static constexpr uint32_t kMask = 0x1BD;
  static constexpr int kN1 = 3, kB1 = 2, kN2 = 2, kB2 = 7;
  static constexpr bool kRow2 = true;
  static constexpr uint32_t kAtMask = 0x4;
  static uint32_t Initial(uint32_t up1, uint32_t up2) { return (((up2 >> 6) & 3) << 7) | (((up1 >> 5) & 7) << 2); }
  static uint32_t At(const CJBig2_Bitmap* image, int32_t x, int32_t y, const int16_t* at) {
    return static_cast<uint32_t>(image->GetPixel(x + at[0], y + at[1])) << 2;
  }
};

template <>
struct Shape<3> {
  static constexpr uint32_t kMask = 0x1F7;
  static constexpr int kN1 = 3, kB1 = 4, kN2 = 0, kB2 = 0;
  static constexpr bool kRow2 = false;
  static constexpr uint32_t kAtMask = 0x10;
  static uint32_t Initial(uint32_t up1, uint32_t) { return ((up1 >> 5) & 7) << 4; }
  static uint32_t At(const CJBig2_Bitmap* image, int32_t x, int32_t y, const int16_t* at) {
    return static_cast<uint32_t>(image->GetPixel(x + at[0], y + at[1])) << 4;
  }
};

// The context of the typical-prediction bit SLTP (T.88 6.2.5.7).
constexpr uint32_t kSltpContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

using RowDecoder = void (*)(CJBig2_MQDecoder::State&, CJBig2_ArithContext*, CJBig2_Bitmap*, int32_t, const int16_t*,
                            const CJBig2_Bitmap*);

// Decodes row y. Rows above are read a byte at a time (their padding bits
// are 0, so nothing beyond the width enters the context); with AT pixels
// elsewhere than nominal each decoded pixel is stored at once, since an AT
// pixel may point at it.
template <int kTemplate, bool kNominal, bool kSkip>
void DecodeRow(CJBig2_MQDecoder::State& s, CJBig2_ArithContext* contexts, CJBig2_Bitmap* image, int32_t y,
               const int16_t* at, const CJBig2_Bitmap* skip) {
  using T = Shape<kTemplate>;
  const int32_t width = image->width;
  const int32_t stride = image->stride;
  uint8_t* row = image->Row(y);
  const uint8_t* up1 = y >= 1 ? image->Row(y - 1) : nullptr;
  const uint8_t* up2 = (T::kRow2 && y >= 2) ? image->Row(y - 2) : nullptr;
  auto byte_of = [stride](const uint8_t* r, int32_t k) -> uint32_t { return (r && k < stride) ? r[k] : 0; };
  uint32_t context = T::Initial(byte_of(up1, 0), byte_of(up2, 0));
  int32_t x = 0;
  auto decode_byte = [&](int32_t k, int32_t count) {
    const uint32_t w1 = (byte_of(up1, k) << 24) | (byte_of(up1, k + 1) << 16);
    const uint32_t w2 = T::kRow2 ? (byte_of(up2, k) << 24) | (byte_of(up2, k + 1) << 16) : 0;
    uint32_t out = 0;
    for (int32_t j = 0; j < count; ++j, ++x) {
      uint32_t cx = context;
      if (!kNominal) cx = (cx & ~T::kAtMask) | T::At(image, x, y, at);
      uint32_t bit;
      if (kSkip && skip->GetPixel(x, y)) {
        bit = 0;
      } else {
        bit = static_cast<uint32_t>(CJBig2_MQDecoder::DecodeBit(s, contexts + cx));
      }
      out |= bit << (7 - j);
      if (!kNominal) row[k] = static_cast<uint8_t>(out);
      context = ((context & T::kMask) << 1) | bit | ((w1 >> (31 - T::kN1 - T::kB1 - j)) & (1u << T::kB1));
      if (T::kRow2) context |= (w2 >> (31 - T::kN2 - T::kB2 - j)) & (1u << T::kB2);
    }
    row[k] = static_cast<uint8_t>(out);
  };
  const int32_t full = width >> 3;
  for (int32_t k = 0; k < full; ++k) decode_byte(k, 8);
  if (width & 7) decode_byte(full, width & 7);
}

template <int kTemplate>
RowDecoder PickRowDecoder(bool nominal, bool skip) {
  if (skip) return nominal ? DecodeRow<kTemplate, true, true> : DecodeRow<kTemplate, false, true>;
  return nominal ? DecodeRow<kTemplate, true, false> : DecodeRow<kTemplate, false, false>;
}

RowDecoder PickRowDecoder(uint8_t gbtemplate, bool nominal, bool skip) {
  switch (gbtemplate) {
    case 0:
      return PickRowDecoder<0>(nominal, skip);
    case 1:
      return PickRowDecoder<1>(nominal, skip);
    case 2:
      return PickRowDecoder<2>(nominal, skip);
    default:
      return PickRowDecoder<3>(nominal, skip);
  }
}

}  // namespace

uint32_t JBig2_GenericContextCount(uint8_t gbtemplate) {
  return gbtemplate == 0 ? 65536 : gbtemplate == 1 ? 8192 : 1024;
}

bool CJBig2_GenericRegionProc::HasNominalAt() const {
  switch (GBTEMPLATE) {
    case 0:
      return GBAT[0] == 3 && GBAT[1] == -1 && GBAT[2] == -3 && GBAT[3] == -1 && GBAT[4] == 2 && GBAT[5] == -2 &&
             GBAT[6] == -2 && GBAT[7] == -2;
    case 1:
      return GBAT[0] == 3 && GBAT[1] == -1;
    default:
      return GBAT[0] == 2 && GBAT[1] == -1;
  }
}

CJBig2_Bitmap* CJBig2_GenericRegionProc::Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts) {
  if (GBW <= 0 || GBH <= 0) return CJBig2_Bitmap::Create(GetModule(), GBW, GBH);
  CJBig2_Bitmap* region = nullptr;
  return StartDecode(&region, decoder, contexts, nullptr) == JBIG2_STATUS_DONE ? region : nullptr;
}

int32_t CJBig2_GenericRegionProc::StartDecode(CJBig2_Bitmap** region, CJBig2_MQDecoder* decoder,
                                              CJBig2_ArithContext* contexts, IZV_PauseCheck* pause) {
  if (GBW <= 0 || GBH <= 0) return status_ = JBIG2_STATUS_DONE;
  GBTEMPLATE &= 3;
  if (*region) {
    // A bitmap handed in must be the region's size, or rows would run past it.
    if ((*region)->width != GBW || (*region)->height != GBH) return status_ = JBIG2_STATUS_FAILED;
    (*region)->Fill(0);
  } else {
    *region = CJBig2_Bitmap::Create(GetModule(), GBW, GBH);
  }
  if (!*region || !(*region)->HasPixels()) {
    CJBig2_Bitmap::Destroy(*region);
    *region = nullptr;
    GetModule()->ReportError("Generic region decoding procedure: Create Image Failed with width = %d, height = %d\n",
                             GBW, GBH);
    return status_ = JBIG2_STATUS_FAILED;
  }
  region_ = region;
  decoder_ = decoder;
  contexts_ = contexts;
  row_ = 0;
  LTP_ = 0;
  status_ = JBIG2_STATUS_WORKING;
  DecodeRows(pause);
  return status_;
}

int32_t CJBig2_GenericRegionProc::ContinueDecode(IZV_PauseCheck* pause) {
  if (status_ != JBIG2_STATUS_PAUSED) return status_;
  status_ = JBIG2_STATUS_WORKING;
  DecodeRows(pause);
  return status_;
}

void CJBig2_GenericRegionProc::DecodeRows(IZV_PauseCheck* pause) {
  CJBig2_Bitmap* image = *region_;
  const bool nominal = HasNominalAt();
  const RowDecoder decode_row = PickRowDecoder(GBTEMPLATE, nominal, USESKIP && SKIP);
  // The byte-wise template 2 decoding asks for a pause only every 50 rows.
  const bool sparse_pauses = GBTEMPLATE == 2 && nominal && !(USESKIP && SKIP);
  const uint64_t pixel_work = nominal && !(USESKIP && SKIP) ? kFastPixelWork : kSlowPixelWork;
  const uint64_t row_work = static_cast<uint64_t>(GBW) * pixel_work;
  CJBig2_MQDecoder::State s = decoder_->GetState();
  const int32_t top = row_;
  while (row_ < GBH) {
    if (!GetModule()->Spend(row_work)) {
      status_ = JBIG2_STATUS_FAILED;
      break;
    }
    if (TPGDON) LTP_ ^= CJBig2_MQDecoder::DecodeBit(s, contexts_ + kSltpContext[GBTEMPLATE]);
    if (LTP_) {
      image->CopyLine(row_, row_ - 1);
    } else {
      decode_row(s, contexts_, image, row_, GBAT, SKIP);
    }
    const int32_t finished = row_++;
    if (decoder_->IsExhausted(s)) {
      status_ = JBIG2_STATUS_FAILED;
      break;
    }
    if (pause && row_ < GBH && (!sparse_pauses || finished % 50 == 0) && pause->ShouldPause()) {
      status_ = JBIG2_STATUS_PAUSED;
      break;
    }
  }
  decoder_->GetState() = s;
  band_ = JBig2Rect{0, top, GBW, row_};
  if (status_ == JBIG2_STATUS_FAILED) {
    CJBig2_Bitmap::Destroy(*region_);
    *region_ = nullptr;
  } else if (row_ >= GBH) {
    status_ = JBIG2_STATUS_DONE;
    row_ = 0;
  }
}

int32_t CJBig2_GenericRegionProc::DecodeMMR(CJBig2_Bitmap** region, CJBig2_BitReader* reader) {
  CJBig2_Bitmap* bitmap = CJBig2_Bitmap::Create(GetModule(), GBW, GBH);
  if (!bitmap || !bitmap->HasPixels()) {
    CJBig2_Bitmap::Destroy(bitmap);
    GetModule()->ReportError("Generic region decoding procedure: Create Image Failed with width = %d, height = %d\n",
                             GBW, GBH);
    return JBIG2_STATUS_FAILED;
  }
  // MMR data is T.6 (G4) coding, white runs first: the fax module leaves
  // 1 = white, and the bitmap wants 1 = black.
  int64_t bit_position = static_cast<int64_t>(reader->GetBitOffset());
  if (!FaxG4Decode(reader->GetData(), reader->GetSize(), &bit_position, bitmap->data, GBW, GBH, bitmap->stride)) {
    CJBig2_Bitmap::Destroy(bitmap);
    *region = nullptr;
    return JBIG2_STATUS_FAILED;
  }
  reader->SetBitOffset(bit_position < 0 ? 0 : static_cast<uint64_t>(bit_position));
  const int32_t row_bytes = (GBW + 7) / 8;
  for (int32_t y = 0; y < GBH; ++y) {
    uint8_t* row = bitmap->Row(y);
    for (int32_t i = 0; i < bitmap->stride; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    // The padding bits stay 0, as in every region bitmap.
    if (GBW & 7) row[row_bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - (GBW & 7)));
    for (int32_t i = row_bytes; i < bitmap->stride; ++i) row[i] = 0;
  }
  *region = bitmap;
  return JBIG2_STATUS_DONE;
}
