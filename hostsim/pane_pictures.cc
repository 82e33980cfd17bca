/*
 * Captures the bitmaps an image-editing view pane's windows draw, and compares two such sets.
 * PaintPanePictures finds the document's editing state and the windows of its view pane. It points
 * the host's noted-pictures slot at a local vector, forces each live, visible window to repaint so
 * the host notes the bitmaps there, then clears the slot. PanePicturesDifference reports the first
 * mismatch in count, size or pixels.
 */
#include "hostsim/pane_pictures.h"

#include <cstdio>

#include "hostsim/host.h"

namespace hostsim {

bool operator==(const PanePicture& a, const PanePicture& b) {
  return a.width == b.width && a.height == b.height && a.argb == b.argb;
}

std::vector<PanePicture> PaintPanePictures(Host* host, Document* document) {
  std::vector<PanePicture> pictures;
  const ImageEditing& editing = host->registries().image_editing;
  const auto state = editing.documents.find(document->handle());
  // An empty result when the document has no editing state, its view pane cannot be found, or that
  // pane has no window list.
  if (state == editing.documents.end() || editing.Pane(state->second.view_pane) == nullptr) return pictures;
  const auto windows = state->second.pane_windows.find(state->second.view_pane);
  if (windows == state->second.pane_windows.end()) return pictures;
  platform::Desktop& desktop = host->desktop();
  // The host writes into this local vector only until the slot is reset, which happens before
  // return.
  host->set_noted_pictures(&pictures);
  for (const uintptr_t handle : windows->second) {
    const auto window = reinterpret_cast<platform::WindowHandle>(handle);
    // Dead or hidden windows are skipped and add no picture.
    if (!desktop.IsAlive(window) || !desktop.IsVisible(window)) continue;
    desktop.Invalidate(window, nullptr, platform::EraseMode::Erase);
    desktop.Update(window);
  }
  host->set_noted_pictures(nullptr);
  if (host->faults().PanePixelShown() && !pictures.empty() && !pictures[0].argb.empty()) pictures[0].argb[0] ^= 0x01;
  return pictures;
}

std::string PanePicturesDifference(const std::vector<PanePicture>& want, const std::vector<PanePicture>& got) {
  // A count mismatch is reported before any picture is compared.
  if (want.size() != got.size()) {
    return std::to_string(got.size()) + " pictures shown, want " + std::to_string(want.size());
  }
  for (size_t i = 0; i < want.size(); ++i) {
    const PanePicture& a = want[i];
    const PanePicture& b = got[i];
    const std::string which = "picture " + std::to_string(i);
    if (a.width != b.width || a.height != b.height) {
      return which + " differs in size: want " + std::to_string(a.width) + " x " + std::to_string(a.height) + " got " +
             std::to_string(b.width) + " x " + std::to_string(b.height);
    }
    size_t count = 0, first = 0;
    for (size_t p = 0; p < a.argb.size(); ++p) {
      if (a.argb[p] == b.argb[p]) continue;
      // Counts every differing pixel and keeps the index of the first one.
      if (count++ == 0) first = p;
    }
    if (count == 0) continue;
    const auto w = static_cast<size_t>(a.width);
    char pixel[64];
    std::snprintf(pixel, sizeof pixel, "want %08X got %08X", a.argb[first], b.argb[first]);
    // The index is split into column first % w and row first / w: width 10 and index 23 give (3,
    // 2).
    return which + " differs: " + std::to_string(count) + " pixels, the first at (" + std::to_string(first % w) +
           ", " + std::to_string(first / w) + ") " + pixel;
  }
  return "";
}

}  // namespace hostsim
