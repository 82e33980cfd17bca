// The image editor's classic toolbar "EditorImage", its Edit > TouchUp items
// and the "AddNewImage" button on the host's "Edit" toolbar.
#include <iterator>
#include <new>

#include "pagewright/host/host_owned.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/option_values.h"
#include "pagewright/path/document_access.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

// The classic toolbar is created under this name, and kEntries has no other toolbar name, so every
// button below lands on it.
constexpr char kEditorToolbar[] = "EditorImage";
// UpdatePanelToggleClassic finds the toggle by this name to change its label, tooltip and image.
// Its kEntries command 101 makes ImageButtonExecuteProc call ShowSidePanel(-1), which toggles the
// panel.
constexpr char kPanelToggle[] = "Image_Other_ShowTaskPanel";
// The TouchUp items and the "Edit" toolbar button are added under these names, and
// ReleaseClassicUI looks the menu items up again by them, so a rename must change both places.
constexpr char kAddNewImage[] = "AddNewImage";
constexpr char kAddImageFromFile[] = "AddImageFromFile";
// A host menu deeper than this is taken as a loop, not walked further.
constexpr int32_t kMenuDepthLimit = 16;

// Text ids for BuildText or ImageModuleText. Of the panel pair, 6987 is the text for a shown
// panel, the same id the toggle entry in kEntries starts with.
enum : int32_t {
  kTextToolbarName = 7020,
  kTextToolbarTitle = 7169,
  kTextAddImages = 7009,
  kTextNewImageItem = 7010,
  kTextFromFileItem = 7011,
  kTextAddImageObject = 7018,
  kTextShowPanel = 6986,
  kTextHidePanel = 6987,
};
// Image ids for BuildImage, or for LoadPngBitmap in UpdatePanelToggleClassic. 1145 pairs with a
// shown panel, as in the toggle's kEntries entry.
enum : int32_t {
  kPngPanelHidden = 1141,
  kPngFromFileItem = 1142,
  kPngNewImageItem = 1143,
  kPngPanelShown = 1145,
  kPngAddImagesButton = 1187,
};
// ImageButtonEnabledProc enables 102 to 104 by CanEditActiveDocument, without an edit under way.
// The drop-down of 104 runs 102 or 103 in its place.
enum : int32_t { kCommandNewImage = 102, kCommandFromFile = 103, kCommandAddImages = 104 };

}  // namespace

// One entry of "EditorImage": a separator has only its name. A literal text
// stands in place of the label and tooltip resources.
struct CIEModuleToolbar::ClassicEntry {
  const char* name;
  // A command of 0 marks a separator in AddToolbarButton. label and tooltip are text ids for
  // BuildText, and image is an id for BuildImage, where 0 gives none.
  int32_t label, tooltip, image, command;
  // Gets ImageButtonDropDownProc, but only after the button is on the toolbar. Only commands 3, 4
  // and 61 set it, and these are the cases ImageButtonDropDownProc handles.
  bool drop_down;
  // When not null, it serves as both the label and the tooltip, and the text ids are not read.
  const char16_t* literal;
};

// The toolbar must exist before SetPaintColor, because SetPaintColorClassic looks for
// "Image_Tools_Color" on it. Missing pieces are skipped rather than reported, so the answer stays
// 1.
int CIEModuleToolbar::BuildClassicUI() {
  BuildClassicToolbar();
  // The colour button's image becomes a swatch of the stored paint colour instead of its resource
  // image 1104.
  if (classic_toolbar_ != nullptr && tool_options_ != nullptr) {
    SetPaintColor(static_cast<platform::ColorRef>(tool_options_->paint_color));
  }
  AddTouchUpItems();
  AddEditToolbarButton();
  return 1;
}

void CIEModuleToolbar::BuildClassicToolbar() {
  // Without a toolbar, no buttons are added, but BuildClassicUI still goes on to the TouchUp items
  // and the "Edit" toolbar button.
  classic_toolbar_ = HostToolbarNew(kEditorToolbar, BuildText(kTextToolbarName).c_str());
  if (classic_toolbar_ == nullptr) return;
  HostToolbarSetTitle(classic_toolbar_, BuildText(kTextToolbarTitle).c_str());
  // The order and contents a person sees, left to right.
  static const ClassicEntry kEntries[] = {
        {"Image_Clipboard_Save", 6907, 6907, 1123, 74, false, nullptr},
        {"Image_Clipboard_Copy", 6906, 6906, 1126, 71, false, nullptr},
        {"Image_Clipboard_Paste", 6909, 6909, 1125, 72, false, nullptr},
        {"Spearate5", 0, 0, 0, 0, false, nullptr},
        {"Image_Tools_Color", 7001, 7002, 1104, 2, false, nullptr},
        {"Image_Tools_Select", 6902, 6953, 1122, 1, false, nullptr},
        {"Image_Tools_Magic", 6915, 6961, 1116, 4, true, nullptr},
        {"Image_Tools_Pipette", 6900, 6954, 1117, 5, false, nullptr},
        {"Image_Tools_Slice", 6903, 6903, 1120, 13, false, nullptr},
        {"Image_Tools_ColorFill", 6913, 6959, 1113, 9, false, nullptr},
        {"Image_Tools_Brush16", 6908, 6964, 1111, 6, false, nullptr},
        {"Image_Tools_Stamp", 6919, 6957, 1112, 7, false, nullptr},
        {"Image_Tools_Eraser", 6901, 6960, 1134, 10, false, nullptr},
        {"Image_Tools_BandAid", 6918, 6958, 1110, 14, false, nullptr},
        {"Image_Tools_Dodge", 6914, 6962, 1115, 15, false, nullptr},
        {"Image_Tools_Darken", 6922, 6963, 1114, 11, false, nullptr},
        {"Spearate2", 0, 0, 0, 0, false, nullptr},
        {"Image_Images_Replace", 6910, 6910, 1109, 42, false, nullptr},
        {"Image_Images_FlipHori", 6904, 6904, 1107, 43, false, nullptr},
        {"Image_Images_FlipVert", 6905, 6905, 1108, 44, false, nullptr},
        {"Spearate4", 0, 0, 0, 0, false, nullptr},
        {"Image_Filter_Filter", 0, 0, 1144, 61, true, u"Filter"},
        {"Image_Tools_Brush", 7003, 7004, 1106, 3, true, nullptr},
        {"Spearate3", 0, 0, 0, 0, false, nullptr},
        {kPanelToggle, 6987, 6987, 1145, 101, false, nullptr},
        {"Spearate1", 0, 0, 0, 0, false, nullptr},
        {"Image_Close_Close", 20220, 20221, 1105, 31, false, nullptr},
        {"Image_Close_Apply", 20218, 20219, 1104, 32, false, nullptr},
  };
  // Five of the 28 entries are separators, so the toolbar gets 23 command buttons; adding or
  // removing an entry stops the build until the count is changed.
  static_assert(std::size(kEntries) == 28);
  // Each entry is inserted at -1, the end, so the toolbar order from left to right is the array
  // order.
  for (const ClassicEntry& entry : kEntries) AddToolbarButton(entry);
}

void CIEModuleToolbar::AddToolbarButton(const ClassicEntry& entry) {
  // A separator is made with kind 1 instead of 0 and gets no record or procedures. It is released
  // here only if the toolbar refuses it.
  if (entry.command == 0) {
    const ZPD_ToolButton separator = HostToolButtonNew(entry.name, 1);
    if (separator != nullptr && HostToolbarInsertButton(classic_toolbar_, separator, -1) == 0) {
      HostToolButtonRelease(separator);
    }
    return;
  }
  const ZPD_ToolButton button = HostToolButtonNew(entry.name, 0);
  if (button == nullptr) return;
  // BuildImage gives none when the id is absent, so a missing picture leaves the button without an
  // image.
  HostToolButtonSetImage(button, BuildImage(entry.image), 0);
  // The record is attached before the insert, so releasing a refused button below also drops its
  // record, which the host frees with its element.
  HostToolButtonSetClientData(button, NewRecord(entry.command), &FreeImageCommandRecord);
  HostToolButtonSetExecuteProc(button, &ImageButtonExecuteProc);
  HostToolButtonSetEnabledProc(button, &ImageButtonEnabledProc);
  HostToolButtonSetCheckedProc(button, &ImageButtonCheckedProc);
  // Example: "Image_Filter_Filter" has ids 0 and the literal u"Filter", so both texts become
  // "Filter". For other entries, an id with no text gives an empty string, and that label or
  // tooltip is never set.
  const std::u16string label = entry.literal != nullptr ? entry.literal : BuildText(entry.label);
  const std::u16string tooltip = entry.literal != nullptr ? entry.literal : BuildText(entry.tooltip);
  if (!label.empty()) HostToolButtonSetLabel(button, label.c_str());
  if (!tooltip.empty()) HostToolButtonSetTooltip(button, tooltip.c_str());
  // A refused button is released, and nothing else is done with it: no drop-down procedure and no
  // own_elements_ entry.
  if (HostToolbarInsertButton(classic_toolbar_, button, -1) == 0) {
    HostToolButtonRelease(button);
    return;
  }
  if (entry.drop_down) HostToolButtonSetDropDownProc(button, &ImageButtonDropDownProc);
  // The record's address is kept as an integer, so own_elements_ lists only the records of buttons
  // that are actually on the toolbar.
  if (void* data = HostToolButtonGetClientData(button)) own_elements_.push_back(reinterpret_cast<intptr_t>(data));
}

void CIEModuleToolbar::AddTouchUpItems() {
  const ZPD_Menu touch_up = TouchUpMenu();
  if (touch_up == nullptr) return;
  // The two items go right after "AddNewText". Example: at index 3 it puts "AddNewImage" at 4 and
  // "AddImageFromFile" at 5.
  const int32_t n = HostMenuGetItemIndex(touch_up, HostMenuFindItem(touch_up, "AddNewText"));
  const struct {
    const char* name;
    int32_t text, image, command;
  } kItems[] = {{kAddNewImage, kTextNewImageItem, kPngNewImageItem, kCommandNewImage},
                {kAddImageFromFile, kTextFromFileItem, kPngFromFileItem, kCommandFromFile}};
  for (size_t i = 0; i < std::size(kItems); ++i) {
    const ZPD_MenuItem item =
        HostMenuItemNew(kItems[i].name, BuildText(kItems[i].text).c_str(), BuildImage(kItems[i].image), 0, 0);
    if (item == nullptr) continue;
    // As on the toolbar, the record is attached before the insert, so the release after a refused
    // insert takes the record with it.
    HostMenuItemSetClientData(item, NewRecord(kItems[i].command), &FreeImageCommandRecord);
    HostMenuItemSetExecuteProc(item, &ImageButtonExecuteProc);
    HostMenuItemSetEnabledProc(item, &ImageButtonEnabledProc);
    HostMenuItemSetCheckedProc(item, &ImageButtonCheckedProc);
    if (HostMenuInsertItem(touch_up, item, n + 1 + static_cast<int32_t>(i)) == 0) {
      HostMenuItemRelease(item);
      continue;
    }
    // The host moves an item inserted again, so "AddImageFromFile" ends
    // first in the menu, once.
    if (i == 1) HostMenuInsertItem(touch_up, item, 0);
  }
}

void CIEModuleToolbar::AddEditToolbarButton() {
  const ZPD_Toolbar toolbar = HostAppGetToolbarByName("Edit");
  if (toolbar == nullptr) return;
  // A negative index means "AddNewText" was not found, and the button then goes at the end (-1);
  // otherwise it goes right after that button.
  const int32_t text = ToolbarButtonIndex(toolbar, "AddNewText");
  const ZPD_ToolButton button = HostToolButtonNew(kAddNewImage, 0);
  if (button == nullptr) return;
  HostToolButtonSetImage(button, BuildImage(kPngAddImagesButton), 0);
  // Here the record is attached only after a successful insert, so a refused button has no record
  // to free.
  if (HostToolbarInsertButton(toolbar, button, text >= 0 ? text + 1 : -1) == 0) {
    HostToolButtonRelease(button);
    return;
  }
  // No execute procedure is given here; the button's commands come from its drop-down, where 104
  // offers a new image or one from a file. Its record is not added to own_elements_.
  HostToolButtonSetClientData(button, NewRecord(kCommandAddImages), &FreeImageCommandRecord);
  HostToolButtonSetLabel(button, BuildText(kTextAddImages).c_str());
  HostToolButtonSetTooltip(button, BuildText(kTextAddImageObject).c_str());
  HostToolButtonSetEnabledProc(button, &ImageButtonEnabledProc);
  HostToolButtonSetCheckedProc(button, &ImageButtonCheckedProc);
  HostToolButtonSetDropDownProc(button, &ImageButtonDropDownProc);
}

void CIEModuleToolbar::ReleaseClassicUI() {
  // Only classic mode built these pieces, so in ribbon mode nothing is released.
  if (ribbon_mode_ != 0) return;
  if (const ZPD_Menu touch_up = TouchUpMenu()) {
    for (const char* name : {kAddNewImage, kAddImageFromFile}) {
      if (const ZPD_MenuItem item = HostMenuFindItem(touch_up, name)) HostMenuItemRelease(item);
    }
  }
  if (classic_toolbar_ == nullptr) return;
  // The loop runs from the last index down, so if a release takes a button out, the indices still
  // to visit do not move. Buttons the host owns are left alone.
  for (int32_t i = HostToolbarCountButtons(classic_toolbar_) - 1; i >= 0; --i) {
    const ZPD_ToolButton button = HostToolbarGetButton(classic_toolbar_, i);
    if (button != nullptr && HostToolButtonIsHostOwned(button) == 0) HostToolButtonRelease(button);
  }
  HostToolbarRelease(classic_toolbar_);
  // Clearing the handle makes ShowImageCategoryClassic, UpdatePanelToggleClassic and
  // SetPaintColorClassic return at once after the release.
  classic_toolbar_ = nullptr;
  // The records went with their buttons.
  own_elements_.clear();
  // The allow list and the saved toolbar states refer to host objects of this build, so they go
  // with it.
  allowed_.clear();
  toolbar_visibility_.clear();
}

void CIEModuleToolbar::ShowImageCategoryClassic(int32_t show) {
  if (classic_toolbar_ == nullptr) return;
  const int32_t count = HostAppCountToolbars();
  // When an edit starts, the visibility of each host toolbar is saved and the toolbar is hidden,
  // so that only the editor's toolbar stays on screen.
  if (show != 0) {
    for (int32_t i = 0; i < count; ++i) {
      const ZPD_Toolbar toolbar = HostAppGetToolbar(i);
      if (toolbar == nullptr) continue;
      toolbar_visibility_[toolbar] = HostToolbarIsVisible(toolbar);
      HostToolbarHide(toolbar);
    }
    HostToolbarShow(classic_toolbar_);
    HostToolbarActivate(classic_toolbar_);
    return;
  }
  // Only toolbars the host still has are put back: one released during the
  // edit has no handle any more.
  for (int32_t i = 0; i < count; ++i) {
    const ZPD_Toolbar toolbar = HostAppGetToolbar(i);
    const auto seen = toolbar_visibility_.find(toolbar);
    if (seen == toolbar_visibility_.end()) continue;
    // Each toolbar is put back to its saved state, shown or hidden, and is not simply shown.
    if (seen->second != 0) {
      HostToolbarShow(toolbar);
    } else {
      HostToolbarHide(toolbar);
    }
  }
  // This comes after the loop: if the host's list includes the editor's toolbar, the loop may have
  // shown it again from its saved state.
  HostToolbarHide(classic_toolbar_);
}

void CIEModuleToolbar::UpdatePanelToggleClassic(int32_t shown) {
  if (classic_toolbar_ == nullptr) return;
  const ZPD_ToolButton button = HostToolbarFindButton(classic_toolbar_, kPanelToggle);
  if (button == nullptr) return;
  // A shown panel gets the "hide" text and image, so the button offers the opposite of the panel's
  // current state.
  const std::u16string text = ImageModuleText(shown != 0 ? kTextHidePanel : kTextShowPanel);
  HostToolButtonSetLabel(button, text.c_str());
  HostToolButtonSetTooltip(button, text.c_str());
  // HostOwned destroys the loaded bitmap when this scope ends, after it has been handed to the
  // button.
  HostOwned<HostBitmapDestroy> image(module_->app()->LoadPngBitmap(shown != 0 ? kPngPanelShown : kPngPanelHidden));
  HostToolButtonSetImage(button, image.get(), 0);
}

void CIEModuleToolbar::AllowValue(void* value) {
  // Null client data is skipped, so IsAllowedCommand never compares against a null value.
  if (value != nullptr) allowed_.push_back(reinterpret_cast<intptr_t>(value));
}

void CIEModuleToolbar::BuildAllowListClassic() {
  // Every item and button is looked up by name, and any missing one is skipped without error.
  const ZPD_MenuBar bar = HostAppGetMenuBar();
  if (bar == nullptr) return;
  if (const ZPD_Menu edit = HostMenuBarFindMenu(bar, "Edit")) {
    for (const char* name : {"Undo", "Redo"}) {
      if (const ZPD_MenuItem item = HostMenuFindItem(edit, name)) AllowValue(HostMenuItemGetClientData(item));
    }
  }
  if (const ZPD_Toolbar edit = HostAppGetToolbarByName("Edit")) {
    for (const char* name : {"Undo", "Redo"}) {
      if (const ZPD_ToolButton button = HostToolbarFindButton(edit, name)) {
        AllowValue(HostToolButtonGetClientData(button));
      }
    }
  }
  if (const ZPD_Menu file = HostMenuBarFindMenu(bar, "File")) {
    if (const ZPD_MenuItem item = HostMenuFindItem(file, "NewDocument")) {
      AllowValue(HostMenuItemGetClientData(item));
      // Besides "NewDocument" itself, every leaf item of its submenu is allowed, starting at depth
      // 0.
      if (const ZPD_Menu sub_menu = HostMenuItemGetSubMenu(item)) AddMenuCommands(sub_menu, 0);
    }
  }
  if (const ZPD_Toolbar convert = HostAppGetToolbarByName("Convert")) {
    for (const char* name : {"FromFile", "From Multiple Files", "Create From Blank Page", "Create From Clipboard",
                             "CreateFromScanner"}) {
      if (const ZPD_ToolButton button = HostToolbarFindButton(convert, name)) {
        AllowValue(HostToolButtonGetClientData(button));
      }
    }
  }
}

void CIEModuleToolbar::AddMenuCommands(ZPD_Menu menu, int32_t depth) {
  // Depths 0 to 16 are walked, so at most 17 levels of menus are read; a call at depth 17 returns
  // at once.
  if (depth > kMenuDepthLimit) return;
  const int32_t count = HostMenuCountItems(menu);
  for (int32_t i = 0; i < count; ++i) {
    const ZPD_MenuItem item = HostMenuGetItem(menu, i);
    if (item == nullptr) continue;
    // An item that opens a submenu adds only its leaves; its own client data is not allowed.
    if (const ZPD_Menu sub_menu = HostMenuItemGetSubMenu(item)) {
      AddMenuCommands(sub_menu, depth + 1);
    } else {
      AllowValue(HostMenuItemGetClientData(item));
    }
  }
}

}  // namespace pagewright
