/*
 * Builds the image editor's host-side interface and answers the host's questions about it. Build
 * loads bitmaps and translated texts into two maps, builds either the ribbon or the classic UI
 * from them, and then empties the maps. After that it builds sorted lists of allowed and blocked
 * commands, which are queried by binary search. The side panel is created lazily with a dialog
 * context; that context holds adapters which forward each call to the module's current image view.
 * ShowHostPanels hides the host's visible panels and later shows them again.
 */
#include "pagewright/image/module_toolbar.h"

#include <algorithm>
#include <new>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_view.h"
#include "pagewright/image/option_dialogs.h"
#include "pagewright/image/option_templates.h"
#include "pagewright/image/option_values.h"
#include "pagewright/image/side_panel.h"

namespace pagewright {
namespace {

// Host commands that would change the document behind the editor's back.
constexpr int32_t kBlockedCommands[] = {
    1213,  63578, 2404, 2405, 2261, 2262, 2267, 2268,  2220, 2357, 2356, 2360, 2300,  2301, 2269, 2266,
    2225,  2222,  2227, 33239, 2228, 2226, 33265, 2270, 2219, 2213, 2214, 2215, 2216,  2217, 33300, 2289,
    57603, 2264,  57607, 2212, 2283, 2282, 33281, 2288, 2363, 2378, 2368, 2370, 2369,  2245, 2246, 2247,
    2248,  2249,  2250, 2251, 2252, 2253, 2254, 2255, 2256, 2337, 2338, 2339, 2340, 2341};
// Ties the table's length to kBlockedCommandCount, so adding or removing an id means changing that
// constant too.
static_assert(std::size(kBlockedCommands) == kBlockedCommandCount);

// The module's texts, with the dialogs' own English ones where a translation
// gives none.
class ModuleStrings : public IImageStrings {
 public:
  std::u16string GetString(int32_t id) const override { return ImageModuleText(id); }
  void TranslateDialog(platform::Dialog& dialog, int32_t template_id) const override {
    // With no module language, the dialog keeps its own texts.
    if (CIEModuleLanguage* language = GetImageModuleLanguage()) language->TranslateDialog(dialog.window(), template_id);
  }
};

// The dialogs reach the view of the edit through the module.
class ModuleEditorLink : public IImageEditorLink {
 public:
  ModuleEditorLink(CIEModule* module, CIEModuleToolbar* toolbar) : module_(module), toolbar_(toolbar) {}
  void FocusView() override {
    CIE_ImageView* view = module_->GetImageView();
    if (view != nullptr && view->window() != nullptr) platform::Desktop::Current().SetFocus(view->window());
  }
  void RecompositeFloating(int32_t opacity, int32_t fill, int32_t blend_code) override {
    if (CIE_ImageView* view = module_->GetImageView()) view->RecompositeFloating(opacity, fill, blend_code);
  }
  void AdjustColorChannel(int32_t channel, int32_t percent) override {
    if (CIE_ImageView* view = module_->GetImageView()) view->AdjustColorChannel(channel, percent);
  }
  bool WorkingBitmap(BitmapView* out) override {
    CIE_ImageView* view = module_->GetImageView();
    // Returns false without writing when out, the view or its working image is missing.
    if (out == nullptr || view == nullptr || view->working_image() == nullptr || !view->working_image()->image) {
      return false;
    }
    *out = ViewOfBitmap(view->working_image()->image->bitmap());
    // *out is written before this check, so a false result can still leave a view with a null
    // buffer in it.
    return out->buffer != nullptr;
  }
  // The Eraser's mode decides whether the ribbon offers its brush attributes.
  void SetBrushAttributeFlag(int32_t flag) override { toolbar_->set_brush_attribute_flag(flag); }

 private:
  CIEModule* module_;
  CIEModuleToolbar* toolbar_;
};

}  // namespace

CIEModuleToolbar::CIEModuleToolbar(CIEModule* module)
    : module_(module), tool_options_(new (std::nothrow) CIE_ImageToolOption()) {}

CIEModuleToolbar::~CIEModuleToolbar() {
  DestroySidePanel();
  // The classic pop-up's window is ours; the ribbon's is closed with the
  // dialog object all the same, the host keeping no window of a plug-in.
  brush_dialog_.reset();
  // Frees any bitmaps the build maps still own; after a completed Build they are already empty.
  EmptyBuildMaps();
}

void CIEModuleToolbar::Build() {
  // Every later ribbon-or-classic branch reads this flag, including the allow list, panel toggle,
  // category display and RemoveUserInterface.
  ribbon_mode_ = HostAppIsRibbonMode() != 0 ? 1 : 0;
  FillBuildMaps();
  if (ribbon_mode_ != 0) {
    BuildRibbon();
  } else {
    BuildClassicUI();
  }
  // The maps are emptied right after building, so from here on BuildImage gives null, BuildText an
  // empty string and BuildTextPtr an empty literal; the builders must take what they need while
  // they run.
  EmptyBuildMaps();
  ShowImageCategory(0);
  ClearAllowList();
  BuildAllowList();
  // Both lists are cleared before refilling, so a repeated Build does not duplicate ids.
  blocked_.clear();
  BuildBlockedList();
}

void CIEModuleToolbar::RemoveUserInterface() {
  // Only the classic UI has a release step here; in ribbon mode nothing is done.
  if (ribbon_mode_ == 0) ReleaseClassicUI();
}

namespace {

// Every picture the build of each mode hands over.
std::vector<int32_t> BuildImageIds(bool ribbon) {
  std::vector<int32_t> ids;
  const auto range = [&ids](int32_t first, int32_t last) {
    // Both ends are inclusive, so range(1074, 1075) adds two ids.
    for (int32_t id = first; id <= last; ++id) ids.push_back(id);
  };
  if (ribbon) {
    range(1040, 1052);
    range(1054, 1060);
    range(1074, 1075);
    range(1077, 1086);
    range(1135, 1137);
    ids.insert(ids.end(), {1139, 1140, 1179, 1189, 1190, 1191});
  } else {
    range(1103, 1120);
    ids.insert(ids.end(), {1122, 1123, 1125, 1126, 1134});
    range(1141, 1145);
    ids.push_back(1187);
  }
  return ids;
}

// Every text the elements, buttons and items show.
constexpr int32_t kBuildTexts[] = {
    6900,  6901,  6902,  6903,  6904,  6905,  6906,  6907, 6908, 6909, 6910, 6913, 6914, 6915, 6917, 6918, 6919,
    6921,  6922,  6953,  6954,  6955,  6956,  6957,  6958, 6959, 6960, 6961, 6962, 6963, 6964, 6972, 6973, 6974,
    6975,  6976,  6977,  6978,  6979,  6980,  6981,  6982, 6983, 6984, 6985, 6986, 6987, 6988, 6989, 6990, 6991,
    6992,  6993,  6994,  6995,  6996,  6997,  6998,  6999, 7000, 7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008,
    7009,  7010,  7011,  7012,  7013,  7014,  7015,  7016, 7017, 7018, 7019, 7020, 7169, 20218, 20219, 20220,
    20221};

}  // namespace

void CIEModuleToolbar::FillBuildMaps() {
  EmptyBuildMaps();
  IApp* app = module_->app();
  for (const int32_t id : BuildImageIds(ribbon_mode_ != 0)) {
    // An id whose bitmap fails to load, or any id when there is no app, gets no entry, and
    // BuildImage returns null for it.
    if (ZPD_Bitmap bitmap = app != nullptr ? app->LoadPngBitmap(static_cast<uint32_t>(id)) : nullptr) {
      image_map_.emplace(id, bitmap);
    }
  }
  // A language of the build's own: the module keeps none open before an edit.
  const ZPD_Language handle =
      app != nullptr ? HostLanguageOpen(reinterpret_cast<ZPD_ResourceModule>(
                           const_cast<platform::ResourceModule*>(app->GetResourceInstance())))
                     : nullptr;
  // Strings come from this local language opened on the app's resource module.
  const CIEModuleLanguage language(handle);
  for (const int32_t id : kBuildTexts) {
    std::u16string text = language.GetString(id);
    // Empty strings are not stored, so they read back exactly like unknown ids.
    if (!text.empty()) text_map_.emplace(id, std::move(text));
  }
}

void CIEModuleToolbar::EmptyBuildMaps() {
  // The map owns its bitmaps: each one is destroyed before the entries are dropped.
  for (const auto& entry : image_map_) HostBitmapDestroy(entry.second);
  image_map_.clear();
  text_map_.clear();
}

ZPD_Bitmap CIEModuleToolbar::BuildImage(int32_t id) const {
  const auto it = image_map_.find(id);
  return it != image_map_.end() ? it->second : nullptr;
}

std::u16string CIEModuleToolbar::BuildText(int32_t id) const {
  const auto it = text_map_.find(id);
  return it != text_map_.end() ? it->second : std::u16string();
}

const char16_t* CIEModuleToolbar::BuildTextPtr(int32_t id) const {
  const auto it = text_map_.find(id);
  // The pointer aims into the stored string and is only valid while text_map_ keeps it, that is
  // until the next EmptyBuildMaps.
  return it != text_map_.end() ? it->second.c_str() : u"";
}

ImageCommandRecord* CIEModuleToolbar::NewRecord(int32_t command) {
  // Returns null when allocation fails; otherwise the caller owns the record.
  auto* record = new (std::nothrow) ImageCommandRecord();
  if (record == nullptr) return nullptr;
  record->module = module_;
  record->command = command;
  record->toolbar = this;
  return record;
}

ImageDialogContext CIEModuleToolbar::DialogContext() {
  // Both adapters are made on the first call and then kept; a failed allocation leaves null in the
  // context, and the next call tries again.
  if (strings_ == nullptr) strings_.reset(new (std::nothrow) ModuleStrings());
  if (editor_link_ == nullptr) editor_link_.reset(new (std::nothrow) ModuleEditorLink(module_, this));
  ImageDialogContext context;
  context.options = tool_options_.get();
  context.editor = editor_link_.get();
  context.strings = strings_.get();
  return context;
}

void CIEModuleToolbar::BuildAllowList() {
  // Appends rather than replaces, since Build clears the list first; the sort at the end is what
  // lets IsAllowedCommand use binary_search.
  allowed_.insert(allowed_.end(), own_elements_.begin(), own_elements_.end());
  if (ribbon_mode_ != 0) {
    BuildAllowListRibbon();
  } else {
    BuildAllowListClassic();
  }
  std::sort(allowed_.begin(), allowed_.end());
}

void CIEModuleToolbar::BuildBlockedList() {
  blocked_.insert(blocked_.end(), std::begin(kBlockedCommands), std::end(kBlockedCommands));
  std::sort(blocked_.begin(), blocked_.end());
}

bool CIEModuleToolbar::IsAllowedCommand(intptr_t value) const {
  return std::binary_search(allowed_.begin(), allowed_.end(), value);
}

bool CIEModuleToolbar::IsBlockedCommand(int32_t id) const {
  return std::binary_search(blocked_.begin(), blocked_.end(), id);
}

void CIEModuleToolbar::ShowSidePanel(int32_t show) {
  // A toggle reads the panel window's visibility.
  if (show < 0) show = SidePanelVisible() ? 0 : 1;
  // Outside an edit, the host is given no panel name.
  HostAppShowPanel(module_->editing() != 0 ? kImagePanelName : nullptr, show);
  // The levels are recomputed only when the panel is being shown.
  if (show != 0) NotifyLevels();
}

void CIEModuleToolbar::UpdatePanelToggle(int32_t shown) {
  if (shown < 0) shown = SidePanelVisible() ? 1 : 0;
  if (ribbon_mode_ != 0) {
    UpdatePanelToggleRibbon(shown);
  } else {
    UpdatePanelToggleClassic(shown);
  }
}

bool CIEModuleToolbar::SidePanelVisible() const {
  return side_panel_ != nullptr && platform::Desktop::Current().IsVisible(side_panel_);
}

void CIEModuleToolbar::ShowImageCategory(int32_t show) {
  if (ribbon_mode_ != 0) {
    ShowImageCategoryRibbon(show);
  } else {
    ShowImageCategoryClassic(show);
  }
}

int32_t CIEModuleToolbar::SwapLayoutState(int32_t state, int32_t flag) {
  // Returns the previous state so that a caller can restore it later by passing it back in.
  const int32_t old = HostAppGetLayoutState();
  HostAppSetLayoutState(state, flag);
  return old;
}

int32_t CIEModuleToolbar::SwapFrameState(int32_t state) {
  const int32_t old = HostAppGetFrameState(0);
  HostAppSetFrameState(state, 0);
  return old;
}

void CIEModuleToolbar::ShowHostPanels(int32_t show) {
  if (show == 0) {
    hidden_host_panels_.clear();
    const int32_t count = HostPanelListCountVisible();
    for (int32_t i = 0; i < count; ++i) {
      // Each pass hides the panel at visible index 0 and records it; the count read before the
      // loop bounds the passes, and a null panel ends them early.
      const ZPD_Panel panel = HostPanelListGetVisible(0);
      if (panel == nullptr) break;
      HostPanelListShow(panel, 0);
      hidden_host_panels_.push_back(panel);
    }
    return;
  }
  // Panels are reshown in the reverse order of hiding; the list is kept until the next hide clears
  // it.
  for (auto it = hidden_host_panels_.rbegin(); it != hidden_host_panels_.rend(); ++it) HostPanelListShow(*it, 1);
}

platform::WindowHandle CIEModuleToolbar::CreateSidePanel(platform::WindowHandle host_window) {
  // Without a host window, nothing is created and the current handle, possibly null, is returned.
  if (host_window == nullptr) return side_panel_;
  platform::Desktop& screen = platform::Desktop::Current();
  if (panel_ != nullptr) {
    // An existing panel is only resized to fill the host window's client area, never rebuilt.
    screen.SetPlacement(side_panel_, platform::ZOrder::Unchanged, screen.ClientRect(host_window),
                        platform::PlacementFlags::None);
    return side_panel_;
  }
  const ImageDialogContext context = DialogContext();
  // A panel needs both adapters, so a failed allocation in DialogContext means no panel is made.
  if (strings_ == nullptr || editor_link_ == nullptr) return nullptr;
  std::unique_ptr<CIE_ImageDlgBar> panel(new (std::nothrow) CIE_ImageDlgBar(context));
  if (panel == nullptr || !panel->CreatePanel(host_window)) return nullptr;
  panel_ = std::move(panel);
  // The window handle is cached for the visibility checks and the placement above.
  side_panel_ = panel_->dialog().window();
  return side_panel_;
}

void CIEModuleToolbar::DestroySidePanel() {
  panel_.reset();
  side_panel_ = nullptr;
}

void CIEModuleToolbar::NotifyLevels() {
  if (panel_ == nullptr) return;
  // The dialog found under the levels template is treated as the histogram dialog; nothing happens
  // when the panel does not hold one.
  if (auto* levels = static_cast<CIE_ImageHistogramDlg*>(panel_->FindDialog(kTemplateLevels))) {
    levels->Recompute(editor_link_.get());
  }
}

void CIEModuleToolbar::ShowToolOptions(int32_t tool) {
  const uint32_t id = OptionTemplateOfTool(tool);
  if (panel_ == nullptr) return;
  // A tool without options (template 0) empties the section.
  panel_->ShowSectionDialog(id, 1, CIE_ImageDlgBar::kSectionTool);
  panel_->SetToolTitle(2);
}

}  // namespace pagewright
