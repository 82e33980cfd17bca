/*
 * Checks and stores the toolbar's button list, its sizes and its image strip. The toolbar owns the
 * strip and releases it when it is replaced or destroyed.
 */
#include "platform/toolbar.h"

namespace platform {

ToolBar::~ToolBar() { ReleaseBitmap(bitmap_); }

bool ToolBar::SetButtons(const uint32_t* commands, int32_t count) {
  // A null list with count 0 is accepted and gives an empty list, because the copied range is
  // empty.
  if (count < 0 || count > kMaxButtons || (commands == nullptr && count != 0)) return false;
  buttons_.assign(commands, commands + count);
  return true;
}

bool ToolBar::SetSizes(Size button, Size image) {
  if (image.width <= 0 || image.height <= 0 || button.width < image.width || button.height < image.height) {
    return false;
  }
  button_size_ = button;
  image_size_ = image;
  return true;
}

bool ToolBar::SetBitmap(BitmapHandle bitmap) {
  if (bitmap == nullptr) return false;
  // Setting the handle already held must not release it, or the toolbar would go on holding a
  // freed bitmap.
  if (bitmap_ != bitmap) ReleaseBitmap(bitmap_);
  bitmap_ = bitmap;
  return true;
}

}  // namespace platform
