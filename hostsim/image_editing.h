// What the host keeps for an image editor of a plug-in's: registered view
// panes and panels, the frame's layout, zoom and page-window states, the
// host's own panels, per-document pane and editing state, and PDF images.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/document.h"
#include "pagewright/host/host_records.h"

namespace hostsim {

struct HostPanel {
  std::string name;
  bool visible = true;
  uintptr_t handle = 0;
};

// An image the plug-in made (HostImageNew) for a PDF document.
struct NewImage {
  uintptr_t pdf_document = 0;
  ImageData data;
  uintptr_t handle = 0;
};

struct DocumentEditing {
  int32_t view_pane = 0;  // 0: the page view
  bool editing = false;
  // Panes whose window was made for the document (their create word ran).
  std::vector<int32_t> panes_made;
  // The windows each pane's create word made in the document's view, by
  // pane value.
  std::map<int32_t, std::vector<uintptr_t>> pane_windows;
};

struct ImageEditing {
  std::vector<ViewPaneCallbacks> view_panes;  // pane value = index + 1
  std::vector<bool> pane_registered;
  std::vector<PanelCallbacks> panels;
  std::vector<std::string> shown_panels;
  std::vector<std::string> created_panels;  // word 6 ran for them
  // The docked window each panel's content lives in, by panel name.
  std::map<std::string, uintptr_t> panel_windows;
  std::vector<std::unique_ptr<HostPanel>> host_panels;
  int32_t layout_state = 0;
  int32_t frame_state = 0;
  double frame_zoom = 1.0;
  int32_t page_window_state = 1;
  std::map<uintptr_t, DocumentEditing> documents;  // by document handle
  std::deque<NewImage> images;
  std::vector<uintptr_t> indirect_objects;  // HostPdfDocAddIndirectObject's, in order

  // The registered pane of that value; null for none or one withdrawn.
  const ViewPaneCallbacks* Pane(int32_t value) const {
    if (value <= 0 || static_cast<size_t>(value) > view_panes.size()) return nullptr;
    const size_t index = static_cast<size_t>(value) - 1;
    return pane_registered[index] ? &view_panes[index] : nullptr;
  }
  // The pane the document shows in place of its page view; null for none.
  const ViewPaneCallbacks* ShownPane(uintptr_t document) const {
    const auto found = documents.find(document);
    return found != documents.end() ? Pane(found->second.view_pane) : nullptr;
  }
};

}  // namespace hostsim
