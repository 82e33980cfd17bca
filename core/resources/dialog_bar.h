// Dialog bars whose child dialog comes from a packed dialog template.
#pragma once

#include <cstdint>

#include "platform/framework_dialog.h"

class CZV_ResourceMgrEx;

class CDialogBarEx {
 public:
  // Creates `bar` as a control bar of the parent holding the template's
  // dialog: bar style style & 0x40FFFF, the creation structure through the
  // bar's PreCreateWindow, the framework's bar and control classes
  // registered, the child dialog, its control identifier, its size as the
  // default size, WS_CLIPSIBLINGS, the dialog's initialisation, and the window
  // shown. False when PreCreateWindow refuses, the template is missing or
  // unreadable, or the window cannot be made.
  static bool CreateFromPacked(platform::DialogBar* bar, CZV_ResourceMgrEx* mgr, platform::WindowHandle parent,
                               uint32_t template_id, uint32_t style, uint32_t control_id);
};
