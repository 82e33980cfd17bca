/*
 * Shows, hides, refreshes and destroys the host's property pane, and drives the plug-in's property
 * pages inside it. Arrange does the work for both show and refresh. It makes the pane once,
 * queries the provider and asks each registered page whether it applies. It creates windows for
 * offered pages that have none, shows only the front page and refreshes it. The panel's pane
 * handle, visible flag, chosen_page (set only by an explicit show) and front_page are shared
 * state, and DestroyPropertyPane resets them. The script's panel actions and the JSON report read
 * the same state.
 */
#include "hostsim/property_pane.h"

#include <algorithm>

#include "hostsim/dialog_actions.h"
#include "platform/dialogs.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

constexpr int32_t kPaneWidth = 620;
constexpr platform::ColorRef kPaneBackground = 0xF0F0F0;

platform::WindowHandle AsWindow(uintptr_t handle) { return reinterpret_cast<platform::WindowHandle>(handle); }

// Each call allocates a host wide string, lets the plug-in's GetId fill it, converts it to UTF-8
// and deletes the string again.
std::string PageId(Host& host, const PropertyPageCallbacks& page) {
  const uintptr_t id = host.NewWideString();
  host.CallPlugIn(page.GetId, page.owner, ToHandle<ZPD_WideString>(id));
  std::string text = platform::Utf8FromUtf16(*host.WideStringText(id));
  host.DeleteHostString(id);
  return text;
}

// The plug-in returns its page window as an integer; null means the page has not created its
// window yet.
platform::WindowHandle PageWindow(Host& host, const PropertyPageCallbacks& page) {
  return reinterpret_cast<platform::WindowHandle>(host.CallPlugIn(page.GetWindow, page.owner));
}

// The pane's window, made beside the active view the first time.
platform::WindowHandle Pane(Host& host, PropertyPanel* panel) {
  platform::Desktop& desktop = host.desktop();
  // An existing pane is reused while its window lives; once destroyed, a new one is made.
  if (panel->pane != 0 && desktop.IsAlive(AsWindow(panel->pane))) return AsWindow(panel->pane);
  DocView* view = host.active_document() != nullptr ? host.active_document()->current_view() : nullptr;
  // Without a live view the pane gets this default rectangle; with a view at right 800, top 50,
  // bottom 650 it becomes {800, 50, 1420, 650}, owned by the view.
  platform::Rect beside{0, 0, kPaneWidth, 600};
  platform::WindowCreateParams params;
  if (view != nullptr && desktop.IsAlive(view->window())) {
    const platform::Rect r = desktop.WindowRect(view->window());
    beside = platform::Rect{r.right, r.top, r.right + kPaneWidth, r.bottom};
    params.owner = view->window();
  }
  params.class_name = desktop.RegisterWindowClass(platform::WindowClass{
      platform::ClassStyle::None, nullptr, platform::ClassBackground::Color, kPaneBackground, nullptr});
  params.title = u"property panel";
  params.visibility = platform::Visibility::Shown;
  params.rect = beside;
  platform::WindowHandle pane = desktop.Create(params, nullptr);
  panel->pane = reinterpret_cast<uintptr_t>(pane);
  return pane;
}

// First is an explicit show and remembers the front page as chosen; Keep is a refresh that prefers
// the remembered choice.
enum class Front { First, Keep };

// Offers, creates and brings forward the named page, else (Keep) the page
// the person chose last when it is offered, else the first offered one.
bool Arrange(Host& host, int32_t provider_id, const std::string& page_id, Front mode, std::string* why) {
  PropertyPanel* panel = host.property_panel();
  if (panel == nullptr) {
    if (why != nullptr) *why = "the host has no property panel";
    return false;
  }
  platform::Desktop& desktop = host.desktop();
  const platform::WindowHandle pane = Pane(host, panel);
  desktop.Show(pane, platform::Visibility::Shown);
  PanelContents shown;
  // The shown contents are replaced only when the provider answers; otherwise the previous ones
  // stay.
  if (host.QueryProvider(provider_id, &shown)) panel->shown = std::move(shown);
  const std::vector<PropertyPageCallbacks> pages = panel->pages;  // the calls below may change the panel
  std::vector<int32_t> offered;
  int32_t named = -1;
  for (size_t i = 0; i < pages.size(); ++i) {
    // A page whose IsApplicable returns 0 is left out; offered keeps registration order.
    if (host.CallPlugIn(pages[i].IsApplicable, pages[i].owner, provider_id) == 0) continue;
    offered.push_back(static_cast<int32_t>(i));
    // Ids are fetched only when a page is named; if two offered pages share the id, the later one
    // wins.
    if (!page_id.empty() && PageId(host, pages[i]) == page_id) named = static_cast<int32_t>(i);
  }
  if (!page_id.empty() && named < 0) {
    if (why != nullptr) *why = "the panel does not offer the page \"" + page_id + "\"";
    return false;
  }
  // With offered pages {1, 3} and chosen_page 3, Keep keeps 3, but with chosen_page 2 it falls to
  // 1. First without a name always takes 1. No offered page gives -1.
  int32_t front = named;
  if (front < 0) {
    const bool kept = std::find(offered.begin(), offered.end(), panel->chosen_page) != offered.end();
    front = kept && mode == Front::Keep ? panel->chosen_page : (offered.empty() ? -1 : offered[0]);
  }
  if (mode == Front::First && front >= 0) panel->chosen_page = front;
  for (int32_t index : offered) {
    const PropertyPageCallbacks& page = pages[static_cast<size_t>(index)];
    // Create runs only for offered pages without a window, with the pane as parent, so each page
    // is created once across arranges.
    if (PageWindow(host, page) == nullptr) {
      host.CallPlugIn(page.Create, page.owner, reinterpret_cast<ZPD_Window>(pane));
    }
  }
  panel->front_page = front;
  // Every registered page is visited, not only offered ones, so a page no longer offered is
  // hidden.
  for (size_t i = 0; i < pages.size(); ++i) {
    const platform::WindowHandle window = PageWindow(host, pages[i]);
    if (window == nullptr) continue;
    const bool in_front = static_cast<int32_t>(i) == front;
    desktop.Show(window, in_front ? platform::Visibility::Shown : platform::Visibility::Hidden);
  }
  // With no page in front nothing is refreshed or logged, yet Arrange still reports success.
  if (front >= 0) {
    const PropertyPageCallbacks& page = pages[static_cast<size_t>(front)];
    host.CallPlugIn(page.Refresh, page.owner);
    host.Event("the property panel shows the page \"" + PageId(host, page) + "\"");
  }
  return true;
}

}  // namespace

// The visible flag is set before Arrange, so it stays set even when the named page is not offered.
bool ShowPropertyPane(Host& host, int32_t provider_id, const std::string& page_id, std::string* why) {
  PropertyPanel* panel = host.property_panel();
  if (panel != nullptr) panel->visible = true;
  std::string ignored;
  // Arrange may always write a reason, so a throwaway string stands in when the caller wants none.
  return Arrange(host, provider_id, page_id, Front::First, why != nullptr ? why : &ignored);
}

void HidePropertyPane(Host& host) {
  PropertyPanel* panel = host.property_panel();
  // Hiding clears visible even when no pane was ever made, so refreshes do nothing until the next
  // show.
  if (panel == nullptr) return;
  panel->visible = false;
  if (panel->pane == 0) return;
  const platform::WindowHandle pane = AsWindow(panel->pane);
  host.desktop().Show(pane, platform::Visibility::Hidden);
  // Its pages go out of sight with it and lose the activation.
  const std::vector<platform::Dialog*> open = platform::Dialog::OpenDialogs();
  // LoseActivation may close dialogs, so the loop walks a copy and first checks that each dialog
  // is still open.
  for (platform::Dialog* dialog : open) {
    const auto& still = platform::Dialog::OpenDialogs();
    if (std::find(still.begin(), still.end(), dialog) == still.end()) continue;
    if (dialog->kind() == platform::DialogKind::Child && host.desktop().ParentOf(dialog->window()) == pane) {
      dialog->LoseActivation();
    }
  }
}

void RefreshPropertyPane(Host& host, int32_t provider_id) {
  PropertyPanel* panel = host.property_panel();
  // Refreshing needs a visible, already made pane; it never creates one.
  if (panel == nullptr || !panel->visible || panel->pane == 0) return;
  Arrange(host, provider_id, std::string(), Front::Keep, nullptr);
}

void DestroyPropertyPane(Host& host) {
  PropertyPanel* panel = host.property_panel();
  if (panel == nullptr || panel->pane == 0) return;
  host.desktop().Destroy(AsWindow(panel->pane));
  panel->pane = 0;
  panel->front_page = -1;
  // Cleared indexes make the next show choose its front page afresh.
  panel->chosen_page = -1;
}

platform::WindowHandle ShownPropertyPane(Host& host) {
  PropertyPanel* panel = host.property_panel();
  if (panel == nullptr || panel->pane == 0 || !panel->visible) return nullptr;
  const platform::WindowHandle pane = AsWindow(panel->pane);
  // Both the panel's flag and the window's own visibility must hold.
  return host.desktop().IsVisible(pane) ? pane : nullptr;
}

// Requires at least one argument; show and hide take none, and page takes exactly one name.
bool CheckPanelAction(const ScriptAction& action, std::string* why) {
  const std::string& verb = action.args[0];
  if ((verb == "show" || verb == "hide") && action.args.size() == 1) return true;
  if (verb == "page" && action.args.size() == 2) return true;
  *why = "usage: panel show | panel hide | panel page NAME";
  return false;
}

bool RunPanelAction(const ScriptAction& action, Host* host, std::string* why) {
  if (host->property_panel() == nullptr) {
    *why = "the host has no property panel";
    return false;
  }
  const std::string& verb = action.args[0];
  if (verb == "hide") {
    HidePropertyPane(*host);
    return true;
  }
  // Always passes provider id 99; show asks for no named page, so the first offered page comes
  // forward.
  return ShowPropertyPane(*host, 99, verb == "page" ? action.args[1] : std::string(), why);
}

// Null when the pane is not shown, front_page is out of range, or the front page's window is not
// an open dialog; otherwise its id, template and controls.
json ShownPropertyPageToJson(Host& host) {
  PropertyPanel* panel = host.property_panel();
  if (ShownPropertyPane(host) == nullptr || panel->front_page < 0 ||
      static_cast<size_t>(panel->front_page) >= panel->pages.size()) {
    return nullptr;
  }
  const PropertyPageCallbacks page = panel->pages[static_cast<size_t>(panel->front_page)];
  const platform::WindowHandle window = PageWindow(host, page);
  for (const platform::Dialog* dialog : platform::Dialog::OpenDialogs()) {
    if (dialog->window() != window) continue;
    return {{"id", PageId(host, page)},
            {"template", dialog->template_id()},
            {"controls", ControlsToJson(DialogLog::RecordOf(*dialog).controls)}};
  }
  return nullptr;
}

}  // namespace hostsim
