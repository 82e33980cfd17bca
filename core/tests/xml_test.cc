#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/heap_fault.h"
#include "core/tests/xml_tree_render.h"
#include "core/xml_node.h"
#include "core/xml_reader.h"

namespace {

using xml_test::Render;

// Hands the data out in blocks of a fixed size, to show that every scanning
// step carries its state from one block to the next.
class SplitAccessor final : public IZV_BufferRead {
 public:
  SplitAccessor(const std::string& data, size_t block) : data_(data), block_(block) {}
  void Release() override {}
  bool IsEOF() override { return next_ >= data_.size(); }
  int32_t GetPosition() override { return static_cast<int32_t>(next_); }
  size_t ReadBlock(void*, size_t) override { return 0; }
  bool ReadNextBlock(bool restart) override {
    if (restart) next_ = 0;
    if (next_ >= data_.size()) return false;
    offset_ = next_;
    size_ = std::min(block_, data_.size() - next_);
    next_ += size_;
    return true;
  }
  const uint8_t* GetBlockBuffer() override { return reinterpret_cast<const uint8_t*>(data_.data()) + offset_; }
  size_t GetBlockSize() override { return size_; }
  int32_t GetBlockOffset() override { return static_cast<int32_t>(offset_); }

 private:
  std::string data_;  // a copy: a block may not outlive its turn
  size_t block_;
  size_t next_ = 0;
  size_t offset_ = 0;
  size_t size_ = 0;
};

struct Parsed {
  std::string tree;
  int32_t end = -1;
};

Parsed ParseWhole(const std::string& text, bool keep_whitespace) {
  Parsed parsed;
  CXML_Node* root = CXML_Node::Parse(text.data(), text.size(), keep_whitespace, &parsed.end);
  parsed.tree = Render(root);
  delete root;
  return parsed;
}

Parsed ParseSplit(const std::string& text, bool keep_whitespace, size_t block) {
  Parsed parsed;
  SplitAccessor accessor(text, block);
  CXML_Reader reader;
  if (!reader.Start(&accessor, false)) return {"null", -1};
  CXML_Node* root = reader.Parse(keep_whitespace, &parsed.end);
  parsed.tree = Render(root);
  delete root;
  return parsed;
}

struct Case {
  std::string input;
  std::string tree;
  bool keep_whitespace = false;
};

// Each case whole, and again in blocks of 1 to 7 bytes.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Parsed whole = ParseWhole(c.input, c.keep_whitespace);
    EXPECT_EQ(whole.tree, c.tree) << c.input;
    if (c.input.empty()) continue;
    for (size_t block = 1; block <= 7; ++block) {
      const Parsed split = ParseSplit(c.input, c.keep_whitespace, block);
      EXPECT_EQ(split.tree, whole.tree) << c.input << " in blocks of " << block;
      if (whole.tree != "null") {
        EXPECT_EQ(split.end, whole.end) << c.input << " in blocks of " << block;
      }
    }
  }
}

TEST(XmlReaderTest, DocumentsAndWhatIsSkipped) {
  Check({
      {"", "null"},
      {"  \n\t ", "null"},
      {"just text", "null"},
      {"<?xml version='1.0'?><a/>", "a"},
      {"<!-- note --><a/>", "a"},
      {"\xEF\xBB\xBF<a/>", "a"},  // a byte-order mark goes with the bytes before "<"
      {std::string("<\0a\0/\0>\0", 8), "null"},  // UTF-16: the name is empty
      {"</a>", "null"},
      {"< a/>", "null"},
      {"<1a/>", "1a"},
      {"<a:b:c/>", "b:c"},  // the prefix is the segment before the last colon
      {"<a><b", "a(b)"},
      {"<a>text", "a(\"text\")"},
      {"<a x='1'", "a{x=1}"},
      {"<a x='1'  ", "a{x=1}"},
      {"<a/ >", "a"},
      {"<a]", "null"},
      {"<a><b></c></a>", "a(b)"},
      {"<a><b/>tail</a>", "a(b,\"tail\")"},
      {"<a>< b>t</a>", "a(\" b>t\")"},  // the malformed child is dropped, reading goes on
      {"<a>one<c]>two</a>", "a(\"one\",\">two\")"},  // ... after the byte that ended it
      {"<a>  hello  </a>", "a(\"hello\")"},
      {"<a>  hello  </a>", "a(\"hello  \")", true},
      {"<a> x <b/> y\r\n</a>", "a(\"x\",b,\"y\")"},
      {"<a>one<!-- c -->two</a>", "a(\"two\")"},
      {"<a>one<?pi?>two</a>", "a(\"onetwo\")"},
      {"<a>one <?pi?> two</a>", "a(\"one two\")"},
      {"<a>one<![CDATA[<kept/>]]>two</a>", "a(\"two\")"},
      {"<a>one<!DOCTYPE x>two</a>", "a(\"two\")"},
      {"<a>x<!---->y</a>", "a(\"y\")"},
      // Terminators with an overlapping start close where they end.
      {"<a>one<?p ?\?>two</a>", "a(\"onetwo\")"},
      {"<a><![CDATA[x]]]>after</a>", "a(\"after\")"},
      {"<a>x<!-- c --->y</a>", "a(\"y\")"},
      {"<?p ?\?><a/>", "a"},
      // Declarations before the root end at their own ">".
      {"<!DOCTYPE x><x/>", "x"},
      {"<!DOCTYPE x SYSTEM \"a>b\"><x/>", "x"},
      {"<!DOCTYPE x [ <!ENTITY e \"a>]b\"> <!-- ] > --> <?p ]>?> <!ELEMENT x ANY> ]><x/>", "x"},
      {"<!DOCTYPE x PUBLIC '-//a>//' 'y'><!-- --><?p?><x/>", "x"},
      {"<![CDATA[<b/>]]><a/>", "a"},
      {"<!-x><a/>", "a"},
      {"<!DOCTYPE", "null"},
  });
}

TEST(XmlReaderTest, AttributesAndReferences) {
  Check({
      {"<a x='1' y='2' x='3'/>", "a{x=3,y=2}"},
      {"<a b>text</a>", "a(\"text\")"},
      {"<a b c='1'>", "null"},
      {"<a x = \"v'1\" y='v\"2'/>", "a{x=v'1,y=v\\u00222}"},
      {"<a x=1/>", "null"},  // no quote: the value is empty and "1" ends the tag
      {"<a p:x='1' x='2' q:x='3' p:x='4'/>", "a{p:x=4,q:x=3}"},
      {"<a x='&lt;&#65;&#x42;&#X43;&foo;&'/>", "a{x=<AB+\\u0000\\u0000}"},
      {"<a x='unterminated", "a{x=unterminated}"},
      {"<a x='\xC3\xA9\xC3'/>", "a{x=\\u00E9}"},  // an unfinished sequence at the end goes
      {"<a>x&lt;y&#65;&#x42;&#X43;&foo;</a>", "a(\"x<yAB+\\u0000\")"},
      {"<a>&amp;&gt;&apos;&quot;&AMP;&ampx;&;</a>", "a(\"&>'\\u0022\\u0000\\u0000\\u0000\")"},
      {"<a>\xC3\xA9</a>", "a(\"\\u00E9\")"},
      {"<a>&#x1F600;</a>", "a(\"\\uD83D\\uDE00\")"},
      {"<a>&#x110000;</a>", "a"},
      {"<a>&#1114111;&#1114112;</a>", "a(\"\\uDBFF\\uDFFF\")"},
      {"<a>&#99999999999999999999999;&#xFFFFFFFFFFFFFFFF41;</a>", "a"},  // no wrap to a small value
      {"<a>&#x4g1;&#12a3;</a>", "a(\"A{\")"},  // other bytes are skipped
      {"<a>&#65", "a(\"A\")"},
      {"<a>&lt", "a(\"\\u0000\")"},
      {"<a>\xE2\x82&#65;\xAC</a>", "a(\"A\")"},  // a reference cuts a sequence short
  });
}

// A repeated attribute replaces the first one also on the element after a
// dropped one (whose attribute list may take the same memory and count).
TEST(XmlReaderTest, RepeatedAttributeAfterADroppedElement) {
  std::vector<Case> cases;
  for (int count : {15, 16, 17, 40}) {
    std::string dropped = "<x", kept = "<y", tree = "r(y{";
    for (int i = 0; i < count; ++i) {
      dropped += " a" + std::to_string(i) + "='1'";
      kept += " b" + std::to_string(i) + "='1'";
      tree += (i ? ",b" : "b") + std::to_string(i) + (i ? "=1" : "=9");
    }
    cases.push_back({"<r>" + dropped + " a0='2' ]" + kept + " b0='9'/></r>", tree + "})"});
  }
  Check(cases);
}

TEST(XmlReaderTest, EndPosition) {
  const std::string text = "<a/>   <b/>";
  EXPECT_EQ(ParseWhole(text, false).end, 4);
  EXPECT_EQ(ParseWhole("<?x?> <a>t</a >  ", false).end, 15);
  EXPECT_EQ(ParseWhole("<a><b>", false).end, 6);
}

// Nesting is handled without recursion, up to 1024 levels; a deeper document
// gives no tree.
TEST(XmlReaderTest, NestingLimit) {
  auto nested = [](int depth, bool empty_innermost) {
    std::string text;
    for (int i = 0; i < depth - 1; ++i) text += "<e>";
    text += empty_innermost ? "<e/>" : "<e></e>";
    for (int i = 0; i < depth - 1; ++i) text += "</e>";
    return text;
  };
  for (bool empty : {true, false}) {
    CXML_Node* root = CXML_Node::Parse(nested(1024, empty).data(), nested(1024, empty).size());
    ASSERT_NE(root, nullptr);
    int depth = 1;
    for (const CXML_Node* node = root; node->CountChildren(); node = node->GetElement(0)) ++depth;
    EXPECT_EQ(depth, 1024);
    delete root;
    const std::string deeper = nested(1025, empty);
    EXPECT_EQ(CXML_Node::Parse(deeper.data(), deeper.size()), nullptr);
  }
  // Unclosed, a million levels deep, and siblings that never nest.
  const std::string hostile(3000000, 'x');
  std::string opens;
  for (int i = 0; i < 1000000; ++i) opens += "<a>";
  EXPECT_EQ(CXML_Node::Parse(opens.data(), opens.size()), nullptr);
  std::string flat = "<r>";
  for (int i = 0; i < 100000; ++i) flat += "<a/>";
  CXML_Node* root = CXML_Node::Parse(flat.data(), flat.size());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->CountChildren(), 100000);
  delete root;
}

// Many attributes on one element: each new one is matched in constant time,
// with the same first-match rules as the list's own scan.
TEST(XmlReaderTest, ManyAttributesStayLinear) {
  std::string text = "<a";
  CXML_AttrList expected;
  auto add = [&](const std::string& prefix, const std::string& name, const std::string& value) {
    text += " " + (prefix.empty() ? "" : prefix + ":") + name + "='" + value + "'";
    const CZV_String16 wide = CZV_String16::FromUTF8(value.c_str());
    expected.SetAt(CZV_String8View(prefix.c_str()), CZV_String8View(name.c_str()), wide.GetView());
  };
  for (int i = 0; i < 40; ++i) add(i % 3 ? "" : "p" + std::to_string(i % 5), "n" + std::to_string(i % 29), std::to_string(i));
  add("p", "x", "1");
  add("", "x", "2");
  add("q", "x", "3");
  add("p", "x", "4");
  add("q", "n7", "5");
  add("", "n7", "6");
  text += "/>";
  CXML_Node* root = CXML_Node::Parse(text.data(), text.size());
  ASSERT_NE(root, nullptr);
  const CXML_AttrList& got = root->GetAttributes();
  ASSERT_EQ(got.GetCount(), expected.GetCount());
  for (int32_t i = 0; i < got.GetCount(); ++i) {
    EXPECT_EQ(got.GetAt(i)->prefix.GetByteView(), expected.GetAt(i)->prefix.GetByteView()) << i;
    EXPECT_EQ(got.GetAt(i)->name.GetByteView(), expected.GetAt(i)->name.GetByteView()) << i;
    EXPECT_EQ(got.GetAt(i)->value.GetWideView(), expected.GetAt(i)->value.GetWideView()) << i;
  }
  delete root;

  // 20,000 distinct attributes, then each name again: each is matched with a
  // few comparisons, where a scan per attribute would make two hundred
  // million. The work is counted, not timed.
  constexpr int kAttributes = 20000;
  std::string many = "<a";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kAttributes; ++i) many += " a" + std::to_string(i) + "='" + std::to_string(round) + "'";
  }
  many += "/>";
  CXML_Reader reader;
  ASSERT_TRUE(reader.SetDataBuffer(reinterpret_cast<const uint8_t*>(many.data()), many.size()));
  root = reader.Parse(false, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetAttributes().GetCount(), kAttributes);
  const std::string last = "a" + std::to_string(kAttributes - 1);
  EXPECT_EQ(root->GetAttrValue(CZV_String8View(last.c_str())), CZV_String16(u"1"));
  EXPECT_LT(reader.GetMatchWork(), 8 * 2 * kAttributes);
  delete root;
}

// Every allocation failing in turn: no tree or the whole tree, never a crash
// or a leak (ASan's leak check watches the second).
TEST(XmlReaderTest, ExhaustedMemoryGivesNoTree) {
  std::string text = "<r a='1' b='&#xE9;'>t<x:c/><d e='2'>u&amp;</d>";
  for (int i = 0; i < 20; ++i) text += " <f g='" + std::to_string(i) + "'/>";
  text += "</r>";
  const std::string whole = ParseWhole(text, false).tree;
  ScopedHeapFault heap;
  for (int failing = 0;; ++failing) {
    const int failures = heap.failures;
    heap.FailAfter(failing);
    CXML_Node* root = CXML_Node::Parse(text.data(), text.size());
    heap.FailAfter(-1);
    if (heap.failures == failures) {  // nothing failed: the whole tree
      EXPECT_EQ(Render(root), whole);
      delete root;
      break;
    }
    EXPECT_EQ(root, nullptr) << "failing allocation " << failing;
    delete root;
    ASSERT_LT(failing, 1000);
  }
}

}  // namespace
