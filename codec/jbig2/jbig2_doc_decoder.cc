/*
 * Drives decoding of one JBIG2 stream. A Start call sets the work limit, decodes any global
 * segments through a nested embedded decoder, and then runs Continue. Continue dispatches on
 * resume_ to the sequential pass, or to the random-access pair of a header pass followed by a data
 * pass. Each pass appends parsed segments to segments_ and may stop at a segment boundary,
 * recording where to resume so a later Continue picks up there. FindSegment and
 * FindReferredSegment let segment handlers reach earlier segments, global ones first. Ownership of
 * page_ moves to the caller once it is handed out, which the destructor and StartIntoBuffer
 * respect.
 */
#include "codec/jbig2/jbig2_doc_decoder.h"

#include <algorithm>

namespace {

// The file id of T.88 D.4.1.
const uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// A sequential pass stops when fewer bytes remain than the shortest header.
constexpr uint32_t kMinHeaderSize = 11;

}  // namespace

CJBig2_DocDecoder::CJBig2_DocDecoder(CJBig2_Module* module, int32_t organisation, IZV_PauseCheck* pause)
    : CJBig2_Object(module), organisation_(organisation), segments_(module), page_infos_(module), pause_(pause) {}

CJBig2_DocDecoder::~CJBig2_DocDecoder() {
  Destroy(global_decoder_);
  for (uint32_t i = 0; i < page_infos_.size(); ++i) JBig2_Free(page_infos_[i]);
  // A page in buffer mode is only a non-owning wrapper, so destroying it leaves the caller's
  // pixels alone. A page handed out to the caller belongs to them and is skipped.
  if (buffer_mode_ || !page_handed_out_) CJBig2_Bitmap::Destroy(page_);
  JBig2_Free(reader_);
  for (uint32_t i = 0; i < segments_.size(); ++i) CJBig2_SegmentRecord::Destroy(segments_[i]);
}

CJBig2_DocDecoder* CJBig2_DocDecoder::Create(CJBig2_Module* module, const uint8_t* global_data, uint32_t global_size,
                                             const uint8_t* data, uint32_t size, int32_t organisation,
                                             IZV_PauseCheck* pause) {
  CJBig2_DocDecoder* decoder = JBig2_New<CJBig2_DocDecoder>(module, organisation, pause);
  if (!decoder) return nullptr;
  if (global_data && global_size != 0) {
    // The globals get the same module, so their work and errors count against this decoder's
    // limit. They are always read as an embedded stream with no pause object.
    decoder->global_decoder_ = Create(module, nullptr, 0, global_data, global_size, kEmbedded, nullptr);
    if (!decoder->global_decoder_) {
      Destroy(decoder);
      return nullptr;
    }
  }
  // An oversized block is given a size of 0, so every read on it fails at once and no pass touches
  // its bytes.
  decoder->reader_ = JBig2_New<CJBig2_BitReader>(module, data, size > kMaxDataSize ? 0 : size);
  if (!decoder->reader_) {
    Destroy(decoder);
    return nullptr;
  }
  return decoder;
}

void CJBig2_DocDecoder::Destroy(CJBig2_DocDecoder* decoder) { JBig2_Free(decoder); }

void CJBig2_DocDecoder::SetPageWork(uint64_t pixels) {
  // Capping the pixel count keeps kWorkAllowance + pixels * 24 within 64 bits. A 1000 by 1000 page
  // gets 2^26 + 24,000,000.
  const uint64_t most = (UINT64_MAX - kWorkAllowance) / kWorkPerPagePixel;
  GetModule()->SetWorkLimit(kWorkAllowance + std::min(pixels, most) * kWorkPerPagePixel);
}

int32_t CJBig2_DocDecoder::CheckWork(int32_t result) {
  // Negative results are failures already and pass through unchanged. Any other result becomes
  // JBIG2_ERROR_LIMIT once the work is used up, so a segment that finishes after using up the work
  // is not taken as good.
  if (result < 0 || !GetModule()->IsWorkExhausted()) return result;
  GetModule()->ReportError("decoding work out of proportion to the page.");
  return JBIG2_ERROR_LIMIT;
}

int32_t CJBig2_DocDecoder::StartFirstPage(CJBig2_Bitmap** page, IZV_PauseCheck* pause) {
  // No page size is known yet, so only the fixed allowance applies until a page information
  // segment raises it.
  SetPageWork(0);
  if (global_decoder_) {
    // The globals are decoded with no pause object, so they are finished before the page's own
    // segments start.
    const int32_t result = global_decoder_->DecodeSequential(nullptr);
    if (result != JBIG2_SUCCESS) {
      status_ = JBIG2_STATUS_FAILED;
      *page = nullptr;
      return result;
    }
  }
  resume_ = kResumeStart;
  buffer_mode_ = false;
  const int32_t result = Continue(pause);
  *page = page_;
  // Handed out also on a pause, so from here on the destructor leaves the bitmap to the caller.
  page_handed_out_ = page_ != nullptr;
  return result;
}

CJBig2_Bitmap* CJBig2_DocDecoder::TakePage() {
  if (buffer_mode_ || page_handed_out_ || !page_) return nullptr;
  page_handed_out_ = true;
  return page_;
}

int32_t CJBig2_DocDecoder::StartIntoBuffer(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch,
                                           IZV_PauseCheck* pause) {
  // The buffer's size is known before any segment is read, so the limit covers the whole page from
  // the start.
  SetPageWork(width > 0 && height > 0 ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 0);
  if (global_decoder_) {
    const int32_t result = global_decoder_->DecodeSequential(nullptr);
    if (result != JBIG2_SUCCESS) {
      status_ = JBIG2_STATUS_FAILED;
      return result;
    }
  }
  // A page already given to the caller by StartFirstPage is dropped without being freed; any other
  // earlier page, wrapper or owned, is destroyed next.
  if (!buffer_mode_ && page_handed_out_) page_ = nullptr;  // the caller's now
  CJBig2_Bitmap::Destroy(page_);
  // Wrap returns a bitmap without pixels, not null, when the buffer is too small; null here means
  // only that the object could not be allocated.
  page_ = CJBig2_Bitmap::Wrap(GetModule(), width, height, pitch, buffer);
  if (!page_) {
    status_ = JBIG2_STATUS_FAILED;
    return JBIG2_ERROR_FATAL;
  }
  resume_ = kResumeStart;
  buffer_mode_ = true;
  // A pause before any data still leaves resume_ at kResumeStart, so Continue begins the decode
  // from the file header or first segment.
  if (pause && pause->ShouldPause()) {
    status_ = JBIG2_STATUS_PAUSED;
    return JBIG2_SUCCESS;
  }
  return Continue(pause);
}

int32_t CJBig2_DocDecoder::Continue(IZV_PauseCheck* pause) {
  status_ = JBIG2_STATUS_WORKING;
  int32_t result = JBIG2_SUCCESS;
  switch (resume_) {
    case kResumeSequential:
      result = DecodeSequential(pause);
      // Each pass that pauses sets resume_ itself, so the case here picks up exactly where it
      // stopped.
      break;
    case kResumeHeaderPass:
      result = ReadSegmentHeaders(pause);
      break;
    case kResumeDataPass:
      result = DecodeSegmentList(pause);
      break;
    case kResumeDone:
      status_ = JBIG2_STATUS_DONE;
      return JBIG2_SUCCESS;
    case kResumeStart:
      switch (organisation_) {
        case kFile:
          // ParseFileHeader replaces organisation_ with kSequential or kRandomAccess, so the next
          // line picks the pass the header names.
          result = ParseFileHeader();
          if (result != JBIG2_SUCCESS) break;
          result = organisation_ == kSequential ? DecodeSequential(pause) : ReadSegmentHeaders(pause);
          break;
        case kSequential:
        case kEmbedded:
          result = DecodeSequential(pause);
          break;
        case kRandomAccess:
          result = ReadSegmentHeaders(pause);
          break;
        default:
          status_ = JBIG2_STATUS_FAILED;
          return JBIG2_ERROR_ORGANISATION;
      }
      break;
    // kResumeCreated lands here: Continue called before either Start fails instead of decoding.
    default:  // not started
      status_ = JBIG2_STATUS_FAILED;
      return JBIG2_ERROR_ORGANISATION;
  }
  // A paused pass has already stored its resume point; marking it done here would lose it.
  if (status_ == JBIG2_STATUS_PAUSED) return result;
  resume_ = kResumeDone;
  if (result == JBIG2_SUCCESS) {
    status_ = JBIG2_STATUS_DONE;
    return JBIG2_SUCCESS;
  }
  status_ = JBIG2_STATUS_FAILED;
  return result;
}

int32_t CJBig2_DocDecoder::ParseFileHeader() {
  if (reader_->BytesLeft() < 8) {
    GetModule()->ReportError("file header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  const uint8_t* id = reader_->GetPointer();
  for (int i = 0; i < 8; ++i) {
    if (id[i] != kFileId[i]) {
      GetModule()->ReportError("not jbig2 file");
      return JBIG2_ERROR_NOT_JBIG2;
    }
  }
  reader_->Advance(8);
  uint8_t flags = 0;
  if (reader_->ReadByte(&flags) != 0) {
    GetModule()->ReportError("file header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  // Flag bit 1 clear means a 4-byte page count follows; bit 0 then picks the organisation. With
  // flags 0x01, the count is read and the file is sequential.
  if (!(flags & 2)) {
    // The number of pages; only the first page is decoded.
    uint32_t pages = 0;
    if (reader_->ReadInteger(&pages) != 0) {
      GetModule()->ReportError("file header too short.");
      return JBIG2_ERROR_TOO_SHORT;
    }
  }
  organisation_ = (flags & 1) ? kSequential : kRandomAccess;
  return JBIG2_SUCCESS;
}

uint64_t CJBig2_DocDecoder::NextDataOffset(const CJBig2_SegmentRecord* segment, uint64_t data_start) const {
  // An unknown length (an immediate generic region, T.88 7.2.7) ends with a
  // 4-byte row count after where its handler stopped. Lengths are added in
  // 64 bits, so one near 0xFFFFFFFF cannot wrap the position backwards.
  if (segment->data_length == 0xFFFFFFFF) return static_cast<uint64_t>(reader_->GetByteOffset()) + 4;
  // With data_start = 100 and a length of 50, the next segment starts at byte 150. SetOffset later
  // clamps a position past the end.
  return data_start + segment->data_length;
}

int32_t CJBig2_DocDecoder::DecodeSequential(IZV_PauseCheck* pause) {
  // An empty stream reports the end of file rather than success, so callers can tell it from a
  // stream of segments.
  if (reader_->BytesLeft() == 0) return JBIG2_END_OF_FILE_REACHED;
  while (reader_->BytesLeft() >= kMinHeaderSize) {
    CJBig2_SegmentRecord* segment = JBig2_New<CJBig2_SegmentRecord>(GetModule());
    if (!segment) return JBIG2_ERROR_FATAL;
    int32_t result = ParseSegmentHeader(segment);
    if (result != JBIG2_SUCCESS) {
      CJBig2_SegmentRecord::Destroy(segment);
      return result;
    }
    const uint64_t data_start = reader_->GetByteOffset();
    // A generic region that pauses composes the rows it has and goes on at
    // once: control comes back here only at segment boundaries.
    result = CheckWork(ParseSegmentData(segment, pause));
    // The end of a page or of the file ends the pass with success; that segment is dropped, not
    // kept in segments_.
    if (result == JBIG2_END_OF_PAGE_REACHED || result == JBIG2_END_OF_FILE_REACHED) {
      CJBig2_SegmentRecord::Destroy(segment);
      return JBIG2_SUCCESS;
    }
    if (result != JBIG2_SUCCESS || !segments_.Append(segment)) {
      CJBig2_SegmentRecord::Destroy(segment);
      return result != JBIG2_SUCCESS ? result : JBIG2_ERROR_FATAL;
    }
    // The position comes from the declared length, not from where the handler stopped, so a
    // handler that read too little or too much cannot shift the next header.
    reader_->SetOffset(NextDataOffset(segment, data_start));
    // The pause is taken after the offset is set, so resuming starts at the next header. No pause
    // is taken before a page exists or when no data is left.
    if (reader_->BytesLeft() > 0 && page_ && pause && pause->ShouldPause()) {
      status_ = JBIG2_STATUS_PAUSED;
      resume_ = kResumeSequential;
      return JBIG2_SUCCESS;
    }
  }
  return JBIG2_SUCCESS;
}

int32_t CJBig2_DocDecoder::ReadSegmentHeaders(IZV_PauseCheck* pause) {
  while (reader_->BytesLeft() > kMinHeaderSize) {
    CJBig2_SegmentRecord* segment = JBig2_New<CJBig2_SegmentRecord>(GetModule());
    if (!segment) return JBIG2_ERROR_FATAL;
    const int32_t result = ParseSegmentHeader(segment);
    if (result != JBIG2_SUCCESS) {
      CJBig2_SegmentRecord::Destroy(segment);
      return result;
    }
    // The end-of-file segment ends the header list and is not stored, so the data pass never sees
    // it.
    if (segment->GetType() == JBIG2_END_OF_FILE) {
      CJBig2_SegmentRecord::Destroy(segment);
      break;
    }
    if (!segments_.Append(segment)) {
      CJBig2_SegmentRecord::Destroy(segment);
      return JBIG2_ERROR_FATAL;
    }
    // Only a decoder built with a pause object pauses here; the nested globals decoder has none
    // and reads all its headers at once.
    if (pause && pause_ && pause->ShouldPause()) {
      status_ = JBIG2_STATUS_PAUSED;
      resume_ = kResumeHeaderPass;
      return JBIG2_SUCCESS;
    }
  }
  // The data parts follow the headers, in the same order (T.88 D.2).
  next_index_ = 0;
  // In random access, all data parts come after the last header, so the first data part begins
  // here.
  next_data_offset_ = reader_->GetByteOffset();
  return DecodeSegmentList(pause);
}

int32_t CJBig2_DocDecoder::DecodeSegmentList(IZV_PauseCheck* pause) {
  // next_index_ and next_data_offset_ live in the decoder so that a paused data pass resumes at
  // the same segment and byte.
  while (next_index_ < segments_.size()) {
    CJBig2_SegmentRecord* segment = segments_[next_index_];
    // Each segment's data starts where the one before ends by its length,
    // whatever its handler read.
    reader_->SetOffset(next_data_offset_);
    // The start is recorded in the segment, so NextDataOffset and any handler that needs it use
    // the same base.
    segment->data_offset = reader_->GetByteOffset();
    const int32_t result = CheckWork(ParseSegmentData(segment, pause));
    if (result == JBIG2_END_OF_PAGE_REACHED || result == JBIG2_END_OF_FILE_REACHED) return JBIG2_SUCCESS;
    if (result != JBIG2_SUCCESS) return result;
    next_data_offset_ = NextDataOffset(segment, segment->data_offset);
    ++next_index_;
    if (page_ && pause && pause->ShouldPause()) {
      status_ = JBIG2_STATUS_PAUSED;
      resume_ = kResumeDataPass;
      return JBIG2_SUCCESS;
    }
  }
  return JBIG2_SUCCESS;
}

CJBig2_SegmentRecord* CJBig2_DocDecoder::FindSegment(uint32_t number) const {
  if (global_decoder_) {
    // Globals are searched first, so a page segment with the same number as a global one is never
    // found by number.
    if (CJBig2_SegmentRecord* found = global_decoder_->FindSegment(number)) return found;
  }
  for (uint32_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i]->number == number) return segments_[i];
  }
  return nullptr;
}

CJBig2_SegmentRecord* CJBig2_DocDecoder::FindReferredSegment(const CJBig2_SegmentRecord* segment, uint8_t type,
                                                             int32_t n) const {
  int32_t seen = 0;
  for (uint32_t i = 0; i < segment->referred_count; ++i) {
    CJBig2_SegmentRecord* found = FindSegment(segment->referred[i]);
    if (!found || found->GetType() != type) continue;
    // Only matches of the type are counted. For referred types T, X, T and n = 1, the second T is
    // returned; numbers that name no segment are skipped without counting.
    if (seen++ == n) return found;
  }
  return nullptr;
}
