#include "pagewright/image/module_toolbar.h"

#include <algorithm>
#include <new>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_view.h"
#include "pagewright/image/option_templates.h"
#include "pagewright/image/side_panel.h"

namespace pagewright {
namespace {

// Host commands that would change the document behind the editor's back.
constexpr int32_t kBlockedCommands[] = {
    1213,  63578, 2404, 2405, 2261, 2262, 2267, 2268,  2220, 2357, 2356, 2360, 2300,  2301, 2269, 2266,
    2225,  2222,  2227, 33239, 2228, 2226, 33265, 2270, 2219, 2213, 2214, 2215, 2216,  2217, 33300, 2289,
    57603, 2264,  57607, 2212, 2283, 2282, 33281, 2288, 2363, 2378, 2368, 2370, 2369,  2245, 2246, 2247,
    2248,  2249,  2250, 2251, 2252, 2253, 2254, 2255, 2256, 2337, 2338, 2339, 2340, 2341};
static_assert(std::size(kBlockedCommands) == kBlockedCommandCount);

// The module's texts, with the dialogs' own English ones where a translation
// gives none.
class ModuleStrings : public IImageStrings {
 public:
  std::u16string GetString(int32_t id) const override {
    if (CIEModuleLanguage* language = GetImageModuleLanguage()) {
      std::u16string text = language->GetString(id);
      if (!text.empty()) return text;
    }
    return EnglishImageStrings().GetString(id);
  }
  void TranslateDialog(platform::Dialog& dialog, int32_t template_id) const override {
    if (CIEModuleLanguage* language = GetImageModuleLanguage()) language->TranslateDialog(dialog.window(), template_id);
  }
};

// The dialogs reach the view of the edit through the module.
class ModuleEditorLink : public IImageEditorLink {
 public:
  explicit ModuleEditorLink(CIEModule* module) : module_(module) {}
  void FocusView() override {
    CIE_ImageView* view = module_->GetImageView();
    if (view != nullptr && view->window() != nullptr) platform::Desktop::Current().SetFocus(view->window());
  }
  bool WorkingBitmap(BitmapView* out) override {
    CIE_ImageView* view = module_->GetImageView();
    if (out == nullptr || view == nullptr || view->working_image() == nullptr || !view->working_image()->image) {
      return false;
    }
    const ZPD_Bitmap bitmap = view->working_image()->image->bitmap();
    if (bitmap == nullptr) return false;
    out->format = HostBitmapGetFormat(bitmap);
    out->width = HostBitmapGetWidth(bitmap);
    out->height = HostBitmapGetHeight(bitmap);
    out->pitch = HostBitmapGetPitch(bitmap);
    out->buffer = const_cast<uint8_t*>(HostBitmapGetBuffer(bitmap));
    return true;
  }

 private:
  CIEModule* module_;
};

}  // namespace

CIEModuleToolbar::CIEModuleToolbar(CIEModule* module)
    : module_(module), tool_options_(new (std::nothrow) CIE_ImageToolOption()) {}

CIEModuleToolbar::~CIEModuleToolbar() {
  DestroySidePanel();
  EmptyBuildMaps();
}

void CIEModuleToolbar::Build() {
  ribbon_mode_ = HostAppIsRibbonMode() != 0 ? 1 : 0;
  FillBuildMaps();
  // JOIN(image editor ribbon): the category "Ribbon_Category_Image".
  if (ribbon_mode_ == 0) BuildClassicUI();
  EmptyBuildMaps();
  ShowImageCategory(0);
  ClearAllowList();
  BuildAllowList();
  blocked_.clear();
  BuildBlockedList();
}

void CIEModuleToolbar::RemoveUserInterface() {
  if (ribbon_mode_ == 0) ReleaseClassicUI();
}

void CIEModuleToolbar::FillBuildMaps() {
  static constexpr int32_t kRibbonImages[][2] = {{1040, 1052}, {1054, 1060}, {1074, 1075}, {1077, 1086},
                                                 {1135, 1137}, {1139, 1140}, {1179, 1179}, {1189, 1191}};
  static constexpr int32_t kClassicImages[][2] = {{1103, 1120}, {1122, 1123}, {1125, 1126},
                                                  {1134, 1134}, {1141, 1145}, {1187, 1187}};
  static constexpr int32_t kTexts[][2] = {{6900, 6910}, {6913, 6915}, {6917, 6919}, {6921, 6922}, {6953, 6964},
                                          {6972, 7020}, {7169, 7169}, {20218, 20221}};
  EmptyBuildMaps();
  IApp* app = module_->app();
  auto load_images = [&](const auto& ranges) {
    for (const auto& range : ranges) {
      for (int32_t id = range[0]; id <= range[1]; ++id) {
        if (const ZPD_Bitmap bitmap = app != nullptr ? app->LoadPngBitmap(static_cast<uint32_t>(id)) : nullptr) {
          image_map_[id] = bitmap;
        }
      }
    }
  };
  if (ribbon_mode_ != 0) {
    load_images(kRibbonImages);
  } else {
    load_images(kClassicImages);
  }
  CIEModuleLanguage* language = GetImageModuleLanguage();
  if (language == nullptr) return;
  for (const auto& range : kTexts) {
    for (int32_t id = range[0]; id <= range[1]; ++id) text_map_[id] = language->GetString(id);
  }
}

void CIEModuleToolbar::EmptyBuildMaps() {
  for (const auto& entry : image_map_) HostBitmapDestroy(entry.second);
  image_map_.clear();
  text_map_.clear();
}

ZPD_Bitmap CIEModuleToolbar::MapImage(int32_t id) const {
  const auto found = image_map_.find(id);
  return found != image_map_.end() ? found->second : nullptr;
}

std::u16string CIEModuleToolbar::MapText(int32_t id) const {
  const auto found = text_map_.find(id);
  return found != text_map_.end() ? found->second : std::u16string();
}

void CIEModuleToolbar::BuildAllowList() {
  allowed_.insert(allowed_.end(), own_elements_.begin(), own_elements_.end());
  // JOIN(image editor ribbon): the host's create, file and undo elements
  // that stay usable while an image is edited.
  if (ribbon_mode_ == 0) BuildAllowListClassic();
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
  if (show < 0) show = side_panel_ != nullptr && platform::Desktop::Current().IsShown(side_panel_) ? 0 : 1;
  HostAppShowPanel(module_->editing() != 0 ? kImagePanelName : nullptr, show);
  if (show != 0) NotifyLevels();
}

void CIEModuleToolbar::UpdatePanelToggle(int32_t shown) {
  // JOIN(image editor ribbon): the ribbon's toggle follows the panel.
  if (ribbon_mode_ == 0) UpdatePanelToggleClassic(shown);
}

void CIEModuleToolbar::ShowImageCategory(int32_t show) {
  // JOIN(image editor ribbon): the ribbon's category is shown or hidden.
  if (ribbon_mode_ == 0) ShowImageCategoryClassic(show);
}

int32_t CIEModuleToolbar::SwapLayoutState(int32_t state, int32_t flag) {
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
      const ZPD_Panel panel = HostPanelListGetVisible(0);
      if (panel == nullptr) break;
      HostPanelListShow(panel, 0);
      hidden_host_panels_.push_back(panel);
    }
    return;
  }
  for (auto it = hidden_host_panels_.rbegin(); it != hidden_host_panels_.rend(); ++it) HostPanelListShow(*it, 1);
}

platform::WindowHandle CIEModuleToolbar::CreateSidePanel(platform::WindowHandle host_window) {
  if (host_window == nullptr) return side_panel_;
  platform::Desktop& screen = platform::Desktop::Current();
  if (panel_ != nullptr) {
    screen.SetPlacement(side_panel_, platform::ZOrder::Unchanged, screen.ClientRect(host_window),
                        platform::PlacementFlags::None);
    return side_panel_;
  }
  if (strings_ == nullptr) strings_.reset(new (std::nothrow) ModuleStrings());
  if (editor_link_ == nullptr) editor_link_.reset(new (std::nothrow) ModuleEditorLink(module_));
  if (strings_ == nullptr || editor_link_ == nullptr) return nullptr;
  ImageDialogContext context;
  context.options = tool_options_.get();
  context.editor = editor_link_.get();
  context.strings = strings_.get();
  std::unique_ptr<CIE_ImageDlgBar> panel(new (std::nothrow) CIE_ImageDlgBar(context));
  if (panel == nullptr || !panel->CreatePanel(host_window)) return nullptr;
  panel_ = std::move(panel);
  side_panel_ = panel_->dialog().window();
  return side_panel_;
}

void CIEModuleToolbar::DestroySidePanel() {
  panel_.reset();
  side_panel_ = nullptr;
}

void CIEModuleToolbar::NotifyLevels() {
  if (panel_ == nullptr) return;
  if (auto* levels = static_cast<CIE_ImageHistogramDlg*>(panel_->FindDialog(kTemplateLevels))) {
    levels->Recompute(editor_link_.get());
  }
}

void CIEModuleToolbar::ShowToolOptions(int32_t tool) {
  const uint32_t id = OptionTemplateOfTool(tool);
  if (panel_ != nullptr && id != 0) panel_->ShowSectionDialog(id, 1, CIE_ImageDlgBar::kSectionTool);
}

}  // namespace pagewright
