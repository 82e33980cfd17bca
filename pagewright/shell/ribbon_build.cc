/*
 * Builds the plug-in's ribbon controls into named categories and panels of the host's ribbon, or
 * the classic interface when the host is not in ribbon mode. Each builder finds its panel by name,
 * and the clipping and arrange panels are added when missing. AddElement and AddChild create the
 * elements, load their texts and PNG images from the plug-in's resources, and attach execute,
 * enabled and checked procedures, with the app or per-item filter data as client data.
 * WireRibbonElements then copies built elements, found by name, into panels of the Home and Edit
 * categories. It copies nothing for an element or panel it cannot find.
 */
#include "pagewright/shell/ribbon_build.h"

#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/classic_ui.h"
#include "pagewright/shell/drag_geometry.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"
#include "pagewright/shell/ribbon_commands.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

constexpr char kHomeCategory[] = "Ribbon_Category_Home";
constexpr char kEditCategory[] = "Ribbon_Category_Edit";
constexpr char kObjectFormatCategory[] = "Ribbon_Category_ObjectFormat";
constexpr char kClippingPanel[] = "Edit_Panel_Clipping";
constexpr char kArrangePanel[] = "Edit_Panel_Arrange";
constexpr char kEditPanel[] = "Edit_Panel_EDIT";
constexpr char kSeparatorName[] = "Separator";

constexpr uint32_t kStringMixed = 20222;
constexpr uint32_t kStringEffect = 7081;
constexpr uint32_t kStringArrange = 49037;
constexpr uint32_t kImageEffect = 1121;
constexpr uint32_t kImageShear = 1178;

enum : int32_t { kButton = 0, kGallery = 7, kList = 8, kSeparator = 11 };

// String id 0 yields empty text without touching the resources, so a label of 0 gives an element
// an empty label.
std::u16string Text(uint32_t id) { return id != 0 ? LoadWideString(PlugInResources(), id) : std::u16string(); }

// What an element gets besides its kind, name and label: texts by string id
// (0: none), up to two images (the first large when there are two), its
// procedures.
struct ElementSetup {
  uint32_t title = 0;
  uint32_t tooltip = 0;
  uint32_t first_image = 0;
  uint32_t second_image = 0;
  ExecuteProc execute = nullptr;
  StateProc enabled = nullptr;
  StateProc checked = nullptr;
};

// Hands a PNG resource to the element; the host keeps a copy and the
// bitmap goes at once.
void SetImage(ZPD_RibbonElement element, uint32_t id, int32_t large) {
  HostOwned<HostBitmapDestroy> image(LoadPngResource(id));
  if (image) HostRibbonElementSetImage(element, image.get(), large);
}

// Each step runs only for a field that is set, so a default ElementSetup configures nothing;
// client data is attached only when non-null, together with its free procedure.
void Configure(ZPD_RibbonElement element, const ElementSetup& setup, void* data, FreeProc free) {
  if (setup.title != 0) HostRibbonElementSetTitle(element, Text(setup.title).c_str());
  if (setup.tooltip != 0) HostRibbonElementSetTooltip(element, Text(setup.tooltip).c_str());
  // With two images the first is marked large and the second small, as in the edit-objects
  // button's 1018 and 1170; a single image is marked small.
  if (setup.first_image != 0) SetImage(element, setup.first_image, setup.second_image != 0 ? 1 : 0);
  if (setup.second_image != 0) SetImage(element, setup.second_image, 0);
  if (data != nullptr) HostRibbonElementSetClientData(element, data, free);
  if (setup.execute != nullptr) HostRibbonElementSetExecuteProc(element, setup.execute);
  if (setup.enabled != nullptr) HostRibbonElementSetEnabledProc(element, setup.enabled);
  if (setup.checked != nullptr) HostRibbonElementSetCheckedProc(element, setup.checked);
}

ZPD_RibbonElement AddElement(ZPD_RibbonPanel panel, int32_t kind, const char* name, uint32_t label,
                             int32_t position, const ElementSetup& setup, void* data) {
  const ZPD_RibbonElement element = HostRibbonPanelAddElement(panel, kind, name, Text(label).c_str(), position);
  // No free procedure is passed: the data here is the app or null.
  if (element != nullptr) Configure(element, setup, data, nullptr);
  return element;
}

ZPD_RibbonElement AddChild(ZPD_RibbonElement parent, const char* name, uint32_t label, const ElementSetup& setup,
                           void* data, FreeProc free = nullptr) {
  // Children are made as buttons whatever they hold.
  const ZPD_RibbonElement child = HostRibbonElementAddChild(parent, kButton, name, Text(label).c_str());
  if (child != nullptr) {
    Configure(child, setup, data, free);
  } else if (free != nullptr) {
    free(data);
  }
  return child;
}

void AddSeparator(ZPD_RibbonPanel panel) {
  // Separators carry an empty label and the -1 position the other appended elements use.
  HostRibbonPanelAddElement(panel, kSeparator, kSeparatorName, u"", -1);
}

ZPD_RibbonPanel FindPanel(ZPD_RibbonCategory category, const char* name) {
  // A null category gives a null panel, so a failed category lookup can be passed straight in.
  return category != nullptr ? HostRibbonCategoryFindPanel(category, name) : nullptr;
}

ZPD_RibbonPanel FindOrAddPanel(ZPD_RibbonCategory category, const char* name, uint32_t title, uint32_t image_id) {
  // An existing panel is reused and its title and image left alone; only a missing panel is added,
  // and its image is destroyed once the add returns.
  if (ZPD_RibbonPanel panel = FindPanel(category, name)) return panel;
  if (category == nullptr) return nullptr;
  HostOwned<HostBitmapDestroy> image(image_id != 0 ? LoadPngResource(image_id) : nullptr);
  return HostRibbonCategoryAddPanel(category, name, Text(title).c_str(), image.get());
}

// 1: the edit-objects button and its four type items.
void BuildEditObjects(ZPD_RibbonBar bar) {
  // The edit-objects button only joins an existing Edit panel; without the category or panel
  // nothing is built.
  const ZPD_RibbonPanel panel = FindPanel(HostRibbonBarFindCategory(bar, kEditCategory), kEditPanel);
  if (panel == nullptr) return;
  const ElementSetup setup{7063, 7064, 1018, 1170, &OnEditObjectsExecute, &IsDocumentEditable, &IsEditObjectsChecked};
  const ZPD_RibbonElement button = AddElement(panel, kButton, "Edit_Panel_EditPageObject", 7062, -1, setup, nullptr);
  if (button == nullptr) return;
  HostRibbonButtonSetLarge(button, 1);
  struct Item {
    const char* name;
    uint32_t label;
    int32_t filter;
  };
  static constexpr Item kItems[] = {{"Edit_Panel_EditAllObj", 7109, -1},
                                    {"Edit_Panel_EditTextObj", 7110, 1},
                                    {"Edit_Panel_EditImageObj", 7111, 3},
                                    {"Edit_Panel_EditShapeObj", 7112, 2}};
  // The four items share the button's procedures and differ only in the filter value each carries
  // as its own client data, made by NewTypeFilterData and paired with FreeTypeFilterData.
  const ElementSetup item_setup{0, 0, 0, 0, &OnEditObjectsExecute, &IsDocumentEditable, &IsEditObjectsChecked};
  for (const Item& item : kItems) {
    AddChild(button, item.name, item.label, item_setup, NewTypeFilterData(item.filter), &FreeTypeFilterData);
  }
}

// 2: the nine shape buttons.
void BuildShapeButtons(CPagewrightApp* app, ZPD_RibbonPanel panel) {
  struct Shape {
    const char* name;
    uint32_t title, tooltip, image;
  };
  static constexpr Shape kShapes[] = {
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESLINE", 7193, 7184, 1026},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESRECTANGLE", 7176, 7185, 1027},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESROUNDRECT", 7178, 7186, 1192},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESELLIPSE", 7177, 7187, 1022},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESPOLYLINE", 7180, 7189, 1023},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESPOLYGON", 7179, 7188, 1025},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESBEZIER", 7181, 7190, 1030},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESBEZIERCLOSE", 7182, 7191, 1197},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESFREEDRAW", 7183, 7192, 1195},
  };
  AddSeparator(panel);
  // The loop index is both the table row and the argument to DrawShapeCommand, so reordering
  // kShapes changes which command each button runs.
  for (int32_t kind = 0; kind < 9; ++kind) {
    const Shape& shape = kShapes[kind];
    AddElement(panel, kButton, shape.name, 0, -1,
               ElementSetup{shape.title, shape.tooltip, shape.image, 0, DrawShapeCommand(kind), &IsPathToolActive},
               app);
  }
}

// 3: line width, dash pattern, miter limit, caps and joins.
void BuildLineStyling(CPagewrightApp* app, ZPD_RibbonPanel panel) {
  const ElementSetup width_setup{7072, 7073, 1132, 0, &OnLineWidthExecute, &IsPathSelectionEditable};
  // The list's texts start with the mixed entry, so each width from kLineWidths sits one place
  // after its index in that array.
  if (ZPD_RibbonElement list = AddElement(panel, kList, "Edit_Panel_LineWidth", 0, -1, width_setup, app)) {
    HostOwned<HostWideStringArrayDestroy> texts(HostWideStringArrayNew());
    if (texts) {
      HostWideStringArrayAdd(texts.get(), Text(kStringMixed).c_str());
      for (float width : kLineWidths) {
        HostWideStringArrayAdd(texts.get(), platform::Utf16FromUtf8(FormatSizeValue(width)).c_str());
      }
      // The group is added only when the text array could be made.
      HostRibbonListAddGroup(list, "Edit_PanelGroup_LineWidth", u"", 0, 0, texts.get());
    }
  }
  const ElementSetup style_setup{7070, 7071, 1090, 0, &OnLineStyleExecute, &IsPathSelectionEditable};
  if (ZPD_RibbonElement gallery = AddElement(panel, kGallery, "Edit_Panel_LineStyle", 0, -1, style_setup, app)) {
    HostRibbonGallerySetMode(gallery, 1);
    HostRibbonGallerySetColumns(gallery, 1);
    // The strip's first picture is the solid line, which the gallery does not
    // offer: its six items are the dashed styles (item i is style i + 1).
    constexpr int32_t kPreviewWidth = 90;
    HostOwned<HostBitmapDestroy> strip(LoadPngResource(1131));
    HostOwned<HostBitmapDestroy> dashed;
    if (strip) {
      // The area starts 90 pixels in, past the solid-line picture: a strip 630 pixels wide would
      // leave 540, six pictures of 90.
      const HostDeviceRect area{kPreviewWidth, 0, HostBitmapGetWidth(strip.get()), HostBitmapGetHeight(strip.get())};
      dashed.reset(HostBitmapClone(strip.get(), &area));
    }
    // The group is added even when the strip failed to load, with a null image.
    HostRibbonGalleryAddGroup(gallery, "Edit_PanelGroup_LineStyle", u"", dashed.get(), kPreviewWidth);
  }
  AddSeparator(panel);
  AddElement(panel, kButton, "Edit_Panel_MiterLimit", 49034, -1,
             ElementSetup{7079, 7080, 1089, 0, &OnMiterLimitExecute, &IsPathSelectionEditable}, app);

  struct Choice {
    const char* name;
    uint32_t label;
    ExecuteProc execute;
    StateProc checked;
  };
  static constexpr Choice kCaps[] = {{"Edit_Panel_LineCap_Square", 7067, &OnLineCapSquare, &IsLineCapSquare},
                                     {"Edit_Panel_LineCap_Round", 7068, &OnLineCapRound, &IsLineCapRound},
                                     {"Edit_Panel_LineCap_Flat", 7069, &OnLineCapFlat, &IsLineCapFlat}};
  static constexpr Choice kJoins[] = {{"Edit_Panel_LineJoin_Round", 7076, &OnLineJoinRound, &IsLineJoinRound},
                                      {"Edit_Panel_LineJoin_Bevel", 7077, &OnLineJoinBevel, &IsLineJoinBevel},
                                      {"Edit_Panel_LineJoin_Miter", 7078, &OnLineJoinMiter, &IsLineJoinMiter}};
  // The parent button has no execute procedure; the loop adds exactly three checkable children, so
  // each choice table needs three rows.
  auto add_choices = [&](const char* name, uint32_t label, const ElementSetup& setup, const Choice* choices) {
    const ZPD_RibbonElement button = AddElement(panel, kButton, name, label, -1, setup, app);
    if (button == nullptr) return;
    for (int i = 0; i < 3; ++i) {
      AddChild(button, choices[i].name, choices[i].label,
               ElementSetup{0, 0, 0, 0, choices[i].execute, &IsPathSelectionEditable, choices[i].checked}, app);
    }
  };
  add_choices("Edit_Panel_LineCap", 49035, ElementSetup{7065, 7066, 1087, 0, nullptr, &IsPathSelectionEditable},
              kCaps);
  add_choices("Edit_Panel_LineJoin", 49036, ElementSetup{7074, 7075, 1088, 0, nullptr, &IsPathSelectionEditable},
              kJoins);
}

// 4 and 5: the clipping gallery with its two items, and shear.
void BuildClipping(CPagewrightApp* app, ZPD_RibbonCategory category) {
  // Both this call and the shear call below ask for the same panel name, so the second finds the
  // panel made here and the shear image is used only if this call could not add it.
  if (ZPD_RibbonPanel panel = FindOrAddPanel(category, kClippingPanel, kStringEffect, kImageEffect)) {
    const ElementSetup setup{7174, 7175, 1164, 1121, &OnAddClippingExecute, &CanAddClipping};
    if (ZPD_RibbonElement gallery =
            AddElement(panel, kGallery, "Edit_Panel_AddClipping_Shapes", 49032, -1, setup, app)) {
      HostRibbonGallerySetMode(gallery, 4);
      HostRibbonGallerySetColumns(gallery, 1);
      HostOwned<HostBitmapDestroy> strip(LoadPngResource(1165));
      HostRibbonGalleryAddGroup(gallery, "Button_Shapes_Group", u"", strip.get(), 24);
      AddChild(gallery, "Edit_Panel_EditClipping", 7083,
               ElementSetup{7087, 7088, 1092, 0, &OnEditClippingExecute, &HasClippedSelection}, app);
      AddChild(gallery, "Edit_Panel_ClearClipping", 7084,
               ElementSetup{7089, 7090, 1091, 0, &OnClearClippingExecute, &HasClippedSelection}, app);
    }
  }
  if (ZPD_RibbonPanel panel = FindOrAddPanel(category, kClippingPanel, kStringEffect, kImageShear)) {
    AddElement(panel, kButton, "Edit_Panel_Shear", 7091, -1,
               ElementSetup{7093, 7094, 1127, 1178, &OnShearExecute, &HasSelectionToTransform}, app);
  }
}

// 6: rotation and the stacking order.
void BuildArrange(CPagewrightApp* app, ZPD_RibbonCategory category) {
  const ZPD_RibbonPanel panel = FindOrAddPanel(category, kArrangePanel, kStringArrange, 0);
  if (panel == nullptr) return;
  const ElementSetup rotate_setup{7095, 7096, 1129, 1128, nullptr, &HasSelectionToTransform};
  // Rotate, send-to-back and bring-to-front take explicit positions 0, 1 and 2 where the other
  // elements pass -1.
  if (ZPD_RibbonElement rotate = AddElement(panel, kButton, "Edit_Panel_Rotate", 7092, 0, rotate_setup, app)) {
    AddChild(rotate, "Edit_Panel_Rotate_CW", 7097,
             ElementSetup{7099, 7100, 0, 0, &OnRotateClockwiseExecute, &HasSelectionToTransform}, app);
    AddChild(rotate, "Edit_Panel_Rotate_CCW", 7098,
             ElementSetup{7101, 7102, 0, 0, &OnRotateCounterClockwiseExecute, &HasSelectionToTransform}, app);
  }
  AddElement(panel, kButton, "Edit_Panel_Background", 49038, 1,
             ElementSetup{49040, 49042, 1175, 0, &OnSendToBackExecute, &CanSendBackProc}, app);
  AddElement(panel, kButton, "Edit_Panel_Foreground", 49039, 2,
             ElementSetup{49041, 49043, 1177, 0, &OnBringToFrontExecute, &CanBringForwardProc}, app);
}

void BuildRibbonElements(CPagewrightApp* app, ZPD_RibbonBar bar) {
  // Edit-objects goes into the Edit category, so it is built even when the object-format category
  // is missing.
  BuildEditObjects(bar);
  const ZPD_RibbonCategory category = HostRibbonBarFindCategory(bar, kObjectFormatCategory);
  if (category == nullptr) return;
  // Shape buttons and line styling share the existing shape panel, each group opening with a
  // separator.
  if (ZPD_RibbonPanel shape_panel = FindPanel(category, "Edit_Panel_Shape")) {
    BuildShapeButtons(app, shape_panel);
    BuildLineStyling(app, shape_panel);
  }
  BuildClipping(app, category);
  BuildArrange(app, category);
}

// The element of a panel of a category, all found by name.
ZPD_RibbonElement FindElement(ZPD_RibbonBar bar, const char* category, const char* panel, const char* name) {
  const ZPD_RibbonPanel found = FindPanel(HostRibbonBarFindCategory(bar, category), panel);
  return found != nullptr ? HostRibbonPanelFindElement(found, name) : nullptr;
}

}  // namespace

void BuildRibbon() {
  CPagewrightApp& app = App();
  // Only a result of exactly 1 counts as ribbon mode; any other value builds the classic
  // interface.
  if (HostAppIsRibbonMode() == 1) {
    if (ZPD_RibbonBar bar = HostAppGetRibbonBar()) BuildRibbonElements(&app, bar);
    return;
  }
  BuildClassicUserInterface(&app);
}

int WireRibbonElements(void* /*app*/) {
  // Outside ribbon mode, or without a ribbon bar, nothing is copied and the answer is 0.
  if (HostAppIsRibbonMode() != 1) return 0;
  const ZPD_RibbonBar bar = HostAppGetRibbonBar();
  if (bar == nullptr) return 0;
  const ZPD_RibbonElement edit_objects =
      FindElement(bar, kEditCategory, kEditPanel, "Edit_Panel_EditPageObject");
  const ZPD_RibbonPanel home_panel = FindPanel(HostRibbonBarFindCategory(bar, kHomeCategory), "Home_Panel_Edit");
  // The copy goes into the Home category's Edit panel only when both it and the element were
  // found.
  if (edit_objects != nullptr && home_panel != nullptr) HostRibbonPanelAddElementCopy(home_panel, edit_objects);

  const ZPD_RibbonElement rotate = FindElement(bar, kObjectFormatCategory, kArrangePanel, "Edit_Panel_Rotate");
  const ZPD_RibbonPanel edit_arrange = FindPanel(HostRibbonBarFindCategory(bar, kEditCategory), kArrangePanel);
  if (rotate != nullptr && edit_arrange != nullptr) {
    const ZPD_RibbonElement copy = HostRibbonPanelAddElementCopy(edit_arrange, rotate);
    // The copy's gallery is redrawn only when the copy was made and a gallery can be obtained from
    // it.
    if (ZPD_RibbonElement gallery = copy != nullptr ? HostRibbonGalleryFromElement(copy) : nullptr) {
      HostRibbonElementRedraw(gallery, 0);
    }
  }

  const ZPD_RibbonElement clipping =
      FindElement(bar, kObjectFormatCategory, kClippingPanel, "Edit_Panel_AddClipping_Shapes");
  const ZPD_RibbonPanel edit_clipping =
      FindOrAddPanel(HostRibbonBarFindCategory(bar, kEditCategory), kClippingPanel, kStringEffect, kImageEffect);
  if (clipping == nullptr || edit_clipping == nullptr) return 0;
  // The answer reflects only the clipping copy; the earlier copies do not change it.
  return HostRibbonPanelAddElementCopy(edit_clipping, clipping) != nullptr ? 1 : 0;
}

}  // namespace pagewright
