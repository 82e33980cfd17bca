#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/tests/xml_tree_render.h"
#include "core/xml_node.h"

namespace {

// Hooks that count and check every block: each released exactly once, and
// only blocks they allocated.
struct TrackingHooks {
  TrackingHooks() {
    hooks = *ZV_GetDefaultHooks();
    hooks.allocate = [](ZV_AllocatorHooks* h, size_t size) {
      void* block = ZV_HookAllocate(h, size);
      if (block) reinterpret_cast<TrackingHooks*>(h)->live.insert(block);
      return block;
    };
    hooks.reallocate = [](ZV_AllocatorHooks* h, void* old, size_t size) {
      auto* self = reinterpret_cast<TrackingHooks*>(h);
      void* block = ZV_HookReallocate(h, old, size);
      if (block) {
        if (old) self->live.erase(old);
        self->live.insert(block);
      }
      return block;
    };
    hooks.release = [](ZV_AllocatorHooks* h, void* block) {
      auto* self = reinterpret_cast<TrackingHooks*>(h);
      if (!block) return;
      if (self->live.erase(block) != 1) ++self->foreign;
      ZV_HookRelease(h, block);
    };
  }
  ZV_AllocatorHooks hooks;  // first: the record's address is the object's
  std::set<void*> live;
  int foreign = 0;
};

TEST(XmlNodeTest, Lookups) {
  const std::string text =
      "<r:root a='1'><x:item id='first'/>text<y:item x:id='second' y:id='third'/><item/><other/></r:root>";
  CXML_Node* root = CXML_Node::Parse(text.data(), text.size());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::string(root->GetTagName(false).c_str()), "root");
  EXPECT_EQ(std::string(root->GetTagName(true).c_str()), "r:root");
  EXPECT_EQ(root->CountChildren(), 5);
  for (int32_t index : {-1, 5, 1000}) {
    EXPECT_EQ(root->GetElement(index), nullptr);
    EXPECT_TRUE(root->GetContent(index).IsEmpty());
  }
  EXPECT_EQ(root->GetElement(1), nullptr);  // a text
  EXPECT_TRUE(root->GetContent(0).IsEmpty());  // an element
  EXPECT_EQ(root->GetContent(1), CZV_String16(u"text"));

  // Without a prefix any prefix matches; n counts matches from 0.
  EXPECT_EQ(root->FindElement("", "item", 0), root->GetElement(0));
  EXPECT_EQ(root->FindElement("", "item", 1), root->GetElement(2));
  EXPECT_EQ(root->FindElement("", "item", 2), root->GetElement(3));
  EXPECT_EQ(root->FindElement("", "item", 3), nullptr);
  EXPECT_EQ(root->FindElement("", "item", -1), nullptr);
  EXPECT_EQ(root->FindElement("y", "item", 0), root->GetElement(2));
  EXPECT_EQ(root->FindElement("y", "item", 1), nullptr);
  EXPECT_EQ(root->FindElement("", "Item", 0), nullptr);
  EXPECT_EQ(root->GetElement(0)->GetParent(), root);

  // "id" takes the first attribute of that name whatever its prefix; "x:id"
  // only one with the prefix x.
  const CXML_Node* second = root->GetElement(2);
  EXPECT_EQ(second->GetAttrValue("id"), CZV_String16(u"second"));
  EXPECT_EQ(second->GetAttrValue("x:id"), CZV_String16(u"second"));
  EXPECT_EQ(second->GetAttrValue("y:id"), CZV_String16(u"third"));
  EXPECT_FALSE(second->HasAttr("z:id"));
  EXPECT_TRUE(second->HasAttr("id"));
  CZV_String16 value(u"untouched");
  EXPECT_FALSE(second->GetAttrValue("missing", value));
  EXPECT_EQ(value, CZV_String16(u"untouched"));
  EXPECT_TRUE(root->GetAttrValue("a", value));
  EXPECT_EQ(value, CZV_String16(u"1"));
  EXPECT_TRUE(root->GetAttrValue("missing").IsEmpty());
  delete root;
}

TEST(XmlNodeTest, SplitQualifiedName) {
  struct Case {
    const char* qualified;
    const char* prefix;
    const char* name;
  };
  const Case cases[] = {{"", "-", "-"}, {"a", "-", "a"}, {"a:b", "a", "b"}, {"a:b:c", "a", "b:c"}, {":b", "", "b"}};
  for (const Case& c : cases) {
    CZV_String8View prefix("-"), name("-");
    ZV_SplitQualifiedName(c.qualified, prefix, name);
    EXPECT_EQ(xml_test::View(prefix), c.prefix) << c.qualified;
    EXPECT_EQ(xml_test::View(name), c.name) << c.qualified;
  }
}

// A parse with hooks takes every block of the tree from them, and deleting
// the root gives each back exactly once, however deep the tree.
TEST(XmlNodeTest, TreesLiveInTheirHooks) {
  TrackingHooks tracking;
  const std::string text = "<a x='1' p:y='2'>one<b><c/>two</b>&#x1F600;<d/></a>";
  CXML_Node* root = CXML_Node::Parse(text.data(), text.size(), false, nullptr, &tracking.hooks);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(xml_test::Render(root), "a{x=1,p:y=2}(\"one\",b(c,\"two\"),\"\\uD83D\\uDE00\",d)");
  EXPECT_FALSE(tracking.live.empty());
  delete root;
  EXPECT_TRUE(tracking.live.empty());
  EXPECT_EQ(tracking.foreign, 0);

  // Far deeper than any parse makes: built by hand, destroyed iteratively.
  CXML_Node* deep = new (&tracking.hooks) CXML_Node(nullptr, &tracking.hooks);
  CXML_Node* node = deep;
  for (int i = 0; i < 200000; ++i) {
    ASSERT_TRUE(node->SetTag("p", "n"));
    ASSERT_TRUE(node->AppendContent(u"t"));
    ASSERT_TRUE(node->GetAttributes().SetAt("", "k", u"v"));
    auto* child = new (&tracking.hooks) CXML_Node(node, &tracking.hooks);
    ASSERT_TRUE(node->AppendElement(child));
    node = child;
  }
  delete deep;
  EXPECT_TRUE(tracking.live.empty());
  EXPECT_EQ(tracking.foreign, 0);
}

}  // namespace
