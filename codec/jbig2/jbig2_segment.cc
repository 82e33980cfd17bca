// Segment headers, the dispatch of segment data by type, and the handlers of
// the page-level segments, tables segments, generic regions and generic
// refinement regions (the dictionary, text and halftone handlers live beside
// their procedures).
#include "codec/jbig2/jbig2_segment.h"

#include <algorithm>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_pattern_dict.h"
#include "codec/jbig2/jbig2_refinement_region.h"
#include "codec/jbig2/jbig2_symbol_dict.h"

CJBig2_SegmentRecord::~CJBig2_SegmentRecord() {
  GetModule()->Free(referred);
  ClearResult();
}

void CJBig2_SegmentRecord::SetResult(JBig2ResultKind kind, void* object) {
  if (result) {
    switch (result_kind) {
      case JBIG2_RESULT_BITMAP:
        CJBig2_Bitmap::Destroy(static_cast<CJBig2_Bitmap*>(result));
        break;
      case JBIG2_RESULT_CODE_TABLE:
        CJBig2_CodeTable::Destroy(static_cast<CJBig2_CodeTable*>(result));
        break;
      case JBIG2_RESULT_SYMBOL_SET:
        CJBig2_SymbolSet::Destroy(static_cast<CJBig2_SymbolSet*>(result));
        break;
      case JBIG2_RESULT_PATTERN_SET:
        CJBig2_PatternSet::Destroy(static_cast<CJBig2_PatternSet*>(result));
        break;
      default:
        GetModule()->Free(result);
        break;
    }
  }
  result_kind = kind;
  result = object;
}

int32_t CJBig2_DocDecoder::ParseSegmentHeader(CJBig2_SegmentRecord* segment) {
  // T.88 7.2.
  auto too_short = [this] {
    GetModule()->ReportError("header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  uint8_t count_byte = 0;
  if (reader_->ReadInteger(&segment->number) != 0 || reader_->ReadByte(&segment->flags) != 0 ||
      reader_->ReadByte(&count_byte) != 0) {
    return too_short();
  }
  uint32_t count = count_byte >> 5;
  if (count == 7) {
    // The long form: a 4-byte field, then the retention flags.
    reader_->SetOffset(reader_->GetByteOffset() - 1);
    uint32_t word = 0;
    if (reader_->ReadInteger(&word) != 0) return too_short();
    count = word & 0x1FFFFFFF;
    if (count > CJBig2_SegmentRecord::kMaxReferred) {
      GetModule()->ReportError("Too many referred segments.");
      return JBIG2_ERROR_LIMIT;
    }
    const uint32_t retention_bytes = (count + 8) / 8;
    if (reader_->BytesLeft() < retention_bytes) return too_short();
    reader_->Advance(retention_bytes);
  }
  segment->referred_count = count;
  if (count > 0) {
    segment->referred = static_cast<uint32_t*>(GetModule()->AllocateArray(count, sizeof(uint32_t)));
    if (!segment->referred) {
      segment->referred_count = 0;
      return JBIG2_ERROR_FATAL;
    }
    const uint32_t size = segment->number <= 256 ? 1 : segment->number <= 65536 ? 2 : 4;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t value = 0;
      if (size == 1) {
        uint8_t byte = 0;
        if (reader_->ReadByte(&byte) != 0) return too_short();
        value = byte;
      } else if (size == 2) {
        uint16_t half = 0;
        if (reader_->ReadShort(&half) != 0) return too_short();
        value = half;
      } else if (reader_->ReadInteger(&value) != 0) {
        return too_short();
      }
      if (value >= segment->number) {
        GetModule()->ReportError("The referred segment number is greater than this segment number.");
        return too_short();
      }
      segment->referred[i] = value;
    }
  }
  if (segment->HasLongPageAssociation()) {
    if (reader_->ReadInteger(&segment->page_association) != 0) return too_short();
  } else {
    uint8_t page = 0;
    if (reader_->ReadByte(&page) != 0) return too_short();
    segment->page_association = page;
  }
  if (reader_->ReadInteger(&segment->data_length) != 0) return too_short();
  segment->data_offset = reader_->GetByteOffset();
  return JBIG2_SUCCESS;
}

bool CJBig2_DocDecoder::CheckInPage() {
  if (in_page_) return true;
  GetModule()->ReportError("segment syntax error.");
  return false;
}

int32_t CJBig2_DocDecoder::ParseSegmentData(CJBig2_SegmentRecord* segment, IZV_PauseCheck* pause) {
  switch (segment->GetType()) {
    case JBIG2_SYMBOL_DICTIONARY:
      return ParseSymbolDictSegment(segment);
    case JBIG2_INTERMEDIATE_TEXT_REGION:
    case JBIG2_IMMEDIATE_TEXT_REGION:
    case JBIG2_IMMEDIATE_LOSSLESS_TEXT_REGION:
      if (!CheckInPage()) return JBIG2_ERROR_FATAL;
      return ParseTextRegionSegment(segment);
    case JBIG2_PATTERN_DICTIONARY:
      return ParsePatternDictSegment(segment);
    case JBIG2_INTERMEDIATE_HALFTONE_REGION:
    case JBIG2_IMMEDIATE_HALFTONE_REGION:
    case JBIG2_IMMEDIATE_LOSSLESS_HALFTONE_REGION:
      if (!CheckInPage()) return JBIG2_ERROR_FATAL;
      return ParseHalftoneRegionSegment(segment);
    case JBIG2_INTERMEDIATE_GENERIC_REGION:
    case JBIG2_IMMEDIATE_GENERIC_REGION:
    case JBIG2_IMMEDIATE_LOSSLESS_GENERIC_REGION:
      if (!CheckInPage()) return JBIG2_ERROR_FATAL;
      return ParseGenericRegionSegment(segment, pause);
    case JBIG2_INTERMEDIATE_REFINEMENT_REGION:
    case JBIG2_IMMEDIATE_REFINEMENT_REGION:
    case JBIG2_IMMEDIATE_LOSSLESS_REFINEMENT_REGION:
      if (!CheckInPage()) return JBIG2_ERROR_FATAL;
      return ParseRefinementRegionSegment(segment);
    case JBIG2_PAGE_INFORMATION:
      return ParsePageInfo(segment);
    case JBIG2_END_OF_PAGE:
      in_page_ = false;
      return JBIG2_END_OF_PAGE_REACHED;
    case JBIG2_END_OF_STRIPE:
    case JBIG2_PROFILES:
    case JBIG2_EXTENSION:
      reader_->Advance(segment->data_length);
      return JBIG2_SUCCESS;
    case JBIG2_END_OF_FILE:
      return JBIG2_END_OF_FILE_REACHED;
    case JBIG2_TABLES:
      return ParseTableSegment(segment);
    default:
      return JBIG2_SUCCESS;
  }
}

int32_t CJBig2_DocDecoder::ParseRegionInfo(JBig2RegionInfo* info) {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  if (reader_->ReadInteger(&width) != 0 || reader_->ReadInteger(&height) != 0 || reader_->ReadInteger(&x) != 0 ||
      reader_->ReadInteger(&y) != 0 || reader_->ReadByte(&info->flags) != 0) {
    return JBIG2_ERROR_TOO_SHORT;
  }
  info->width = static_cast<int32_t>(width);
  info->height = static_cast<int32_t>(height);
  info->x = static_cast<int32_t>(x);
  info->y = static_cast<int32_t>(y);
  return JBIG2_SUCCESS;
}

bool CJBig2_DocDecoder::SelectTables(const CJBig2_SegmentRecord* segment, const TableField* fields, size_t count,
                                     CJBig2_StandardTables* standard) {
  int32_t user = 0;
  for (size_t i = 0; i < count; ++i) {
    const TableField& field = fields[i];
    if (!field.used) continue;
    if (field.value == field.user_value) {
      const CJBig2_SegmentRecord* tables = FindReferredSegment(segment, JBIG2_TABLES, user++);
      *field.table = tables ? tables->GetCodeTable() : nullptr;
      if (!*field.table) {
        GetModule()->ReportError("%s", field.missing);
        return false;
      }
    } else {
      *field.table = standard->Get(field.standard[field.value]);
      if (!*field.table) return false;
    }
  }
  return true;
}

bool CJBig2_DocDecoder::ComposeRegion(const CJBig2_Bitmap* region, const JBig2RegionInfo& info,
                                      const JBig2Rect* rows) {
  if (!page_ || !region) return true;
  if (CanPageGrow()) {
    // A page of unknown height grows to take the region, within the bitmap
    // size cap (beyond it the region is drawn clipped to the page as it is).
    // T.88 7.4.8.2: a page whose height is known keeps it, striped or not.
    const int64_t bottom = static_cast<int64_t>(info.y) + std::max(info.height, 0);
    if (bottom > page_->height && bottom <= INT32_MAX &&
        CJBig2_Bitmap::WithinLimits(page_->width, static_cast<int32_t>(bottom)) &&
        !page_->Expand(static_cast<int32_t>(bottom), page_infos_.back()->DefaultPixel())) {
      return false;  // out of memory or work
    }
    SetPageWork(static_cast<uint64_t>(page_->width) * static_cast<uint64_t>(page_->height));
  }
  if (!rows) {
    region->ComposeTo(page_, info.x, info.y, info.ComposeOp());
    return true;
  }
  const int64_t y = static_cast<int64_t>(info.y) + rows->top;
  if (y <= CJBig2_Bitmap::kMaxOffset) {
    region->ComposeRectTo(page_, info.x, static_cast<int32_t>(y), info.ComposeOp(), rows);
  }
  return true;
}

int32_t CJBig2_DocDecoder::ParsePageInfo(CJBig2_SegmentRecord* segment) {
  (void)segment;
  // T.88 7.4.8.
  CJBig2_PageInfo* info = JBig2_New<CJBig2_PageInfo>(GetModule());
  if (!info) return JBIG2_ERROR_FATAL;
  uint16_t striping = 0;
  if (reader_->ReadInteger(&info->width) != 0 || reader_->ReadInteger(&info->height) != 0 ||
      reader_->ReadInteger(&info->x_resolution) != 0 || reader_->ReadInteger(&info->y_resolution) != 0 ||
      reader_->ReadByte(&info->flags) != 0 || reader_->ReadShort(&striping) != 0) {
    JBig2_Free(info);
    GetModule()->ReportError("segment data too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  info->striped = (striping & 0x8000) != 0;
  info->max_stripe_size = striping & 0x7FFF;
  if (info->height == CJBig2_PageInfo::kUnknownHeight && !info->striped) {
    GetModule()->ReportWarning("page height = 0xffffffff buf stripe field is 0");
    info->striped = true;
  }
  bool fill = buffer_mode_ || info->DefaultPixel();
  if (!buffer_mode_) {
    const uint32_t height =
        info->height == CJBig2_PageInfo::kUnknownHeight ? info->max_stripe_size : info->height;
    const auto page_width = static_cast<int32_t>(info->width);
    const auto page_height = static_cast<int32_t>(height);
    if (page_ && page_handed_out_) {
      // A second page information segment replaces the page, but the block
      // of this one is the caller's (a paused file decode handed it out): it
      // is filled anew when the sizes agree, and never released under the
      // caller.
      if (page_->width != page_width || page_->height != page_height) {
        JBig2_Free(info);
        GetModule()->ReportError("segment syntax error.");
        return JBIG2_ERROR_FATAL;
      }
      fill = true;
    } else {
      // A page made before goes first, so two pages are never held at once.
      CJBig2_Bitmap::Destroy(page_);
      page_ = nullptr;
      if (page_width > 0 && page_height > 0) {
        SetPageWork(static_cast<uint64_t>(page_width) * static_cast<uint64_t>(page_height));
      }
      page_ = CJBig2_Bitmap::Create(GetModule(), page_width, page_height);
      // A page too large has no pixels and draws nothing; one that fits but
      // could not be allocated ends the decode.
      if (!page_ || (!page_->HasPixels() && CJBig2_Bitmap::WithinLimits(page_width, page_height))) {
        JBig2_Free(info);
        return JBIG2_ERROR_FATAL;
      }
    }
  }
  // A page of its own is new and white already.
  if (page_ && fill) page_->Fill(info->DefaultPixel());
  if (!page_infos_.Append(info)) {
    JBig2_Free(info);
    return JBIG2_ERROR_FATAL;
  }
  in_page_ = true;
  return JBIG2_SUCCESS;
}

int32_t CJBig2_DocDecoder::ParseTableSegment(CJBig2_SegmentRecord* segment) {
  CJBig2_CodeTable* table = CJBig2_CodeTable::CreateFromSegment(GetModule(), reader_);
  if (!table || !table->IsValid()) {
    CJBig2_CodeTable::Destroy(table);
    return JBIG2_ERROR_FATAL;
  }
  segment->SetResult(JBIG2_RESULT_CODE_TABLE, table);
  reader_->AlignByte();
  return JBIG2_SUCCESS;
}

int32_t CJBig2_DocDecoder::RowsOnPage(const JBig2RegionInfo& info) const {
  if (!page_ || (!page_->HasPixels() && !CanPageGrow())) return 0;
  // Composition draws nothing beyond its offset limit, nor left or right of
  // the page.
  constexpr int32_t kLimit = CJBig2_Bitmap::kMaxOffset;
  if (info.x < -kLimit || info.x > kLimit || info.y < -kLimit || info.y > kLimit) return 0;
  if (info.x >= page_->width || static_cast<int64_t>(info.x) + info.width <= 0) return 0;
  int64_t bottom = page_->height;
  const int64_t region_bottom = static_cast<int64_t>(info.y) + std::max(info.height, 0);
  if (CanPageGrow() && region_bottom <= INT32_MAX &&
      CJBig2_Bitmap::WithinLimits(page_->width, static_cast<int32_t>(region_bottom))) {
    bottom = std::max(bottom, region_bottom);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(bottom - info.y, 0, std::max(info.height, 0)));
}

bool CJBig2_DocDecoder::FindUnknownLengthEnd(CJBig2_SegmentRecord* segment, bool mmr, JBig2RegionInfo* info) {
  // The coded data ends with 0x00 0x00 (MMR) or 0xFF 0xAC (arithmetic),
  // then the number of rows coded, 4 bytes. An arithmetic coder follows
  // 0xFF with a byte below 0x90, so the arithmetic marker is the first such
  // pair. T.6 codes never hold 16 zero bits in a row, but the last byte of
  // the data may be 0 (the end of a code and the padding after it): of the
  // two places a zero run then leaves for the marker, the one whose row
  // count is not 0 is taken. A row count is never above the declared height.
  const uint8_t* data = reader_->GetData();
  const uint32_t size = reader_->GetSize();
  const auto rows_at = [&](uint32_t marker) -> uint32_t {
    if (size - marker < 6) return UINT32_MAX;
    return static_cast<uint32_t>(data[marker + 2]) << 24 | static_cast<uint32_t>(data[marker + 3]) << 16 |
           static_cast<uint32_t>(data[marker + 4]) << 8 | data[marker + 5];
  };
  const auto height = static_cast<uint32_t>(info->height);
  for (uint32_t i = reader_->GetByteOffset(); i + 1 < size; ++i) {
    if (mmr ? (data[i] != 0x00 || data[i + 1] != 0x00) : (data[i] != 0xFF || data[i + 1] != 0xAC)) continue;
    uint32_t marker = i;
    if (mmr && rows_at(i) == 0 && i + 2 < size && data[i + 2] == 0x00 && rows_at(i + 1) != 0 &&
        rows_at(i + 1) <= height) {
      marker = i + 1;
    }
    const uint32_t rows = rows_at(marker);
    if (rows == UINT32_MAX) return false;
    if (mmr && rows > height) continue;
    info->height = static_cast<int32_t>(std::min(rows, height));
    segment->data_length = marker + 6 - segment->data_offset;
    return true;
  }
  return false;
}

int32_t CJBig2_DocDecoder::ParseGenericRegionSegment(CJBig2_SegmentRecord* segment, IZV_PauseCheck* pause) {
  // T.88 7.4.6.
  auto too_short = [this] {
    GetModule()->ReportError("generic region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  JBig2RegionInfo info;
  uint8_t flags = 0;
  if (ParseRegionInfo(&info) != JBIG2_SUCCESS || reader_->ReadByte(&flags) != 0) return too_short();
  if (info.width < 0 || info.height < 0) {
    GetModule()->ReportError("generic region segment : wrong data.");
    return JBIG2_ERROR_WRONG_DATA;
  }
  CJBig2_GenericRegionProc proc(GetModule());
  proc.MMR = flags & 1;
  proc.GBTEMPLATE = (flags >> 1) & 3;
  proc.TPGDON = (flags >> 3) & 1;
  if (!proc.MMR && !ReadAtPixels(proc.GBAT, proc.GBTEMPLATE == 0 ? 8 : 2)) return too_short();
  if (segment->data_length == 0xFFFFFFFF && !FindUnknownLengthEnd(segment, proc.MMR, &info)) {
    GetModule()->ReportError("generic region segment : end of data not found.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  const bool immediate = segment->GetType() != JBIG2_INTERMEDIATE_GENERIC_REGION;
  if (immediate && info.width > 0 && info.height > 0) {
    // Rows below the page are never drawn, and nothing after them in the
    // segment depends on them (its length says where the next begins): they
    // are not decoded, nor held.
    info.height = RowsOnPage(info);
    if (info.height == 0) return JBIG2_SUCCESS;
  }
  proc.GBW = info.width;
  proc.GBH = info.height;
  CJBig2_Bitmap* region = nullptr;
  if (proc.MMR) {
    if (proc.DecodeMMR(&region, reader_) != JBIG2_STATUS_DONE || !region) return JBIG2_ERROR_FATAL;
    reader_->AlignByte();
  } else {
    CJBig2_ArithContext* contexts = JBig2_NewContexts(GetModule(), JBig2_GenericContextCount(proc.GBTEMPLATE));
    if (!contexts) return JBIG2_ERROR_FATAL;
    CJBig2_MQDecoder decoder(GetModule(), reader_);
    // At each pause the rows decoded so far go into the page; decoding then
    // goes on at once, so the segment is whole when this returns.
    int32_t status = proc.StartDecode(&region, &decoder, contexts, pause);
    while (status == JBIG2_STATUS_PAUSED) {
      if (immediate && !ComposeRegion(region, info, &proc.GetBand())) {
        status = JBIG2_STATUS_FAILED;
        break;
      }
      status = proc.ContinueDecode(pause);
    }
    decoder.UpdateReader();
    GetModule()->Free(contexts);
    if (status != JBIG2_STATUS_DONE || !region) {
      CJBig2_Bitmap::Destroy(region);
      status_ = JBIG2_STATUS_FAILED;
      return JBIG2_ERROR_FATAL;
    }
  }
  if (immediate) {
    // Arithmetic decoding composed every band but its last as it paused.
    const bool composed = ComposeRegion(region, info, proc.MMR ? nullptr : &proc.GetBand());
    CJBig2_Bitmap::Destroy(region);
    return composed ? JBIG2_SUCCESS : JBIG2_ERROR_FATAL;
  }
  segment->SetResult(JBIG2_RESULT_BITMAP, region);
  return JBIG2_SUCCESS;
}

int32_t CJBig2_DocDecoder::ParseRefinementRegionSegment(CJBig2_SegmentRecord* segment) {
  // T.88 7.4.7.
  auto too_short = [this] {
    GetModule()->ReportError("generic refinement region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  JBig2RegionInfo info;
  uint8_t flags = 0;
  if (ParseRegionInfo(&info) != JBIG2_SUCCESS || reader_->ReadByte(&flags) != 0) return too_short();
  CJBig2_RefinementRegionProc proc(GetModule());
  proc.GRTEMPLATE = flags & 1;
  proc.TPGRON = (flags >> 1) & 1;
  if (proc.GRTEMPLATE == 0 && !ReadAtPixels(proc.GRAT, 4)) return too_short();
  const bool immediate = segment->GetType() != JBIG2_INTERMEDIATE_REFINEMENT_REGION;
  if (immediate && info.width > 0 && info.height > 0 && segment->data_length != 0xFFFFFFFF) {
    // Rows below the page are decoded last and never drawn.
    info.height = RowsOnPage(info);
    if (info.height == 0) return JBIG2_SUCCESS;
  }
  proc.GRW = info.width;
  proc.GRH = info.height;
  CJBig2_Bitmap* own_reference = nullptr;
  if (segment->referred_count == 0) {
    // The page under the region; pixels outside the page read 0.
    if (page_ && info.width > 0 && info.height > 0) {
      own_reference = page_->SubImage(info.x, info.y, info.width, info.height);
      if (!own_reference || !own_reference->HasPixels()) {
        CJBig2_Bitmap::Destroy(own_reference);
        return JBIG2_ERROR_FATAL;
      }
    }
    proc.GRREFERENCE = own_reference;
  } else {
    const CJBig2_SegmentRecord* found = nullptr;
    for (uint32_t i = 0; i < segment->referred_count && !found; ++i) {
      const CJBig2_SegmentRecord* referred = FindSegment(segment->referred[i]);
      if (!referred) {
        GetModule()->ReportError("generic refinement region segment : can't find refered to segments");
        return JBIG2_ERROR_FATAL;
      }
      if (JBig2_IsIntermediateRegion(referred->GetType())) found = referred;
    }
    // The region must be there and decoded (with random-access organisation
    // a segment may refer to one whose data comes later).
    if (!found || !found->GetBitmap()) {
      GetModule()->ReportError("generic refinement region segment : can't find refered to intermediate region");
      return JBIG2_ERROR_FATAL;
    }
    proc.GRREFERENCE = found->GetBitmap();
  }
  CJBig2_ArithContext* contexts = JBig2_NewContexts(GetModule(), JBig2_RefinementContextCount(proc.GRTEMPLATE));
  if (!contexts) {
    CJBig2_Bitmap::Destroy(own_reference);
    return JBIG2_ERROR_FATAL;
  }
  CJBig2_MQDecoder decoder(GetModule(), reader_);
  CJBig2_Bitmap* region = proc.Decode(&decoder, contexts);
  decoder.UpdateReader();
  GetModule()->Free(contexts);
  CJBig2_Bitmap::Destroy(own_reference);
  if (!region) return JBIG2_ERROR_FATAL;
  if (immediate) {
    const bool composed = ComposeRegion(region, info);
    CJBig2_Bitmap::Destroy(region);
    return composed ? JBIG2_SUCCESS : JBIG2_ERROR_FATAL;
  }
  segment->SetResult(JBIG2_RESULT_BITMAP, region);
  return JBIG2_SUCCESS;
}
