// The procedures behind every element, button and menu item of the image
// editor, the paint colour and the brush attributes.
#include <memory>
#include <new>

#include "pagewright/host/host_owned.h"
#include "pagewright/image/image_exchange.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/image_view.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/new_image_dialog.h"
#include "pagewright/image/option_dialogs.h"
#include "pagewright/image/side_panel.h"
#include "pagewright/path/document_access.h"
#include "platform/common_dialogs.h"
#include "platform/popup_menu.h"

namespace pagewright {
namespace {

// The pop-up menu resource that TrackImageMenu loads. The popup indices below choose which of its
// sub-menus is shown.
constexpr uint32_t kImageMenu = 1130;
enum : int32_t { kSelectPopup = 0, kFilterPopup = 1, kAddImagePopup = 2 };
// Command ids returned from the pop-ups. The filters use ten consecutive ids, 32809 to 32818,
// which map to filter numbers 0 to 9.
enum : uint32_t {
  kMenuMagicWand = 32806,
  kMenuPolygonalLasso = 32807,
  kMenuLasso = 32808,
  kMenuFirstFilter = 32809,
  kMenuLastFilter = 32818,
  kMenuNewImage = 32862,
  kMenuImageFromFile = 32863,
};
constexpr char kSelectToolName[] = "Pagewright_SelectTool";
constexpr char kFilterGroup[] = "Image_Filter_Group_Filter";

// The selection drop-down's last choice, for the whole process.
uint32_t g_selection_choice = 0;

// A null record stays null, and each procedure checks for that.
const ImageCommandRecord* RecordOf(void* record) { return static_cast<const ImageCommandRecord*>(record); }

// The tool a tool command selects; -1 for the other commands.
int32_t ToolOfCommand(int32_t command) {
  // The selection drop-down feeds commands 8 and 12, which have no toolbar entry of their own,
  // through RunCommand. For example, 9 gives kToolPaintBucket.
  switch (command) {
    case 1: return kToolRectMarquee;
    case 4: return kToolMagicWand;
    case 5: return kToolEyedropper;
    case 6: return kToolBrush;
    case 7: return kToolCloneStamp;
    case 8: return kToolPolygonLasso;
    case 9: return kToolPaintBucket;
    case 10: return kToolEraser;
    case 11: return kToolBurn;
    case 12: return kToolLasso;
    case 14: return kToolSpotHealing;
    case 15: return kToolDodge;
    default: return -1;
  }
}

void ActivateTool(const char* name) { HostAppSetActiveTool(HostAppGetToolByName(name), 1); }

void SelectTool(const ImageCommandRecord& record, int32_t tool) {
  CIE_ImageToolOption* options = record.toolbar->tool_options();
  // Choosing the tool already in use does nothing, so previous_tool keeps the tool that was used
  // before it.
  if (options == nullptr || tool == options->current_tool) return;
  options->previous_tool = options->current_tool;
  // The options are updated before the redraw and the message, so the view sees the new tool in
  // both.
  options->current_tool = tool;
  if (CIE_ImageView* view = record.module->GetImageView()) {
    view->Redraw(nullptr, 0);
    if (view->window() != nullptr) {
      platform::Desktop::Current().SendMessage(view->window(), kImageViewMessage, 4, tool);
    }
  }
  if (CIE_ImageDlgBar* panel = record.toolbar->side_panel_dialog()) panel->SetToolTitle(2);
}

void ChooseColour(const ImageCommandRecord& record) {
  CIEModuleToolbar& toolbar = *record.toolbar;
  // The stored paint colour is the fallback. In ribbon mode, the colour button already holds the
  // user's pick. In classic mode, the dialog starts from the stored colour, and cancelling keeps
  // it.
  uint32_t colour = static_cast<uint32_t>(toolbar.tool_options()->paint_color);
  if (toolbar.ribbon_mode() != 0) {
    const ZPD_RibbonElement element = toolbar.FindRibbonElement("Ribbon_Panel_Image_Tools", "Image_Tools_Color");
    const ZPD_RibbonElement control = element != nullptr ? HostRibbonColorButtonFromElement(element) : nullptr;
    if (control != nullptr) colour = HostRibbonColorButtonGetColor(control);
  } else {
    CIE_ImageView* view = record.module->GetImageView();
    uint32_t chosen = colour;
    if (platform::CommonDialogs::System().RunColourDialog(view != nullptr ? view->window() : nullptr, &chosen)) {
      colour = chosen;
    }
  }
  // This runs even when nothing changed, so the swatch is redrawn with the same colour.
  toolbar.SetPaintColor(colour);
}

void ApplyGalleryFilter(const ImageCommandRecord& record) {
  // In classic mode, filters come from the drop-down under case 61 of ImageButtonDropDownProc
  // instead.
  if (record.toolbar->ribbon_mode() == 0) return;
  const ZPD_RibbonElement element = record.toolbar->FindRibbonElement("Ribbon_Panel_Image_Filter", "Image_Filter_Filter");
  const ZPD_RibbonElement gallery = element != nullptr ? HostRibbonElementResolve(element) : nullptr;
  if (gallery == nullptr) return;
  HostOwned<HostByteStringDestroy> group(HostByteStringNew());
  // The length leaves out the terminating NUL of the char array.
  HostByteStringAssign(group.get(), kFilterGroup, static_cast<int32_t>(sizeof(kFilterGroup) - 1));
  int32_t item = 0;
  // Without a chosen item there is no filter to apply.
  if (HostRibbonGalleryGetSelection(gallery, group.get(), &item) == 0) return;
  // The gallery item's data is the filter value passed to the view.
  const int32_t value = HostRibbonGalleryGetItemData(gallery, kFilterGroup, item);
  if (CIE_ImageView* view = record.module->GetImageView()) view->ApplyFilter(value);
}

void InsertNewImage() {
  CIE_AddNewImageDlg dialog;
  // Only a dialog result of 1 goes on; any other result adds nothing.
  if (dialog.DoModal() != 1) return;
  // Too large to edit, or refused by the host: said, and nothing is added.
  CIE_ImageObject image;
  // Because of the ||, CreateBlank is not tried when FitsEditorMemory already refuses the size.
  // The image is made at 24 bits per pixel.
  if (!FitsEditorMemory(dialog.GetPixelWidth(), dialog.GetPixelHeight()) ||
      image.CreateBlank(dialog.GetPixelWidth(), dialog.GetPixelHeight(), 24, nullptr, 0) == 0) {
    ShowNotEnoughMemory(HostAppGetMainWindowInfo());
    return;
  }
  // The select tool is made active before the insert, and the image tool only after a successful
  // one, so a failed insert leaves the select tool active.
  ActivateTool(kSelectToolName);
  image.Fill(dialog.fill_colour, nullptr);
  if (InsertImageObject(&image, dialog.resolution, dialog.resolution, dialog.compress) != nullptr) {
    ActivateTool(kImageToolName);
  }
}

void InsertImageFromFile() {
  // The defaults are compression 1 and resolutions 0, used unless OpenImageFile fills them.
  int32_t compress = 1, horizontal = 0, vertical = 0;
  std::unique_ptr<CIE_ImageObject> image =
      OpenImageFile(HostAppGetMainWindowInfo(), &compress, &horizontal, &vertical);
  if (image == nullptr) return;
  ActivateTool(kSelectToolName);
  if (InsertImageObject(image.get(), horizontal, vertical, compress) != nullptr) ActivateTool(kImageToolName);
}

// Menu 1130, loaded and translated for this opening: the command chosen from
// the pop-up, 0 when it is dismissed. `check` is the command shown checked.
uint32_t TrackImageMenu(const ImageCommandRecord& record, int32_t popup_index, uint32_t check, int32_t x, int32_t y,
                        platform::WindowHandle owner) {
  IApp* app = record.module->app();
  // The menu is released on every return, including after tracking, so only the returned command
  // id outlives it.
  std::unique_ptr<platform::Menu, void (*)(platform::Menu*)> menu(
      app != nullptr ? app->LoadMenuResource(kImageMenu) : nullptr, &platform::ReleaseMenu);
  if (!menu) return 0;
  if (CIEModuleLanguage* language = GetImageModuleLanguage()) {
    // The whole menu is translated before a popup is picked from it.
    language->TranslateMenu(reinterpret_cast<ZPD_NativeMenu>(menu.get()), static_cast<int32_t>(kImageMenu));
  }
  platform::Menu* popup = menu->PopupAt(popup_index);
  if (popup == nullptr) return 0;
  // A check of 0 marks nothing. The selection pop-up passes the last choice, so the tool picked
  // before shows as checked.
  if (check != 0) {
    if (platform::MenuItem* item = popup->FindCommand(check)) item->checked = true;
  }
  return platform::TrackPopupMenu(popup, platform::kTrackReturnCommand | platform::kTrackRightButton,
                                  platform::Point{x, y}, owner);
}

platform::WindowHandle ViewWindow(const ImageCommandRecord& record) {
  CIE_ImageView* view = record.module->GetImageView();
  return view != nullptr ? view->window() : nullptr;
}

// The window of the active document's current page view, if any.
platform::WindowHandle PageViewWindow() {
  // This is the owner for the add-image pop-up of command 104, which is not tied to an image view.
  const ZPD_PageView page_view = ActivePageView();
  return page_view != nullptr ? reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(page_view)) : nullptr;
}

void RunCommand(const ImageCommandRecord& record, int32_t command) {
  // A copy on the stack carries the new command, so the host's record for the button keeps its own
  // command.
  ImageCommandRecord temporary = record;
  temporary.command = command;
  ImageButtonExecuteProc(&temporary);
}

// A press still held on the image ends before any command: its step first.
void FinishHeldGesture(const ImageCommandRecord& record) {
  if (CIE_ImageView* view = record.module->GetImageView()) view->FinishHeldGesture();
}

}  // namespace

// Any gesture still held is finished first. Tool commands then return through SelectTool, and
// commands with no case here, such as 3 and 104, do nothing.
void ImageButtonExecuteProc(void* data) {
  const ImageCommandRecord* record = RecordOf(data);
  if (record == nullptr || record->module == nullptr || record->toolbar == nullptr) return;
  FinishHeldGesture(*record);
  const int32_t tool = ToolOfCommand(record->command);
  if (tool >= 0) return SelectTool(*record, tool);
  CIE_ImageView* view = record->module->GetImageView();
  switch (record->command) {
    case 2: return ChooseColour(*record);
    case 13:
      if (view != nullptr) view->CutOutSelection(0, 1, 0);
      return;
    case 31: return record->module->LeaveImageEditing(0);
    case 32:
      record->module->CloseImageEditing(0);
      return ActivateTool(kSelectToolName);
    case 42:
      if (view != nullptr) view->ReplaceImage();
      return;
    case 43:
      if (view != nullptr) view->FlipHorizontal();
      return;
    case 44:
      if (view != nullptr) view->FlipVertical();
      return;
    case 61: return ApplyGalleryFilter(*record);
    case 71:
      if (view != nullptr) view->CopySelection();
      return;
    case 72:
      if (view != nullptr) view->PasteImage();
      return;
    case 74:
      if (view != nullptr) view->SaveToFile();
      return;
    case 101: return record->toolbar->ShowSidePanel(-1);
    case 102: return InsertNewImage();
    case 103: return InsertImageFromFile();
    default: return;
  }
}

int ImageButtonEnabledProc(void* data) {
  const ImageCommandRecord* record = RecordOf(data);
  if (record == nullptr || record->module == nullptr || record->toolbar == nullptr) return 0;
  // The insert commands need a document whose pages may change.
  if (record->command >= 102 && record->command <= 104) return CanEditActiveDocument(nullptr);
  if (record->module->editing() == 0) return 0;
  // Every command except brush attributes (3) is enabled during an edit.
  if (record->command != 3) return 1;
  switch (record->toolbar->tool_options()->current_tool) {
    // The Eraser gets brush attributes only in Brush or Pencil mode, where the flag is 1; in Block
    // mode it stays disabled.
    case kToolEraser: return record->toolbar->brush_attribute_flag() != 0 ? 1 : 0;
    case kToolBrush:
    case kToolCloneStamp:
    case kToolDodge:
    case kToolBurn: return 1;
    default: return 0;
  }
}

int ImageButtonCheckedProc(void* data) {
  const ImageCommandRecord* record = RecordOf(data);
  if (record == nullptr || record->toolbar == nullptr || record->toolbar->tool_options() == nullptr) return 0;
  const int32_t tool = ToolOfCommand(record->command);
  // Only tool commands can show a check. Example: 4 is checked while kToolMagicWand is current,
  // and 2 never is.
  return tool >= 0 && tool == record->toolbar->tool_options()->current_tool ? 1 : 0;
}

int ImageButtonDropDownProc(void* data, int32_t x, int32_t y) {
  const ImageCommandRecord* record = RecordOf(data);
  if (record == nullptr || record->module == nullptr || record->toolbar == nullptr) return 0;
  FinishHeldGesture(*record);
  switch (record->command) {
    case 3: record->toolbar->ShowBrushAttributes(x, y); return 1;
    case 4: {
      // The last choice shows checked. Example: Lasso (32808) maps to command 12 and so to
      // kToolLasso.
      const uint32_t choice = TrackImageMenu(*record, kSelectPopup, g_selection_choice, x, y, ViewWindow(*record));
      const int32_t command = choice == kMenuMagicWand        ? 4
                              : choice == kMenuPolygonalLasso ? 8
                              : choice == kMenuLasso          ? 12
                                                              : 0;
      // A dismissed pop-up gives 0, which keeps the earlier choice and runs nothing.
      if (command == 0) return 0;
      g_selection_choice = choice;
      RunCommand(*record, command);
      return 1;
    }
    case 61: {
      const uint32_t choice = TrackImageMenu(*record, kFilterPopup, 0, x, y, ViewWindow(*record));
      // Example: 32809 applies filter 0, 32818 applies filter 9, and any id outside that range
      // applies nothing.
      if (choice < kMenuFirstFilter || choice > kMenuLastFilter) return 0;
      if (CIE_ImageView* view = record->module->GetImageView()) {
        view->ApplyFilter(static_cast<int32_t>(choice - kMenuFirstFilter));
      }
      return 1;
    }
    case 104: {
      const uint32_t choice = TrackImageMenu(*record, kAddImagePopup, 0, x, y, PageViewWindow());
      if (choice != kMenuNewImage && choice != kMenuImageFromFile) return 0;
      // The chosen item runs the same code as the TouchUp items, commands 102 and 103.
      RunCommand(*record, choice == kMenuNewImage ? 102 : 103);
      return 1;
    }
    // Other commands answer 1 without doing anything.
    default: return 1;
  }
}

int BrushDropDownProc(void* data, int32_t /*x*/, int32_t /*y*/) {
  const ImageCommandRecord* record = RecordOf(data);
  // Only the brush attribute command is handled. The position is ignored and 0, 0 is passed on.
  if (record == nullptr || record->toolbar == nullptr || record->command != 3) return 0;
  if (record->module != nullptr) FinishHeldGesture(*record);
  record->toolbar->ShowBrushAttributes(0, 0);
  return 1;
}

// Frees the record the host hands back when its element goes; deleting null does nothing.
void FreeImageCommandRecord(void* record) { delete static_cast<ImageCommandRecord*>(record); }

ZPD_Bitmap CIEModuleToolbar::MakeSwatch(int32_t size, uint32_t argb) {
  HostOwned<HostBitmapDestroy> made(HostBitmapNew());
  // If creation fails, HostOwned destroys the partly made bitmap. The caller gets the bitmap only
  // on success.
  if (made == nullptr || HostBitmapCreate(made.get(), size, size, 544) == 0) return nullptr;
  HostBitmapClear(made.get(), argb);
  return made.release();
}

int CIEModuleToolbar::SetPaintColor(platform::ColorRef colour) {
  // Only the low 24 bits are stored, so any top byte of the colour is dropped.
  if (tool_options_ != nullptr) tool_options_->paint_color = static_cast<int32_t>(colour & 0xFFFFFFu);
  // COLORREF 0x00BBGGRR as opaque 0xFFRRGGBB.
  const uint32_t argb =
      0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
  // Example: colour 0x00336699 has RR 0x99, GG 0x66 and BB 0x33, so the swatch becomes 0xFF996633.
  return ribbon_mode_ != 0 ? SetPaintColorRibbon(argb, colour) : SetPaintColorClassic(argb);
}

int CIEModuleToolbar::SetPaintColorClassic(uint32_t swatch_argb) {
  const ZPD_ToolButton button = classic_toolbar_ != nullptr ? HostToolbarFindButton(classic_toolbar_, "Image_Tools_Color")
                                                            : nullptr;
  if (button == nullptr) return 0;
  // The host keeps a copy of the image it is given.
  const HostOwned<HostBitmapDestroy> swatch(MakeSwatch(24, swatch_argb));
  if (swatch == nullptr) return 0;
  HostToolButtonSetImage(button, swatch.get(), 0);
  return 1;
}

void CIEModuleToolbar::ShowBrushAttributes(int32_t x, int32_t y) {
  // The dialog is made once, without throwing, and reused afterwards. If it cannot be made,
  // nothing is shown.
  if (brush_dialog_ == nullptr) brush_dialog_.reset(new (std::nothrow) CIE_ImageDiameterHardnessDlg(DialogContext()));
  if (brush_dialog_ == nullptr) return;
  CIE_ImageView* view = module_->GetImageView();
  const platform::WindowHandle parent = view != nullptr ? view->window() : nullptr;
  platform::Dialog& dialog = brush_dialog_->dialog();
  platform::Desktop& screen = platform::Desktop::Current();
  // In ribbon mode, the dialog is a child of the view at 0, 0 and becomes the window of the
  // ribbon's brush button, so x and y are not used.
  if (ribbon_mode_ != 0) {
    // The one window serves every opening: a new one each time would leave
    // the earlier ones behind, never destroyed.
    if (!dialog.is_open() && (parent == nullptr || !dialog.CreateChild(parent, platform::Point{0, 0}))) return;
    brush_dialog_->ShowAgain();
    const ZPD_RibbonElement brush = FindRibbonElement("Ribbon_Panel_Image_Tools", "Image_Tools_Brush");
    if (const ZPD_RibbonElement control = brush != nullptr ? HostRibbonButtonFromElement(brush) : nullptr) {
      HostRibbonButtonSetWindow(control, reinterpret_cast<ZPD_Window>(dialog.window()));
    }
    return;
  }
  if (!dialog.is_open()) {
    // A pop-up of the view's, shown only on request.
    if (parent == nullptr || !dialog.CreateModeless(parent, platform::Point{x, y}, platform::DialogKind::Popup)) return;
    // It is made hidden, so the check below moves it and shows it on the first call.
    screen.Show(dialog.window(), platform::Visibility::Hidden);
  }
  // A second request while the dialog is shown hides it, so the drop-down toggles it.
  if (screen.IsShown(dialog.window())) {
    screen.Show(dialog.window(), platform::Visibility::Hidden);
    return;
  }
  // The dialog keeps its size and moves its corner to x, y. Example: a dialog 120 wide placed at x
  // 40 gets a right edge of 160.
  const platform::Rect rect = screen.WindowRect(dialog.window());
  screen.SetPlacement(dialog.window(), platform::ZOrder::Unchanged,
                      platform::Rect{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)},
                      platform::PlacementFlags::None);
  brush_dialog_->ShowAgain();
  screen.Show(dialog.window(), platform::Visibility::Shown);
}

}  // namespace pagewright
