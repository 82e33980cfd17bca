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

inline std::string Render(const CXML_Node* node) {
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
  if (node->CountChildren()) {
    out += '(';
    for (int32_t i = 0; i < node->CountChildren(); ++i) {
      if (i) out += ',';
      const CXML_Node* child = node->GetElement(i);
      out += child ? Render(child) : "\"" + Escape(node->GetContentView(i)) + "\"";
    }
    out += ')';
  }
  return out;
}

}  // namespace xml_test
