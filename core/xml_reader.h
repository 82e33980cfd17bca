// A small, forgiving, non-validating reader of UTF-8 XML documents into
// CXML_Node trees. It knows elements, attributes, text, the five predefined
// entities and numeric character references; it skips processing
// instructions, comments, CDATA sections and declarations; it reports failure
// only by giving no tree. Input arrives block by block through IZV_BufferRead.
//
// Its rules, beyond well-formed XML:
// - text before the root and everything behind it is ignored; leading white
//   space of every text goes, trailing white space (space, TAB, CR, LF) too
//   unless it is kept;
// - a comment or CDATA section inside content discards the text gathered
//   before it; a processing instruction does not;
// - end-tag names are not compared; an unclosed element ends with the input;
//   a malformed child element is dropped and reading goes on;
// - an entity other than the five gives U+0000; a numeric reference past
//   U+10FFFF gives nothing; "&#X" reads as decimal;
// - a name's prefix is the segment before its last colon;
// - a document nested deeper than kMaxDepth elements gives no tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/data_buffer.h"
#include "core/hooked_object.h"
#include "core/stream.h"
#include "core/utf8.h"
#include "core/xml_node.h"

// The character classes, one byte per byte value: 0x01 white space, 0x02
// letter, 0x04 decimal digit, 0x08 may start a name, 0x10 may continue a
// name, 0x60 the kind of a hexadecimal digit (0x20 "0"-"9", 0x40 "a"-"f",
// 0x60 "A"-"F").
extern const uint8_t kZV_XmlCharClass[256];

inline bool ZV_XmlIsSpace(uint8_t byte) { return (kZV_XmlCharClass[byte] & 0x01) != 0; }
inline bool ZV_XmlIsDigit(uint8_t byte) { return (kZV_XmlCharClass[byte] & 0x04) != 0; }
inline bool ZV_XmlIsNameStart(uint8_t byte) { return (kZV_XmlCharClass[byte] & 0x08) != 0; }
inline bool ZV_XmlIsNameChar(uint8_t byte) { return (kZV_XmlCharClass[byte] & 0x10) != 0; }

// A memory buffer handed out as one block.
class CXML_DataBufAcc final : public IZV_BufferRead {
 public:
  // Through the hooks (null: core operator new); null when memory is
  // exhausted or the size passes 0x7FFFFFFF. The data is not copied.
  static CXML_DataBufAcc* Create(const uint8_t* data, size_t size, ZV_AllocatorHooks* hooks);

  void Release() override;
  bool IsEOF() override { return mark_ >= size_; }
  int32_t GetPosition() override { return mark_; }
  size_t ReadBlock(void*, size_t) override { return 0; }
  bool ReadNextBlock(bool restart) override;
  const uint8_t* GetBlockBuffer() override { return data_; }
  size_t GetBlockSize() override { return static_cast<size_t>(size_); }
  int32_t GetBlockOffset() override { return 0; }

 private:
  template <typename T, typename... Args>
  friend T* ZV_NewWith(ZV_AllocatorHooks* hooks, Args&&... args);
  template <typename T>
  friend void ZV_DeleteWith(T* object, ZV_AllocatorHooks* hooks);
  CXML_DataBufAcc(const uint8_t* data, int32_t size, ZV_AllocatorHooks* hooks)
      : hooks_(hooks), data_(data), size_(size) {}
  ~CXML_DataBufAcc() = default;

  ZV_AllocatorHooks* hooks_;
  const uint8_t* data_;
  int32_t size_;
  int32_t mark_ = 0;  // 0 until handed out, then the size
};

// The state of one parse.
class CXML_Reader {
 public:
  static constexpr int32_t kMaxDepth = 1024;

  explicit CXML_Reader(ZV_AllocatorHooks* hooks = nullptr);
  // Releases an accessor it owns.
  ~CXML_Reader();
  CXML_Reader(const CXML_Reader&) = delete;
  CXML_Reader& operator=(const CXML_Reader&) = delete;

  // Reads the buffer through a CXML_DataBufAcc of its own; false when that
  // cannot be had or the buffer is empty.
  bool SetDataBuffer(const uint8_t* data, size_t size);
  // Reads through the accessor (released at the end when owned) and takes
  // its first block; false when there is none.
  bool Start(IZV_BufferRead* accessor, bool owns);
  // The root element or null; end_position receives the offset just behind
  // the root element.
  CXML_Node* Parse(bool keep_whitespace, int32_t* end_position);
  // The attributes compared (or index slots looked at) so far to find each
  // new attribute's earlier match: a few per attribute, however many an
  // element has.
  int64_t GetMatchWork() const;

 private:
  class AttrIndex;

  bool ReadNextBlock();
  bool IsEOF();
  bool HasByte() { return pos_ < size_ || FillSlow(); }
  bool FillSlow();
  int32_t Position() const { return block_offset_ + static_cast<int32_t>(pos_); }
  void SkipWhiteSpaces();
  void SkipLiterally(const char* text);
  void SkipDeclaration();
  void GetName();
  uint32_t GetCharRef();
  bool GetTagName(bool& end_tag, bool inside_tag);
  void GetAttrValue();
  bool SetAttribute();
  void FlushText(CXML_Node* node);
  CXML_Node* ParseStartTag(CXML_Node* parent, bool inside_tag, bool& open);
  bool ParseContent(CXML_Node* root);

  ZV_AllocatorHooks* hooks_;
  IZV_BufferRead* accessor_ = nullptr;
  bool owns_accessor_ = false;
  bool keep_whitespace_ = false;
  bool failed_ = false;  // memory ran out: no tree
  const uint8_t* block_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  int32_t block_offset_ = 0;
  CZV_TextBuffer8 prefix_;  // of the name last read
  CZV_TextBuffer8 name_;
  ZV_UTF8Decoder text_;   // pending content text
  ZV_UTF8Decoder value_;  // the attribute value last read
  // The attributes of the start tag being read, handed to its element in one
  // list of the right size at the tag's end (the records move bytewise).
  CXML_AttrList attributes_;
  AttrIndex* index_ = nullptr;
  int64_t scanned_ = 0;  // attributes compared by scans of short lists
};
