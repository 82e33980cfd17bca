// The plug-in's one application object: the shell's shared state. Every shell
// callback receives it as the owner word of its table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/module.h"

namespace pagewright {

class CPagewrightApp {
 public:
  CPagewrightApp() = default;
  CPagewrightApp(const CPagewrightApp&) = delete;
  CPagewrightApp& operator=(const CPagewrightApp&) = delete;

  // Selection, in order of selection, without duplicates.
  // JOIN(selection state): AddToSelection, RemoveFromSelection, ClearSelection
  // with their redraws, focus, hover, OnSelectionChanged and the caches.
  int32_t GetSelectionCount() const;
  // None when the index is negative or not below the count.
  ZPD_PageObject GetSelectedObject(int32_t index) const;
  bool IsSelected(ZPD_PageObject object) const;
  // The page-object type every selected object shares (1 text to 5 form), -1
  // when they differ or nothing is selected.
  int32_t GetSelectionType() const;

  // Text of one of the plug-in's string resources; empty when it has none.
  std::u16string LoadResourceString(uint32_t id) const;

  // The select tool made at start-up.
  ZPD_Tool select_tool = nullptr;
  // Kind of object the select tool picks: 0 before its first activation, -1
  // all, 1 text, 2 shape, 3 image.
  int32_t type_filter = 0;
  // The page view that holds the selection, and the selection itself.
  ZPD_PageView current_page_view = nullptr;
  std::vector<ZPD_PageObject> selection;

  // Editing modules in creation order (text, image, path), and each one's slot.
  std::vector<IModule*> modules;
  IModule* text_module = nullptr;
  IModule* image_module = nullptr;
  IModule* path_module = nullptr;

  // Cached icon of page views, loaded on first use.
  ZPD_Bitmap page_view_icon = nullptr;
};

// The application object, a static object of the plug-in.
CPagewrightApp& App();

}  // namespace pagewright
