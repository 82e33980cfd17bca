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

#include "pagewright/host/host_records.h"

namespace hostsim {

struct HostBitmap;

struct HostPanel {
  std::string name;
  bool visible = true;
  uintptr_t handle = 0;
};

// A PDF image: the bitmap and mask last set (copies of the host's) and the
// storage flag that chooses its encoding.
struct PdfImage {
  uintptr_t pdf_document = 0;
  std::shared_ptr<HostBitmap> bitmap;
  std::shared_ptr<HostBitmap> mask;
  int32_t storage = 0;
  uintptr_t handle = 0;
  uintptr_t stream_handle = 0;
  bool added = false;  // HostPdfDocAddIndirectObject took its stream
};

struct DocumentEditing {
  int32_t view_pane = 0;  // 0: the page view
  bool editing = false;
  // Panes whose window was made for the document (their create word ran).
  std::vector<int32_t> panes_made;
};

struct ImageEditing {
  std::vector<ViewPaneCallbacks> view_panes;  // pane value = index + 1
  std::vector<bool> pane_registered;
  std::vector<PanelCallbacks> panels;
  std::vector<std::string> shown_panels;
  std::vector<std::string> created_panels;  // word 6 ran for them
  std::vector<std::unique_ptr<HostPanel>> host_panels;
  int32_t layout_state = 0;
  int32_t frame_state = 0;
  double frame_zoom = 1.0;
  int32_t page_window_state = 1;
  std::map<uintptr_t, DocumentEditing> documents;  // by document handle
  std::deque<PdfImage> images;
  std::map<uintptr_t, uintptr_t> object_images;  // image object handle -> image handle
};

}  // namespace hostsim
