// The path module's shape commands in the host's user interface: the
// "Button_Shapes" gallery of the ribbon, or without a ribbon the
// "AddNewPath" item of the "Edit" menu's "TouchUp" submenu, the "Shape"
// toolbar and the "AddNewPath" button of the "Edit" toolbar.
#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/path/document_access.h"
#include "pagewright/path/path_module.h"

namespace pagewright {
namespace {

constexpr char kEditCategory[] = "Ribbon_Category_Edit";
constexpr char kEditPanel[] = "Edit_Panel_EDIT";
constexpr char kShapesGallery[] = "Button_Shapes";
constexpr char kShapesGroup[] = "Button_Shapes_Group";
constexpr char kShapeToolbar[] = "Shape";
constexpr char kAddNewPath[] = "AddNewPath";
constexpr int32_t kAddNewPathKind = -1;

enum : uint32_t {
  kStringAddNewObject = 7034,
  kStringAddShapes = 7035,
  kStringAddShapeObjects = 7036,
  kStringAddShapesTooltip = 7037,
  kStringShape = 7038,
  kStringShapeToolbarTitle = 7170,
  kStringAddShapesItem = 7172,
};

enum : uint32_t {
  kPngShapeStrip = 1073,  // 216 x 24: the nine shapes, 24 x 24 each
  kPngAddShapesSmall = 1169,
  kPngAddShapesButton = 1168,
};

// The "Shape" toolbar's buttons by position.
struct ShapeButton {
  const char* name;
  int32_t kind;
  uint32_t image;
  uint32_t label;
  uint32_t tooltip;
};
constexpr ShapeButton kShapeButtons[] = {
    {"Shape_Line", 0, 1067, 7041, 7050},
    {"Shape_Rectangle", 1, 1071, 7042, 7051},
    {"Shape_Ellipse", 3, 1068, 7043, 7053},
    {"Shape_RoundRectangle", 2, 1069, 7044, 7052},
    {"Shape_Polygon", 5, 1146, 7045, 7054},
    {"Shape_Polyline", 4, 1070, 7046, 7055},
    {"Shape_Bezier", 6, 1063, 7047, 7056},
    {"Shape_CloseCurve", 7, 1185, 7048, 7057},
    {"Shape_FreeCurve", 8, 1184, 7049, 7058},
};

std::u16string Text(IApp* app, uint32_t id) {
  std::u16string text;
  return app->LoadString(&text, id);
}

// A button with the shape commands, inserted at the position; a separator
// gets nothing but its place. The data goes to the host with the button.
ZPD_ToolButton AddShapeToolbarButton(IApp* app, ZPD_Toolbar toolbar, const char* name, int32_t position,
                                     ZPD_Bitmap image, std::unique_ptr<ShapeButtonData> data, uint32_t label_id,
                                     uint32_t tooltip_id, int32_t separator) {
  ZPD_ToolButton button = HostToolButtonNew(name, separator);
  if (button == nullptr) return nullptr;
  if (separator == 0) {
    if (image != nullptr) HostToolButtonSetImage(button, image, 0);
    HostToolButtonSetClientData(button, data.release(), &FreeShapeButtonData);
    if (label_id > 0) HostToolButtonSetLabel(button, Text(app, label_id).c_str());
    if (tooltip_id > 0) HostToolButtonSetTooltip(button, Text(app, tooltip_id).c_str());
    HostToolButtonSetExecuteProc(button, &OnShapesButton);
    HostToolButtonSetEnabledProc(button, &IsShapesButtonEnabled);
    HostToolButtonSetCheckedProc(button, &IsShapesButtonChecked);
  }
  if (HostToolbarInsertButton(toolbar, button, position) == 0) {
    // Never placed, the button would be the plug-in's for good.
    HostToolButtonRelease(button);
    return nullptr;
  }
  return button;
}

// A button whose image does not load is left out.
void AddShapeButtonWithImage(CPAModule* module, ZPD_Toolbar toolbar, const char* name, int32_t position,
                             uint32_t image_id, int32_t kind, uint32_t label_id, uint32_t tooltip_id) {
  HostOwned<HostBitmapDestroy> image(module->app()->LoadPngBitmap(image_id));
  if (!image) return;
  AddShapeToolbarButton(module->app(), toolbar, name, position, image.get(),
                        std::make_unique<ShapeButtonData>(ShapeButtonData{module, kind}), label_id, tooltip_id, 0);
}

// The module a procedure's client data names, while it lives, and the
// shape kind the data stands for (the gallery's selection in ribbon mode).
CPAModule* ModuleOf(void* data, int32_t* kind) {
  if (data == nullptr) return nullptr;
  if (HostAppIsRibbonMode() != 0) {
    CPAModule* module = CPAModule::Live(data);
    if (module != nullptr) *kind = GetRibbonShapeSelection();
    return module;
  }
  const auto* button = static_cast<const ShapeButtonData*>(data);
  *kind = button->kind;
  return CPAModule::Live(button->module);
}

}  // namespace

void CPAModule::AddUserInterface() {
  if (HostAppIsRibbonMode() != 0) {
    ZPD_RibbonBar bar = HostAppGetRibbonBar();
    ZPD_RibbonCategory category = bar != nullptr ? HostRibbonBarFindCategory(bar, kEditCategory) : nullptr;
    if (category == nullptr) return;
    ZPD_RibbonPanel panel = HostRibbonCategoryFindPanel(category, kEditPanel);
    if (panel == nullptr) {
      panel = HostRibbonCategoryAddPanel(category, kEditPanel, Text(app_, kStringAddNewObject).c_str(), nullptr);
    }
    if (panel == nullptr) return;
    ZPD_RibbonElement element = HostRibbonPanelAddElement(panel, kRibbonElementGallery, kShapesGallery,
                                                          Text(app_, kStringAddShapes).c_str(), -1);
    if (element == nullptr) return;
    HostRibbonGallerySetMode(element, 3);
    HostRibbonGallerySetColumns(element, 1);
    {
      // Item i of the strip draws shape kind i.
      HostOwned<HostBitmapDestroy> strip(app_->LoadPngBitmap(kPngShapeStrip));
      HostRibbonGalleryAddGroup(element, kShapesGroup, u"", strip.get(), 24);
    }
    ZPD_RibbonElement gallery = HostRibbonGalleryFromElement(element);
    if (gallery == nullptr) return;
    HostRibbonElementSetTitle(gallery, Text(app_, kStringAddShapeObjects).c_str());
    HostRibbonElementSetTooltip(gallery, Text(app_, kStringAddShapesTooltip).c_str());
    {
      HostOwned<HostBitmapDestroy> image(app_->LoadPngBitmap(kPngAddShapesSmall));
      if (image) HostRibbonElementSetImage(gallery, image.get(), 0);
    }
    HostRibbonElementSetClientData(gallery, this, nullptr);
    HostRibbonElementSetExecuteProc(gallery, &OnShapesButton);
    HostRibbonElementSetEnabledProc(gallery, &IsShapesButtonEnabled);
    HostRibbonElementSetCheckedProc(gallery, &IsShapesButtonChecked);
    return;
  }

  // 1. "AddNewPath" under "Edit" > "TouchUp", after "AddImageFromFile" or
  // at the start.
  if (ZPD_Menu touch_up = TouchUpMenu()) {
    HostOwned<HostBitmapDestroy> image(app_->LoadPngBitmap(kPngAddShapesSmall));
    ZPD_MenuItem item =
        HostMenuItemNew(kAddNewPath, Text(app_, kStringAddShapesItem).c_str(), image.get(), 0, 0);
    if (item != nullptr) {
      ZPD_MenuItem after = HostMenuFindItem(touch_up, "AddImageFromFile");
      const int32_t index = after != nullptr ? HostMenuGetItemIndex(touch_up, after) : -1;
      HostMenuItemSetClientData(item, new ShapeButtonData{this, kAddNewPathKind}, &FreeShapeButtonData);
      HostMenuItemSetExecuteProc(item, &OnShapesButton);
      HostMenuItemSetEnabledProc(item, &IsShapesButtonEnabled);
      HostMenuItemSetCheckedProc(item, &IsShapesButtonChecked);
      if (HostMenuInsertItem(touch_up, item, index + 1) == 0) HostMenuItemRelease(item);
    }
  }

  // 2. The "Shape" toolbar with its nine buttons.
  if (ZPD_Toolbar toolbar = HostToolbarNew(kShapeToolbar, Text(app_, kStringShape).c_str())) {
    HostToolbarSetTitle(toolbar, Text(app_, kStringShapeToolbarTitle).c_str());
    int32_t position = 0;
    for (const ShapeButton& button : kShapeButtons) {
      AddShapeButtonWithImage(this, toolbar, button.name, position++, button.image, button.kind, button.label,
                              button.tooltip);
    }
  }

  // 3. "AddNewPath" in the host's "Edit" toolbar, after "AddNewImage", else
  // after "AddNewText", else last.
  if (ZPD_Toolbar edit = HostAppGetToolbarByName("Edit")) {
    int32_t position = ToolbarButtonIndex(edit, "AddNewImage");
    if (position < 0) position = ToolbarButtonIndex(edit, "AddNewText");
    AddShapeButtonWithImage(this, edit, kAddNewPath, position >= 0 ? position + 1 : -1, kPngAddShapesButton,
                            kAddNewPathKind, kStringAddShapes, kStringAddShapesTooltip);
  }
}

void CPAModule::RemoveUserInterface() {
  if (HostAppIsRibbonMode() != 0) return;
  if (ZPD_Menu touch_up = TouchUpMenu()) {
    if (ZPD_MenuItem item = HostMenuFindItem(touch_up, kAddNewPath)) HostMenuItemRelease(item);
  }
  if (ZPD_Toolbar toolbar = HostAppGetToolbarByName(kShapeToolbar)) {
    for (int32_t i = HostToolbarCountButtons(toolbar) - 1; i >= 0; --i) {
      ZPD_ToolButton button = HostToolbarGetButton(toolbar, i);
      if (button != nullptr && HostToolButtonIsHostOwned(button) == 0) HostToolButtonRelease(button);
    }
    HostToolbarRelease(toolbar);
  }
  // The "AddNewPath" button of the "Edit" toolbar stays with the host.
}

void OnShapesButton(void* data) {
  int32_t kind = 0;
  CPAModule* module = ModuleOf(data, &kind);
  if (module == nullptr) return;
  if (kind == kAddNewPathKind) {
    if (ZPD_Toolbar toolbar = HostAppGetToolbarByName(kShapeToolbar)) HostToolbarShow(toolbar);
    kind = module->shape_kind();
  }
  module->SelectShape(kind);
}

int IsShapesButtonEnabled(void* /*data*/) { return CanEditActiveDocument(nullptr); }

int IsShapesButtonChecked(void* data) {
  int32_t kind = 0;
  const CPAModule* module = ModuleOf(data, &kind);
  if (module == nullptr || kind == kAddNewPathKind) return 0;
  ZPD_Tool active = HostAppGetActiveTool();
  return active != nullptr && active == module->draw_path_tool() && module->shape_kind() == kind ? 1 : 0;
}

void FreeShapeButtonData(void* data) {
  // In ribbon mode the data is the module itself.
  if (HostAppIsRibbonMode() == 0) delete static_cast<ShapeButtonData*>(data);
}

int32_t GetRibbonShapeSelection() {
  ZPD_RibbonBar bar = HostAppGetRibbonBar();
  ZPD_RibbonCategory category = bar != nullptr ? HostRibbonBarFindCategory(bar, kEditCategory) : nullptr;
  ZPD_RibbonPanel panel = category != nullptr ? HostRibbonCategoryFindPanel(category, kEditPanel) : nullptr;
  ZPD_RibbonElement element = panel != nullptr ? HostRibbonPanelFindElement(panel, kShapesGallery) : nullptr;
  ZPD_RibbonElement gallery = element != nullptr ? HostRibbonElementResolve(element) : nullptr;
  if (gallery == nullptr) return -1;
  HostOwned<HostByteStringDestroy> group(HostByteStringNew());
  int32_t item = -1;
  if (HostRibbonGalleryGetSelection(gallery, group.get(), &item) == 0) return -1;
  return item;
}

}  // namespace pagewright
