/*
 * Builds a dialog bar from a template loaded through the resource manager. The bar's style and
 * creation structure are set first. The template name is set only while the child dialog is made
 * from the loaded bytes. The bar then takes the dialog's size as its default size and runs the
 * dialog's initialisation.
 */
#include "core/resources/dialog_bar.h"

#include "core/memory.h"
#include "core/resources/resource_mgr.h"
#include "platform/desktop.h"
#include "platform/dialog_from_template.h"

namespace {

constexpr uint32_t kBarStyles = 0x40FFFF;  // the control-bar style bits (CBRS_ALL)

}  // namespace

bool CDialogBarEx::CreateFromPacked(platform::DialogBar* bar, CZV_ResourceMgrEx* mgr, platform::WindowHandle parent,
                                    uint32_t template_id, uint32_t style, uint32_t control_id) {
  bar->SetBarStyle(style & kBarStyles);
  platform::CreateStruct create;
  create.class_name = platform::kControlBarClassName;
  create.style = style | platform::kWindowChild;
  create.id = control_id;
  create.parent = parent;
  if (!bar->PreCreateWindow(create)) return false;
  bar->SetTemplateName(template_id);
  platform::RegisterFrameworkClasses(platform::kFrameworkBarClasses);
  platform::RegisterFrameworkClasses(platform::kFrameworkCommonControlClasses);
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  // The call's result is not checked: a missing template leaves raw null, which the next line
  // counts as failure.
  mgr->LoadById(template_id, kZV_ResDialog, &raw, &size);
  const bool created = raw != nullptr && bar->CreateIndirect(raw, size, parent);
  // The loaded bytes are released before any early return, whether or not creation succeeded.
  ZV_Release(raw, 0);
  bar->SetTemplateName(0);
  if (!created) return false;
  bar->SetDlgCtrlID(static_cast<int32_t>(control_id));
  // The window's rectangle right after creation is the dialog's own size, and it becomes the bar's
  // default size.
  const platform::Rect placed = platform::Desktop::Current().WindowRect(bar->window());
  bar->SetDefaultSize(platform::Size{placed.Width(), placed.Height()});
  bar->ModifyStyle(0, platform::kWindowClipSiblings);
  if (!bar->ExecuteDlgInit(template_id)) return false;
  // At the parent's corner without a size: the frame's layout gives the bar
  // its place and its default size.
  bar->SetWindowPos(platform::Rect{}, platform::DialogBar::kNoZOrder | platform::DialogBar::kNoActivate |
                                          platform::DialogBar::kShowWindow);
  return true;
}
