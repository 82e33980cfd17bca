// The real plug-in (libpagewright.so) in a simulated host with one document,
// driven by script actions as a person drives it, for the path module's
// drawing, editing and undo.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"

namespace pagewright::testing {

using json = nlohmann::ordered_json;

class PlugInHostTest : public ::testing::Test {
 protected:
  // A host set up by the document file's "host" section, the document opened
  // and the real plug-in loaded.
  void Start(const std::string& document_file) {
    const json file = json::parse(document_file);
    std::string error;
    // One host (and desktop) at a time: the last one made is the current one.
    document_ = nullptr;
    host_.reset();
    hostsim::HostOptions options;
    ASSERT_TRUE(hostsim::ReadHostOptions(file, &options, &error)) << error;
    host_ = std::make_unique<hostsim::Host>(options);
    host_->SetCallTracing(true);
    ASSERT_TRUE(hostsim::ApplyHostSettings(file, host_.get(), &error)) << error;
    ASSERT_TRUE(host_->LoadPlugIn(PAGEWRIGHT_PLUGIN)) << ::testing::PrintToString(host_->errors());
    ASSERT_TRUE(hostsim::LoadDocument(file, "d", host_.get(), &document_, &error)) << error;
    host_->SetActiveDocument(document_);
  }
  // Unloads the plug-in, which must leave no fault and nothing behind.
  void TearDown() override {
    if (!host_ || host_->plugin_state() != hostsim::PlugInState::Initialised) return;
    host_->UnloadPlugIn();
    EXPECT_THAT(host_->errors(), ::testing::IsEmpty());
    EXPECT_THAT(host_->handles().LivePlugInHandles(), ::testing::IsEmpty());
  }
  // Performs script actions; a refused action fails the test.
  void Run(const std::string& script) {
    std::vector<hostsim::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(hostsim::ParseScript(script, &actions, &error)) << error;
    ASSERT_TRUE(hostsim::RunScript(actions, host_.get(), &error)) << error;
  }
  // The objects of a page in the document file's form.
  json Objects(size_t page = 0) const { return hostsim::DocumentToJson(*document_)["pages"][page]["objects"]; }
  std::vector<json> TextObjects() const {
    std::vector<json> texts;
    for (const json& object : Objects()) {
      if (object["type"] == "text") texts.push_back(object);
    }
    return texts;
  }
  // The first page's texts joined, in the page's order.
  std::string AllText() const {
    std::string all;
    for (const json& object : TextObjects()) all += object["text"].get<std::string>();
    return all;
  }
  hostsim::PageObject& Object(size_t index, size_t page = 0) const {
    auto slot = document_->pages()[page]->slots().begin();
    std::advance(slot, index);
    return *slot->object;
  }
  // The undo list, oldest first: "title" when done, "(title)" when undone.
  std::vector<std::string> UndoList() const {
    std::vector<std::string> list;
    const auto& steps = document_->undo.steps();
    for (size_t i = 0; i < steps.size(); ++i) {
      std::string title(steps[i].title.begin(), steps[i].title.end());
      list.push_back(i < document_->undo.done_count() ? title : "(" + title + ")");
    }
    return list;
  }
  std::string ActiveTool() const { return host_->active_tool() != nullptr ? host_->active_tool()->name : ""; }

  // Where the document holds an object: [page, index from the bottom]; null
  // when none of its pages does.
  json PlaceOf(uintptr_t object) const {
    const auto& pages = document_->pages();
    for (size_t p = 0; p < pages.size(); ++p) {
      size_t index = 0;
      for (const auto& slot : pages[p]->slots()) {
        if (slot.object->handle == object) return json::array({p, index});
        ++index;
      }
    }
    return nullptr;
  }
  // The selection as the host sees it, through the property panel's
  // provider: the places of the selected objects.
  json Selection() const {
    json places = json::array();
    hostsim::PanelContents contents;
    if (!host_->QueryProvider(99, &contents)) return places;
    for (uintptr_t object : contents.objects) places.push_back(PlaceOf(object));
    return places;
  }
  // The page whose page view the select tool's selection handler gave the
  // document; null while another handler's selection is the document's.
  json SelectionPage() const {
    if (document_->selection_handler != "SelectPageObject") return nullptr;
    for (const auto& view : document_->views()) {
      for (const auto& shown : view->page_views()) {
        if (shown->handle() != document_->selection_data) continue;
        const auto& pages = document_->pages();
        for (size_t p = 0; p < pages.size(); ++p) {
          if (pages[p].get() == shown->page()) return p;
        }
      }
    }
    return nullptr;
  }
  // What is wrong with the selection: an object in no page, objects of two
  // pages, or objects of another page than the current one; empty when
  // nothing is.
  std::string SelectionFault() const {
    const json places = Selection();
    const json page = SelectionPage();
    for (const json& place : places) {
      if (place.is_null()) return "an object in no page is selected: " + places.dump();
      if (place[0] != places[0][0]) return "objects of two pages are selected: " + places.dump();
      if (!page.is_null() && place[0] != page) {
        return "objects of page " + place[0].dump() + " are selected on page " + page.dump();
      }
    }
    return "";
  }

  std::unique_ptr<hostsim::Host> host_;
  hostsim::Document* document_ = nullptr;
};

}  // namespace pagewright::testing
