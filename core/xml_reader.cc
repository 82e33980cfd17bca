#include "core/xml_reader.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace {

constexpr uint8_t kSpace = 0x01;
constexpr uint8_t kNameChar = 0x10;

struct CharClassTable {
  uint8_t classes[256];
};

constexpr CharClassTable MakeCharClasses() {
  CharClassTable t{};
  for (int b = 0; b <= 0x20; ++b) t.classes[b] = 0x01;
  t.classes[0x2D] = t.classes[0x2E] = 0x10;
  for (int b = 0x30; b <= 0x39; ++b) t.classes[b] = 0x34;
  t.classes[0x3A] = 0x08;
  for (int b = 0x41; b <= 0x46; ++b) t.classes[b] = 0x7A;
  for (int b = 0x47; b <= 0x5A; ++b) t.classes[b] = 0x1A;
  t.classes[0x5F] = 0x18;
  for (int b = 0x61; b <= 0x66; ++b) t.classes[b] = 0x5A;
  for (int b = 0x67; b <= 0x7A; ++b) t.classes[b] = 0x1A;
  for (int b = 0x80; b <= 0xFD; ++b) t.classes[b] = 0x1A;
  t.classes[0xFE] = t.classes[0xFF] = 0x01;
  return t;
}

constexpr CharClassTable kClasses = MakeCharClasses();

uint32_t HashBytes(uint32_t hash, CZV_String8View bytes) {
  for (char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;  // FNV-1a
  return hash;
}

constexpr uint32_t kHashSeed = 2166136261u;

}  // namespace

const uint8_t kZV_XmlCharClass[256] = {
#define ZV_ROW(r)                                                                                              \
  kClasses.classes[r + 0], kClasses.classes[r + 1], kClasses.classes[r + 2], kClasses.classes[r + 3],          \
      kClasses.classes[r + 4], kClasses.classes[r + 5], kClasses.classes[r + 6], kClasses.classes[r + 7],      \
      kClasses.classes[r + 8], kClasses.classes[r + 9], kClasses.classes[r + 10], kClasses.classes[r + 11],    \
      kClasses.classes[r + 12], kClasses.classes[r + 13], kClasses.classes[r + 14], kClasses.classes[r + 15],
    ZV_ROW(0x00) ZV_ROW(0x10) ZV_ROW(0x20) ZV_ROW(0x30) ZV_ROW(0x40) ZV_ROW(0x50) ZV_ROW(0x60) ZV_ROW(0x70)
        ZV_ROW(0x80) ZV_ROW(0x90) ZV_ROW(0xA0) ZV_ROW(0xB0) ZV_ROW(0xC0) ZV_ROW(0xD0) ZV_ROW(0xE0) ZV_ROW(0xF0)
#undef ZV_ROW
};

// CXML_DataBufAcc

CXML_DataBufAcc* CXML_DataBufAcc::Create(const uint8_t* data, size_t size, ZV_AllocatorHooks* hooks) {
  if (size > static_cast<size_t>(INT32_MAX) || (!data && size)) return nullptr;
  return ZV_NewWith<CXML_DataBufAcc>(hooks, data, static_cast<int32_t>(size), hooks);
}

void CXML_DataBufAcc::Release() { ZV_DeleteWith(this, hooks_); }

bool CXML_DataBufAcc::ReadNextBlock(bool restart) {
  if (restart) mark_ = 0;
  if (mark_ >= size_) return false;
  mark_ = size_;
  return true;
}

// The attributes of an element with many of them, hashed, so that each new
// attribute is matched in constant time rather than against every earlier
// one. Two open-addressed tables of attribute indices: the first attribute of
// each name (what a lookup without prefix matches) and the first of each
// prefix and name.
class CXML_Reader::AttrIndex {
 public:
  explicit AttrIndex(ZV_AllocatorHooks* hooks) : by_name_(hooks), by_both_(hooks) {}

  // Below this count a scan is as quick.
  static constexpr int32_t kThreshold = 16;

  // The index of the match, -1 for none; false when memory ran out.
  bool Find(const CXML_AttrList& list, CZV_String8View prefix, CZV_String8View name, int32_t& found) {
    if (&list != list_ || list.GetCount() != indexed_ || 2 * list.GetCount() >= by_name_.GetSize()) {
      if (!Rebuild(list)) return false;
    }
    const bool any_prefix = prefix.IsEmpty();
    const CZV_ArrayOf<int32_t>& table = any_prefix ? by_name_ : by_both_;
    const uint32_t mask = static_cast<uint32_t>(table.GetSize() - 1);
    for (uint32_t slot = Hash(any_prefix, prefix, name) & mask;; slot = (slot + 1) & mask) {
      ++probes_;
      const int32_t index = table[static_cast<int32_t>(slot)];
      if (index < 0) break;
      const CXML_Attribute* attribute = list.GetAt(index);
      if (attribute->name.GetByteView().Equals(name) &&
          (any_prefix || attribute->prefix.GetByteView().Equals(prefix))) {
        found = index;
        return true;
      }
    }
    found = -1;
    return true;
  }

  // Forgets the list: the next element's list may sit at the same address
  // with the same count (after a malformed element was dropped), so an index
  // never outlives the element it was built for.
  void Reset() {
    list_ = nullptr;
    indexed_ = 0;
  }

  // Table slots looked at so far, in lookups and insertions.
  int64_t GetProbes() const { return probes_; }

  // The attribute just appended at the end of the list.
  void Added(const CXML_AttrList& list) {
    Insert(list, list.GetCount() - 1);
    indexed_ = list.GetCount();
  }

 private:
  static uint32_t Hash(bool name_only, CZV_String8View prefix, CZV_String8View name) {
    return name_only ? HashBytes(kHashSeed, name) : HashBytes(HashBytes(kHashSeed, prefix) * 31u + ':', name);
  }

  bool Rebuild(const CXML_AttrList& list) {
    int32_t slots = 64;
    while (slots < 4 * list.GetCount()) slots *= 2;
    if (!by_name_.SetSize(slots) || !by_both_.SetSize(slots)) return false;
    for (int32_t i = 0; i < slots; ++i) by_name_[i] = by_both_[i] = -1;
    list_ = &list;
    for (int32_t i = 0; i < list.GetCount(); ++i) Insert(list, i);
    indexed_ = list.GetCount();
    return true;
  }

  // Enters the attribute in each table where its key is not there yet.
  void Insert(const CXML_AttrList& list, int32_t index) {
    const CXML_Attribute* attribute = list.GetAt(index);
    const CZV_String8View prefix = attribute->prefix.GetByteView();
    const CZV_String8View name = attribute->name.GetByteView();
    for (bool name_only : {true, false}) {
      CZV_ArrayOf<int32_t>& table = name_only ? by_name_ : by_both_;
      const uint32_t mask = static_cast<uint32_t>(table.GetSize() - 1);
      for (uint32_t slot = Hash(name_only, prefix, name) & mask;; slot = (slot + 1) & mask) {
        ++probes_;
        int32_t& entry = table[static_cast<int32_t>(slot)];
        if (entry < 0) {
          entry = index;
          break;
        }
        const CXML_Attribute* other = list.GetAt(entry);
        if (other->name.GetByteView().Equals(name) &&
            (name_only || other->prefix.GetByteView().Equals(prefix))) {
          break;
        }
      }
    }
  }

  const CXML_AttrList* list_ = nullptr;
  int32_t indexed_ = 0;
  int64_t probes_ = 0;
  CZV_ArrayOf<int32_t> by_name_;
  CZV_ArrayOf<int32_t> by_both_;
};

// CXML_Reader

CXML_Reader::CXML_Reader(ZV_AllocatorHooks* hooks)
    : hooks_(hooks), prefix_(hooks), name_(hooks), text_(hooks), value_(hooks), attributes_(hooks) {}

CXML_Reader::~CXML_Reader() {
  if (owns_accessor_ && accessor_) accessor_->Release();
  ZV_DeleteWith(index_, hooks_ ? hooks_ : ZV_GetDefaultHooks());
}

bool CXML_Reader::SetDataBuffer(const uint8_t* data, size_t size) {
  CXML_DataBufAcc* accessor = CXML_DataBufAcc::Create(data, size, hooks_);
  if (!accessor) return false;
  return Start(accessor, true);
}

bool CXML_Reader::Start(IZV_BufferRead* accessor, bool owns) {
  if (owns_accessor_ && accessor_) accessor_->Release();
  accessor_ = accessor;
  owns_accessor_ = owns;
  block_ = nullptr;
  size_ = pos_ = 0;
  block_offset_ = 0;
  return accessor_ && ReadNextBlock();
}

bool CXML_Reader::ReadNextBlock() {
  if (!accessor_->ReadNextBlock(false)) return false;
  block_ = accessor_->GetBlockBuffer();
  size_ = accessor_->GetBlockSize();
  block_offset_ = accessor_->GetBlockOffset();
  pos_ = 0;
  if (!block_) size_ = 0;
  return size_ > 0;
}

bool CXML_Reader::IsEOF() { return accessor_->IsEOF() && pos_ >= size_; }

bool CXML_Reader::FillSlow() {
  while (pos_ >= size_) {
    if (!accessor_ || IsEOF() || !ReadNextBlock()) return false;
  }
  return true;
}

void CXML_Reader::SkipWhiteSpaces() {
  while (HasByte()) {
    while (pos_ < size_ && (kZV_XmlCharClass[block_[pos_]] & kSpace)) ++pos_;
    if (pos_ < size_) return;
  }
}

// Consumes through the first occurrence of the text (at most three bytes), or
// the rest of the input. Overlapping starts are kept (Knuth-Morris-Pratt), so
// "??>" ends at its "?>" and "]]]>" at its "]]>".
void CXML_Reader::SkipLiterally(const char* text) {
  const auto length = static_cast<int>(std::strlen(text));
  int fallback[4] = {0, 0, 0, 0};  // fallback[k]: border of the first k + 1 bytes
  for (int k = 1, border = 0; k < length; ++k) {
    while (border > 0 && text[k] != text[border]) border = fallback[border - 1];
    if (text[k] == text[border]) ++border;
    fallback[k] = border;
  }
  int matched = 0;
  while (HasByte()) {
    if (matched == 0) {
      const void* first = std::memchr(block_ + pos_, text[0], size_ - pos_);
      if (!first) {
        pos_ = size_;
        continue;
      }
      pos_ = static_cast<size_t>(static_cast<const uint8_t*>(first) - block_);
    }
    const char byte = static_cast<char>(block_[pos_++]);
    while (matched > 0 && byte != text[matched]) matched = fallback[matched - 1];
    if (byte == text[matched] && ++matched == length) return;
  }
}

// After "<!" outside any element: a comment, a CDATA section, or a
// declaration such as a document type, which ends at the ">" outside quotes
// and outside its internal subset (whose own comments and processing
// instructions are skipped whole).
void CXML_Reader::SkipDeclaration() {
  if (!HasByte()) return;
  if (block_[pos_] == '[') {
    ++pos_;
    SkipLiterally("]]>");
    return;
  }
  if (block_[pos_] == '-') {
    ++pos_;
    if (HasByte() && block_[pos_] == '-') {
      ++pos_;
      SkipLiterally("-->");
      return;
    }
  }
  uint8_t quote = 0;
  int depth = 0;
  int markup = 0;  // inside the subset: 1 after "<", 2 after "<!", 3 after "<!-"
  while (HasByte()) {
    const uint8_t byte = block_[pos_++];
    if (quote) {
      if (byte == quote) quote = 0;
      continue;
    }
    if (depth > 0) {
      const int was = markup;
      markup = 0;
      if (was == 1 && byte == '!') {
        markup = 2;
        continue;
      }
      if (was == 1 && byte == '?') {
        SkipLiterally("?>");
        continue;
      }
      if (was == 2 && byte == '-') {
        markup = 3;
        continue;
      }
      if (was == 3 && byte == '-') {
        SkipLiterally("-->");
        continue;
      }
      if (byte == '<') {
        markup = 1;
        continue;
      }
    }
    if (byte == '"' || byte == '\'') {
      quote = byte;
    } else if (byte == '[') {
      ++depth;
    } else if (byte == ']') {
      if (depth > 0) --depth;
    } else if (byte == '>' && depth == 0) {
      return;
    }
  }
}

// A colon makes what was gathered the prefix; a name character is kept; any
// other byte ends the name unread.
void CXML_Reader::GetName() {
  prefix_.Clear();
  name_.Clear();
  while (HasByte()) {
    const size_t start = pos_;
    while (pos_ < size_ && (kZV_XmlCharClass[block_[pos_]] & kNameChar)) ++pos_;
    name_.AppendBlock(block_ + start, static_cast<int32_t>(pos_ - start));
    if (pos_ < size_) {
      if (block_[pos_] != ':') break;
      ++pos_;
      prefix_.Clear();
      prefix_.AppendBlock(name_.GetBuffer(), name_.GetSize());
      name_.Clear();
    }
  }
  if (prefix_.HasFailed() || name_.HasFailed()) failed_ = true;
}

// After "&": a named or numeric reference through its ";" (or the end of the
// input). Numeric values are gathered unsigned and stop growing past
// U+10FFFF, which the text then drops.
uint32_t CXML_Reader::GetCharRef() {
  enum Mode { kStart, kNumber, kDecimal, kHex, kNamed } mode = kStart;
  uint32_t code = 0;
  char entity[4];
  int entity_length = 0;  // 5 once longer than any entity known
  while (HasByte()) {
    const uint8_t byte = block_[pos_++];
    if (mode == kStart) {
      if (byte == '#') {
        mode = kNumber;
        continue;
      }
      mode = kNamed;
    } else if (mode == kNumber) {
      if (byte == 'x') {
        mode = kHex;
        continue;
      }
      mode = kDecimal;
    }
    if (byte == ';') {
      if (mode != kNamed) return code;
      if (entity_length > 4) return 0;
      const CZV_String8View name(entity, entity_length);
      if (name.Equals("gt")) return 0x3E;
      if (name.Equals("lt")) return 0x3C;
      if (name.Equals("amp")) return 0x26;
      if (name.Equals("apos")) return 0x27;
      if (name.Equals("quot")) return 0x22;
      return 0;
    }
    const uint8_t classes = kZV_XmlCharClass[byte];
    if (mode == kNamed) {
      if (entity_length < 4) {
        entity[entity_length++] = static_cast<char>(byte);
      } else {
        entity_length = 5;
      }
    } else if (mode == kDecimal) {
      if (classes & 0x04) code = code * 10 + (byte - '0');
    } else if (classes & 0x60) {
      const uint32_t kind = classes & 0x60;
      code = code * 16 + (kind == 0x20 ? byte - '0' : kind == 0x40 ? byte - 'a' + 10 : byte - 'A' + 10);
    }
    if (code > 0x10FFFF) code = 0x110000;
  }
  return mode == kNamed ? 0 : code;
}

// Unless inside a tag already, skips to the next "<" (and past processing
// instructions and declarations); reads "/" for an end tag and the name.
// False when there is no name.
bool CXML_Reader::GetTagName(bool& end_tag, bool inside_tag) {
  end_tag = false;
  prefix_.Clear();
  name_.Clear();
  if (!inside_tag) {
    for (;;) {
      SkipLiterally("<");
      if (!HasByte()) return false;
      if (block_[pos_] == '?') {
        ++pos_;
        SkipLiterally("?>");
      } else if (block_[pos_] == '!') {
        ++pos_;
        SkipDeclaration();
      } else {
        break;
      }
    }
  }
  if (!HasByte()) return false;
  if (block_[pos_] == '/') {
    ++pos_;
    end_tag = true;
  }
  GetName();
  return name_.GetSize() > 0;
}

// A quoted value into value_; any other byte leaves it empty.
void CXML_Reader::GetAttrValue() {
  value_.Clear();
  if (!HasByte()) return;
  const uint8_t quote = block_[pos_];
  if (quote != '"' && quote != '\'') return;
  ++pos_;
  while (HasByte()) {
    const size_t start = pos_;
    while (pos_ < size_ && block_[pos_] != quote && block_[pos_] != '&') ++pos_;
    value_.InputBytes(block_ + start, pos_ - start);
    if (pos_ == size_) continue;
    if (block_[pos_++] == quote) break;
    value_.AppendCodePoint(GetCharRef());
  }
  if (value_.HasFailed()) failed_ = true;
}

// The attribute just read (prefix_, name_, value_) is added or replaces the
// first earlier match.
bool CXML_Reader::SetAttribute() {
  CXML_AttrList& list = attributes_;
  const CZV_String8View prefix = prefix_.GetByteView();
  const CZV_String8View name = name_.GetByteView();
  const CZV_String16View value = value_.GetResult();
  if (list.GetCount() < AttrIndex::kThreshold) {
    scanned_ += list.GetCount();
    return list.SetAt(prefix, name, value, hooks_);
  }
  if (!index_) {
    index_ = ZV_NewWith<AttrIndex>(hooks_ ? hooks_ : ZV_GetDefaultHooks(), hooks_);
    if (!index_) return false;
  }
  int32_t found;
  if (!index_->Find(list, prefix, name, found)) return false;
  if (found >= 0) return list.SetValueAt(found, value, hooks_);
  if (!list.Append(prefix, name, value, hooks_)) return false;
  index_->Added(list);
  return true;
}

void CXML_Reader::FlushText(CXML_Node* node) {
  if (text_.HasFailed()) failed_ = true;
  CZV_String16View text = text_.GetResult();
  if (!keep_whitespace_) {
    int32_t length = text.GetLength();
    while (length > 0) {
      const char16_t unit = text[length - 1];
      if (unit != u' ' && unit != u'\t' && unit != u'\r' && unit != u'\n') break;
      --length;
    }
    text = CZV_String16View(text.GetPtr(), length);
  }
  if (!text.IsEmpty() && !node->AppendContent(text)) failed_ = true;
  text_.Clear();
}

// The start tag: its name, attributes and ">" (open: content follows) or "/>".
// Null for an empty name, an end tag or a tag ended by anything else.
CXML_Node* CXML_Reader::ParseStartTag(CXML_Node* parent, bool inside_tag, bool& open) {
  open = false;
  bool end_tag;
  if (!GetTagName(end_tag, inside_tag) || end_tag) return nullptr;
  auto* node = new (hooks_) CXML_Node(parent, hooks_);
  if (!node) {
    failed_ = true;
    return nullptr;
  }
  if (!node->SetTag(prefix_.GetByteView(), name_.GetByteView())) failed_ = true;
  if (index_) index_->Reset();
  for (;;) {
    SkipWhiteSpaces();
    if (!HasByte() || !ZV_XmlIsNameStart(block_[pos_])) break;
    GetName();
    SkipWhiteSpaces();
    if (!HasByte() || block_[pos_] != '=') break;  // the attribute is dropped
    ++pos_;
    SkipWhiteSpaces();
    GetAttrValue();
    if (!SetAttribute()) failed_ = true;
  }
  if (!node->GetAttributes().TakeAll(attributes_)) failed_ = true;
  SkipWhiteSpaces();
  if (!HasByte()) return node;
  const uint8_t byte = block_[pos_++];
  if (byte == '/') {
    if (HasByte()) ++pos_;  // taken to be ">"
    return node;
  }
  if (byte == '>') {
    open = true;
    return node;
  }
  delete node;
  return nullptr;
}

// The content of the root and of every element in it, without recursion: the
// element being filled is the current one, a child with content becomes
// current, and its end tag returns to its parent.
bool CXML_Reader::ParseContent(CXML_Node* root) {
  CXML_Node* node = root;
  int32_t depth = 1;
  enum State { kText, kAfterLess, kAfterBang } state = kText;
  text_.Clear();
  SkipWhiteSpaces();
  while (!failed_ && HasByte()) {
    switch (state) {
      case kText: {
        const size_t start = pos_;
        while (pos_ < size_ && block_[pos_] != '<' && block_[pos_] != '&') ++pos_;
        text_.InputBytes(block_ + start, pos_ - start);
        if (pos_ == size_) break;
        if (block_[pos_++] == '<') {
          state = kAfterLess;
        } else {
          text_.pending = 0;
          text_.AppendCodePoint(GetCharRef());
        }
        break;
      }
      case kAfterLess: {
        const uint8_t byte = block_[pos_];
        state = kText;
        if (byte == '!') {
          ++pos_;
          state = kAfterBang;
        } else if (byte == '?') {
          ++pos_;
          SkipLiterally("?>");
          SkipWhiteSpaces();
        } else if (byte == '/') {
          ++pos_;
          GetName();  // not compared with the start tag's
          SkipWhiteSpaces();
          if (HasByte()) ++pos_;  // taken to be ">"
          FlushText(node);
          node = node->GetParent();
          --depth;
          if (!node) return !failed_;
          SkipWhiteSpaces();
        } else {
          FlushText(node);
          bool open;
          CXML_Node* child = ParseStartTag(node, true, open);
          if (!child) break;  // a malformed child is dropped
          if (depth >= CXML_Reader::kMaxDepth || !node->AppendElement(child)) {
            if (depth < CXML_Reader::kMaxDepth) failed_ = true;
            delete child;
            return false;
          }
          if (open) {
            node = child;
            ++depth;
          }
          SkipWhiteSpaces();
        }
        break;
      }
      case kAfterBang: {
        const uint8_t byte = block_[pos_++];
        if (byte == '[') {
          SkipLiterally("]]>");
        } else if (byte == '-') {
          if (HasByte()) ++pos_;
          SkipLiterally("-->");
        } else {
          SkipLiterally(">");
        }
        text_.Clear();  // the text before a comment is discarded
        SkipWhiteSpaces();
        state = kText;
        break;
      }
    }
  }
  if (!failed_) FlushText(node);
  return !failed_;
}

CXML_Node* CXML_Reader::Parse(bool keep_whitespace, int32_t* end_position) {
  keep_whitespace_ = keep_whitespace;
  failed_ = false;
  bool open = false;
  CXML_Node* root = ParseStartTag(nullptr, false, open);
  if (root && ((open && !ParseContent(root)) || failed_)) {
    delete root;
    root = nullptr;
  }
  if (end_position) *end_position = Position();
  return root;
}

int64_t CXML_Reader::GetMatchWork() const { return scanned_ + (index_ ? index_->GetProbes() : 0); }

CXML_Node* CXML_Node::Parse(const void* data, size_t size, bool keep_whitespace, int32_t* end_position,
                            ZV_AllocatorHooks* hooks) {
  CXML_Reader reader(hooks);
  if (!reader.SetDataBuffer(static_cast<const uint8_t*>(data), size)) return nullptr;
  return reader.Parse(keep_whitespace, end_position);
}
