/*
 * Shows and runs the right-click menu for the selected page objects. ShowObjectContextMenu loads
 * the menu resource, translates it, greys commands by the selection through GreyItems and tracks
 * it at the click. RunObjectMenuCommand then dispatches the chosen command to the selection
 * operations. Shear first asks for an angle through CPW_NumberDlg. The region editor opens later
 * from a timer, with each heap request kept in a static pending list until its timer fires or
 * CancelRegionEditorRequests drops it. SetPropertiesAsDefault writes the selection's common text
 * or path properties to the host profile.
 */
#include "pagewright/shell/object_context_menu.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/clipboard_exchange.h"
#include "pagewright/shell/color_value.h"
#include "pagewright/shell/delete_objects.h"
#include "pagewright/shell/font_names.h"
#include "pagewright/shell/menu_cleanup.h"
#include "pagewright/shell/number_dialog.h"
#include "pagewright/shell/object_handler.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"
#include "pagewright/shell/selection_arrangement.h"
#include "pagewright/shell/selection_font.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/selection_transforms.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/timer.h"
#include "platform/popup_menu.h"

namespace pagewright {
namespace {

// Command ids of the menu resource. Each First/Last pair is an inclusive range that greying and
// dispatch treat as one group.
enum : uint32_t {
  kCut = 32771,
  kCopy = 32772,
  kPaste = 32773,
  kDelete = 32774,
  kAlignFirst = 32775,
  kAlignLast = 32780,
  kCenterFirst = 32781,
  kCenterLast = 32783,
  kMenuDistributeVertically = 32784,
  kMenuDistributeHorizontally = 32785,
  kSizeFirst = 32786,
  kSizeLast = 32788,
  kMenuSendToBack = 32789,
  kMenuBringToFront = 32790,
  kEditObject = 32791,
  kShear = 32793,
  kRotateClockwise = 32794,
  kRotateCounterclockwise = 32795,
  kClearClipPath = 32796,
  kEditClipPath = 32797,
  kSetAsDefault = 32824,
  kProperties = 32825,
  kConvertToShape = 32847,
  // Six clip-adding commands, each mapped by its offset into kKinds in RunObjectMenuCommand.
  kAddClipFirst = 32855,
  kAddClipLast = 32860,
  kOpenRegionEditor = 32861,
};

constexpr uint32_t kShearTitle = 49044;
constexpr int32_t kPropertyProvider = 99;
constexpr uint32_t kRegionEditorDelay = 100;

// The commands live in the resource's first submenu; null when it has none.
platform::Menu* FirstPopup(const platform::Menu& menu) {
  for (const platform::MenuItem& item : menu.items()) {
    if (item.popup != nullptr) return item.popup.get();
  }
  return nullptr;
}

void Grey(platform::Menu* menu, uint32_t first, uint32_t last) {
  // The range is inclusive, and commands missing from the menu are skipped.
  for (uint32_t command = first; command <= last; ++command) {
    if (platform::MenuItem* item = menu->FindCommand(command)) item->grayed = true;
  }
}
void Grey(platform::Menu* menu, uint32_t command) { Grey(menu, command, command); }

bool HasClipPaths(ZPD_PageObject object) {
  if (HostPageObjectHasClipPath(object) == 0) return false;
  const ZPD_ClipPath clip = HostPageObjectGetClipPath(object);
  // A clip path with no paths counts as none.
  return clip != nullptr && HostClipPathCountPaths(clip) > 0;
}

void GreyItems(CPagewrightApp* app, ZPD_PageView view, platform::Menu* popup) {
  const size_t n = app->selection.size();
  // The stacking commands are greyed whenever the selection cannot move that way, whatever its
  // size.
  if (CanSendSelectionBack(app) == 0) Grey(popup, kMenuSendToBack);
  if (CanBringSelectionForward(app) == 0) Grey(popup, kMenuBringToFront);
  // A restricted command set or document greys the region editor for any selection.
  if (HostAppIsCommandRestricted() != 0 || HostDocIsRestricted(HostPageViewGetDocument(view)) != 0) {
    Grey(popup, kOpenRegionEditor);
  }
  if (n == 1) {
    const ZPD_PageObject object = app->selection.front();
    const int32_t type = HostPageObjectGetType(object);
    // For a single object the type decides: only type 1 keeps Convert to shape, types 2 and 3 keep
    // Edit object and the region editor, and types 1 and 2 keep Set as default.
    if (type != 1) Grey(popup, kConvertToShape);
    if (type != 2 && type != 3) {
      Grey(popup, kEditObject);
      Grey(popup, kOpenRegionEditor);
    }
    if (type != 1 && type != 2) Grey(popup, kSetAsDefault);
    if (!HasClipPaths(object)) {
      Grey(popup, kEditClipPath);
      Grey(popup, kClearClipPath);
    }
    // With one object, alignment and sizing are greyed; with two or more they stay enabled.
    Grey(popup, kAlignFirst, kAlignLast);
    Grey(popup, kSizeFirst, kSizeLast);
  } else {
    // Several objects, or none, grey the single-object commands and the clip-adding ones.
    for (uint32_t command : {kProperties, kEditObject, kEditClipPath, kClearClipPath, kSetAsDefault, kConvertToShape,
                             kOpenRegionEditor}) {
      Grey(popup, command);
    }
    Grey(popup, kAddClipFirst, kAddClipLast);
    if (n == 0) {
      Grey(popup, kAlignFirst, kAlignLast);
      Grey(popup, kSizeFirst, kSizeLast);
    }
  }
  // Distributing needs three objects: with two, align stays enabled but distribute is greyed.
  if (n < 3) Grey(popup, kMenuDistributeVertically, kMenuDistributeHorizontally);
}

// ---- Shear

void ShearThroughDialog(CPagewrightApp* app, ZPD_PageView view) {
  std::u16string title;
  app->GetServiceObject()->LoadString(&title, kShearTitle);
  // A non-empty unit leaves the dialog's unit label as the template has it.
  CPW_NumberDlg dialog(HostPageViewGetWindow(view), title, u"degrees");
  dialog.SetAllowNegative(1);
  dialog.SetMinimum(-89.0);
  dialog.SetMaximum(89.0);
  dialog.value = 0;
  // Cancel (2) and a dialog that cannot show (-1) both leave the selection unchanged.
  if (dialog.DoModal() != 1) return;
  // The dialog stores a whole number, so the cast loses nothing.
  const int32_t degrees = static_cast<int32_t>(dialog.value);
  ShearSelection(app, ShearDegreesToRadians(degrees));
}

// ---- Region editor

struct RegionEditorRequest {
  int32_t page = 0;  // 1-based
  HostPageRect box{};
  ITimer* timer = nullptr;
};

// A function-local static made on first use. It holds the requests whose timers have not yet
// fired.
std::vector<RegionEditorRequest*>& PendingRequests() {
  static std::vector<RegionEditorRequest*> pending;
  return pending;
}

void OpenRegionEditorTimerProc(void* data) {
  auto* request = static_cast<RegionEditorRequest*>(data);
  if (request == nullptr) return;
  auto& pending = PendingRequests();
  // Removing the request first keeps CancelRegionEditorRequests from reaching it again.
  pending.erase(std::remove(pending.begin(), pending.end(), request), pending.end());
  ITimer* timer = request->timer;
  // The timer is detached, stopped and released before its request is deleted.
  timer->ClearUserData();
  timer->Stop();
  timer->Release();
  // Page and box are copied out so the request can be freed before the host opens the editor.
  const RegionEditorRequest copy = *request;
  delete request;
  HostFrameOpenRegionEditor(copy.page, copy.box.left, copy.box.bottom, copy.box.right, copy.box.top);
}

void RequestRegionEditor(CPagewrightApp* app, ZPD_PageView view) {
  if (app->selection.empty() || app->GetServiceObject() == nullptr) return;
  auto request = std::make_unique<RegionEditorRequest>();
  bool first = true;
  for (ZPD_PageObject object : app->selection) {
    HostPageRect box{};
    HostPageObjectGetBBox(&box, object);
    if (first) {
      request->box = box;
      first = false;
      continue;
    }
    // The box is the union of all the boxes: (0,0,10,10) and (5,-5,20,8) give left 0, bottom -5,
    // right 20, top 10.
    request->box.left = std::min(request->box.left, box.left);
    request->box.bottom = std::min(request->box.bottom, box.bottom);
    request->box.right = std::max(request->box.right, box.right);
    request->box.top = std::max(request->box.top, box.top);
  }
  // The view's index is 0-based, so index 0 is stored as page 1.
  request->page = HostPageViewGetPageIndex(view) + 1;
  request->timer = app->GetServiceObject()->CreateTimer(&OpenRegionEditorTimerProc, request.get());
  // Without a timer, the unique_ptr frees the request and nothing opens.
  if (request->timer == nullptr) return;
  PendingRequests().push_back(request.get());
  // release hands the request to the pending list; the timer proc or the cancel deletes it.
  request.release()->timer->Start(kRegionEditorDelay);
}

// ---- Defaults

void WriteColor(const char* model_key, const char* value_key, int32_t common, int32_t has_color,
                const ColorValue& color) {
  // No common colour, no colour or the none model each write the none model with 0 as the value.
  const bool none = common == 0 || has_color == 0 || color.model == kColorModelNone;
  HostAppSetProfileInt(kDefaultsSection, model_key, none ? kColorModelNone : color.model);
  HostAppSetProfileInt(kDefaultsSection, value_key, none ? 0 : static_cast<int32_t>(ColorValueToPacked(color)));
}

}  // namespace

// The number of requests whose timers have not fired.
size_t PendingRegionEditorRequests() { return PendingRequests().size(); }

void CancelRegionEditorRequests() {
  auto& pending = PendingRequests();
  // Each timer is detached, stopped and released before its request is freed. The list is emptied
  // afterwards, so no request is deleted twice.
  for (RegionEditorRequest* request : pending) {
    request->timer->ClearUserData();
    request->timer->Stop();
    request->timer->Release();
    delete request;
  }
  pending.clear();
}

void SetPropertiesAsDefault(CPagewrightApp* app) {
  const int32_t type = app->GetSelectionType();
  if (type == 1) {
    // A font embedded in this document is no default for another.
    const std::u16string font = GetSelectionFontName(app);
    // An empty name writes nothing, so the stored font stays.
    if (!font.empty() && !HasEmbeddedFontPrefix(font)) {
      HostAppSetProfileString(kDefaultsSection, "TextFont", font.c_str());
    }
    int32_t mode = GetCommonTextRenderMode(*app);
    // Mode 6, for example, is stored as 2.
    if (mode >= 4 && mode <= 7) mode -= 4;  // the clipping modes count as their plain ones
    HostAppSetProfileInt(kDefaultsSection, "TextMode", mode);
    int32_t has_color = 0;
    ColorValue color;
    int32_t common = GetCommonFillColor(*app, &has_color, &color);
    WriteColor("TextFColorSpace", "TextFColor", common, has_color, color);
    common = GetCommonStrokeColor(*app, &has_color, &color);
    WriteColor("TextSColorSpace", "TextSColor", common, has_color, color);
    // The casts truncate: a height of 11.7 is stored as 11, and the same holds for the spacing,
    // width and miter limit below.
    HostAppSetProfileInt(kDefaultsSection, "TextSize", static_cast<int32_t>(GetCommonFontHeight(*app)));
    HostAppSetProfileInt(kDefaultsSection, "CharSpace", static_cast<int32_t>(GetCommonCharSpace(*app)));
    HostAppSetProfileInt(kDefaultsSection, "WordSpace", static_cast<int32_t>(GetCommonWordSpace(*app)));
    HostAppSetProfileInt(kDefaultsSection, "HorzScale", GetCommonHorzScale(*app));
    HostAppSetProfileInt(kDefaultsSection, "TextOpacity", GetCommonOpacity(*app));
    return;
  }
  // Selection types other than 1 and 2 write nothing.
  if (type != 2) return;
  int32_t has_color = 0;
  ColorValue color;
  int32_t common = GetCommonStrokeColor(*app, &has_color, &color);
  WriteColor("PathSColorSpace", "PathSColor", common, has_color, color);
  common = GetCommonFillColor(*app, &has_color, &color);
  WriteColor("PathFColorSpace", "PathFColor", common, has_color, color);
  std::vector<float> dashes;
  GetCommonDashArray(*app, &dashes);
  std::vector<uint8_t> bytes;
  // The dash array goes to the profile as the bytes SerializeDashArray produces.
  SerializeDashArray(dashes, &bytes);
  HostAppSetProfileBinary(kDefaultsSection, "PathStyle", bytes.data(), static_cast<int32_t>(bytes.size()));
  HostAppSetProfileInt(kDefaultsSection, "PathWidth", static_cast<int32_t>(GetCommonLineWidth(*app)));
  HostAppSetProfileInt(kDefaultsSection, "PathCap", GetCommonLineCap(*app));
  HostAppSetProfileInt(kDefaultsSection, "PathJoin", GetCommonLineJoin(*app));
  HostAppSetProfileInt(kDefaultsSection, "PathMiterLimit", static_cast<int32_t>(GetCommonMiterLimit(*app)));
  HostAppSetProfileInt(kDefaultsSection, "PathOpacity", GetCommonOpacity(*app));
}

void RunObjectMenuCommand(CPagewrightApp* app, ZPD_PageView view, uint32_t command, int32_t x, int32_t y) {
  const DevicePoint point{x, y};
  // Range groups are tested before the switch, and each handler gets the command id itself to tell
  // the group's members apart.
  if (command >= kAlignFirst && command <= kAlignLast) return AlignSelection(app, static_cast<int32_t>(command));
  if (command >= kCenterFirst && command <= kCenterLast) {
    return CenterSelectionOnPage(app, static_cast<int32_t>(command));
  }
  if (command == kMenuDistributeVertically || command == kMenuDistributeHorizontally) {
    return DistributeSelection(app, static_cast<int32_t>(command));
  }
  if (command >= kSizeFirst && command <= kSizeLast) return SizeSelection(app, static_cast<int32_t>(command));
  if (command >= kAddClipFirst && command <= kAddClipLast) {
    static const int32_t kKinds[] = {1, 3, 2, 5, 7, 8};
    // The offset picks the kind: 32857 is index 2, kind 2, and 32860 is index 5, kind 8.
    return EditClipPathWithTool(app, view, app->GetFocusObject(), point, 1, kKinds[command - kAddClipFirst]);
  }
  switch (command) {
    case kCut:
      // Cut copies before deleting, so the clipboard holds the removed objects.
      CopySelectionToClipboard(app);
      DeleteSelectedObjects(app);
      return;
    case kCopy: return CopySelectionToClipboard(app);
    case kPaste:
      // The click point, in view client coordinates, is stored for the paste to use.
      app->paste_point = point;
      return PasteFromClipboard(app, HostPageViewGetDocument(view));
    case kDelete: return DeleteSelectedObjects(app);
    case kMenuSendToBack: return SendSelectionToBack(app);
    case kMenuBringToFront: return BringSelectionToFront(app);
    case kEditObject: return EditObjectWithTool(app, view, app->GetFocusObject(), point);
    case kShear: return ShearThroughDialog(app, view);
    // Clockwise passes the negative quarter turn.
    case kRotateClockwise: return RotateSelection(app, -kQuarterTurn);
    case kRotateCounterclockwise: return RotateSelection(app, kQuarterTurn);
    case kClearClipPath: return RemoveClipPaths(app);
    case kEditClipPath: return EditClipPathWithTool(app, view, app->GetFocusObject(), point, 0, 0);
    case kSetAsDefault: return SetPropertiesAsDefault(app);
    case kProperties:
      if (ZPD_PropertyPanel panel = HostPropertyPanelGet()) HostPropertyPanelShow(panel, kPropertyProvider);
      return;
    case kConvertToShape: return ConvertTextToShape(app);
    case kOpenRegionEditor: return RequestRegionEditor(app, view);
    default: return;
  }
}

int ShowObjectContextMenu(CPagewrightApp* app, ZPD_PageView view, int32_t x, int32_t y) {
  CAppEx* service = app->GetServiceObject();
  // Every path returns 1, whether or not the menu was shown.
  if (service == nullptr || view == nullptr) return 1;
  // The deleter releases the menu through platform::ReleaseMenu on every return.
  std::unique_ptr<platform::Menu, void (*)(platform::Menu*)> menu(service->LoadMenuResource(kObjectMenu),
                                                                   &platform::ReleaseMenu);
  if (!menu) return 1;
  const auto module = reinterpret_cast<ZPD_ResourceModule>(const_cast<platform::ResourceModule*>(PlugInResources()));
  // Without a language the menu shows untranslated.
  if (ZPD_Language language = HostLanguageOpen(module)) {
    HostLanguageTranslateMenu(language, reinterpret_cast<ZPD_NativeMenu>(menu.get()), kObjectMenu);
    HostLanguageClose(language);
  }
  platform::Menu* popup = FirstPopup(*menu);
  if (popup == nullptr) return 1;
  GreyItems(app, view, popup);
  const auto window = reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(view));
  platform::Desktop& desktop = platform::Desktop::Current();
  // x and y are client coordinates of the view's window, while the menu is placed in screen
  // coordinates.
  const platform::Point screen = desktop.ClientToScreen(window, platform::Point{x, y});
  desktop.SetCursor(platform::StockCursor(platform::StockCursorId::Arrow));
  CleanUpMenu(popup);
  const uint32_t command =
      platform::TrackPopupMenu(popup, platform::kTrackReturnCommand | platform::kTrackRightButton, screen, window);
  // 0 means the menu was dismissed without a choice.
  if (command != 0) RunObjectMenuCommand(app, view, command, x, y);
  return 1;
}

}  // namespace pagewright
