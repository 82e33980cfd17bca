// The interface through which the shell drives each editing module (text,
// image, path). A module is made by its factory at start-up and released once
// at shut-down; it is not used afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"
#include "platform/user_objects.h"

namespace pagewright {

class IModule {
 public:
  // Takes the module's user interface out of the host and deletes the module.
  virtual void Release() = 0;
  // A shell button asks for one of the module's tools by name, with a kind
  // (the path module's shape kind); names the module does not own are ignored.
  virtual void OnToolRequest(const char* tool_name, int32_t kind) = 0;
  // Paste of plain text: new text objects for the page view, appended to
  // `objects`; they belong to the caller.
  virtual void CreateTextObjects(ZPD_PageView view, const char16_t* text, std::vector<ZPD_PageObject>* objects) = 0;
  // Paste of a bitmap at a page point, turned by the page view's rotation:
  // answers the new page object, none when nothing was inserted.
  virtual ZPD_PageObject InsertAtPoint(ZPD_PageView view, HostPagePoint point, int32_t view_rotation,
                                       platform::BitmapHandle bitmap) = 0;
  // Deletes the module; Release calls it.
  virtual ~IModule() = default;
};

}  // namespace pagewright
