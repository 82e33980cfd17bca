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

  std::unique_ptr<hostsim::Host> host_;
  hostsim::Document* document_ = nullptr;
};

}  // namespace pagewright::testing
