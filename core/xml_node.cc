/*
 * Implements attribute lists and element nodes of an XML tree, with every text and block allocated
 * through allocator hooks and freed explicitly with them. An attribute list is a unit array of
 * attributes constructed in place, and RemoveAll frees their texts. A node keeps each child as two
 * slots in a pointer array, a kind tag then an element or a text record, and frees both when torn
 * down. Nodes come from a hooks-taking operator new that records the hooks in front of the node so
 * delete can release it.
 */
#include "core/xml_node.h"

#include <cstring>
#include <new>

// Splits at the first colon, so "a:b:c" gives prefix "a" and name "b:c". An output that is not set
// keeps the caller's value: the prefix when there is no colon, both for empty input.
void ZV_SplitQualifiedName(CZV_String8View qualified, CZV_String8View& prefix, CZV_String8View& name) {
  if (qualified.IsEmpty()) return;
  const char* text = qualified.GetPtr();
  const void* colon = std::memchr(text, ':', static_cast<size_t>(qualified.GetLength()));
  if (!colon) {
    name = qualified;
    return;
  }
  const auto at = static_cast<int32_t>(static_cast<const char*>(colon) - text);
  prefix = CZV_String8View(text, at);
  name = CZV_String8View(text + at + 1, qualified.GetLength() - at - 1);
}

// CXML_AttrList

int32_t CXML_AttrList::Find(CZV_String8View prefix, CZV_String8View name) const {
  // The first match in order wins, and an empty prefix matches any prefix, so ("", "lang") can
  // find "xml:lang".
  for (int32_t i = 0; i < GetCount(); ++i) {
    const CXML_Attribute* attribute = GetAt(i);
    if (attribute->name.GetByteView().Equals(name) &&
        (prefix.IsEmpty() || attribute->prefix.GetByteView().Equals(prefix))) {
      return i;
    }
  }
  return -1;
}

const CZV_HeapText* CXML_AttrList::Lookup(CZV_String8View prefix, CZV_String8View name) const {
  const int32_t index = Find(prefix, name);
  return index < 0 ? nullptr : &GetAt(index)->value;
}

bool CXML_AttrList::SetValueAt(int32_t index, CZV_String16View value, ZV_AllocatorHooks* hooks) {
  CXML_Attribute* attribute = At(index);
  if (!attribute) return false;
  // Succeeds only when SetWide reports the full length of the value.
  return attribute->value.SetWide(value, hooks) == value.GetLength();
}

bool CXML_AttrList::Append(CZV_String8View prefix, CZV_String8View name, CZV_String16View value,
                           ZV_AllocatorHooks* hooks) {
  void* space = items_.InsertSpaceAt(items_.GetSize(), 1);
  if (!space) return false;
  auto* attribute = new (space) CXML_Attribute;
  if (attribute->prefix.SetBytes(prefix, hooks) == prefix.GetLength() &&
      attribute->name.SetBytes(name, hooks) == name.GetLength() &&
      attribute->value.SetWide(value, hooks) == value.GetLength()) {
    return true;
  }
  // When any text fails, all three are freed and the slot removed, leaving the list as before.
  attribute->prefix.Free(hooks);
  attribute->name.Free(hooks);
  attribute->value.Free(hooks);
  items_.RemoveAt(items_.GetSize() - 1);
  return false;
}

bool CXML_AttrList::SetAt(CZV_String8View prefix, CZV_String8View name, CZV_String16View value,
                          ZV_AllocatorHooks* hooks) {
  const int32_t index = Find(prefix, name);
  // Under Find's rules an empty prefix can overwrite the value of a prefixed attribute.
  return index >= 0 ? SetValueAt(index, value, hooks) : Append(prefix, name, value, hooks);
}

void CXML_AttrList::RemoveAll(ZV_AllocatorHooks* hooks) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    CXML_Attribute* attribute = At(i);
    attribute->prefix.Free(hooks);
    attribute->name.Free(hooks);
    attribute->value.Free(hooks);
  }
  items_.SetSize(0);
}

bool CXML_AttrList::TakeAll(CXML_AttrList& other) {
  const int32_t count = other.GetCount();
  if (count == 0) return true;
  // Only an empty list takes the items, and on refusal or failed growth other is emptied anyway.
  if (GetCount() != 0 || !items_.SetSize(count)) {
    other.RemoveAll();
    return false;
  }
  std::memcpy(items_.GetData(), other.items_.GetData(), static_cast<size_t>(count) * sizeof(CXML_Attribute));
  // RemoveAt only lowers other's count, so the texts are not freed twice.
  other.items_.RemoveAt(0, count);  // the texts are this list's now
  return true;
}

// CXML_Node

namespace {

// Room in front of each node for the hooks it came from, kept aligned.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t) : sizeof(void*);

}  // namespace

// Because it is noexcept and returns null on failure, the new expression yields null without
// running the constructor. The kHeader bytes in front hold the hooks and keep the node aligned.
void* CXML_Node::operator new(size_t size, ZV_AllocatorHooks* hooks) noexcept {
  auto* block = static_cast<uint8_t*>(ZV_AllocateWith(size + kHeader, hooks));
  if (!block) return nullptr;
  std::memcpy(block, &hooks, sizeof hooks);
  return block + kHeader;
}

// Reads back the hooks stored by operator new, so it fits only nodes made by that operator.
void CXML_Node::operator delete(void* node) noexcept {
  if (!node) return;
  uint8_t* block = static_cast<uint8_t*>(node) - kHeader;
  ZV_AllocatorHooks* hooks;
  std::memcpy(&hooks, block, sizeof hooks);
  ZV_ReleaseWith(block, hooks);
}

CXML_Node::CXML_Node(CXML_Node* parent, ZV_AllocatorHooks* hooks)
    : parent_(parent), attributes_(hooks), children_(hooks) {}

CXML_Node::~CXML_Node() { FreeContents(); }

// With prefix "w" and tag "p", qualified gives "w:p", otherwise "p".
CZV_String8 CXML_Node::GetTagName(bool qualified) const {
  if (!qualified || prefix_.IsEmpty()) return CZV_String8(GetTag());
  CZV_String8 name(GetPrefix(), ":");
  name += GetTag();
  return name;
}

CXML_Node::ChildKind CXML_Node::GetChildKind(int32_t index) const {
  if (index < 0 || index >= CountChildren()) return kNone;
  // Child i takes slot 2i, its kind stored as an integer, and slot 2i+1, its pointer.
  return static_cast<ChildKind>(reinterpret_cast<intptr_t>(children_[2 * index]));
}

CXML_Node* CXML_Node::GetElement(int32_t index) const {
  return GetChildKind(index) == kElement ? static_cast<CXML_Node*>(children_[2 * index + 1]) : nullptr;
}

CZV_String16View CXML_Node::GetContentView(int32_t index) const {
  // An empty view also means not a text child, since AppendContent stores no empty text.
  if (GetChildKind(index) != kContent) return CZV_String16View();
  return static_cast<const CXML_Content*>(children_[2 * index + 1])->text.GetWideView();
}

CZV_String16 CXML_Node::GetContent(int32_t index) const { return CZV_String16(GetContentView(index)); }

CXML_Node* CXML_Node::FindElement(CZV_String8View prefix, CZV_String8View tag, int32_t n) const {
  if (n < 0) return nullptr;
  for (int32_t i = 0; i < CountChildren(); ++i) {
    CXML_Node* child = GetElement(i);
    // n-- runs only after the other tests pass, so n counts matching elements: n of 1 returns the
    // second match.
    if (child && child->GetTag().Equals(tag) && (prefix.IsEmpty() || child->GetPrefix().Equals(prefix)) &&
        n-- == 0) {
      return child;
    }
  }
  return nullptr;
}

bool CXML_Node::HasAttr(CZV_String8View qualified_name) const {
  CZV_String8View prefix, name;
  // An unprefixed name leaves prefix empty, so it matches that name under any prefix.
  ZV_SplitQualifiedName(qualified_name, prefix, name);
  return attributes_.Lookup(prefix, name) != nullptr;
}

bool CXML_Node::GetAttrValue(CZV_String8View qualified_name, CZV_String16& value) const {
  CZV_String8View prefix, name;
  ZV_SplitQualifiedName(qualified_name, prefix, name);
  const CZV_HeapText* found = attributes_.Lookup(prefix, name);
  // value is left as it was when nothing matches, and the one-argument form then returns an empty
  // string.
  if (!found) return false;
  value = found->GetWideView();
  return true;
}

CZV_String16 CXML_Node::GetAttrValue(CZV_String8View qualified_name) const {
  CZV_String16 value;
  GetAttrValue(qualified_name, value);
  return value;
}

bool CXML_Node::SetTag(CZV_String8View prefix, CZV_String8View tag) {
  return prefix_.SetBytes(prefix, GetHooks()) == prefix.GetLength() &&
         tag_.SetBytes(tag, GetHooks()) == tag.GetLength();
}

bool CXML_Node::AppendElement(CXML_Node* child) {
  void** pair = static_cast<void**>(children_.InsertSpaceAt(children_.GetSize(), 2));
  if (!pair) return false;
  // FreeChildren later deletes child through the hooks-reading operator delete, so child must come
  // from the hooks-taking operator new.
  pair[0] = reinterpret_cast<void*>(intptr_t{kElement});
  pair[1] = child;
  child->parent_ = this;
  return true;
}

bool CXML_Node::AppendContent(CZV_String16View text) {
  if (text.IsEmpty()) return true;
  ZV_AllocatorHooks* hooks = GetHooks();
  void* memory = ZV_AllocateWith(sizeof(CXML_Content), hooks);
  if (!memory) return false;
  auto* content = new (memory) CXML_Content;
  // The text is set first and then the slot pair is made, and a failure in either frees the record
  // and its text.
  void** pair = content->text.SetWide(text, hooks) == text.GetLength()
                    ? static_cast<void**>(children_.InsertSpaceAt(children_.GetSize(), 2))
                    : nullptr;
  if (!pair) {
    content->text.Free(hooks);
    ZV_ReleaseWith(memory, hooks);
    return false;
  }
  pair[0] = reinterpret_cast<void*>(intptr_t{kContent});
  pair[1] = content;
  return true;
}

void CXML_Node::FreeOwn() {
  ZV_AllocatorHooks* hooks = GetHooks();
  prefix_.Free(hooks);
  tag_.Free(hooks);
  attributes_.RemoveAll(hooks);
}

void CXML_Node::FreeContents() {
  FreeOwn();
  FreeChildren();
}

// Depth-first without recursion: the last child is taken off its parent's
// list; a text goes at once, an element is entered, and an element with no
// children left goes and its parent is resumed, so the parent links are the
// only stack.
void CXML_Node::FreeChildren() {
  CXML_Node* node = this;
  for (;;) {
    const int32_t count = node->children_.GetSize();
    if (count >= 2) {
      // The pair is removed before descending, so on return the parent resumes with its next
      // remaining pair.
      const auto kind = reinterpret_cast<intptr_t>(node->children_[count - 2]);
      void* child = node->children_[count - 1];
      node->children_.RemoveAt(count - 2, 2);
      if (kind == kContent) {
        auto* content = static_cast<CXML_Content*>(child);
        content->text.Free(node->GetHooks());
        ZV_ReleaseWith(content, node->GetHooks());
      } else if (child) {
        auto* element = static_cast<CXML_Node*>(child);
        // This is reset so the climb below returns to the list the element was taken from.
        element->parent_ = node;
        node = element;
      }
      continue;
    }
    // SetSize(0) releases the storage, including any stray single slot.
    node->children_.SetSize(0);
    // For a root with children A (holding "x") and "y", "y" is freed, A is entered, "x" is freed
    // and A is deleted; the emptied root then ends the walk without being deleted.
    if (node == this) return;
    CXML_Node* parent = node->parent_;
    delete node;  // childless now: its destructor frees only its own texts
    node = parent;
  }
}
