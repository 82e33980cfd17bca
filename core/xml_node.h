// The XML element tree: elements with a namespace prefix, a tag, attributes
// and an ordered list of children, each an element or a run of text. Names are
// the document's UTF-8 bytes; attribute values and texts are UTF-16. Every
// node, list and text of a tree comes from the one set of allocator hooks the
// tree was built with (null: the core's memory manager) and goes back to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/heap_text.h"
#include "core/memory.h"
#include "core/string16.h"
#include "core/string8.h"
#include "core/string_view.h"
#include "core/unit_array.h"

// Splits a qualified name at its first colon. An empty name writes nothing;
// without a colon only the name is written.
void ZV_SplitQualifiedName(CZV_String8View qualified, CZV_String8View& prefix, CZV_String8View& name);

struct CXML_Attribute {
  CZV_HeapText prefix;
  CZV_HeapText name;
  CZV_HeapText value;  // UTF-16
};

// The attributes of an element, in the order in which they were first added.
// Names compare byte-exact and case-sensitive; an empty prefix in a lookup
// matches any prefix.
class CXML_AttrList {
 public:
  explicit CXML_AttrList(ZV_AllocatorHooks* hooks = nullptr) : items_(sizeof(CXML_Attribute), hooks) {}
  ~CXML_AttrList() { RemoveAll(); }
  CXML_AttrList(const CXML_AttrList&) = delete;
  CXML_AttrList& operator=(const CXML_AttrList&) = delete;

  int32_t GetCount() const { return items_.GetSize(); }
  // Null outside 0..count-1.
  const CXML_Attribute* GetAt(int32_t index) const {
    return static_cast<const CXML_Attribute*>(items_.GetDataPtr(index));
  }
  // The index of the first match, or -1.
  int32_t Find(CZV_String8View prefix, CZV_String8View name) const;
  // The value of the first match, or null.
  const CZV_HeapText* Lookup(CZV_String8View prefix, CZV_String8View name) const;
  // The first match gets a copy of the value; with none, an attribute with
  // copies of all three is appended. False when memory ran out.
  bool SetAt(CZV_String8View prefix, CZV_String8View name, CZV_String16View value, ZV_AllocatorHooks* hooks);
  bool SetAt(CZV_String8View prefix, CZV_String8View name, CZV_String16View value) {
    return SetAt(prefix, name, value, items_.GetHooks());
  }
  // The same two steps apart, for a caller that indexes the list itself.
  bool SetValueAt(int32_t index, CZV_String16View value, ZV_AllocatorHooks* hooks);
  bool Append(CZV_String8View prefix, CZV_String8View name, CZV_String16View value, ZV_AllocatorHooks* hooks);
  void RemoveAll(ZV_AllocatorHooks* hooks);
  void RemoveAll() { RemoveAll(items_.GetHooks()); }
  // Moves every attribute of `other` (which keeps its storage for reuse)
  // into this list, which must be empty and gets storage of exactly that
  // size. False when memory ran out: `other`'s attributes are freed.
  bool TakeAll(CXML_AttrList& other);

 private:
  CXML_Attribute* At(int32_t index) { return static_cast<CXML_Attribute*>(items_.GetDataPtr(index)); }

  CZV_UnitArray items_;  // of CXML_Attribute, moved bytewise
};

// A run of text; never empty in a tree the reader built.
struct CXML_Content {
  CZV_HeapText text;  // UTF-16
};

class CXML_Node {
 public:
  enum ChildKind : intptr_t { kNone = 0, kElement = 1, kContent = 2 };

  // Nodes live in memory from the tree's hooks, so a tree (or any node made
  // with new) is destroyed with delete. The destructor frees the whole
  // subtree without recursion, however deep it is.
  static void* operator new(size_t size, ZV_AllocatorHooks* hooks) noexcept;
  static void* operator new(size_t size) noexcept { return operator new(size, nullptr); }
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, ZV_AllocatorHooks*) noexcept { operator delete(block); }

  explicit CXML_Node(CXML_Node* parent = nullptr, ZV_AllocatorHooks* hooks = nullptr);
  ~CXML_Node();
  CXML_Node(const CXML_Node&) = delete;
  CXML_Node& operator=(const CXML_Node&) = delete;

  // Parses size bytes of a UTF-8 document (core/xml_reader.h); the root
  // element or null. end_position receives the offset just behind the root.
  // The caller owns the tree.
  static CXML_Node* Parse(const void* data, size_t size, bool keep_whitespace = false,
                          int32_t* end_position = nullptr, ZV_AllocatorHooks* hooks = nullptr);

  CXML_Node* GetParent() const { return parent_; }
  ZV_AllocatorHooks* GetHooks() const { return children_.GetHooks(); }
  CZV_String8View GetPrefix() const { return prefix_.GetByteView(); }
  CZV_String8View GetTag() const { return tag_.GetByteView(); }
  // The tag, or prefix:tag when qualified is set and there is a prefix.
  CZV_String8 GetTagName(bool qualified = false) const;

  // Elements and texts together.
  int32_t CountChildren() const { return children_.GetSize() / 2; }
  ChildKind GetChildKind(int32_t index) const;
  // The child element at the index; null out of range or for a text.
  CXML_Node* GetElement(int32_t index) const;
  // The text at the index; empty out of range or for an element.
  CZV_String16 GetContent(int32_t index) const;
  CZV_String16View GetContentView(int32_t index) const;
  // The n-th (from 0) child element with the tag and, unless the prefix is
  // empty, the prefix; null when n is negative or there are not so many.
  CXML_Node* FindElement(CZV_String8View prefix, CZV_String8View tag, int32_t n = 0) const;

  const CXML_AttrList& GetAttributes() const { return attributes_; }
  CXML_AttrList& GetAttributes() { return attributes_; }
  // By qualified name (split at its first colon).
  bool HasAttr(CZV_String8View qualified_name) const;
  // Copies the value and returns true; false leaves the output alone.
  bool GetAttrValue(CZV_String8View qualified_name, CZV_String16& value) const;
  // The value, empty when absent.
  CZV_String16 GetAttrValue(CZV_String8View qualified_name) const;

  // Replaces both texts; false when memory ran out.
  bool SetTag(CZV_String8View prefix, CZV_String8View tag);
  void SetParent(CXML_Node* parent) { parent_ = parent; }
  // Appends a child: the element (which becomes owned, its parent this node),
  // or a copy of a non-empty text. False (nothing owned) when memory ran out.
  bool AppendElement(CXML_Node* child);
  bool AppendContent(CZV_String16View text);

  // Frees the texts, the attributes and the whole subtree.
  void FreeContents();
  // Frees the subtree only.
  void FreeChildren();

 private:
  void FreeOwn();

  CXML_Node* parent_;
  CZV_HeapText prefix_;
  CZV_HeapText tag_;
  CXML_AttrList attributes_;
  CZV_PointerArray children_;  // pairs (kind, pointer) in document order
};
