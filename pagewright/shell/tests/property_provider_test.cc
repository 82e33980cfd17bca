// The property panel's provider 99, with the shell linked into this program so
// that a test can set the selection the provider reports.
#include "pagewright/shell/property_provider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hostsim/host.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_entry.h"

namespace pagewright {
namespace {

using hostsim::Host;
using hostsim::PanelContents;

// Each case stores the data variant that gives the object its type, with the smallest content of
// that kind.
std::unique_ptr<hostsim::PageObject> Make(hostsim::ObjectType type) {
  auto object = std::make_unique<hostsim::PageObject>();
  switch (type) {
    case hostsim::ObjectType::Text: object->data = hostsim::TextData{{hostsim::TextItem{97, 0}}}; break;
    case hostsim::ObjectType::Path: object->data = hostsim::PathData{{{0, 0, 6}, {1, 1, 2}}}; break;
    case hostsim::ObjectType::Image: object->data = hostsim::ImageData{1, 1}; break;
    case hostsim::ObjectType::Shading: object->data = hostsim::ShadingData{{0, 0, 1, 1}}; break;
    case hostsim::ObjectType::Form: object->data = hostsim::FormData{}; break;
  }
  return object;
}

// Bottom to top: text, path, image, shading, form, a second text.
enum Index { kText, kPath, kImage, kShading, kForm, kText2 };

// SetUp places six objects in the order of Index, so `objects_[kPath]` is the path's handle. The
// plug-in is bound through the PlugInMain linked into this program after the document and its view
// exist, so the tests can fill App().selection directly.
class PropertyProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = host_.NewDocument("d");
    hostsim::Page* page = document_->AddPage(100, 100, 0);
    using T = hostsim::ObjectType;
    for (T type : {T::Text, T::Path, T::Image, T::Shading, T::Form, T::Text}) {
      page->InsertAfter(page->TailPosition(), Make(type));
    }
    // Slots are read bottom to top, matching the insertions at the tail.
    for (const auto& slot : page->slots()) objects_.push_back(reinterpret_cast<ZPD_PageObject>(slot.object->handle));
    document_->AddView(1, 0);
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&PlugInMain)) << ::testing::PrintToString(host_.errors());
  }
  void TearDown() override {
    // Empties the selection that Query filled directly before the plug-in unloads.
    App().selection.clear();
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), ::testing::IsEmpty());
  }

  // Replaces the selection with the handles of the given indexes, in the given order, then has the
  // host ask provider kPropertyProviderId. A failed query is recorded and its contents are still
  // returned.
  PanelContents Query(std::initializer_list<int> selected) {
    App().selection.clear();
    for (int index : selected) App().selection.push_back(objects_[static_cast<size_t>(index)]);
    PanelContents contents;
    EXPECT_TRUE(host_.QueryProvider(kPropertyProviderId, &contents));
    return contents;
  }

  Host host_;
  hostsim::Document* document_ = nullptr;
  std::vector<ZPD_PageObject> objects_;
};

// A single kind of object names that kind; mixed kinds fall back to "PageObject". can_edit is 1
// only for exactly one object, so two texts give "TextObject" with 0, and an empty selection gives
// "PageObject" with 0.
TEST_F(PropertyProviderTest, TypeNameTitleAndEditabilityFollowTheSelection) {
  struct Case {
    std::initializer_list<int> selected;
    const char* type_name;
    const char16_t* title;
    int can_edit;
  } cases[] = {
      {{}, "PageObject", u"Object Properties", 0},
      {{kText}, "TextObject", u"Text Object Properties", 1},
      {{kPath}, "PathObject", u"Shape Object Properties", 1},
      {{kImage}, "ImageObject", u"Image Object Properties", 1},
      {{kShading}, "ShadingObject", u"Shading Object Properties", 1},
      {{kForm}, "FormObject", u"Form Object Properties", 1},
      {{kText, kText2}, "TextObject", u"Text Object Properties", 0},
      {{kText, kPath}, "PageObject", u"Object Properties", 0},
      {{kImage, kShading, kForm}, "PageObject", u"Object Properties", 0},
  };
  for (const Case& c : cases) {
    const PanelContents contents = Query(c.selected);
    SCOPED_TRACE(c.type_name);
    EXPECT_THAT(contents.type_names, ::testing::ElementsAre(c.type_name));
    EXPECT_EQ(contents.title, c.title);
    EXPECT_EQ(contents.can_edit, c.can_edit);
    // The count and the objects list follow the selection, in selection order.
    EXPECT_EQ(contents.count, static_cast<int32_t>(c.selected.size()));
    EXPECT_EQ(contents.document, document_->handle());
    std::vector<uintptr_t> expected;
    for (int index : c.selected) expected.push_back(reinterpret_cast<uintptr_t>(objects_[static_cast<size_t>(index)]));
    EXPECT_EQ(contents.objects, expected);
  }
}

// Editing needs a document that is not read-only and carries the modify-contents bit.
// ~kPermissionModifyContents sets every bit except that one, and without an active document
// can_edit is 0 and the document handle is 0.
TEST_F(PropertyProviderTest, OnlyAnEditableActiveDocumentCanBeEdited) {
  document_->read_only = true;
  EXPECT_EQ(Query({kPath}).can_edit, 0);
  document_->read_only = false;
  document_->permissions = ~kPermissionModifyContents;
  EXPECT_EQ(Query({kPath}).can_edit, 0);
  document_->permissions = kPermissionModifyContents;
  EXPECT_EQ(Query({kPath}).can_edit, 1);
  host_.SetActiveDocument(nullptr);
  const PanelContents contents = Query({kPath});
  EXPECT_EQ(contents.can_edit, 0);
  EXPECT_EQ(contents.document, 0u);
}

// Indexes outside [0, count) give null, here -1 and 2 with two selected. Index 1 is the second
// selected object, the path, and the provider's owner is the App() object.
TEST_F(PropertyProviderTest, ObjectsOutsideTheSelectionAreNone) {
  Query({kText, kPath});
  const PropertyProviderCallbacks& provider = host_.property_panel()->providers.at(0).callbacks;
  EXPECT_EQ(provider.GetObject(provider.owner, -1), nullptr);
  EXPECT_EQ(provider.GetObject(provider.owner, 2), nullptr);
  EXPECT_EQ(provider.GetObject(provider.owner, 1), objects_[kPath]);
  EXPECT_EQ(provider.owner, &App());
}

}  // namespace
}  // namespace pagewright
