// What a person sees of the pictures a view pane shows in place of a
// document's page view (an image editor's): the bitmaps the pane's windows
// lay on their devices as they paint afresh, whole and at their own pixels.
// What is drawn over them (a selection's outline, a cross) and where they
// stand in the window (zoom, scrolling) are not part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

class Document;
class Host;

struct PanePicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top first
};

bool operator==(const PanePicture& a, const PanePicture& b);
inline bool operator!=(const PanePicture& a, const PanePicture& b) { return !(a == b); }

// Repaints the windows of the pane the document shows and answers the
// bitmaps they stretched onto their devices, in order; empty when it shows
// none.
std::vector<PanePicture> PaintPanePictures(Host* host, Document* document);

// Where two sets of pictures differ, in a line: "" when they are alike.
std::string PanePicturesDifference(const std::vector<PanePicture>& want, const std::vector<PanePicture>& got);

}  // namespace hostsim
