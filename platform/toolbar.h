// The toolbar of the application framework as a resource loader drives it:
// its buttons (command identifiers, 0 a separator), the sizes of a button and
// of its image, and the strip of button images, which the toolbar owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui_geometry.h"
#include "platform/user_objects.h"

namespace platform {

class ToolBar {
 public:
  ToolBar() = default;
  ~ToolBar();
  ToolBar(const ToolBar&) = delete;
  ToolBar& operator=(const ToolBar&) = delete;

  // Replaces the buttons; false for a null list with a count, or a count
  // above kMaxButtons.
  bool SetButtons(const uint32_t* commands, int32_t count);
  // Sizes must be positive; the button must hold the image.
  bool SetSizes(Size button, Size image);
  // Takes the bitmap (the previous one is released); false, taking nothing,
  // for null.
  bool SetBitmap(BitmapHandle bitmap);

  const std::vector<uint32_t>& buttons() const { return buttons_; }
  Size button_size() const { return button_size_; }
  Size image_size() const { return image_size_; }
  const Bitmap* bitmap() const { return bitmap_; }

  static constexpr int32_t kMaxButtons = 65535;

 private:
  std::vector<uint32_t> buttons_;
  // The framework's defaults before SetSizes.
  Size button_size_{23, 22};
  Size image_size_{16, 15};
  BitmapHandle bitmap_ = nullptr;
};

}  // namespace platform
