// The image editor's ribbon category and its "Add Images" button.
#include <iterator>
#include <string>

#include "pagewright/host/host_owned.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/option_values.h"

namespace pagewright {
namespace {

// Builds the image editor's ribbon category from the constant tables below, which are joined by
// index. BuildRibbon takes the host's ribbon bar and adds a category under context 232. For each
// kPanels entry it adds a panel, then makes the elements at the same index of kPanelElements
// through AddPanelElement, InterfaceOf and SetUpElement. After that it gives the tools panel, the
// filter gallery and the view toggle their extra setup, finding each element by name, and adds an
// "Add Images" button to the host's Edit panel. The later calls depend on ribbon_bar_ and
// image_category_, which BuildRibbon sets, and return early while those are null.
constexpr int32_t kImageCategoryContext = 232;
constexpr char kImageCategory[] = "Ribbon_Category_Image";
constexpr char kToolsPanel[] = "Ribbon_Panel_Image_Tools";
constexpr char kFilterPanel[] = "Ribbon_Panel_Image_Filter";
constexpr char kViewPanel[] = "Ribbon_Panel_Image_View";
constexpr char kFilterGroup[] = "Image_Filter_Group_Filter";
// Kind codes passed to HostRibbonPanelAddElement; InterfaceOf maps the first three to their
// interfaces, and a kSeparator entry is added with no name or label.
constexpr int32_t kButton = 0, kGallery = 7, kColorButton = 9, kSeparator = 11;

// A panel of the image category: name is its id for later lookups, label is a text id for
// BuildTextPtr, image an image id for BuildImage.
struct PanelEntry {
  const char* name;
  int32_t label;
  int32_t image;
};

// The panels appear in this order, and entry p takes its elements from kPanelElements[p], so both
// tables must be reordered together.
constexpr PanelEntry kPanels[] = {
    {"Ribbon_Panel_Image_Clipboard", 6976, 1075}, {kToolsPanel, 6975, 1055}, {kFilterPanel, 6974, 1190},
    {"Ribbon_Panel_Image_Images", 6980, 1050},    {kViewPanel, 6973, 1189},  {"Ribbon_Panel_Image_Close", 6972, 1191},
};

using Entry = CIEModuleToolbar::RibbonEntry;

// Each panel's elements, in order.
constexpr Entry kClipboard[] = {
    {kButton, "Image_Clipboard_Save", 6983, 6907, 6907, 0, 1135, 74},
    {kButton, "Image_Clipboard_Copy", 6984, 6906, 6906, 0, 1075, 71},
    {kButton, "Image_Clipboard_Paste", 6985, 6909, 6909, 0, 1074, 72},
};
// SetUpToolsPanel and SetPaintColorRibbon find "Image_Tools_Brush" and "Image_Tools_Color" by
// these names, so a rename here has to be matched there; the separator entry makes no element and
// records nothing.
constexpr Entry kTools[] = {
    {kButton, "Image_Tools_Select", 6990, 6902, 6953, 1060, 0, 1},
    {kButton, "Image_Tools_BandAid", 0, 6918, 6958, 0, 1042, 14},
    {kButton, "Image_Tools_Brush16", 0, 6908, 6964, 0, 1043, 6},
    {kButton, "Image_Tools_Darken", 0, 6922, 6963, 0, 1047, 11},
    {kButton, "Image_Tools_Dodge", 0, 6914, 6962, 0, 1048, 15},
    {kButton, "Image_Tools_Eraser", 0, 6901, 6960, 0, 1049, 10},
    {kButton, "Image_Tools_Magic", 0, 6915, 6961, 0, 1055, 4},
    {kButton, "Image_Tools_Pipette", 0, 6900, 6954, 0, 1056, 5},
    {kButton, "Image_Tools_Polygonal", 0, 6921, 6956, 0, 1057, 8},
    {kButton, "Image_Tools_Round", 0, 6917, 6955, 0, 1059, 12},
    {kButton, "Image_Tools_Slice", 0, 6903, 6903, 0, 1054, 13},
    {kButton, "Image_Tools_ColorFill", 0, 6913, 6959, 0, 1046, 9},
    {kButton, "Image_Tools_Stamp", 0, 6919, 6957, 0, 1040, 7},
    {kSeparator, nullptr, 0, 0, 0, 0, 0, 0},
    {kColorButton, "Image_Tools_Color", 6989, 7001, 7002, 1060, 0, 2},
    {kButton, "Image_Tools_Brush", 6988, 7003, 7004, 1044, 0, 3},
};
// The gallery is added empty; SetUpFilterGallery fills its items from kFilterImages once the panel
// exists.
constexpr Entry kFilter[] = {{kGallery, "Image_Filter_Filter", 0, 0, 0, 0, 0, 61}};
constexpr Entry kImages[] = {
    {kButton, "Image_Images_Replace", 6979, 6910, 6910, 0, 1058, 42},
    {kButton, "Image_Images_FlipHori", 6981, 6904, 6904, 0, 1050, 43},
    {kButton, "Image_Images_FlipVert", 6982, 6905, 6905, 0, 1051, 44},
};
// BuildRibbon and UpdatePanelToggleRibbon look this element up by its name in kViewPanel.
constexpr Entry kView[] = {{kButton, "Image_Other_ShowTaskPanel", 6987, 0, 0, 1136, 0, 101}};
constexpr Entry kClose[] = {
    {kButton, "Image_Close_Apply", 6977, 20218, 20219, 1041, 0, 32},
    {kButton, "Image_Close_Close", 6978, 20220, 20221, 1045, 0, 31},
};

// Pointer plus count, because the element arrays differ in length and a constexpr table cannot
// hold arrays of different sizes directly.
struct PanelElements {
  const Entry* first;
  size_t count;
};
constexpr PanelElements kPanelElements[] = {
    {kClipboard, std::size(kClipboard)}, {kTools, std::size(kTools)}, {kFilter, std::size(kFilter)},
    {kImages, std::size(kImages)},       {kView, std::size(kView)},   {kClose, std::size(kClose)},
};
// This only checks that the two tables have the same number of entries, not that they are paired
// in the right order.
static_assert(std::size(kPanelElements) == std::size(kPanels));

// The gallery's pictures, item i showing filter i.
constexpr int32_t kFilterImages[] = {1082, 1077, 1083, 1086, 1085, 1078, 1080, 1079, 1084, 1081};
// Gallery item i takes text kFilterTextFirst + i, so item 0 reads 6991 and item 9 reads 7000; the
// ten ids must stay consecutive.
constexpr int32_t kFilterTextFirst = 6991;

// Children of the "Edit_Insert_Images" button, made by AddChildElement, so each gets the full
// SetUpElement treatment.
constexpr Entry kInsertImages[] = {
    {kButton, "Edit_Insert_Images_NewImage", 7010, 7012, 7013, 0, 1139, 102},
    {kButton, "Edit_Insert_Images_FromFile", 7011, 7014, 7015, 0, 1140, 103},
};

// The host's elements that stay usable while an image is edited.
constexpr const char* kCreateElements[] = {"Home_Create_FromBlankPage", "Home_Create_FromClipboard",
                                           "Home_Create_InsertPages",   "Home_Create_FromFiles",
                                           "Home_Create_FromMultiple",  "Home_Create_From Scanner"};
// Unlike kCreateElements, only each element's own client data is allowed here, not that of its
// children.
constexpr const char* kFileElements[] = {"File_Main_FilePageCreate", "File_Main_FilePageOpen",
                                         "File_Main_FilePageChangeMode", "File_Main_FilePageChangeSkin"};

// The interface of an element's kind that the calls after its making take.
ZPD_RibbonElement InterfaceOf(ZPD_RibbonElement element, int32_t kind) {
  // Separators and any unlisted kind keep the element as it was returned by the host.
  switch (kind) {
    case kButton: return HostRibbonButtonFromElement(element);
    case kGallery: return HostRibbonGalleryFromElement(element);
    case kColorButton: return HostRibbonColorButtonFromElement(element);
    default: return element;
  }
}

}  // namespace

// Returns null for a separator and for any element the host fails to add, and BuildRibbon skips
// such entries.
ZPD_RibbonElement CIEModuleToolbar::AddPanelElement(ZPD_RibbonPanel panel, const RibbonEntry& entry) {
  if (entry.kind == kSeparator) {
    HostRibbonPanelAddElement(panel, kSeparator, nullptr, nullptr, -1);
    return nullptr;
  }
  const ZPD_RibbonElement added = HostRibbonPanelAddElement(panel, entry.kind, entry.name, BuildTextPtr(entry.label), -1);
  // If the kind's interface lookup gives null, SetUpElement returns null as well, so the entry
  // counts as not added.
  return added != nullptr ? SetUpElement(InterfaceOf(added, entry.kind), entry) : nullptr;
}

// Same as AddPanelElement, but under a parent element; separators get no special case here.
ZPD_RibbonElement CIEModuleToolbar::AddChildElement(ZPD_RibbonElement parent, const RibbonEntry& entry) {
  const ZPD_RibbonElement added = HostRibbonElementAddChild(parent, entry.kind, entry.name, BuildTextPtr(entry.label));
  return added != nullptr ? SetUpElement(InterfaceOf(added, entry.kind), entry) : nullptr;
}

// Images whose id is 0 are skipped, so an entry can have a large image, a small one, both or
// neither. The three procs are set even when no record is made.
ZPD_RibbonElement CIEModuleToolbar::SetUpElement(ZPD_RibbonElement element, const RibbonEntry& entry) {
  if (element == nullptr) return nullptr;
  if (entry.large != 0) HostRibbonElementSetImage(element, BuildImage(entry.large), 1);
  if (entry.small != 0) HostRibbonElementSetImage(element, BuildImage(entry.small), 0);
  // The host gets FreeImageCommandRecord along with the record so that it can release it; when
  // NewRecord returns null the element carries no client data.
  if (ImageCommandRecord* record = NewRecord(entry.command)) {
    HostRibbonElementSetClientData(element, record, &FreeImageCommandRecord);
  }
  HostRibbonElementSetExecuteProc(element, &ImageButtonExecuteProc);
  HostRibbonElementSetEnabledProc(element, &ImageButtonEnabledProc);
  HostRibbonElementSetCheckedProc(element, &ImageButtonCheckedProc);
  HostRibbonElementSetTitle(element, BuildTextPtr(entry.title));
  HostRibbonElementSetTooltip(element, BuildTextPtr(entry.tooltip));
  HostRibbonElementSetKeyTip(element, 1);
  return element;
}

// Returns 1 on every path, including when there is no ribbon bar, so callers cannot tell a failed
// build from one that worked.
int CIEModuleToolbar::BuildRibbon() {
  ribbon_bar_ = HostAppGetRibbonBar();
  if (ribbon_bar_ == nullptr) return 1;
  image_category_ = HostRibbonBarAddCategory(ribbon_bar_, kImageCategoryContext, kImageCategory,
                                             BuildTextPtr(7016), BuildTextPtr(7017), "W");
  if (image_category_ != nullptr) {
    for (size_t p = 0; p < std::size(kPanels); ++p) {
      const ZPD_RibbonPanel panel = HostRibbonCategoryAddPanel(image_category_, kPanels[p].name,
                                                               BuildTextPtr(kPanels[p].label),
                                                               BuildImage(kPanels[p].image));
      // A panel that fails to add is skipped together with its elements and its extra setup.
      if (panel == nullptr) continue;
      for (size_t e = 0; e < kPanelElements[p].count; ++e) {
        const ZPD_RibbonElement element = AddPanelElement(panel, kPanelElements[p].first[e]);
        if (element == nullptr) continue;
        // The client data pointer is kept as an integer in own_elements_; elements that carry no
        // record are not recorded.
        if (void* data = HostRibbonElementGetClientData(element)) own_elements_.push_back(reinterpret_cast<intptr_t>(data));
      }
      // This runs after the panel's elements are made, because the setup finds them by name; the
      // names are compared by content, not by pointer.
      if (std::string(kPanels[p].name) == kToolsPanel) SetUpToolsPanel();
      if (std::string(kPanels[p].name) == kFilterPanel) SetUpFilterGallery();
      if (std::string(kPanels[p].name) == kViewPanel) {
        if (const ZPD_RibbonElement toggle = FindRibbonElement(kViewPanel, "Image_Other_ShowTaskPanel")) {
          int32_t unused1 = 0, unused2 = 0;
          // The two output values are read into locals and never used.
          HostRibbonElementOp20(toggle, BuildImage(1137), 0, &unused1, &unused2);
        }
      }
    }
  }
  // Runs even when the image category could not be added, as long as the ribbon bar exists.
  AddInsertImagesButton();
  return 1;
}

// The brush gets a drop-down proc. The colour button is coloured from tool_options_->paint_color
// and then given a 10-column palette of 18 x 18 boxes, a main palette and a standard one, with no
// automatic colour.
void CIEModuleToolbar::SetUpToolsPanel() {
  if (const ZPD_RibbonElement brush = FindRibbonElement(kToolsPanel, "Image_Tools_Brush")) {
    // A plain button holds no selection, so its button interface is its control.
    if (const ZPD_RibbonElement control = HostRibbonButtonFromElement(brush)) HostRibbonButtonSetWindow(control, nullptr);
    HostRibbonElementSetDropDownProc(brush, &BrushDropDownProc);
  }
  const ZPD_RibbonElement color = FindRibbonElement(kToolsPanel, "Image_Tools_Color");
  const ZPD_RibbonElement control = color != nullptr ? HostRibbonColorButtonFromElement(color) : nullptr;
  if (control == nullptr) return;
  SetPaintColor(static_cast<platform::ColorRef>(tool_options_->paint_color));
  HostRibbonColorButtonSetColumns(control, 10);
  HostRibbonColorButtonSetBoxSize(control, 18, 18);
  HostRibbonColorButtonSetMainPalette(control, "main", BuildTextPtr(7005), 1);
  HostRibbonColorButtonSetOtherLabel(control, "Additional", u"", 1);
  HostRibbonColorButtonAddPalette(control, "std", BuildTextPtr(7006), 1);
  HostRibbonColorButtonEnableAutomatic(control, 0);
  HostRibbonColorButtonSetup(control, BuildTextPtr(7008), 0, 1, u"", 1, 0);
  HostRibbonColorButtonSetLabels(control, BuildTextPtr(7007), u"");
}

// Item i gets image kFilterImages[i], item data i and text 6991 + i; item 3, for example, shows
// image 1086 with text 6994 and carries data 3.
void CIEModuleToolbar::SetUpFilterGallery() {
  const ZPD_RibbonElement element = FindRibbonElement(kFilterPanel, "Image_Filter_Filter");
  const ZPD_RibbonElement gallery = element != nullptr ? HostRibbonGalleryFromElement(element) : nullptr;
  if (gallery == nullptr) return;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kFilterImages)); ++i) {
    HostRibbonGalleryAddGroupImage(gallery, kFilterGroup, u"", BuildImage(kFilterImages[i]), 64);
    HostRibbonGallerySetItemData(gallery, kFilterGroup, i, i);
    HostRibbonGallerySetItem(gallery, kFilterGroup, i, BuildTextPtr(kFilterTextFirst + i));
  }
}

// The parent button gets only an enabled proc and command record 104, and no execute proc; each of
// its two children gets the full setup through AddChildElement. Nothing is added when the host's
// Edit category or its "Edit_Panel_EDIT" panel is missing.
void CIEModuleToolbar::AddInsertImagesButton() {
  const ZPD_RibbonCategory edit = HostRibbonBarFindCategory(ribbon_bar_, "Ribbon_Category_Edit");
  const ZPD_RibbonPanel panel = edit != nullptr ? HostRibbonCategoryFindPanel(edit, "Edit_Panel_EDIT") : nullptr;
  if (panel == nullptr) return;
  const ZPD_RibbonElement added = HostRibbonPanelAddElement(panel, kButton, "Edit_Insert_Images", BuildTextPtr(7009), -1);
  const ZPD_RibbonElement button = added != nullptr ? HostRibbonButtonFromElement(added) : nullptr;
  if (button == nullptr) return;
  HostRibbonElementSetTitle(button, BuildTextPtr(7018));
  HostRibbonElementSetTooltip(button, BuildTextPtr(7019));
  HostRibbonElementSetImage(button, BuildImage(1179), 0);
  if (ImageCommandRecord* record = NewRecord(104)) HostRibbonElementSetClientData(button, record, &FreeImageCommandRecord);
  HostRibbonElementSetEnabledProc(button, &ImageButtonEnabledProc);
  for (const Entry& child : kInsertImages) AddChildElement(button, child);
}

// Searches only the image category; gives null before BuildRibbon has run, when the category could
// not be made, or when either name does not match.
ZPD_RibbonElement CIEModuleToolbar::FindRibbonElement(const char* panel, const char* element) const {
  if (image_category_ == nullptr) return nullptr;
  const ZPD_RibbonPanel found = HostRibbonCategoryFindPanel(image_category_, panel);
  return found != nullptr ? HostRibbonPanelFindElement(found, element) : nullptr;
}

// Walks depth first through every descendant of element and allows each one's client data;
// element's own data is left to the caller.
void CIEModuleToolbar::AddChildCommands(ZPD_RibbonElement element) {
  const int32_t count = HostRibbonElementGetChildCount(element);
  for (int32_t i = 0; i < count; ++i) {
    const ZPD_RibbonElement child = HostRibbonElementGetChild(element, i);
    if (child == nullptr) continue;
    AllowValue(HostRibbonElementGetClientData(child));
    AddChildCommands(child);
  }
}

// Allows the client data of three groups of host elements: the create elements together with all
// their descendants, the file elements alone, and the quick-access Undo and Redo buttons. A
// missing category, panel or element is skipped without any error.
void CIEModuleToolbar::BuildAllowListRibbon() {
  if (ribbon_bar_ == nullptr) return;
  const auto panel_of = [this](const char* category, const char* panel) -> ZPD_RibbonPanel {
    const ZPD_RibbonCategory found = HostRibbonBarFindCategory(ribbon_bar_, category);
    return found != nullptr ? HostRibbonCategoryFindPanel(found, panel) : nullptr;
  };
  if (const ZPD_RibbonPanel create = panel_of("Ribbon_Category_Convert", "Home_Panel_Create")) {
    for (const char* name : kCreateElements) {
      const ZPD_RibbonElement element = HostRibbonPanelFindElement(create, name);
      if (element == nullptr) continue;
      AllowValue(HostRibbonElementGetClientData(element));
      AddChildCommands(element);
    }
  }
  if (const ZPD_RibbonPanel file = panel_of("Ribbon_Category_File", "FILE_Panel_Main")) {
    for (const char* name : kFileElements) {
      if (const ZPD_RibbonElement element = HostRibbonPanelFindElement(file, name)) {
        AllowValue(HostRibbonElementGetClientData(element));
      }
    }
  }
  for (const char* name : {"Button_Undo", "Button_Redo"}) {
    if (const ZPD_RibbonElement element = HostRibbonBarFindQuickAccessElement(ribbon_bar_, 0, 0, name)) {
      AllowValue(HostRibbonElementGetClientData(element));
    }
  }
}

// A nonzero shown selects text 6987 and style (1, -1, -1); zero selects text 6986 and style (0, 0,
// -1).
void CIEModuleToolbar::UpdatePanelToggleRibbon(int32_t shown) {
  const ZPD_RibbonElement toggle = FindRibbonElement(kViewPanel, "Image_Other_ShowTaskPanel");
  if (toggle == nullptr) return;
  // The text is kept in a local so that the pointer from c_str() stays valid during the call.
  const std::u16string text = ImageModuleText(shown != 0 ? 6987 : 6986);
  HostRibbonElementSetDescription(toggle, text.c_str());
  if (shown != 0) {
    HostRibbonElementSetStyle(toggle, 1, -1, -1);
  } else {
    HostRibbonElementSetStyle(toggle, 0, 0, -1);
  }
}

// Visibility is set either way; showing it also asks the bar to show context 232, the value under
// which the category was added.
void CIEModuleToolbar::ShowImageCategoryRibbon(int32_t show) {
  if (image_category_ == nullptr) return;
  HostRibbonCategorySetVisible(image_category_, show);
  if (show != 0) HostRibbonBarShowCategory(ribbon_bar_, kImageCategoryContext);
}

// Returns 0 when the colour element cannot be found, otherwise the result of the final style call.
// The control is given colour, while its images are built from swatch_argb at 32 and 16 pixels for
// the large and small slots.
int CIEModuleToolbar::SetPaintColorRibbon(uint32_t swatch_argb, platform::ColorRef colour) {
  const ZPD_RibbonElement element = FindRibbonElement(kToolsPanel, "Image_Tools_Color");
  if (element == nullptr) return 0;
  if (const ZPD_RibbonElement control = HostRibbonColorButtonFromElement(element)) {
    HostRibbonColorButtonSetColor(control, colour);
  }
  // The host keeps copies of the images it is given.
  const HostOwned<HostBitmapDestroy> large(MakeSwatch(32, swatch_argb));
  const HostOwned<HostBitmapDestroy> small(MakeSwatch(16, swatch_argb));
  HostRibbonElementSetImage(element, large.get(), 1);
  HostRibbonElementSetImage(element, small.get(), 0);
  return HostRibbonElementSetStyle(element, 1, 0, 0);
}

}  // namespace pagewright
