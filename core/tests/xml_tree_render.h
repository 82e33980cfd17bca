// A compact text form of an XML tree for tests: name{prefix:attr=value,...}
// (children,...), texts in double quotes, units outside printable ASCII as
// \uXXXX; "null" for no tree.
#pragma once

#include <cstdio>
#include <string>

#include "core/xml_node.h"

namespace xml_test {

inline std::string Escape(CZV_String16View text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != '\\' && unit != '"') {
      out += static_cast<char>(unit);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(unit));
      out += code;
    }
  }
  return out;
}

inline std::string View(CZV_String8View bytes) { return std::string(bytes.GetPtr() ? bytes.GetPtr() : "", bytes.GetLength()); }

// Without texts when with_texts is false.
inline std::string Render(const CXML_Node* node, bool with_texts = true) {
  if (!node) return "null";
  std::string out = View(node->GetTagName(true).GetView());
  const CXML_AttrList& attributes = node->GetAttributes();
  if (attributes.GetCount()) {
    out += '{';
    for (int32_t i = 0; i < attributes.GetCount(); ++i) {
      const CXML_Attribute* a = attributes.GetAt(i);
      if (i) out += ',';
      if (!a->prefix.IsEmpty()) out += View(a->prefix.GetByteView()) + ":";
      out += View(a->name.GetByteView()) + "=" + Escape(a->value.GetWideView());
    }
    out += '}';
  }
  std::string children;
  for (int32_t i = 0; i < node->CountChildren(); ++i) {
    const CXML_Node* child = node->GetElement(i);
    if (!child && !with_texts) continue;
    if (!children.empty()) children += ',';
    children += child ? Render(child, with_texts) : "\"" + Escape(node->GetContentView(i)) + "\"";
  }
  return children.empty() ? out : out + "(" + children + ")";
}

}  // namespace xml_test
