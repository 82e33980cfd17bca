/*
 * Thin host queries: each step checks the previous handle and yields 0, null or -1 instead of
 * calling further.
 */
#include "pagewright/path/document_access.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {

int CanEditActiveDocument(void* /*owner*/) {
  ZPD_Document document = HostAppGetActiveDocument();
  if (document == nullptr) return 0;
  if (HostDocIsReadOnly(document) != 0) return 0;
  // Read-only is tested first, and only then the modify-contents permission.
  return HostDocCheckPermission(document, kPermissionModifyContents) != 0 ? 1 : 0;
}

ZPD_PageView ActivePageView() {
  const ZPD_Document document = HostAppGetActiveDocument();
  const ZPD_DocView view = document != nullptr ? HostDocGetCurrentView(document) : nullptr;
  return view != nullptr ? HostDocViewGetCurrentPageView(view) : nullptr;
}

ZPD_Menu TouchUpMenu() {
  ZPD_MenuBar bar = HostAppGetMenuBar();
  ZPD_Menu edit = bar != nullptr ? HostMenuBarFindMenu(bar, "Edit") : nullptr;
  ZPD_MenuItem touch_up = edit != nullptr ? HostMenuFindItem(edit, "TouchUp") : nullptr;
  return touch_up != nullptr ? HostMenuItemGetSubMenu(touch_up) : nullptr;
}

int32_t ToolbarButtonIndex(ZPD_Toolbar toolbar, const char* name) {
  ZPD_ToolButton button = HostToolbarFindButton(toolbar, name);
  if (button == nullptr) return -1;
  // The button found by name is located by comparing handles in order, so the first equal slot
  // gives the index.
  const int32_t count = HostToolbarCountButtons(toolbar);
  for (int32_t i = 0; i < count; ++i) {
    if (HostToolbarGetButton(toolbar, i) == button) return i;
  }
  return -1;
}

}  // namespace pagewright
