// The halftone region decoding procedure and the handler of halftone region
// segments.
#include "codec/jbig2/jbig2_halftone_region.h"

#include <algorithm>
#include <cmath>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_gray_scale.h"
#include "codec/jbig2/jbig2_pattern_dict.h"

uint64_t CJBig2_HalftoneRegionProc::MaxCellsTouching(int64_t width, int64_t height, uint32_t pattern_width,
                                                     uint32_t pattern_height, uint16_t hrx, uint16_t hry) {
  // T.88 6.6.5.2 puts the cells on a square lattice of spacing
  // sqrt(HRX^2 + HRY^2) / 256 pixels. A cell touches the area only from a
  // position in a (width + HPW) x (height + HPH) rectangle (a pixel more
  // each way for the rounding down); the rectangle lies in a square aligned
  // with the lattice whose side is its diagonal, and such a square holds at
  // most (floor(side / spacing) + 1)^2 lattice points. A grid finer than a
  // pixel only stacks patterns on the same pixels: it counts as one cell a
  // pixel.
  const double length = std::sqrt(static_cast<double>(hrx) * hrx + static_cast<double>(hry) * hry);
  const double spacing = std::max(1.0, length / 256);
  const double w = static_cast<double>(std::max<int64_t>(width, 0)) + pattern_width + 2;
  const double h = static_cast<double>(std::max<int64_t>(height, 0)) + pattern_height + 2;
  const double n = std::floor(std::sqrt(w * w + h * h) / spacing) + 2;  // one more for the rounding of doubles
  const double cells = n * n;
  return cells >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(cells);
}

CJBig2_Bitmap* CJBig2_HalftoneRegionProc::DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts) {
  return Decode(decoder, contexts, nullptr);
}

CJBig2_Bitmap* CJBig2_HalftoneRegionProc::DecodeMMR(CJBig2_BitReader* reader) { return Decode(nullptr, nullptr, reader); }

CJBig2_Bitmap* CJBig2_HalftoneRegionProc::Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts,
                                                 CJBig2_BitReader* reader) {
  // T.88 6.6.5.
  CJBig2_Module* module = GetModule();
  if (HBW < 0 || HBH < 0 || HNUMPATS == 0 || !HPATS) return nullptr;
  CJBig2_Bitmap* region = CJBig2_Bitmap::Create(module, HBW, HBH);
  if (!region) return nullptr;
  if (HBW > 0 && HBH > 0 && !region->HasPixels()) {
    CJBig2_Bitmap::Destroy(region);
    return nullptr;
  }
  region->Fill(HDEFPIXEL);
  // Grid points whose pattern lies wholly outside the region are skipped.
  CJBig2_Bitmap* skip = nullptr;
  if (!HMMR && HENABLESKIP) {
    if (HGW > INT32_MAX || HGH > INT32_MAX) {
      CJBig2_Bitmap::Destroy(region);
      return nullptr;
    }
    skip = CJBig2_Bitmap::Create(module, static_cast<int32_t>(HGW), static_cast<int32_t>(HGH));
    if (!skip || !skip->HasPixels()) {
      CJBig2_Bitmap::Destroy(skip);
      CJBig2_Bitmap::Destroy(region);
      return nullptr;
    }
    for (uint32_t mg = 0; mg < HGH; ++mg) {
      for (uint32_t ng = 0; ng < HGW; ++ng) {
        const int64_t x = GridX(mg, ng);
        const int64_t y = GridY(mg, ng);
        if (x + HPW <= 0 || y + HPH <= 0 || x >= HBW || y >= HBH) {
          skip->SetPixel(static_cast<int32_t>(ng), static_cast<int32_t>(mg), 1);
        }
      }
    }
  }
  uint8_t bpp = 1;
  while ((uint64_t{1} << bpp) < HNUMPATS) ++bpp;
  CJBig2_GrayScaleProc gray(module);
  gray.GSMMR = HMMR;
  gray.GSUSESKIP = skip != nullptr;
  gray.GSKIP = skip;
  gray.GSBPP = bpp;
  gray.GSW = HGW;
  gray.GSH = HGH;
  gray.GSTEMPLATE = HTEMPLATE;
  uint32_t* values = HMMR ? gray.DecodeMMR(reader) : gray.DecodeArith(decoder, contexts);
  CJBig2_Bitmap::Destroy(skip);
  if (!values) {
    CJBig2_Bitmap::Destroy(region);
    return nullptr;
  }
  for (uint32_t mg = 0; mg < HGH && !module->IsWorkExhausted(); ++mg) {
    for (uint32_t ng = 0; ng < HGW; ++ng) {
      const int64_t x = GridX(mg, ng);
      const int64_t y = GridY(mg, ng);
      // Composition draws nothing beyond its offset limit.
      if (x < -CJBig2_Bitmap::kMaxOffset || x > CJBig2_Bitmap::kMaxOffset || y < -CJBig2_Bitmap::kMaxOffset ||
          y > CJBig2_Bitmap::kMaxOffset) {
        continue;
      }
      uint32_t value = values[static_cast<size_t>(mg) * HGW + ng];
      if (value >= HNUMPATS) value = HNUMPATS - 1;
      if (const CJBig2_Bitmap* pattern = HPATS[value]) {
        pattern->ComposeTo(region, static_cast<int32_t>(x), static_cast<int32_t>(y), HCOMBOP);
      }
    }
  }
  module->Free(values);
  if (module->IsWorkExhausted()) {
    CJBig2_Bitmap::Destroy(region);
    return nullptr;
  }
  return region;
}

int32_t CJBig2_DocDecoder::ParseHalftoneRegionSegment(CJBig2_SegmentRecord* segment) {
  // T.88 7.4.5.
  CJBig2_Module* module = GetModule();
  JBig2RegionInfo info;
  uint8_t flags = 0;
  uint32_t grid_x = 0;
  uint32_t grid_y = 0;
  CJBig2_HalftoneRegionProc proc(module);
  if (ParseRegionInfo(&info) != JBIG2_SUCCESS || reader_->ReadByte(&flags) != 0 ||
      reader_->ReadInteger(&proc.HGW) != 0 || reader_->ReadInteger(&proc.HGH) != 0 ||
      reader_->ReadInteger(&grid_x) != 0 || reader_->ReadInteger(&grid_y) != 0 || reader_->ReadShort(&proc.HRX) != 0 ||
      reader_->ReadShort(&proc.HRY) != 0) {
    module->ReportError("halftone region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  proc.HBW = info.width;
  proc.HBH = info.height;
  proc.HMMR = flags & 1;
  proc.HTEMPLATE = (flags >> 1) & 3;
  proc.HENABLESKIP = (flags >> 3) & 1;
  proc.HCOMBOP = (flags >> 4) & 7;
  proc.HDEFPIXEL = (flags >> 7) & 1;
  proc.HGX = static_cast<int32_t>(grid_x);
  proc.HGY = static_cast<int32_t>(grid_y);
  if (segment->referred_count != 1) {
    module->ReportError("halftone region segment : refered to segment count not equals 1");
    return JBIG2_ERROR_FATAL;
  }
  const CJBig2_SegmentRecord* dictionary = FindSegment(segment->referred[0]);
  if (!dictionary || dictionary->GetType() != JBIG2_PATTERN_DICTIONARY) {
    module->ReportError("halftone region segment : refered to segment is not pattern dict");
    return JBIG2_ERROR_FATAL;
  }
  const CJBig2_PatternSet* patterns = dictionary->GetPatternSet();
  if (!patterns || patterns->count == 0 || !patterns->patterns[0]) {
    module->ReportError("halftone region segment : has no patterns input");
    return JBIG2_ERROR_FATAL;
  }
  proc.HNUMPATS = patterns->count;
  proc.HPATS = patterns->patterns;
  proc.HPW = static_cast<uint8_t>(patterns->patterns[0]->width);
  proc.HPH = static_cast<uint8_t>(patterns->patterns[0]->height);
  const bool immediate = segment->GetType() != JBIG2_INTERMEDIATE_HALFTONE_REGION;
  // The area the grid has to reach: the region, and of an immediate region
  // only what reaches the page.
  int64_t reach_width = std::max(info.width, 0);
  int64_t reach_height = std::max(info.height, 0);
  if (immediate && info.width > 0 && info.height > 0) {
    const int64_t left = std::max<int64_t>(0, -static_cast<int64_t>(info.x));
    const int64_t top = std::max<int64_t>(0, -static_cast<int64_t>(info.y));
    reach_height = RowsOnPage(info) - top;
    reach_width = page_ ? std::min<int64_t>(info.width, static_cast<int64_t>(page_->width) - info.x) - left : 0;
    // Nothing of it shows, and its length says where the next segment begins.
    if ((reach_width <= 0 || reach_height <= 0) && segment->data_length != 0xFFFFFFFF) return JBIG2_SUCCESS;
  }
  if (static_cast<uint64_t>(proc.HGW) * proc.HGH >
      CJBig2_HalftoneRegionProc::MaxCellsTouching(reach_width, reach_height, proc.HPW, proc.HPH, proc.HRX, proc.HRY)) {
    module->ReportError("halftone region segment : grid larger than the region it draws.");
    return JBIG2_ERROR_LIMIT;
  }
  CJBig2_Bitmap* region = nullptr;
  if (proc.HMMR) {
    region = proc.DecodeMMR(reader_);
    if (!region) return JBIG2_ERROR_FATAL;
    reader_->AlignByte();
  } else {
    CJBig2_ArithContext* contexts = JBig2_NewContexts(module, JBig2_GenericContextCount(proc.HTEMPLATE));
    if (!contexts) return JBIG2_ERROR_FATAL;
    CJBig2_MQDecoder decoder(module, reader_);
    region = proc.DecodeArith(&decoder, contexts);
    module->Free(contexts);
    if (!region) return JBIG2_ERROR_FATAL;
    decoder.UpdateReader();
  }
  if (!immediate) {
    segment->SetResult(JBIG2_RESULT_BITMAP, region);
    return JBIG2_SUCCESS;
  }
  const bool composed = ComposeRegion(region, info);
  CJBig2_Bitmap::Destroy(region);
  return composed ? JBIG2_SUCCESS : JBIG2_ERROR_FATAL;
}
