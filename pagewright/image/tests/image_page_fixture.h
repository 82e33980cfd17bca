// The image editor driven as a person drives it: the real plug-in in the
// simulated host over one picture on a 300-point page, its pixels as the
// page holds them, and the view point of each pixel while it is edited.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/bitmap_formats.h"
#include "hostsim/page_images.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_view.h"
#include "pagewright/path/tests/plugin_host.h"

namespace pagewright::testing {

using Picture = std::vector<uint32_t>;

inline constexpr int kPictureWidth = 40;
inline constexpr int kPictureHeight = 30;
// Every pixel of a 40 x 30 picture differs from every other.
constexpr uint32_t PictureColour(int x, int y) {
  return static_cast<uint32_t>(x * 6 & 0xFF) << 16 | static_cast<uint32_t>(y * 8 & 0xFF) << 8 |
         static_cast<uint32_t>((x + y) * 3 & 0xFF);
}

class ImagePageTest : public PlugInHostTest {
 protected:
  // A picture on a 300-point page, under the point (150, 150) of the view;
  // `colour` gives pixel (x, y) as 0xRRGGBB.
  template <typename F>
  static std::string PictureFile(int width, int height, F colour) {
    std::string rows;
    for (int y = 0; y < height; ++y) {
      rows += y == 0 ? "[" : ",[";
      for (int x = 0; x < width; ++x) rows += (x == 0 ? "" : ",") + std::to_string(colour(x, y));
      rows += "]";
    }
    return R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [)" + rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})";
  }
  template <typename F>
  void Load(int width, int height, F colour) {
    width_ = width, height_ = height;
    view_ = nullptr;
    Start(PictureFile(width, height, colour));
    original_ = PagePicture();
  }
  void Load() { Load(kPictureWidth, kPictureHeight, PictureColour); }
  void Open() {
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
    // The editor's view takes the focus as the edit starts; the document
    // keeps it for every later edit.
    platform::Desktop& desktop = host_->desktop();
    if (auto* view = dynamic_cast<CIE_ImageView*>(desktop.HandlerOf(desktop.GetFocus()))) view_ = view;
  }
  // The view point of picture pixel (x, y) at zoom 1: the picture lies
  // centred in the 800 x 600 view.
  std::string At(int x, int y) const {
    return std::to_string((800 - width_) / 2 + x) + " " + std::to_string((600 - height_) / 2 + y);
  }
  // The object's pixels as 0xRRGGBB, row by row.
  Picture PagePicture(size_t index = 0) const {
    return Pixels(std::get<hostsim::ImageData>(Object(index).data).image->bitmap);
  }
  // The open editor's view: the plug-in's own, whose inline accessors read
  // its state; null while no edit runs.
  CIE_ImageView* EditorView() const {
    return view_ != nullptr && view_->module() != nullptr && view_->module()->editing() != 0 ? view_ : nullptr;
  }
  // The editor's working image as 0xRRGGBB, row by row; empty without one.
  Picture WorkingPicture() const {
    CIE_ImageView* view = EditorView();
    if (view == nullptr || view->working_image() == nullptr || view->working_image()->image == nullptr) return {};
    const auto* bitmap = host_->Resolve<hostsim::HostBitmap>(view->working_image()->image->bitmap(),
                                                              hostsim::HandleKind::Bitmap, "test");
    return bitmap != nullptr ? Pixels(*bitmap) : Picture{};
  }
  static Picture Pixels(const hostsim::HostBitmap& bitmap) {
    Picture out;
    const int64_t pitch = hostsim::BitmapPitch(bitmap.format, bitmap.width);
    for (int32_t y = 0; y < bitmap.height; ++y) {
      const uint8_t* row = bitmap.pixels.data() + pitch * y;
      for (int32_t x = 0; x < bitmap.width; ++x) out.push_back(hostsim::BitmapPixelArgb(bitmap, row, x) & 0xFFFFFF);
    }
    return out;
  }
  // Whether the next undo would take back a step of the open editor's own.
  bool EditorStepOnTop() const {
    const size_t done = document_->undo.done_count();
    return done > 0 && document_->undo.steps()[done - 1].flag != 0;
  }
  // Undoes the open editor's own steps, down to the page's.
  void UndoEditorSteps() {
    while (EditorStepOnTop()) Run("undo");
  }
  static size_t Differing(const Picture& a, const Picture& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  }
  const std::vector<hostsim::MessageBoxRecord>& Boxes() { return host_->message_boxes().shown(); }

  int width_ = 0, height_ = 0;
  Picture original_;
  CIE_ImageView* view_ = nullptr;
};

}  // namespace pagewright::testing
