// The XML reader on arbitrary input: no crash, hang or leak, and the same
// tree whether the input arrives whole or in blocks of a size taken from the
// input; the lookups answer on whatever tree comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/tests/xml_tree_render.h"
#include "core/xml_node.h"
#include "core/xml_reader.h"

namespace {

// Serves the input in fixed-size blocks through the block interface only; ReadBlock gives nothing.
class SplitAccessor final : public IZV_BufferRead {
 public:
  SplitAccessor(const uint8_t* data, size_t size, size_t block) : data_(data), size_(size), block_(block) {}
  void Release() override {}
  bool IsEOF() override { return next_ >= size_; }
  int32_t GetPosition() override { return static_cast<int32_t>(next_); }
  size_t ReadBlock(void*, size_t) override { return 0; }
  // The last block may be short: 10 bytes in blocks of 4 come as 4, 4 and 2, and the next call
  // gives false.
  bool ReadNextBlock(bool restart) override {
    if (restart) next_ = 0;
    if (next_ >= size_) return false;
    offset_ = next_;
    length_ = size_ - next_ < block_ ? size_ - next_ : block_;
    next_ += length_;
    return true;
  }
  const uint8_t* GetBlockBuffer() override { return data_ + offset_; }
  size_t GetBlockSize() override { return length_; }
  int32_t GetBlockOffset() override { return static_cast<int32_t>(offset_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t block_;
  size_t next_ = 0;
  size_t offset_ = 0;
  size_t length_ = 0;
};

}  // namespace

// data[0] holds the rest of the run's settings: bit 0 keeps whitespace, and the upper seven bits
// give a block size from 1 to 128.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const bool keep_whitespace = data[0] & 1;
  const size_t block = 1 + (data[0] >> 1);
  ++data;
  --size;

  int32_t whole_end = -1;
  CXML_Node* whole = CXML_Node::Parse(data, size, keep_whitespace, &whole_end);
  SplitAccessor accessor(data, size, block);
  CXML_Reader reader;
  int32_t split_end = -1;
  CXML_Node* split = reader.Start(&accessor, false) ? reader.Parse(keep_whitespace, &split_end) : nullptr;
  // Both parses must give the same rendered tree, and the same end offset when the whole parse
  // succeeds.
  if (xml_test::Render(whole) != xml_test::Render(split)) std::abort();
  if (whole && whole_end != split_end) std::abort();
  if (whole) {
    // The end offset must lie within the input.
    if (whole_end < 0 || static_cast<size_t>(whole_end) > size) std::abort();
    const CXML_Node* first = whole->GetElement(0);
    if (first) {
      (void)whole->FindElement(first->GetPrefix(), first->GetTag(), 0);
      const CXML_AttrList& attributes = first->GetAttributes();
      // The first attribute's own name must be found again by the lookup.
      if (attributes.GetCount() && !first->HasAttr(attributes.GetAt(0)->name.GetByteView())) std::abort();
    }
    (void)whole->GetContent(whole->CountChildren() - 1);
  }
  delete whole;
  delete split;
  return 0;
}
