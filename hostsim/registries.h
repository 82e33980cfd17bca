// What plug-ins register with the host: tools, handlers and the property
// panel's providers and pages. The host keeps its own copy of every record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/fonts.h"
#include "hostsim/image_editing.h"
#include "pagewright/host/host_records.h"

namespace hostsim {

struct Tool {
  std::string name;
  ToolCallbacks callbacks{};
  std::string object_handler;  // handler names bound to the tool
  std::string selection_handler;
  bool registered = false;
  uintptr_t handle = 0;
};

// A handler table with the name it answered at registration.
template <class Record>
struct NamedHandler {
  std::string name;
  Record callbacks{};
};

struct Registries {
  std::vector<std::unique_ptr<Tool>> tools;
  Tool* active_tool = nullptr;
  std::vector<NamedHandler<ObjectHandlerCallbacks>> object_handlers;
  std::vector<NamedHandler<SelectionHandlerCallbacks>> selection_handlers;
  std::vector<NamedHandler<CaptureHandlerCallbacks>> capture_handlers;
  std::vector<PageViewHandlerCallbacks> page_view_handlers;
  std::vector<AppEventCallbacks> app_event_handlers;
  ImageEditing image_editing;

  Tool* FindRegisteredTool(const std::string& name) const {
    for (const auto& tool : tools) {
      if (tool->registered && tool->name == name) return tool.get();
    }
    return nullptr;
  }
};

struct PropertyProvider {
  int32_t id = 0;
  int32_t flags = 0;
  PropertyProviderCallbacks callbacks{};
  PropertyProviderRelease release{};
};

// What the panel learns from a provider when it refreshes.
struct PanelContents {
  uintptr_t document = 0;
  int32_t count = 0;
  std::vector<uintptr_t> objects;
  std::vector<std::string> type_names;
  int can_edit = 0;
  std::u16string title;
};

struct PropertyPanel {
  uintptr_t handle = 0;
  bool visible = true;
  std::vector<PropertyProvider> providers;
  std::vector<PropertyPageCallbacks> pages;
  // The provider ids the plug-in asked to refresh, in order, and what the
  // panel showed after the last refresh.
  std::vector<int32_t> refreshes;
  PanelContents shown;
};

// A colour space of the host, by family (1 gray, 2 RGB, 3 CMYK...).
struct ColorSpaceObject {
  int32_t family = 0;
  uintptr_t handle = 0;
};

// A font of the host: simple fonts map Unicode values below 256 to the same
// character code and others to none (0).
struct FontObject {
  std::string name;
  uintptr_t handle = 0;
  std::shared_ptr<const FontTable> table;  // the document's table it comes from; null: none
  std::unique_ptr<HostFont> font;
};

// Host strings handed to a callback to fill.
struct WideStringObject {
  std::u16string text;
};
struct ByteStringArrayObject {
  std::vector<std::string> items;
};

}  // namespace hostsim
