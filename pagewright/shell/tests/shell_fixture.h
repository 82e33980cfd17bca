// A simulated host with one document, and the shell linked into the test and
// bound to it as the real plug-in binds: tests build pages of objects, load
// the plug-in, call the shell and read the host's model back.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/text_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_entry.h"

namespace pagewright::testing {

using hostsim::Box;
using hostsim::Matrix;
using hostsim::ObjectType;
using hostsim::PageObject;

inline std::unique_ptr<PageObject> Text(const std::string& text, float x = 0, float y = 0, float size = 10) {
  auto object = std::make_unique<PageObject>();
  hostsim::TextData data;
  data.size = size;
  std::string why;
  EXPECT_TRUE(hostsim::EncodeText(hostsim::TextFont(data), text, &data.items, &why)) << why;
  object->data = std::move(data);
  object->matrix = Matrix{1, 0, 0, 1, x, y};
  return object;
}

// A path from "M x y L x y ... Z" data.
inline std::unique_ptr<PageObject> Path(const std::string& data, float line_width = 1) {
  auto object = std::make_unique<PageObject>();
  hostsim::PathData path;
  std::string error;
  EXPECT_TRUE(hostsim::ParsePathData(data, &path.points, &error)) << error;
  object->data = path;
  object->graph_state.line_width = line_width;
  return object;
}

// An image filling the page box (left, bottom) to (right, top).
inline std::unique_ptr<PageObject> Image(float left, float bottom, float right, float top) {
  auto object = std::make_unique<PageObject>();
  object->data = hostsim::ImageData{4, 3};
  object->matrix = Matrix{right - left, 0, 0, top - bottom, left, bottom};
  return object;
}

inline std::unique_ptr<PageObject> Shading(float left, float bottom, float right, float top) {
  auto object = std::make_unique<PageObject>();
  object->data = hostsim::ShadingData{Box{left, bottom, right, top}};
  return object;
}

inline std::unique_ptr<PageObject> Form(std::vector<std::unique_ptr<PageObject>> children) {
  auto object = std::make_unique<PageObject>();
  hostsim::FormData form;
  for (auto& child : children) form.objects->Append(std::move(child));
  object->data = std::move(form);
  return object;
}

template <class H>
H Handle(uintptr_t value) {
  return reinterpret_cast<H>(value);
}

class ShellTest : public ::testing::Test {
 protected:
  explicit ShellTest(hostsim::HostOptions options = {}) : host_(options) {
    host_.SetCallTracing(true);  // CallsSince reads it
    document_ = host_.NewDocument("d");
  }

  void TearDown() override {
    if (host_.plugin_state() == hostsim::PlugInState::Initialised) Unload();
  }

  hostsim::Page* AddPage(float width = 200, float height = 100) { return document_->AddPage(width, height, 0); }
  // Puts the object on top of the page; answers its handle.
  ZPD_PageObject Put(hostsim::Page* page, std::unique_ptr<PageObject> object) {
    const uintptr_t position = page->InsertAfter(page->TailPosition(), std::move(object));
    return Handle<ZPD_PageObject>(page->FindSlot(position)->object->handle);
  }

  // Opens a view of the document and loads the plug-in.
  void Load(float zoom = 1, float rotation = 0) {
    view_ = document_->AddView(zoom, rotation);
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&PlugInMain)) << ::testing::PrintToString(host_.errors());
  }
  // Closes the host's documents and unloads the plug-in, which must leave no
  // fault and nothing behind.
  void Unload() {
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), ::testing::IsEmpty());
    EXPECT_EQ(host_.loose_object_count(), 0u);
  }

  ZPD_PageView PageView(const hostsim::Page* page, const hostsim::DocView* view = nullptr) const {
    return Handle<ZPD_PageView>((view != nullptr ? view : view_)->FindPageView(page)->handle());
  }
  hostsim::PageView* HostPageView(const hostsim::Page* page) const { return view_->FindPageView(page); }
  static ZPD_Page PageHandle(const hostsim::Page* page) { return Handle<ZPD_Page>(page->handle()); }
  static PageObject* ObjectOf(ZPD_PageObject object) {
    void* found = nullptr;
    hostsim::Host::Current()->handles().Find(reinterpret_cast<uintptr_t>(object), hostsim::HandleKind::PageObject,
                                             &found);
    return static_cast<PageObject*>(found);
  }
  // The page's objects, bottom to top, as the host writes them.
  static std::string ObjectsJson(const hostsim::Page* page) {
    const auto& pages = page->document()->pages();
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == page; });
    const auto index = static_cast<size_t>(std::distance(pages.begin(), it));
    return hostsim::DocumentToJson(*page->document())["pages"][index]["objects"].dump();
  }
  // The handles of the page's objects, bottom to top.
  static std::vector<ZPD_PageObject> Objects(const hostsim::Page* page) {
    std::vector<ZPD_PageObject> objects;
    for (const auto& slot : page->slots()) objects.push_back(Handle<ZPD_PageObject>(slot.object->handle));
    return objects;
  }
  // The host operations the plug-in fetched since `from` (a `call_position`), in order.
  std::vector<std::string> CallsSince(size_t from) { return host_.CallsSince(from); }
  static size_t Count(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
  }
  // Index of the first call of that name, calls.size() when none.
  static size_t FirstIndex(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin());
  }

  hostsim::Host host_;
  hostsim::Document* document_ = nullptr;
  hostsim::DocView* view_ = nullptr;
};

}  // namespace pagewright::testing
