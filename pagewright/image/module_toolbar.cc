#include "pagewright/image/module_toolbar.h"

#include <algorithm>
#include <new>

#include "pagewright/image/image_module.h"

namespace pagewright {
namespace {

// Host commands that would change the document behind the editor's back.
constexpr int32_t kBlockedCommands[] = {
    1213,  63578, 2404, 2405, 2261, 2262, 2267, 2268,  2220, 2357, 2356, 2360, 2300,  2301, 2269, 2266,
    2225,  2222,  2227, 33239, 2228, 2226, 33265, 2270, 2219, 2213, 2214, 2215, 2216,  2217, 33300, 2289,
    57603, 2264,  57607, 2212, 2283, 2282, 33281, 2288, 2363, 2378, 2368, 2370, 2369,  2245, 2246, 2247,
    2248,  2249,  2250, 2251, 2252, 2253, 2254, 2255, 2256, 2337, 2338, 2339, 2340, 2341};
static_assert(std::size(kBlockedCommands) == kBlockedCommandCount);

}  // namespace

CIEModuleToolbar::CIEModuleToolbar(CIEModule* module)
    : module_(module), tool_options_(new (std::nothrow) CIE_ImageToolOption()) {}

CIEModuleToolbar::~CIEModuleToolbar() { DestroySidePanel(); }

void CIEModuleToolbar::Build() {
  ribbon_mode_ = HostAppIsRibbonMode() != 0 ? 1 : 0;
  // JOIN(image editor ribbon): the category "Ribbon_Category_Image" or the
  // classic toolbar "EditorImage", filling the own element list, then
  // ShowImageCategory(0).
  ClearAllowList();
  BuildAllowList();
  blocked_.clear();
  BuildBlockedList();
}

void CIEModuleToolbar::RemoveUserInterface() {
  // JOIN(image editor ribbon): the classic menu items and toolbar go here.
}

void CIEModuleToolbar::BuildAllowList() {
  allowed_.insert(allowed_.end(), own_elements_.begin(), own_elements_.end());
  // JOIN(image editor ribbon): the host's create, file and undo elements (or
  // menu items and buttons) that stay usable while an image is edited.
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
  // JOIN(image side panel): a toggle reads the panel window's visibility.
  if (show < 0) show = side_panel_ != nullptr ? 0 : 1;
  HostAppShowPanel(module_->editing() != 0 ? kImagePanelName : nullptr, show);
  // JOIN(image side panel): when showing, message 3059 with the image view
  // goes to the levels section.
}

void CIEModuleToolbar::UpdatePanelToggle(int32_t /*shown*/) {
  // JOIN(image editor ribbon): the toggle's text and image follow the panel.
}

void CIEModuleToolbar::ShowImageCategory(int32_t /*show*/) {
  // JOIN(image editor ribbon): the category (or the classic toolbar, hiding
  // and restoring the host's toolbars) is shown or hidden.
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

platform::WindowHandle CIEModuleToolbar::CreateSidePanel(platform::WindowHandle /*host_window*/) {
  // JOIN(image side panel): the panel dialog from template 6002 with its
  // layer, levels and tool-option sections.
  return side_panel_;
}

void CIEModuleToolbar::DestroySidePanel() {
  // JOIN(image side panel): the panel window is destroyed and freed.
  side_panel_ = nullptr;
}

}  // namespace pagewright
