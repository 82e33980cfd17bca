// The JBIG2 document decoder: decodes the first page of a JBIG2 file
// (sequential or random-access organisation, T.88 Annex D.1 and D.2) or of
// an embedded stream (Annex D.3) with an optional block of global segments,
// pausing at segment boundaries when the caller's pause object asks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_module_interface.h"
#include "codec/jbig2/jbig2_segment.h"
#include "codec/scanline_decoder.h"

struct JBig2SymbolCode;
class CJBig2_CodeTable;
class CJBig2_StandardTables;
class CJBig2_SymbolSet;

class CJBig2_DocDecoder : public CJBig2_Object {
 public:
  enum Organisation : int32_t {
    kFile = 0,          // a file whose header is still to be read
    kSequential = 1,
    kRandomAccess = 2,
    kEmbedded = 3,
  };
  // Blocks larger than this are taken as empty.
  static constexpr uint32_t kMaxDataSize = 0x10000000;
  // The work a decode may do (CJBig2_Module::Spend): a fixed allowance,
  // and more for each pixel of the page. A real page takes 1.2 to 5 a pixel
  // (symbols and text; a generic region made, decoded and composed), a full
  // page refined from a region with other AT pixels about 20. A page's size
  // is known once its page information is read (or the caller's buffer
  // given); a page that grows raises the limit with it.
  static constexpr uint64_t kWorkAllowance = uint64_t{1} << 26;
  static constexpr uint64_t kWorkPerPagePixel = 24;

  // A decoder over `data` (not copied; it must outlive the decoder), with a
  // nested embedded decoder over the global segments when `global_size` is not
  // 0. Null when memory runs out.
  static CJBig2_DocDecoder* Create(CJBig2_Module* module, const uint8_t* global_data, uint32_t global_size,
                                   const uint8_t* data, uint32_t size, int32_t organisation, IZV_PauseCheck* pause);
  // Frees everything the decoder holds; the page bitmap too unless it was
  // handed out by StartFirstPage or wraps a caller's buffer (then only the
  // wrapper goes). Null is allowed.
  static void Destroy(CJBig2_DocDecoder* decoder);

  // Decodes the global segments, then the data up to the end of its first
  // page (or until a pause), and hands the page bitmap (null when none was
  // made) to *page, also when pausing: the caller then owns it. Result 0 or
  // a failure code; GetStatus tells paused (3), finished (4) or failed (-1).
  int32_t StartFirstPage(CJBig2_Bitmap** page, IZV_PauseCheck* pause);
  // The same into the caller's buffer (width x height, `pitch` bytes a row),
  // which the page information fills with the page's default pixel.
  int32_t StartIntoBuffer(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch, IZV_PauseCheck* pause);
  // Goes on after a pause.
  int32_t Continue(IZV_PauseCheck* pause);
  // Hands the page bitmap over to the caller, who then owns it; null when
  // there is none or it was handed out already. For a page made after
  // StartFirstPage returned (a random-access file pauses while reading its
  // headers, before any page exists).
  CJBig2_Bitmap* TakePage();

  // 0 created, 2 working, 3 paused, 4 finished, -1 failed.
  int32_t GetStatus() const { return status_; }
  CJBig2_Bitmap* GetPage() const { return page_; }
  int32_t GetOrganisation() const { return organisation_; }

  // The first segment with that number, in the global segments first.
  CJBig2_SegmentRecord* FindSegment(uint32_t number) const;
  // The n-th (from 0) of the segment's referred-to segments of that type, in
  // referred order; numbers that name no segment are skipped.
  CJBig2_SegmentRecord* FindReferredSegment(const CJBig2_SegmentRecord* segment, uint8_t type, int32_t n) const;

  // Whether the page may still grow: its height was not known up front
  // (striped, height 0xFFFFFFFF) and its end has not been reached.
  bool IsPageHeightOpen() const {
    return !page_infos_.empty() && in_page_ && page_infos_.back()->height == CJBig2_PageInfo::kUnknownHeight;
  }
  // Whether a region reaching below the page makes it grow now: its height
  // was not known up front, and it is the decoder's own and still owned.
  bool CanPageGrow() const {
    return !buffer_mode_ && page_ && page_->owned && !page_infos_.empty() &&
           page_infos_.back()->height == CJBig2_PageInfo::kUnknownHeight;
  }
  // How many of an immediate region's rows, from its top, can reach the
  // page (growing it where it may grow): 0 when none of the region can
  // show. The rows below need not be decoded.
  int32_t RowsOnPage(const JBig2RegionInfo& info) const;

  // The symbol ID Huffman codes of a text region (T.88 7.4.3.1.7) at the
  // reader: `count` codes in a block from the reader's module (free it with
  // the module's Free), or null when the table is bad or memory runs out.
  static JBig2SymbolCode* DecodeSymbolIdTable(CJBig2_BitReader* reader, uint32_t count);

  // Segment level (jbig2_segment.cc).
  int32_t ParseSegmentHeader(CJBig2_SegmentRecord* segment);
  int32_t ParseSegmentData(CJBig2_SegmentRecord* segment, IZV_PauseCheck* pause);
  int32_t ParseRegionInfo(JBig2RegionInfo* info);
  // `count` AT offsets, signed bytes; false when the data ends first.
  template <class At>
  bool ReadAtPixels(At* at, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t value = 0;
      if (reader_->ReadByte(&value) != 0) return false;
      at[i] = static_cast<int8_t>(value);
    }
    return true;
  }
  // A Huffman table field of a segment's flags: a standard table by its
  // value (standard[value]: the table's number, B.1 to B.15), or, when the
  // value is `user_value`, the code table of the next referred-to tables
  // segment. Fields not `used` are skipped.
  struct TableField {
    const CJBig2_CodeTable** table;
    bool used;
    uint32_t value;
    uint32_t user_value;
    int32_t standard[3];
    const char* missing;  // reported when no user table is left
  };
  // Sets up every field in order; false (after reporting the missing text)
  // when a user table is missing or a standard one cannot be built.
  bool SelectTables(const CJBig2_SegmentRecord* segment, const TableField* fields, size_t count,
                    CJBig2_StandardTables* standard);
  // Composes a region result into the page with the region's operator,
  // growing a striped page first; `rows` limits it to rows top..bottom of the
  // region (null: all). False when the page could not grow for want of memory.
  bool ComposeRegion(const CJBig2_Bitmap* region, const JBig2RegionInfo& info, const JBig2Rect* rows = nullptr);

  CJBig2_DocDecoder(CJBig2_Module* module, int32_t organisation, IZV_PauseCheck* pause);
  ~CJBig2_DocDecoder();
  CJBig2_DocDecoder(const CJBig2_DocDecoder&) = delete;
  CJBig2_DocDecoder& operator=(const CJBig2_DocDecoder&) = delete;

 private:
  enum ResumePoint : int32_t {
    kResumeStart = 0,
    kResumeSequential = 2,
    kResumeHeaderPass = 3,
    kResumeDataPass = 4,
    kResumeDone = 5,
    kResumeCreated = 10,
  };

  int32_t ParseFileHeader();
  int32_t DecodeSequential(IZV_PauseCheck* pause);
  int32_t ReadSegmentHeaders(IZV_PauseCheck* pause);
  int32_t DecodeSegmentList(IZV_PauseCheck* pause);
  // Where the data of the segment after this one begins.
  uint64_t NextDataOffset(const CJBig2_SegmentRecord* segment, uint64_t data_start) const;
  // Sets the work limit for a page of that many pixels (0: none yet).
  void SetPageWork(uint64_t pixels);
  // A segment's result, or the limit's failure when the work is used up.
  int32_t CheckWork(int32_t result);

  // Segment handlers (jbig2_segment.cc).
  int32_t ParsePageInfo(CJBig2_SegmentRecord* segment);
  int32_t ParseTableSegment(CJBig2_SegmentRecord* segment);
  int32_t ParseGenericRegionSegment(CJBig2_SegmentRecord* segment, IZV_PauseCheck* pause);
  // T.88 7.2.7: the end of a generic region's data of unknown length, found
  // by its marker; the row count after it cuts the region's height. False
  // when the marker or the row count is missing.
  bool FindUnknownLengthEnd(CJBig2_SegmentRecord* segment, bool mmr, JBig2RegionInfo* info);
  int32_t ParseRefinementRegionSegment(CJBig2_SegmentRecord* segment);
  bool CheckInPage();
  // Handlers of the dictionary and region segments beside their procedures
  // (jbig2_symbol_dict.cc, jbig2_text_region.cc, jbig2_pattern_dict.cc,
  // jbig2_halftone_region.cc).
  int32_t ParseSymbolDictSegment(CJBig2_SegmentRecord* segment);
  int32_t ParseTextRegionSegment(CJBig2_SegmentRecord* segment);
  int32_t ParsePatternDictSegment(CJBig2_SegmentRecord* segment);
  int32_t ParseHalftoneRegionSegment(CJBig2_SegmentRecord* segment);
  // The symbols of the dictionaries a segment refers to, concatenated in
  // referred order (pointers into their sets; free the array with the
  // module's Free), and the last of those dictionaries. False when a
  // referred-to segment is missing, a referred-to dictionary has not been
  // decoded, or memory runs out (*symbols is then null).
  bool GatherSymbols(const CJBig2_SegmentRecord* segment, uint32_t* count, CJBig2_Bitmap*** symbols,
                     const CJBig2_SymbolSet** last);

  CJBig2_DocDecoder* global_decoder_ = nullptr;
  int32_t organisation_;
  CJBig2_BitReader* reader_ = nullptr;
  bool in_page_ = false;
  CJBig2_List<CJBig2_SegmentRecord> segments_;
  CJBig2_List<CJBig2_PageInfo> page_infos_;
  CJBig2_Bitmap* page_ = nullptr;
  bool buffer_mode_ = false;
  bool page_handed_out_ = false;
  uint32_t next_index_ = 0;
  uint64_t next_data_offset_ = 0;  // random access: where the next segment's data begins
  IZV_PauseCheck* pause_;
  int32_t resume_ = kResumeCreated;
  int32_t status_ = 0;
};
