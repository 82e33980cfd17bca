// The image editor's place in the host's user interface: the holder of the
// tool options, the lists of host commands that stay allowed or are blocked
// while an image is edited, and the show and hide steps of an edit's start
// and end (side panel, editor category, layout and frame states, host panels).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/image/tool_options.h"
#include "platform/desktop.h"

namespace pagewright {

class CIEModule;
class CIE_ImageDiameterHardnessDlg;
class CIE_ImageDlgBar;
class IImageEditorLink;
class IImageStrings;
struct ImageDialogContext;

// Host commands blocked while an image is edited (62 ids).
inline constexpr int32_t kBlockedCommandCount = 62;
// Host command ids from which the allowed element list applies.
inline constexpr int32_t kElementCommandFirst = 45000;
inline constexpr int32_t kElementCommandLast = 49000;

class CIEModuleToolbar;

// Client data of every element, button and menu item of the editor; the host
// frees it with its element.
struct ImageCommandRecord {
  CIEModule* module = nullptr;
  int32_t command = 0;
  CIEModuleToolbar* toolbar = nullptr;
};

// The procedures every element, button and item of the editor is given; a
// null record does nothing (and answers 0).
void ImageButtonExecuteProc(void* record);
int ImageButtonEnabledProc(void* record);
int ImageButtonCheckedProc(void* record);
int ImageButtonDropDownProc(void* record, int32_t x, int32_t y);
int BrushDropDownProc(void* record, int32_t x, int32_t y);
void FreeImageCommandRecord(void* record);

class CIEModuleToolbar {
 public:
  explicit CIEModuleToolbar(CIEModule* module);
  virtual ~CIEModuleToolbar();
  CIEModuleToolbar(const CIEModuleToolbar&) = delete;
  CIEModuleToolbar& operator=(const CIEModuleToolbar&) = delete;

  // Builds the ribbon category or the classic toolbar with the insert
  // commands, hides it until an edit starts, and fills the command lists.
  void Build();
  // Takes out what Build added to the host.
  void RemoveUserInterface();
  // The two builds Build chooses between; both answer 1.
  int BuildRibbon();
  int BuildClassicUI();
  void ReleaseClassicUI();

  // Stores the paint colour (0x00BBGGRR) and redraws the colour element; 0
  // when the element is missing.
  int SetPaintColor(platform::ColorRef colour);
  void ShowBrushAttributes(int32_t x, int32_t y);
  ZPD_RibbonElement FindRibbonElement(const char* panel, const char* element) const;
  // One element of the image category (or a child of `parent`); a
  // separator has no interface and answers null. The element's interface
  // otherwise (button, gallery or colour button), null when the host gives
  // none.
  struct RibbonEntry {
    int32_t kind;
    const char* name;
    int32_t label, title, tooltip;  // text ids, 0 for an empty text
    int32_t large, small;           // image ids, 0 for none
    int32_t command;
  };
  ZPD_RibbonElement AddPanelElement(ZPD_RibbonPanel panel, const RibbonEntry& entry);
  ZPD_RibbonElement AddChildElement(ZPD_RibbonElement parent, const RibbonEntry& entry);

  void BuildAllowList();
  void BuildBlockedList();
  void ClearAllowList() { allowed_.clear(); }
  bool IsAllowedCommand(intptr_t value) const;
  bool IsBlockedCommand(int32_t id) const;

  // A negative value toggles the side panel.
  void ShowSidePanel(int32_t show);
  // A negative value means the side panel window's visibility.
  void UpdatePanelToggle(int32_t shown);
  void ShowImageCategory(int32_t show);
  int32_t SwapLayoutState(int32_t state, int32_t flag);
  int32_t SwapFrameState(int32_t state);
  void ShowHostPanels(int32_t show);

  // The panel dialog with its sections, made on the first call as a child of
  // the host window; later calls fit it to the host window. Null when it
  // cannot be made.
  platform::WindowHandle CreateSidePanel(platform::WindowHandle host_window);
  void DestroySidePanel();
  CIE_ImageDlgBar* side_panel_dialog() const { return panel_.get(); }
  // Message 3059: the Levels section counts the edited image again.
  void NotifyLevels();
  // Message 3325 wParam 4 and a paste: the tool section takes the tool's
  // title and option dialog (none for a tool without one).
  void ShowToolOptions(int32_t tool);
  platform::WindowHandle side_panel() const { return side_panel_; }
  bool SidePanelVisible() const;

  // 0 in Block mode of the Eraser, 1 in Brush or Pencil mode.
  int32_t brush_attribute_flag() const { return brush_attribute_flag_; }
  void set_brush_attribute_flag(int32_t flag) { brush_attribute_flag_ = flag; }
  ZPD_RibbonCategory image_category() const { return image_category_; }
  CIE_ImageDiameterHardnessDlg* brush_dialog() const { return brush_dialog_.get(); }
  const std::vector<intptr_t>& own_elements() const { return own_elements_; }

  CIEModule* module() const { return module_; }
  CIE_ImageToolOption* tool_options() const { return tool_options_.get(); }
  int32_t ribbon_mode() const { return ribbon_mode_; }
  const std::vector<intptr_t>& allowed() const { return allowed_; }
  const std::vector<int32_t>& blocked() const { return blocked_; }
  const std::vector<ZPD_Panel>& hidden_host_panels() const { return hidden_host_panels_; }
  ZPD_Toolbar classic_toolbar() const { return classic_toolbar_; }

 private:
  // The build's pictures and texts, filled just before it and emptied right
  // after: the host keeps copies of what it is given.
  void FillBuildMaps();
  void EmptyBuildMaps();
  ZPD_Bitmap BuildImage(int32_t id) const;         // none when absent
  std::u16string BuildText(int32_t id) const;      // empty when absent
  const char16_t* BuildTextPtr(int32_t id) const;  // the same, valid while the map lives
  ImageCommandRecord* NewRecord(int32_t command);
  // A size x size ARGB swatch of the colour, the caller's; null when it
  // cannot be made.
  static ZPD_Bitmap MakeSwatch(int32_t size, uint32_t argb);
  ImageDialogContext DialogContext();

  // The two halves of each mode-dependent step.
  void BuildAllowListRibbon();
  void BuildAllowListClassic();
  void UpdatePanelToggleRibbon(int32_t shown);
  void UpdatePanelToggleClassic(int32_t shown);
  void ShowImageCategoryRibbon(int32_t show);
  void ShowImageCategoryClassic(int32_t show);
  int SetPaintColorRibbon(uint32_t swatch_argb, platform::ColorRef colour);
  int SetPaintColorClassic(uint32_t swatch_argb);
  void AddChildCommands(ZPD_RibbonElement element);
  // The ribbon build's steps after the elements are made.
  ZPD_RibbonElement SetUpElement(ZPD_RibbonElement element, const RibbonEntry& entry);
  void SetUpToolsPanel();
  void SetUpFilterGallery();
  void AddInsertImagesButton();

  // ---- Classic mode (no ribbon)
  struct ClassicEntry;
  // The toolbar "EditorImage" and its entries.
  void BuildClassicToolbar();
  void AddToolbarButton(const ClassicEntry& entry);
  // "AddNewImage" and "AddImageFromFile" in Edit > TouchUp.
  void AddTouchUpItems();
  // "AddNewImage" with its drop-down on the host's "Edit" toolbar.
  void AddEditToolbarButton();
  // The client data of every item of the menu and its submenus that has no
  // submenu itself.
  void AddMenuCommands(ZPD_Menu menu, int32_t depth);
  void AllowValue(void* value);

  int32_t ribbon_mode_ = 1;
  CIEModule* module_;
  platform::WindowHandle side_panel_ = nullptr;
  std::unique_ptr<IImageStrings> strings_;
  std::unique_ptr<IImageEditorLink> editor_link_;
  std::unique_ptr<CIE_ImageDlgBar> panel_;
  std::unique_ptr<CIE_ImageToolOption> tool_options_;
  std::vector<intptr_t> own_elements_;
  std::vector<intptr_t> allowed_;
  std::vector<int32_t> blocked_;
  std::vector<ZPD_Panel> hidden_host_panels_;
  std::map<int32_t, ZPD_Bitmap> image_map_;
  std::map<int32_t, std::u16string> text_map_;
  ZPD_RibbonBar ribbon_bar_ = nullptr;
  ZPD_RibbonCategory image_category_ = nullptr;
  ZPD_Toolbar classic_toolbar_ = nullptr;
  std::unique_ptr<CIE_ImageDiameterHardnessDlg> brush_dialog_;
  std::map<ZPD_Toolbar, int32_t> toolbar_visibility_;
  int32_t brush_attribute_flag_ = 0;
};

}  // namespace pagewright
