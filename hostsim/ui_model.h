// What the host keeps of the commands a plug-in puts into its user
// interface: the client data with its free procedure, the execute, enabled,
// checked and drop-down procedures, the pictures copied at hand-over, and the
// ribbon's panels and elements with their galleries and lists. The ribbon
// bar and its categories are in ribbon.h, the classic menus and toolbars in
// user_interface.h; both hold their commands in these records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/handles.h"
#include "pagewright/host/host_records.h"

namespace hostsim {

class Host;

// Client data as the plug-in handed it over, with its free procedure.
// Elements that share it (copies of one element) hold the same record; the
// free procedure runs once, when the last of them lets it go.
struct ClientData {
  void* data = nullptr;
  FreeProc free = nullptr;
};
using ClientDataRef = std::shared_ptr<ClientData>;

// Lets go of an element's client data; the last holder calls the plug-in's
// free procedure (through the host, which refuses it after the plug-in's
// exit).
void DropClientData(Host& host, ClientDataRef* data);

// A picture handed over with an element: the host keeps its own copy, in the
// bitmap's format (bytes of the rows, top first).
struct UiImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  std::vector<uint8_t> pixels;
  bool present() const { return width > 0 && height > 0; }
};

// The client data and the procedures of a ribbon element, menu item or
// toolbar button; each procedure is called with the client data.
struct UiCommand {
  ClientDataRef client_data;
  ExecuteProc execute = nullptr;
  StateProc enabled = nullptr;
  StateProc checked = nullptr;
  DropDownProc drop_down = nullptr;

  void* data() const { return client_data ? client_data->data : nullptr; }
};

// What a person sees of a command at a moment: an element without an
// enabled procedure is enabled, one without a checked procedure unchecked.
// The plug-in is asked through the host (never after its exit: then both are
// false and the host reports the attempt).
bool IsCommandEnabled(Host& host, const UiCommand& command);
bool IsCommandChecked(Host& host, const UiCommand& command);
// Runs the execute procedure, when there is one.
void RunCommand(Host& host, const UiCommand& command);

// ---- The ribbon's panels and elements

// One item of a gallery or list group: a picture of the group's strip
// (galleries) or a text (lists), and a number the plug-in may attach.
struct RibbonGroupItem {
  std::u16string text;
  int32_t data = 0;
  UiImage image;  // an item added with its own picture
};

// A group of a gallery or list: its items come from the image strip, one
// per item width, or from texts.
struct RibbonItemGroup {
  std::string name;
  std::u16string label;
  UiImage strip;
  int32_t item_width = 0;
  std::vector<RibbonGroupItem> items;
};

struct RibbonPanel;

struct RibbonElement {
  int32_t kind = 0;  // 0 button, 7 gallery, 8 list, 9 colour button, 11 separator
  std::string name;
  std::u16string label, title, tooltip, key_tip, description;
  int32_t style = 0;
  bool large = false;
  UiImage large_image, small_image;
  UiCommand command;
  std::vector<std::unique_ptr<RibbonElement>> children;
  // Galleries and lists.
  int32_t mode = 0;
  int32_t columns = 0;
  std::vector<RibbonItemGroup> groups;
  int32_t selected_group = -1;  // index into groups, -1 none
  int32_t selected_item = -1;   // index into that group's items
  // Colour buttons: 0x00BBGGRR, and what the drop-down shows.
  uint32_t color = 0;
  struct ColorSetup {
    int32_t columns = 0;
    int32_t box_width = 0, box_height = 0;
    std::vector<std::pair<std::string, std::u16string>> palettes;  // the main one first
    std::u16string other_label, automatic_label, more_label;
    bool automatic = true;
  } color_setup;
  // The image editor's: the style words, a second image, and a window of the
  // plug-in's shown as the button's drop-down.
  int32_t style_words[2] = {0, 0};
  UiImage second_image;
  uintptr_t drop_down_window = 0;

  RibbonPanel* panel = nullptr;     // the panel it belongs to, also as a child
  RibbonElement* parent = nullptr;  // the element it is a child of, or none
  uintptr_t handle = 0;

  bool HasSelection() const { return kind == kRibbonElementGallery || kind == kRibbonElementList; }
  // The first group of the name, or none.
  RibbonItemGroup* FindGroup(const std::string& name) {
    for (RibbonItemGroup& group : groups) {
      if (group.name == name) return &group;
    }
    return nullptr;
  }
};

struct RibbonCategory;

struct RibbonPanel {
  std::string name;
  std::u16string title;
  UiImage image;
  std::vector<std::unique_ptr<RibbonElement>> elements;
  RibbonCategory* category = nullptr;
  uintptr_t handle = 0;
};

// Every element of the panel, children after their parent, in order.
std::vector<RibbonElement*> AllElements(const RibbonPanel& panel);

}  // namespace hostsim
