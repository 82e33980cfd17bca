/*
 * Adds the plug-in's classic menu items and toolbars to the host and answers their drop-down
 * buttons. BuildClassicUserInterface works through the host's Edit menu, when there is one, then
 * builds the shape-format toolbar and the edit-object button, all through AddMenuItem and
 * AddToolbarButton; a position of -1 puts an item or button last. Each drop-down handler loads a
 * popup from a menu resource of the plug-in and checks the current value. It then tracks the popup
 * over a page view window and turns the returned command id back into a value by its offset from
 * the first id of its range.
 */
#include "pagewright/shell/classic_ui.h"

#include <memory>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/path/document_access.h"
#include "pagewright/shell/line_style.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"
#include "pagewright/shell/ribbon_commands.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/service_object.h"
#include "platform/desktop.h"
#include "platform/popup_menu.h"

namespace pagewright {
namespace {

constexpr uint32_t kPathMenu = 1039;
constexpr uint32_t kObjectMenu = 1019;
// Popup indexes within their own menus: kEditObjectPopup indexes menu 1019, so sharing the value 2
// with kLineWidthPopup, which indexes menu 1039, is no clash.
enum : int32_t { kLineCapPopup = 1, kLineWidthPopup = 2, kLineJoinPopup = 3, kEditObjectPopup = 2 };
// Cap and join ids are contiguous, so value = id - first: cap 1 is 32827, join 2 is 32845. Width i
// is kWidthFirst + i, which is also kWidthMixed + i + 1.
enum : uint32_t {
  kCapFlat = 32826,
  kCapSquare = 32828,
  kWidthMixed = 32829,
  kWidthFirst = 32830,
  kJoinMiter = 32843,
  kJoinBevel = 32845,
  kEditAll = 32864,
  kEditText = 32865,
  kEditImage = 32866,
  kEditShape = 32867,
};

std::u16string Text(uint32_t id) { return LoadWideString(PlugInResources(), id); }

using MenuOwner = std::unique_ptr<platform::Menu, void (*)(platform::Menu*)>;

// Without a service object the owner is empty. Otherwise ReleaseMenu runs when the owner leaves
// scope, which is after tracking has returned.
MenuOwner LoadMenu(CPagewrightApp* app, uint32_t id) {
  CAppEx* service = app->GetServiceObject();
  return MenuOwner(service != nullptr ? service->LoadMenuResource(id) : nullptr, &platform::ReleaseMenu);
}

void Check(platform::Menu* popup, uint32_t command) {
  // A command absent from the popup is ignored, so nothing is checked.
  if (platform::MenuItem* item = popup->FindCommand(command)) item->checked = true;
}

// Shows the popup owned by the window at the screen point: the command
// chosen, 0 for none.
uint32_t Track(platform::Menu* popup, ZPD_Window window, int32_t x, int32_t y) {
  // The flags make the call return the chosen command, 0 when dismissed, which every handler's
  // range test rejects.
  return platform::TrackPopupMenu(popup, platform::kTrackReturnCommand | platform::kTrackRightButton,
                                  platform::Point{x, y}, reinterpret_cast<platform::WindowHandle>(window));
}

// One of the line-style popups of menu 1039 over the current page view: the
// command chosen, after `check` marked the current value.
template <class Mark>
uint32_t ShowPathPopup(CPagewrightApp* app, int32_t index, int32_t x, int32_t y, Mark mark) {
  if (app->current_page_view == nullptr) return 0;
  // The owner keeps the whole menu alive while its popup is marked and tracked.
  MenuOwner menu = LoadMenu(app, kPathMenu);
  platform::Menu* popup = menu ? menu->PopupAt(index) : nullptr;
  if (popup == nullptr) return 0;
  // Marking happens before tracking, so the current value shows checked when the popup opens.
  mark(popup);
  return Track(popup, HostPageViewGetWindow(app->current_page_view), x, y);
}

// Edit menu positions: after an anchor item, or last when it is missing.
int32_t IndexAfter(ZPD_Menu menu, const char* anchor, int32_t offset) {
  const ZPD_MenuItem item = HostMenuFindItem(menu, anchor);
  const int32_t index = item != nullptr ? HostMenuGetItemIndex(menu, item) : -1;
  // With offset 1 the result is the slot just after the anchor; with offset 0 it is the anchor's
  // own index. Either way it is -1 when the anchor is absent, which puts the item last.
  return index >= 0 ? index + offset : -1;
}

void BuildEditObjectsItem(ZPD_Menu edit) {
  const ZPD_MenuItem item =
      AddMenuItem(edit, Text(7163).c_str(), "Edit_Panel_EditPageObject", u"", &OnEditObjectsExecute,
                  &IsDocumentEditable, &IsEditObjectsChecked, IndexAfter(edit, "TouchUp", 1));
  // If the item or the popup cannot be made, the item stays without a submenu.
  if (item == nullptr) return;
  const ZPD_Menu popup = HostMenuNew();
  if (popup == nullptr) return;
  struct Entry {
    uint32_t caption;
    const char* name;
    int32_t filter;
  };
  // These filter values are the ones OnEditObjectsDropDown checks and sets for its four commands.
  // FreeTypeFilterData releases each entry's data with its item.
  static constexpr Entry kEntries[] = {{7164, "Edit_Panel_EditAllObj", -1},
                                       {7165, "Edit_Panel_EditTextObj", 1},
                                       {7166, "Edit_Panel_EditImageObj", 3},
                                       {7167, "Edit_Panel_EditShapeObj", 2}};
  for (const Entry& entry : kEntries) {
    if (ZPD_MenuItem sub = AddMenuItem(popup, Text(entry.caption).c_str(), entry.name, u"", &OnEditObjectsExecute,
                                       &IsDocumentEditable, &IsEditObjectsChecked, -1)) {
      HostMenuItemSetClientData(sub, NewTypeFilterData(entry.filter), &FreeTypeFilterData);
    }
  }
  HostMenuItemSetSubMenu(item, popup);
}

void BuildShearAndClip(CPagewrightApp* app, ZPD_Menu edit) {
  const int32_t insert = IndexAfter(edit, "Insert", 0);
  // Without "Insert" the three go last, in order.
  auto at = [&](int32_t offset) { return insert >= 0 ? insert + offset : -1; };
  if (ZPD_MenuItem shear = AddMenuItem(edit, Text(7091).c_str(), "Shear", Text(7093).c_str(), &OnShearExecute,
                                       &HasSelectionToTransform, &ReturnsZero, at(2))) {
    // The client data is the app, with no free procedure, since the item does not own it.
    HostMenuItemSetClientData(shear, app, nullptr);
  }
  const ZPD_MenuItem clip = AddMenuItem(edit, Text(49032).c_str(), "Clip", u"", &OnAddClippingExecute,
                                        &CanAddClipping, &ReturnsZero, at(3));
  if (clip != nullptr) {
    if (ZPD_Menu popup = HostMenuNew()) {
      static constexpr const char* kShapes[][2] = {{"Rectangle", "Rectangle"}, {"Ellipse", "Ellipse"},
                                                   {"RRectangle", "Round Rectangle"}, {"Polygon", "Polygon"},
                                                   {"Curve", "Curve"}, {"Drawing", "Drawing"}};
      // The index i is passed to NewClipShapeRecord, so the order of kShapes decides what each
      // entry records. The ASCII captions are widened to UTF-16 one char at a time.
      for (int32_t i = 0; i < 6; ++i) {
        const std::u16string caption(kShapes[i][1], kShapes[i][1] + std::char_traits<char>::length(kShapes[i][1]));
        if (ZPD_MenuItem item = AddMenuItem(popup, caption.c_str(), kShapes[i][0], u"", &OnAddClippingExecute,
                                            &CanAddClipping, &ReturnsZero, -1)) {
          HostMenuItemSetClientData(item, NewClipShapeRecord(app, i), &FreeClipShapeRecord);
        }
      }
      if (ZPD_MenuItem separator = HostMenuItemNew("ClipSepreator", u"ClipSepreator", nullptr, 1, 0)) {
        HostMenuInsertItem(popup, separator, -1);
      }
      if (ZPD_MenuItem item = AddMenuItem(popup, Text(7083).c_str(), "EditClip", u"", &OnEditClippingExecute,
                                          &HasClippedSelection, &ReturnsZero, -1)) {
        HostMenuItemSetClientData(item, app, nullptr);
      }
      if (ZPD_MenuItem item = AddMenuItem(popup, Text(7084).c_str(), "ClearClip", u"", &OnClearClippingExecute,
                                          &HasClippedSelection, &ReturnsZero, -1)) {
        HostMenuItemSetClientData(item, app, nullptr);
      }
      HostMenuItemSetSubMenu(clip, popup);
    }
  }
  if (ZPD_MenuItem separator = HostMenuItemNew("NoSepreator", u"NoSepreator", nullptr, 1, 0)) {
    // Right after "Clip", wherever it went.
    const int32_t clip_index = clip != nullptr ? HostMenuGetItemIndex(edit, clip) : -1;
    HostMenuInsertItem(edit, separator, clip_index >= 0 ? clip_index + 1 : -1);
  }
}

void BuildShapeFormatToolbar(CPagewrightApp* app) {
  const ZPD_Toolbar toolbar = HostToolbarNew("ShapeFormat", Text(7103).c_str());
  if (toolbar == nullptr) return;
  HostToolbarSetTitle(toolbar, Text(7171).c_str());
  struct Button {
    const char* name;
    uint32_t image, label, tooltip;
    DropDownProc drop_down;
  };
  static constexpr Button kButtons[] = {
      {"ShapeFMT_LineWidth", 1153, 7072, 7073, &OnLineWidthDropDown},
      {"ShapeFMT_LineCap", 1148, 7065, 7066, &OnLineCapDropDown},
      {"ShapeFMT_LineJoin", 1149, 7074, 7075, &OnLineJoinDropDown},
      {"ShapeFMT_LineStyle", 1152, 7070, 7071, &OnLineStyleDropDown},
      {"ShapeFMT_MiterLimit", 1150, 7079, 7080, nullptr},
  };
  // A button whose image fails to load is skipped, and later buttons keep their own array index as
  // position.
  for (int32_t position = 0; position < 5; ++position) {
    const Button& b = kButtons[position];
    HostOwned<HostBitmapDestroy> image(LoadPngResource(b.image));
    if (!image) continue;
    const ZPD_ToolButton button = AddToolbarButton(toolbar, b.name, position, image.get(), app, b.label, b.tooltip,
                                                   &IsPathSelection, b.drop_down, 0);
    // Only the miter-limit button has no drop-down, so it gets an execute procedure instead.
    if (button != nullptr && b.drop_down == nullptr) HostToolButtonSetExecuteProc(button, &OnMiterLimitExecute);
  }
}

void BuildEditObjectButton(CPagewrightApp* app) {
  const ZPD_Toolbar toolbar = HostAppGetToolbarByName("Edit");
  if (toolbar == nullptr) return;
  int32_t position = -1;
  // The button goes right after "Bates Number" when found, otherwise last. A null image just
  // leaves the button without one.
  if (ZPD_ToolButton bates = HostToolbarFindButton(toolbar, "Bates Number")) {
    const int32_t count = HostToolbarCountButtons(toolbar);
    for (int32_t i = 0; i < count; ++i) {
      if (HostToolbarGetButton(toolbar, i) == bates) {
        position = i + 1;
        break;
      }
    }
  }
  HostOwned<HostBitmapDestroy> image(LoadPngResource(1173));
  AddToolbarButton(toolbar, "EditObject", position, image.get(), app, 7062, 7063, &IsDocumentEditable,
                   &OnEditObjectsDropDown, 0);
}

}  // namespace

ZPD_MenuItem AddMenuItem(ZPD_Menu menu, const char16_t* caption, const char* name, const char16_t* description,
                         ExecuteProc execute, StateProc enabled, StateProc checked, int32_t position) {
  // No menu bar or no menu yields null, and callers skip their client data and submenus.
  if (HostAppGetMenuBar() == nullptr || menu == nullptr) return nullptr;
  const ZPD_MenuItem item = HostMenuItemNew(name, caption, nullptr, 0, 0);
  if (item == nullptr) return nullptr;
  HostMenuItemSetDescription(item, description);
  HostMenuItemSetExecuteProc(item, execute);
  HostMenuItemSetEnabledProc(item, enabled);
  HostMenuItemSetCheckedProc(item, checked);
  // A result of 0 means the host did not place the item.
  if (HostMenuInsertItem(menu, item, position) == 0) {
    // Never placed, the item would stay the plug-in's for good.
    HostMenuItemRelease(item);
    return nullptr;
  }
  return item;
}

ZPD_ToolButton AddToolbarButton(ZPD_Toolbar toolbar, const char* name, int32_t position, ZPD_Bitmap image,
                                void* data, uint32_t label_id, uint32_t tooltip_id, StateProc enabled,
                                DropDownProc drop_down, int32_t separator) {
  const ZPD_ToolButton button = HostToolButtonNew(name, separator);
  if (button == nullptr) return nullptr;
  // A separator button is inserted bare, with no image, data, procedures or text.
  if (separator != 0) {
    HostToolbarInsertButton(toolbar, button, position);
    return button;
  }
  if (image != nullptr) HostToolButtonSetImage(button, image, 0);
  HostToolButtonSetClientData(button, data, nullptr);
  HostToolButtonSetEnabledProc(button, enabled);
  HostToolbarInsertButton(toolbar, button, position);
  if (drop_down != nullptr) HostToolButtonSetDropDownProc(button, drop_down);
  // A label or tooltip id of 0 sets none.
  if (label_id > 0) HostToolButtonSetLabel(button, Text(label_id).c_str());
  if (tooltip_id > 0) HostToolButtonSetTooltip(button, Text(tooltip_id).c_str());
  return button;
}

void BuildClassicUserInterface(CPagewrightApp* app) {
  const ZPD_MenuBar bar = HostAppGetMenuBar();
  // Without a menu bar the toolbars are not built either.
  if (bar == nullptr) return;
  // Without the "Edit" menu the menu steps are skipped.
  if (ZPD_Menu edit = HostMenuBarFindMenu(bar, "Edit")) {
    BuildEditObjectsItem(edit);
    BuildShearAndClip(app, edit);
  }
  BuildShapeFormatToolbar(app);
  BuildEditObjectButton(app);
}

// ---- Drop-downs

int OnLineCapDropDown(void* data, int32_t x, int32_t y) {
  // Every handler returns 1 whatever happens, including when it shows nothing.
  if (data == nullptr) return 1;
  CPagewrightApp* app = &App();
  const int32_t cap = GetCommonLineCap(*app);
  const uint32_t command = ShowPathPopup(app, kLineCapPopup, x, y, [&](platform::Menu* popup) {
    // A negative common cap means no common value, so nothing is checked.
    if (cap >= 0) Check(popup, kCapFlat + static_cast<uint32_t>(cap));
  });
  // Only the three cap ids set a cap. A dismissal returns 0 and changes nothing.
  if (command >= kCapFlat && command <= kCapSquare) SetLineCap(app, static_cast<int32_t>(command - kCapFlat), 1);
  return 1;
}

int OnLineWidthDropDown(void* data, int32_t x, int32_t y) {
  if (data == nullptr) return 1;
  CPagewrightApp* app = &App();
  const float width = GetCommonLineWidth(*app);
  const uint32_t command = ShowPathPopup(app, kLineWidthPopup, x, y, [&](platform::Menu* popup) {
    uint32_t checked = kWidthMixed;
    for (int32_t i = 0; i < kLineWidthCount; ++i) {
      // Widths are compared exactly; with no match kWidthMixed stays checked. A width equal to
      // kLineWidths[0] checks 32830.
      if (width == kLineWidths[i]) checked = kWidthMixed + static_cast<uint32_t>(i + 1);
    }
    Check(popup, checked);
  });
  // Choosing kWidthMixed, 32829, falls below the range and sets nothing.
  if (command >= kWidthFirst && command < kWidthFirst + static_cast<uint32_t>(kLineWidthCount)) {
    SetLineWidth(app, kLineWidths[command - kWidthFirst], 1);
  }
  return 1;
}

int OnLineJoinDropDown(void* data, int32_t x, int32_t y) {
  if (data == nullptr) return 1;
  CPagewrightApp* app = &App();
  const int32_t join = GetCommonLineJoin(*app);
  const uint32_t command = ShowPathPopup(app, kLineJoinPopup, x, y, [&](platform::Menu* popup) {
    if (join >= 0) Check(popup, kJoinMiter + static_cast<uint32_t>(join));
  });
  // The join ids run from 32843 to 32845, giving joins 0 to 2.
  if (command >= kJoinMiter && command <= kJoinBevel) SetLineJoin(app, static_cast<int32_t>(command - kJoinMiter), 1);
  return 1;
}

int OnLineStyleDropDown(void* data, int32_t x, int32_t y) {
  CPagewrightApp* app = &App();
  // Without a page view the popup would have no parent.
  if (data == nullptr || app->current_page_view == nullptr) return 1;
  const ZPD_Window window = HostPageViewGetWindow(app->current_page_view);
  if (window == nullptr) return 1;
  // The host gives a point of the screen; the popup is placed in its
  // parent's client area.
  const platform::Point client = platform::Desktop::Current().ScreenToClient(
      reinterpret_cast<platform::WindowHandle>(window), platform::Point{x, y});
  // The dialog is placed in client coordinates of the page view window.
  CLineStyleDlg::Open(app, window, client.x, client.y);
  return 1;
}

int OnEditObjectsDropDown(void* data, int32_t x, int32_t y) {
  if (data == nullptr) return 1;
  CPagewrightApp* app = &App();
  uint32_t command = 0;
  MenuOwner menu = LoadMenu(app, kObjectMenu);
  if (platform::Menu* popup = menu ? menu->PopupAt(kEditObjectPopup) : nullptr) {
    // Only the four filter values check an entry; any other value checks none.
    switch (app->type_filter) {
      case -1: Check(popup, kEditAll); break;
      case 1: Check(popup, kEditText); break;
      case 3: Check(popup, kEditImage); break;
      case 2: Check(popup, kEditShape); break;
      default: break;
    }
    const ZPD_PageView page_view = ActivePageView();
    // Unlike the line popups, this uses the active page view, and the window may be null.
    const ZPD_Window window = page_view != nullptr ? HostPageViewGetWindow(page_view) : nullptr;
    command = Track(popup, window, x, y);
  }
  int32_t filter = 0;
  // The same four pairs as the check switch, read back from command to filter.
  switch (command) {
    case kEditAll: filter = -1; break;
    case kEditText: filter = 1; break;
    case kEditImage: filter = 3; break;
    case kEditShape: filter = 2; break;
    default: break;
  }
  // The select tool always comes; no choice leaves the filter -1.
  EditObjectsWithFilter(app, &filter);
  return 1;
}

}  // namespace pagewright
