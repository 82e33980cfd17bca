// The segment level of the JBIG2 decoder (T.88 7.2 to 7.4): the segment
// record with its header fields and result, page information, and the
// region segment information field. The document decoder reads segments
// into these records (its segment operations live in jbig2_segment.cc).
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_module_interface.h"

// Segment types (T.88 7.3).
enum JBig2SegmentType : uint8_t {
  JBIG2_SYMBOL_DICTIONARY = 0,
  JBIG2_INTERMEDIATE_TEXT_REGION = 4,
  JBIG2_IMMEDIATE_TEXT_REGION = 6,
  JBIG2_IMMEDIATE_LOSSLESS_TEXT_REGION = 7,
  JBIG2_PATTERN_DICTIONARY = 16,
  JBIG2_INTERMEDIATE_HALFTONE_REGION = 20,
  JBIG2_IMMEDIATE_HALFTONE_REGION = 22,
  JBIG2_IMMEDIATE_LOSSLESS_HALFTONE_REGION = 23,
  JBIG2_INTERMEDIATE_GENERIC_REGION = 36,
  JBIG2_IMMEDIATE_GENERIC_REGION = 38,
  JBIG2_IMMEDIATE_LOSSLESS_GENERIC_REGION = 39,
  JBIG2_INTERMEDIATE_REFINEMENT_REGION = 40,
  JBIG2_IMMEDIATE_REFINEMENT_REGION = 42,
  JBIG2_IMMEDIATE_LOSSLESS_REFINEMENT_REGION = 43,
  JBIG2_PAGE_INFORMATION = 48,
  JBIG2_END_OF_PAGE = 49,
  JBIG2_END_OF_STRIPE = 50,
  JBIG2_END_OF_FILE = 51,
  JBIG2_PROFILES = 52,
  JBIG2_TABLES = 53,
  JBIG2_EXTENSION = 62,
};

// Segment results inside the decoder: 0 success, 2 end of page, 3 end of
// file; failures -1 to -6.
enum JBig2Result : int32_t {
  JBIG2_SUCCESS = 0,
  JBIG2_END_OF_PAGE_REACHED = 2,
  JBIG2_END_OF_FILE_REACHED = 3,
  JBIG2_ERROR_WRONG_DATA = -1,  // a generic region of negative size
  JBIG2_ERROR_TOO_SHORT = -2,   // a header or data field runs past the data
  JBIG2_ERROR_FATAL = -3,       // missing segment, bad option, failed procedure, region outside a page
  JBIG2_ERROR_NOT_JBIG2 = -4,
  JBIG2_ERROR_ORGANISATION = -5,
  JBIG2_ERROR_LIMIT = -6,
};

// What a segment's result is.
enum JBig2ResultKind : int32_t {
  JBIG2_RESULT_NONE = 0,
  JBIG2_RESULT_BITMAP = 1,
  JBIG2_RESULT_SYMBOL_SET = 2,
  JBIG2_RESULT_PATTERN_SET = 3,
  JBIG2_RESULT_CODE_TABLE = 4,
};

inline bool JBig2_IsIntermediateRegion(uint8_t type) {
  return type == JBIG2_INTERMEDIATE_TEXT_REGION || type == JBIG2_INTERMEDIATE_HALFTONE_REGION ||
         type == JBIG2_INTERMEDIATE_GENERIC_REGION || type == JBIG2_INTERMEDIATE_REFINEMENT_REGION;
}

class CJBig2_SymbolSet;
class CJBig2_PatternSet;

class CJBig2_SegmentRecord : public CJBig2_Object {
 public:
  // At most this many referred-to segments.
  static constexpr uint32_t kMaxReferred = 64;

  explicit CJBig2_SegmentRecord(CJBig2_Module* module) : CJBig2_Object(module) {}
  ~CJBig2_SegmentRecord();
  CJBig2_SegmentRecord(const CJBig2_SegmentRecord&) = delete;
  CJBig2_SegmentRecord& operator=(const CJBig2_SegmentRecord&) = delete;
  static void Destroy(CJBig2_SegmentRecord* record) { JBig2_Free(record); }

  uint8_t GetType() const { return flags & 0x3F; }
  bool HasLongPageAssociation() const { return (flags & 0x40) != 0; }

  // The result when it is of that kind and present, else null: a segment
  // found by number may still be unread (random-access organisation) or may
  // hold something else.
  CJBig2_Bitmap* GetBitmap() const {
    return result_kind == JBIG2_RESULT_BITMAP ? static_cast<CJBig2_Bitmap*>(result) : nullptr;
  }
  CJBig2_CodeTable* GetCodeTable() const {
    return result_kind == JBIG2_RESULT_CODE_TABLE ? static_cast<CJBig2_CodeTable*>(result) : nullptr;
  }
  CJBig2_SymbolSet* GetSymbolSet() const {
    return result_kind == JBIG2_RESULT_SYMBOL_SET ? static_cast<CJBig2_SymbolSet*>(result) : nullptr;
  }
  CJBig2_PatternSet* GetPatternSet() const {
    return result_kind == JBIG2_RESULT_PATTERN_SET ? static_cast<CJBig2_PatternSet*>(result) : nullptr;
  }
  // Replaces the result (the old one is freed).
  void SetResult(JBig2ResultKind kind, void* object);
  // Frees the result.
  void ClearResult() { SetResult(JBIG2_RESULT_NONE, nullptr); }

  uint32_t number = 0;
  uint8_t flags = 0;
  uint32_t referred_count = 0;
  uint32_t* referred = nullptr;  // referred_count numbers, from the module
  uint32_t page_association = 0;
  uint32_t data_length = 0;  // 0xFFFFFFFF: unknown
  uint32_t data_offset = 0;  // where the data begins in the data block
  int32_t result_kind = JBIG2_RESULT_NONE;
  void* result = nullptr;
};

// A page information segment (T.88 7.4.8).
struct CJBig2_PageInfo : public CJBig2_Object {
  static constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;

  explicit CJBig2_PageInfo(CJBig2_Module* module) : CJBig2_Object(module) {}

  bool DefaultPixel() const { return (flags & 4) != 0; }

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x_resolution = 0;
  uint32_t y_resolution = 0;
  uint8_t flags = 0;
  bool striped = false;
  uint16_t max_stripe_size = 0;
};

// The region segment information field (T.88 7.4.1), its 32-bit values taken
// as signed.
struct JBig2RegionInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t flags = 0;

  // The external combination operator, all three bits.
  int32_t ComposeOp() const { return flags & 7; }
};

// A growable list of object pointers whose storage comes from the module.
template <class T>
class CJBig2_List {
 public:
  explicit CJBig2_List(CJBig2_Module* module) : module_(module) {}
  ~CJBig2_List() { module_->Free(items_); }
  CJBig2_List(const CJBig2_List&) = delete;
  CJBig2_List& operator=(const CJBig2_List&) = delete;

  // False (the list unchanged) when it cannot grow.
  bool Append(T* item) {
    if (size_ == capacity_) {
      const uint32_t grown = capacity_ < 8 ? 8 : capacity_ * 2;
      if (grown > 0x7FFFFFFFu / sizeof(T*)) return false;
      void* block = module_->Reallocate(items_, static_cast<size_t>(grown) * sizeof(T*));
      if (!block) return false;
      items_ = static_cast<T**>(block);
      capacity_ = grown;
    }
    items_[size_++] = item;
    return true;
  }
  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* operator[](uint32_t index) const { return items_[index]; }
  T* back() const { return size_ ? items_[size_ - 1] : nullptr; }

 private:
  CJBig2_Module* module_;
  T** items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};
