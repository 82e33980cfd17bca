// The plug-in's classic menu items and toolbars, built in place of the
// ribbon elements when the host shows menus and toolbars: "Edit Object",
// "Shear" and "Clip" in the host's "Edit" menu, the "ShapeFormat" toolbar
// and the "EditObject" button of the host's "Edit" toolbar, with the
// drop-down popups of their buttons.
#pragma once

#include <cstdint>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

void BuildClassicUserInterface(CPagewrightApp* app);

// A new item with its procedures inserted into the menu at the position
// (-1: last); none without a menu bar or a menu.
ZPD_MenuItem AddMenuItem(ZPD_Menu menu, const char16_t* caption, const char* name, const char16_t* description,
                         ExecuteProc execute, StateProc enabled, StateProc checked, int32_t position);
// A new button inserted into the toolbar; a separator gets only its place.
ZPD_ToolButton AddToolbarButton(ZPD_Toolbar toolbar, const char* name, int32_t position, ZPD_Bitmap image,
                                void* data, uint32_t label_id, uint32_t tooltip_id, StateProc enabled,
                                DropDownProc drop_down, int32_t separator);

// Drop-down procedures: (client data, screen x, screen y), each answers 1.
int OnLineCapDropDown(void* data, int32_t x, int32_t y);
int OnLineWidthDropDown(void* data, int32_t x, int32_t y);
int OnLineJoinDropDown(void* data, int32_t x, int32_t y);
int OnLineStyleDropDown(void* data, int32_t x, int32_t y);
int OnEditObjectsDropDown(void* data, int32_t x, int32_t y);

}  // namespace pagewright
