// The reader against expat: generated documents in the subset both read the
// same way, and real XML files from the system's packages compared by their
// elements and attributes.
#include <expat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/tests/xml_tree_render.h"
#include "core/xml_node.h"
#include "platform/unicode.h"
#include "testdata/testdata.h"

namespace {

// The tree expat reports, rendered as xml_test::Render renders ours. Texts
// are trimmed as the reader trims them: leading white space always, trailing
// space, TAB, CR and LF unless kept; empty ones vanish.
struct ExpatNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<ExpatNode>> children;  // null entries stand for texts
  std::vector<std::string> texts;
  ExpatNode* parent = nullptr;
};

class ExpatTree {
 public:
  explicit ExpatTree(bool with_texts) : with_texts_(with_texts) {}

  std::unique_ptr<ExpatNode> Parse(const std::string& document) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Text);
    const bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    error_ = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return ok ? std::move(root_) : nullptr;
  }
  const std::string& error() const { return error_; }

  static std::string Render(const ExpatNode* node) {
    std::string out = node->name;
    if (!node->attributes.empty()) {
      out += '{';
      for (size_t i = 0; i < node->attributes.size(); ++i) {
        if (i) out += ',';
        out += node->attributes[i].first + "=" + Escape(node->attributes[i].second);
      }
      out += '}';
    }
    if (!node->children.empty()) {
      out += '(';
      size_t text = 0;
      for (size_t i = 0; i < node->children.size(); ++i) {
        if (i) out += ',';
        out += node->children[i] ? Render(node->children[i].get()) : "\"" + Escape(node->texts[text++]) + "\"";
      }
      out += ')';
    }
    return out;
  }

 private:
  static std::string Escape(const std::string& utf8) {
    const std::u16string wide = platform::Utf16FromUtf8(utf8);
    return xml_test::Escape(CZV_String16View(wide.data(), static_cast<int32_t>(wide.size())));
  }

  void Flush() {
    if (!current_ || !with_texts_) {
      pending_.clear();
      return;
    }
    size_t begin = 0;
    while (begin < pending_.size() && static_cast<uint8_t>(pending_[begin]) <= 0x20) ++begin;
    size_t end = pending_.size();
    while (end > begin && std::string(" \t\r\n").find(pending_[end - 1]) != std::string::npos) --end;
    if (end > begin) {
      current_->children.push_back(nullptr);
      current_->texts.push_back(pending_.substr(begin, end - begin));
    }
    pending_.clear();
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ExpatTree*>(data);
    self->Flush();
    auto node = std::make_unique<ExpatNode>();
    node->name = name;
    // Only those the document writes, not defaults from its document type.
    const int specified = XML_GetSpecifiedAttributeCount(self->parser_);
    for (int i = 0; i < specified; i += 2) node->attributes.emplace_back(attributes[i], attributes[i + 1]);
    ExpatNode* raw = node.get();
    if (self->current_) {
      raw->parent = self->current_;
      self->current_->children.push_back(std::move(node));
    } else {
      self->root_ = std::move(node);
    }
    self->current_ = raw;
  }
  static void End(void* data, const XML_Char*) {
    auto* self = static_cast<ExpatTree*>(data);
    self->Flush();
    self->current_ = self->current_->parent;
  }
  static void Text(void* data, const XML_Char* text, int length) {
    static_cast<ExpatTree*>(data)->pending_.append(text, static_cast<size_t>(length));
  }

  bool with_texts_;
  XML_Parser parser_ = nullptr;
  std::unique_ptr<ExpatNode> root_;
  ExpatNode* current_ = nullptr;
  std::string pending_;
  std::string error_;
};

// Documents in the subset both readers agree on: no document type, comments
// and processing instructions only outside the root, no CDATA, white space in
// texts only as space, TAB and LF and never from a reference, attribute
// values without raw white space other than the space, names unique per
// element and without clashing prefixes.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string Document() {
    std::string out;
    if (Chance(2)) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (Chance(3)) out += "<!-- a <comment> -->";
    if (Chance(3)) out += "<?target data?>\n";
    out += Spaces();
    Element(out, 0);
    if (Chance(3)) out += "\n<!-- after -->\n";
    return out;
  }

 private:
  bool Chance(int one_in) { return rng_() % static_cast<uint32_t>(one_in) == 0; }
  size_t Pick(size_t n) { return rng_() % n; }

  std::string Name() {
    static const char start[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const char rest[] = "abcdefghijklmnopqrstuvwxyz0123456789.-_";
    std::string name(1, start[Pick(sizeof start - 1)]);
    for (size_t n = Pick(8); n > 0; --n) name += rest[Pick(sizeof rest - 1)];
    if (Chance(6)) name += "\xC3\xA9";  // names may hold any UTF-8 letter
    return name;
  }

  std::string Spaces() {
    static const char spaces[] = " \t\n";
    std::string out;
    for (size_t n = Pick(3); n > 0; --n) out += spaces[Pick(3)];
    return out;
  }

  // Characters of text or of an attribute value, raw or as references.
  std::string Characters(bool in_attribute, char quote) {
    static const char* const raw[] = {"a", "Z", "0", "!", "#", "%", "(", "/", "=", "?", "~", "\xC3\xA9", "\xE4\xB8\xAD",
                                      "\xF0\x9F\x98\x80", ">", "\"", "'"};
    static const char* const entities[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    std::string out;
    for (size_t n = Pick(12); n > 0; --n) {
      const size_t kind = Pick(10);
      if (kind < 6) {
        std::string c = raw[Pick(sizeof raw / sizeof raw[0])];
        if (in_attribute && c[0] == quote) c = "x";
        out += c;
      } else if (kind == 6) {
        out += entities[Pick(5)];
      } else if (kind == 7) {
        out += "&#" + std::to_string(CodePoint()) + ";";
      } else if (kind == 8) {
        char hex[16];
        std::snprintf(hex, sizeof hex, Chance(2) ? "&#x%X;" : "&#x%x;", CodePoint());
        out += hex;
      } else {
        out += in_attribute ? " " : Spaces();
      }
    }
    return out;
  }

  uint32_t CodePoint() {
    switch (Pick(4)) {
      case 0:
        return 0x21 + static_cast<uint32_t>(Pick(0x7F - 0x21));
      case 1:
        return 0xA0 + static_cast<uint32_t>(Pick(0xD800 - 0xA0));
      case 2:
        return 0xE000 + static_cast<uint32_t>(Pick(0xFFFE - 0xE000));
      default:
        return 0x10000 + static_cast<uint32_t>(Pick(0x100000));
    }
  }

  void Element(std::string& out, int depth) {
    const std::string name = (Chance(4) ? "p" + std::to_string(Pick(3)) + ":" : "") + Name();
    out += "<" + name;
    std::vector<std::string> locals;
    // Now and then an element with many attributes, past the count at
    // which the reader starts to index them.
    const size_t attributes = Chance(6) ? Pick(41) : Pick(depth == 0 ? 3 : 5);
    for (size_t n = attributes; n > 0; --n) {
      std::string local = Name();
      if (std::find(locals.begin(), locals.end(), local) != locals.end()) continue;
      locals.push_back(local);
      const char quote = Chance(2) ? '"' : '\'';
      out += (Chance(2) ? " " : "\n\t") + (Chance(4) ? "q" + std::to_string(Pick(3)) + ":" : "") + local + Spaces() +
             "=" + Spaces() + quote + Characters(true, quote) + quote;
    }
    out += Spaces();
    if (depth > 5 || Chance(5)) {
      out += "/>";
      return;
    }
    out += ">";
    for (size_t n = Pick(5); n > 0; --n) {
      if (Chance(2)) {
        out += Characters(false, 0);
      } else {
        Element(out, depth + 1);
      }
    }
    out += Characters(false, 0);
    out += "</" + name + Spaces() + ">";
  }

  std::mt19937 rng_;
};

TEST(XmlExpatTest, GeneratedDocumentsAgree) {
  int compared = 0;
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    const std::string document = Generator(seed).Document();
    ExpatTree expat(true);
    const std::unique_ptr<ExpatNode> reference = expat.Parse(document);
    ASSERT_NE(reference, nullptr) << "expat refused the generated document (" << expat.error() << "):\n" << document;
    CXML_Node* root = CXML_Node::Parse(document.data(), document.size());
    EXPECT_EQ(xml_test::Render(root), ExpatTree::Render(reference.get())) << document;
    delete root;
    ++compared;
  }
  EXPECT_EQ(compared, 1500);
}

// A malformed element is dropped and the next one, with a repeated attribute,
// reads as expat reads it written once with its last value (the dropped
// element's memory and attribute count may pass to the next one).
TEST(XmlExpatTest, RepeatedAttributeAfterADroppedElement) {
  for (int count = 1; count <= 40; ++count) {
    std::string dropped = "<x", kept = "<y", written_once = "<y";
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      dropped += " a" + n + "='" + n + "'";
      kept += " b" + n + "='" + n + "'";
      written_once += " b" + n + "='" + (i == count / 2 ? "last" : n) + "'";
    }
    const std::string repeated = " b" + std::to_string(count / 2) + "='last'";
    const std::string ours = "<r>" + dropped + " a0='again' ]" + kept + repeated + "/></r>";
    const std::string theirs = "<r>" + written_once + "/></r>";
    ExpatTree expat(true);
    const std::unique_ptr<ExpatNode> reference = expat.Parse(theirs);
    ASSERT_NE(reference, nullptr) << expat.error();
    CXML_Node* root = CXML_Node::Parse(ours.data(), ours.size());
    EXPECT_EQ(xml_test::Render(root), ExpatTree::Render(reference.get())) << ours;
    delete root;
  }
}

// Elements and attributes of real files, document types, comments and all.
// Attribute values are compared after XML's normalisation of TAB, CR and LF,
// which expat applies and this reader does not.
TEST(XmlExpatTest, SystemFilesAgreeOnElementsAndAttributes) {
  const char* const files[] = {"/etc/fonts/fonts.conf", "/usr/share/X11/xkb/rules/base.xml",
                               "/usr/share/xml/iso-codes/iso_3166-1.xml", "/usr/share/mime/packages/freedesktop.org.xml"};
  std::string missing;
  for (const char* file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      missing += std::string(missing.empty() ? "" : ", ") + file;
      continue;
    }
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpatTree expat(false);
    const std::unique_ptr<ExpatNode> reference = expat.Parse(document);
    ASSERT_NE(reference, nullptr) << file << ": " << expat.error();
    CXML_Node* root = CXML_Node::Parse(document.data(), document.size());
    ASSERT_NE(root, nullptr) << file;
    // Ours without texts, values normalised.
    std::vector<CXML_Node*> stack = {root};
    while (!stack.empty()) {
      CXML_Node* node = stack.back();
      stack.pop_back();
      for (int32_t i = node->CountChildren() - 1; i >= 0; --i) {
        if (CXML_Node* child = node->GetElement(i)) stack.push_back(child);
      }
      CXML_AttrList& attributes = node->GetAttributes();
      for (int32_t i = 0; i < attributes.GetCount(); ++i) {
        std::u16string value(attributes.GetAt(i)->value.GetWide(), static_cast<size_t>(attributes.GetAt(i)->value.GetLength()));
        for (char16_t& unit : value) {
          if (unit == u'\t' || unit == u'\n' || unit == u'\r') unit = u' ';
        }
        attributes.SetValueAt(i, CZV_String16View(value.data(), static_cast<int32_t>(value.size())), nullptr);
      }
    }
    const std::string ours = xml_test::Render(root, false);
    EXPECT_EQ(ours, ExpatTree::Render(reference.get())) << file;
    EXPECT_GT(ours.size(), 100u) << file;
    delete root;
  }
  ZV_REQUIRE(missing.empty(), missing);
}

}  // namespace
