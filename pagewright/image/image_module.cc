/*
 * Implements the image-editing module. A single module object is kept in g_module and registered
 * with the host as a view pane, a tool, a page-view handler, an app-event handler and, while an
 * edit runs, a side panel. Each registration goes through free callbacks that find the module
 * again with CIEModule::Live. Activating the image tool begins an edit: the target object's image
 * is loaded into a view, the document's view pane and the toolbar layout are swapped, and document
 * events are hooked. Leaving, closing or a document event ends the edit, optionally writing the
 * pixels back to the page as an undoable step. Locale helpers convert numbers to and from text,
 * and free functions insert new image objects on the current page.
 */
#include "pagewright/image/image_module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_undo.h"
#include "pagewright/image/image_view.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/option_values.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {
namespace {

// Set by CreateImageModule and cleared by Release; GetImageModule and GetImageModuleLanguage
// create nothing while it is null.
IApp* g_service = nullptr;
// The one live module; CIEModule::Live accepts an owner pointer only when it equals this, so
// callbacks arriving after the destructor clears it do nothing.
CIEModule* g_module = nullptr;
// Opened lazily by GetImageModuleLanguage and deleted by Release.
CIEModuleLanguage* g_language = nullptr;
// Grows by one on each BeginImageEditing call, giving each edit attempt a distinct edit_serial_.
uint64_t g_edit_serial = 0;

// The side panel's texts; translated on the first request while editing.
std::u16string g_panel_title = u"Image Editor Function Panel";
std::u16string g_panel_caption = u"Image Editor";
// Set only once a language object is obtained; until then the defaults above are served and
// translation is retried on each request.
bool g_panel_texts_translated = false;

// Host-side values: the key flag tested on wheel messages, the two zoom command ids the pane
// answers, and the message box styles and the answer compared against.
constexpr uint32_t kCtrlKeyFlag = 8;
constexpr int32_t kZoomInCommand = 2223;
constexpr int32_t kZoomOutCommand = 2224;
constexpr int32_t kMessageBoxYes = 6;
constexpr uint32_t kMessageBoxExclamation = 48;
constexpr uint32_t kMessageBoxYesNoExclamation = 52;

// Every callback goes through this, so a stale or foreign owner gives null and the callback
// returns its neutral value.
CIEModule* ModuleOf(void* owner) { return CIEModule::Live(owner); }

// Fillers for callback slots the module does not use; ReturnOneForAny answers 1 only for a
// non-null owner.
void EmptyProcedure(void* /*owner*/) {}
int ReturnZero(void* /*owner*/) { return 0; }
int ReturnOneForAny(void* owner) { return owner != nullptr ? 1 : 0; }
int ReturnOne(void* /*owner*/) { return 1; }
const char16_t* EmptyText(void* /*owner*/) { return u""; }

// ---- View pane

void CreateImageViewWindow(void* owner, ZPD_Document document, ZPD_Window pane) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr || document == nullptr || pane == nullptr) return;
  // The view is made and owned by the module; its pointer is not handed back to the host.
  module->MakeView(document, reinterpret_cast<platform::WindowHandle>(pane));
}

const char* ImageViewPaneName(void* /*owner*/) { return kImageViewPaneName; }

// Gives the view attached to the edit if there is one, else the one mapped to the edit's or the
// active document; the document argument is only checked for null.
CIE_ImageView* PaneView(void* owner, ZPD_Document document) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr || document == nullptr) return nullptr;
  return module->GetImageView();
}

void ImageViewPaneMove(void* owner, ZPD_Document document, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t repaint) {
  CIE_ImageView* view = PaneView(owner, document);
  if (view == nullptr) return;
  if (view->window() == nullptr) return;
  // Negative sizes are clamped to zero so the rectangle never inverts, e.g. x=10, width=-5 gives
  // left 10 and right 10; the repaint flag is not forwarded.
  platform::Desktop::Current().SetPlacement(view->window(), platform::ZOrder::Unchanged,
                                            platform::Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)},
                                            platform::PlacementFlags::None);
  (void)repaint;
}

void ImageViewPaneZoom(void* owner, ZPD_Document document, double zoom, int32_t flag) {
  CIE_ImageView* view = PaneView(owner, document);
  if (view == nullptr) return;
  view->SetZoom(zoom, flag);
}

void ImageViewPaneShow(void* owner, ZPD_Document document, int32_t show) {
  CIE_ImageView* view = PaneView(owner, document);
  if (view == nullptr) return;
  platform::Desktop& screen = platform::Desktop::Current();
  if (show == 0) {
    if (view->window() != nullptr) screen.Show(view->window(), platform::Visibility::Hidden);
    return;
  }
  // Showing first syncs the pane's zoom to the document's current view, before the window check,
  // so the zoom is set even when the view has no window.
  view->SetZoom(HostDocViewGetZoom(HostDocGetCurrentView(document)), 1);
  if (view->window() == nullptr) return;
  screen.Show(view->window(), platform::Visibility::Shown);
  screen.SetFocus(view->window());
}

void ImageViewPaneFocus(void* owner, ZPD_Document document) {
  CIE_ImageView* view = PaneView(owner, document);
  if (view == nullptr) return;
  if (view->window() != nullptr) platform::Desktop::Current().SetFocus(view->window());
}

int ImageViewPaneMouseWheel(void* owner, ZPD_Document document, uint32_t key_flags, int32_t delta) {
  // Only wheel turns with the Ctrl flag are taken; 0 leaves every other turn to the host.
  if ((key_flags & kCtrlKeyFlag) == 0) return 0;
  CIE_ImageView* view = PaneView(owner, document);
  if (view == nullptr) return 0;
  // The sign of the low 16 bits gives the direction: a delta of 120 steps up, 0xFF88 (-120 as
  // int16) steps down, each by one kImageZoomStep within the zoom limits.
  const bool up = static_cast<int16_t>(delta & 0xFFFF) > 0;
  view->SetZoom(StepImageZoom(view->zoom(), up), 1);
  return 1;
}

int ImageViewPaneCommand(void* owner, ZPD_Document document, int32_t command, int32_t phase,
                         ZPD_CommandState state) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr || module->editing() == 0) return 0;
  // The module's toolbar, which lives as long as the module: a toolbar kept
  // from a first run would outlive a module released and made again.
  CIEModuleToolbar* toolbar = module->toolbar();
  CIE_ImageView* view = PaneView(owner, document);
  // Phase 0 runs a command; only the two zoom commands are handled, and 1 marks them done.
  if (phase == 0) {
    if (view == nullptr || (command != kZoomInCommand && command != kZoomOutCommand)) return 0;
    if (command == kZoomInCommand) {
      view->ZoomIn();
    } else {
      view->ZoomOut();
    }
    return 1;
  }
  // Phase -1 asks for a command's enabled state; every other phase is left to the host.
  if (phase != -1) return 0;
  if (view != nullptr && (command == kZoomInCommand || command == kZoomOutCommand)) {
    // Zoom in is greyed at the maximum zoom and zoom out at the minimum.
    const bool enabled = command == kZoomInCommand ? view->zoom() < kImageZoomMax : view->zoom() > kImageZoomMin;
    HostCommandStateEnable(state, enabled ? 1 : 0);
    return 1;
  }
  if (toolbar == nullptr) return 0;
  // Element commands inside the range are disabled unless they are on the toolbar's allow list;
  // other commands are disabled only when they are on its block list. Returning 0 keeps the host's
  // own state.
  const bool element = command >= kElementCommandFirst && command <= kElementCommandLast;
  if ((element && !toolbar->IsAllowedCommand(command)) || (!element && toolbar->IsBlockedCommand(command))) {
    HostCommandStateEnable(state, 0);
    return 1;
  }
  return 0;
}

// ---- Tool

void ImageToolActivate(void* owner) {
  CIEModule* module = ModuleOf(owner);
  // BeginImageEditing returns 1 on success; on 0 the select tool is made active so the image tool
  // is not left active without an edit.
  if (module == nullptr || module->BeginImageEditing() != 0) return;
  if (ZPD_Tool select = HostAppGetToolByName(kSelectToolName)) HostAppSetActiveTool(select, 1);
}

int ImageToolDeactivate(void* owner) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr) return 1;
  // Another tool picked with unsaved changes: they are offered, not dropped.
  if (module->editing() != 0 && !module->leaving()) module->CloseImageEditing(1);
  module->EndImageEditing();
  return 1;
}

// ---- Page-view handler and application events

int CloseOnDocumentEvent(void* owner, ZPD_Document document) {
  CIEModule* module = ModuleOf(owner);
  // Only events for the document being edited matter; returning 0 in every case lets the host go
  // on with the close or save.
  if (module == nullptr || module->editing() == 0 || document == nullptr || document != module->document()) {
    return 0;
  }
  // Ends the edit, first asking whether to write unsaved changes back to the page.
  module->LeaveImageEditing(1);
  return 0;
}

// The will-close and about-to-save events and the save query all share this handler.
int ImageEditorDocEventProc(void* owner, ZPD_Document document) { return CloseOnDocumentEvent(owner, document); }
int ImageEditorDocQueryProc(void* owner, ZPD_Document document) { return CloseOnDocumentEvent(owner, document); }
intptr_t EmptyDocumentProc(void* /*owner*/, ZPD_Document /*document*/) { return 0; }
void EmptyDrawProc(void* /*owner*/, ZPD_DocView /*view*/, ZPD_DeviceContext /*dc*/) {}

void ImageEditorAppEventProc(void* owner, void* value) {
  CIEModule* module = ModuleOf(owner);
  // When the host destroys the image tool, the edit state is cleared locally, without the host
  // calls that EndImageEditing makes.
  if (module != nullptr && value != nullptr && value == module->image_tool()) module->ResetEditState();
}

// ---- Side panel

const char* ImagePanelName(void* owner) {
  CIEModule* module = ModuleOf(owner);
  // A null name while not editing keeps the panel from being offered.
  return module != nullptr && module->editing() != 0 ? kImagePanelName : nullptr;
}

void TranslatePanelTexts(void* owner) {
  CIEModule* module = ModuleOf(owner);
  // Translation happens at most once, and only while an edit is running.
  if (g_panel_texts_translated || module == nullptr || module->editing() == 0) return;
  if (CIEModuleLanguage* language = GetImageModuleLanguage()) {
    g_panel_title = language->GetString(kTextPanelTitle);
    g_panel_caption = language->GetString(kTextPanelCaption);
    g_panel_texts_translated = true;
  }
}

const char16_t* ImagePanelTitle(void* owner) {
  TranslatePanelTexts(owner);
  return g_panel_title.c_str();
}

const char16_t* ImagePanelCaption(void* owner) {
  TranslatePanelTexts(owner);
  return g_panel_caption.c_str();
}

ZPD_Window ImagePanelCreate(void* owner, ZPD_Window host) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr || module->editing() == 0) return nullptr;
  CIEModuleToolbar* toolbar = module->toolbar();
  if (toolbar == nullptr) return nullptr;
  // The toolbar creates and keeps the side panel inside the host window; NotifyLevels runs before
  // the panel is shown.
  const platform::WindowHandle panel = toolbar->CreateSidePanel(reinterpret_cast<platform::WindowHandle>(host));
  if (panel == nullptr) return nullptr;
  toolbar->NotifyLevels();
  platform::Desktop::Current().Show(panel, platform::Visibility::Shown);
  return reinterpret_cast<ZPD_Window>(panel);
}

void ImagePanelResize(void* owner, ZPD_Window host) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr || module->editing() == 0) return;
  const platform::WindowHandle panel = module->toolbar() != nullptr ? module->toolbar()->side_panel() : nullptr;
  if (panel == nullptr || host == nullptr) return;
  platform::Desktop& screen = platform::Desktop::Current();
  // On each resize the panel is placed to fill the host's whole client area.
  screen.SetPlacement(panel, platform::ZOrder::Unchanged,
                      screen.ClientRect(reinterpret_cast<platform::WindowHandle>(host)),
                      platform::PlacementFlags::None);
  screen.Show(panel, platform::Visibility::Shown);
}

void ImagePanelDestroy(void* owner) {
  if (CIEModule* module = ModuleOf(owner)) module->toolbar()->DestroySidePanel();
}

void ImagePanelEnable(void* owner, int32_t shown) {
  CIEModule* module = ModuleOf(owner);
  if (module == nullptr || module->editing() == 0) return;
  module->toolbar()->UpdatePanelToggle(shown);
}

// The object's place in the page from the bottom; -1 when it holds none.
int32_t IndexInPage(ZPD_Page page, ZPD_PageObject object) {
  if (page == nullptr || object == nullptr) return -1;
  ZPD_Position position = HostPageGetHeadPosition(page);
  // Walks from the head; the host call advances position and null ends the walk, e.g. the third
  // object from the head gives 2.
  for (int32_t index = 0; position != nullptr; ++index) {
    if (HostPageGetNextObject(page, &position) == object) return index;
  }
  return -1;
}

// The rotation part of a page view's turn by a multiple of 90 degrees.
HostMatrixRecord RotationMatrix(int32_t rotation) {
  switch (rotation) {
    // Each entry is {a, b, c, d, e, f} with no translation; any value other than 90, 180 and 270
    // gives the identity.
    case 90: return {0, 1, -1, 0, 0, 0};
    case 180: return {-1, 0, 0, -1, 0, 0};
    case 270: return {0, -1, 1, 0, 0, 0};
    default: return {1, 0, 0, 1, 0, 0};
  }
}

}  // namespace

void ImageDocumentCallback(void* data) {
  // The host passes back the pointer given to HostAppSetDocumentCallback; a released module is
  // ignored.
  if (CIEModule* module = CIEModule::Live(data)) module->LeaveImageEditing(1);
}

// ---- Language

CIEModuleLanguage::~CIEModuleLanguage() {
  if (handle_ != nullptr) HostLanguageClose(handle_);
}

std::u16string CIEModuleLanguage::GetString(int32_t id) const {
  if (handle_ == nullptr) return std::u16string();
  // Two calls: the first, with no buffer, reports the length, and the second fills a buffer one
  // longer.
  const int32_t length = HostLanguageGetString(handle_, id, nullptr, 0);
  if (length <= 0) return std::u16string();
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int32_t filled = HostLanguageGetString(handle_, id, text.data(), length + 1);
  // The text is cut to what was filled, clamped into 0..length, so a short or failing second call
  // leaves neither trailing zeros nor a negative size.
  text.resize(static_cast<size_t>(std::clamp(filled, 0, length)));
  return text;
}

int CIEModuleLanguage::TranslateDialog(platform::WindowHandle dialog, int32_t template_number) const {
  return handle_ != nullptr ? HostLanguageTranslateDialog(handle_, reinterpret_cast<ZPD_Window>(dialog), template_number)
                            : 0;
}

int CIEModuleLanguage::TranslateMenu(ZPD_NativeMenu menu, int32_t menu_number) const {
  return handle_ != nullptr ? HostLanguageTranslateMenu(handle_, menu, static_cast<uint32_t>(menu_number)) : 0;
}

// Opened on first use from the service's resource instance, and only while a service is set. If
// the object cannot be allocated, the handle is closed and the next call tries again.
CIEModuleLanguage* GetImageModuleLanguage() {
  if (g_language == nullptr && g_service != nullptr) {
    const ZPD_Language handle =
        HostLanguageOpen(reinterpret_cast<ZPD_ResourceModule>(const_cast<platform::ResourceModule*>(
            g_service->GetResourceInstance())));
    g_language = new (std::nothrow) CIEModuleLanguage(handle);
    if (g_language == nullptr && handle != nullptr) HostLanguageClose(handle);
  }
  return g_language;
}

// ---- Locale helpers

namespace {

bool WritesDecimalComma() {
  const int32_t language = HostLanguageGetUILanguage();
  return language == 49014 || language == 49016 || language == 49029;
}

int ReplaceAll(std::u16string* text, char16_t from, char16_t to) {
  // Does nothing unless the UI language writes a decimal comma; returns 1 when at least one
  // character changed, not a count.
  if (text == nullptr || !WritesDecimalComma()) return 0;
  int replaced = 0;
  for (char16_t& c : *text) {
    if (c == from) {
      c = to;
      replaced = 1;
    }
  }
  return replaced;
}

}  // namespace

int DecimalCommaToPoint(std::u16string* text) { return ReplaceAll(text, u',', u'.'); }
int DecimalPointToComma(std::u16string* text) { return ReplaceAll(text, u'.', u','); }

// Commas become points for comma locales, the text stops at an embedded zero, and characters from
// 0x80 up become '?'. strtod then reads the leading number or yields 0, e.g. u"1,5" in a comma
// locale gives 1.5.
double TextToNumber(const std::u16string& text) {
  std::u16string copy = text;
  DecimalCommaToPoint(&copy);
  std::string narrow;
  for (char16_t c : copy) {
    if (c == 0) break;
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return std::strtod(narrow.c_str(), nullptr);
}

// A negative digits prints the default six decimals, a positive one prints that many (at most
// 100), and 0 prints a whole number.
std::u16string NumberToText(double value, int32_t digits) {
  char buffer[512];
  if (digits < 0) {
    std::snprintf(buffer, sizeof buffer, "%f", value);
  } else if (digits > 0) {
    std::snprintf(buffer, sizeof buffer, "%.*f", std::min(digits, 100), value);
  } else {
    // Truncated as an int would be; values outside it keep their sign's end.
    const double truncated = std::trunc(value);
    // E.g. 3.9 gives 3, -3.9 gives -3, 5e12 gives 2147483647 and NaN gives 0.
    const long long whole = std::isnan(value)            ? 0
                            : truncated >= 2147483647.0  ? 2147483647LL
                            : truncated <= -2147483648.0 ? -2147483648LL
                                                         : static_cast<long long>(truncated);
    std::snprintf(buffer, sizeof buffer, "%lld", whole);
  }
  std::u16string text(buffer, buffer + std::char_traits<char>::length(buffer));
  // For comma locales the point becomes a comma, e.g. "2.50" becomes "2,50".
  DecimalPointToComma(&text);
  return text;
}

double StepImageZoom(double factor, bool up) {
  const double next = factor + (up ? kImageZoomStep : -kImageZoomStep);
  // The result stays inside the limits, e.g. a step up from kImageZoomMax stays at kImageZoomMax.
  return std::clamp(next, kImageZoomMin, kImageZoomMax);
}

// ---- The module

CIEModule::CIEModule(IApp* app) : app_(app) {}

CIEModule::~CIEModule() {
  // The map and the current-view pointer only borrow from views_, so they are cleared before the
  // owning list.
  view_map_.clear();
  image_view_ = nullptr;
  // The views go before the toolbar whose options they point at.
  views_.clear();
  toolbar_.reset();
  // The tool is destroyed only here; g_module is cleared last so Live stops finding this object.
  if (image_tool_ != nullptr) HostToolDestroy(image_tool_);
  if (g_module == this) g_module = nullptr;
}

CIEModule* CIEModule::Live(const void* module) {
  // Compares addresses only; null or any other pointer yields null.
  return module != nullptr && module == g_module ? g_module : nullptr;
}

int CIEModule::Init() {
  // A failed toolbar allocation leaves toolbar_ null, and registration still goes on; only the
  // app-event registration's result is returned.
  toolbar_.reset(new (std::nothrow) CIEModuleToolbar(this));
  if (toolbar_ != nullptr) toolbar_->Build();
  RegisterImageViewPane();
  RegisterImageTool();
  RegisterPageViewHandler();
  return RegisterAppEventHandler();
}

void CIEModule::RegisterImageViewPane() {
  // Value-initialized, so every slot not set below stays zero.
  ViewPaneCallbacks pane{};
  pane.size = sizeof pane;
  pane.owner = this;
  pane.CreateWindow = &CreateImageViewWindow;
  pane.GetName = &ImageViewPaneName;
  pane.Reserved4_5[0] = reinterpret_cast<HostFunction>(&EmptyProcedure);
  pane.Reserved4_5[1] = reinterpret_cast<HostFunction>(&EmptyProcedure);
  pane.OnCommand = &ImageViewPaneCommand;
  pane.Move = &ImageViewPaneMove;
  pane.Reserved8 = &ReturnZero;
  pane.OnZoom = &ImageViewPaneZoom;
  pane.Reserved10 = reinterpret_cast<HostFunction>(&EmptyProcedure);
  pane.Show = &ImageViewPaneShow;
  pane.Reserved12 = reinterpret_cast<HostFunction>(&EmptyProcedure);
  pane.Reserved13 = &ReturnZero;
  pane.Reserved14 = reinterpret_cast<HostFunction>(&EmptyProcedure);
  pane.Focus = &ImageViewPaneFocus;
  pane.OnMouseWheel = &ImageViewPaneMouseWheel;
  pane.Reserved17 = reinterpret_cast<HostFunction>(&EmptyProcedure);
  // pane_value_ is what SwitchDocumentView installs as the document's view pane.
  pane_value_ = HostAppRegisterViewPane(&pane);
}

void CIEModule::RegisterImageTool() {
  ToolCallbacks tool{};
  tool.size = sizeof tool;
  tool.owner = this;
  tool.Reserved2 = &ReturnOneForAny;
  tool.Reserved3 = &ReturnOneForAny;
  tool.OnActivate = &ImageToolActivate;
  tool.OnDeactivate = &ImageToolDeactivate;
  tool.IsAvailable = &ReturnOne;
  // Registered only if the host created it; image_tool_ is also what the app-event handler
  // compares against.
  image_tool_ = HostToolCreate(kImageToolName, &tool);
  if (image_tool_ != nullptr) HostAppRegisterTool(image_tool_);
}

void CIEModule::RegisterPageViewHandler() {
  PageViewHandlerCallbacks handler{};
  handler.size = sizeof handler;
  handler.owner = this;
  // Will-close, query-save and about-to-save events all end an active edit on the document; the
  // other slots get handlers that do nothing.
  handler.OnDocumentWillClose = &ImageEditorDocEventProc;
  handler.OnDocumentPagesChanged = &EmptyDocumentProc;
  handler.OnDrawDocView = &EmptyDrawProc;
  handler.OnDocumentQuerySave = &ImageEditorDocQueryProc;
  handler.OnDocumentAboutToSave = &ImageEditorDocEventProc;
  HostAppRegisterPageViewHandler(&handler);
}

int CIEModule::RegisterAppEventHandler() {
  AppEventCallbacks events{};
  events.size = sizeof events;
  events.owner = this;
  events.OnObjectDestroying = &ImageEditorAppEventProc;
  return HostAppRegisterAppEventHandler(&events);
}

// Called on each successful start of an edit, so the panel is registered every time an edit
// begins.
void CIEModule::RegisterSidePanel() {
  PanelCallbacks panel{};
  panel.size = sizeof panel;
  panel.owner = this;
  panel.GetName = &ImagePanelName;
  panel.GetTitle = &ImagePanelTitle;
  panel.GetCaption = &ImagePanelCaption;
  panel.Reserved5 = &EmptyText;
  panel.Create = &ImagePanelCreate;
  panel.Reserved7 = &ReturnZero;
  panel.Reserved8 = &ReturnZero;
  panel.Resize = &ImagePanelResize;
  panel.Destroy = &ImagePanelDestroy;
  panel.Enable = &ImagePanelEnable;
  HostAppRegisterPanel(&panel);
}

void CIEModule::Release() {
  // Order: the pane goes, the toolbar's interface is removed, the language is freed and the
  // service forgotten; only then is the object deleted, and its destructor clears g_module.
  HostAppUnregisterViewPane(kImageViewPaneName);
  if (toolbar_ != nullptr) toolbar_->RemoveUserInterface();
  delete g_language;
  g_language = nullptr;
  // The service object may go with the module: nothing may remake the
  // module or its language from it later.
  g_service = nullptr;
  // No member may be touched after this line.
  delete this;
}

CIE_ImageView* CIEModule::GetImageView() {
  // The view attached to the edit wins; otherwise the map is searched with the edit's document, or
  // with the active document when no edit holds one.
  if (image_view_ != nullptr) return image_view_;
  ZPD_Document document = document_ != nullptr ? document_ : HostAppGetActiveDocument();
  const auto found = view_map_.find(document);
  return found != view_map_.end() ? found->second : nullptr;
}

CIE_ImageView* CIEModule::MakeView(ZPD_Document document, platform::WindowHandle pane) {
  std::unique_ptr<CIE_ImageView> view(new (std::nothrow) CIE_ImageView(this));
  if (view == nullptr) return nullptr;
  platform::Desktop& screen = platform::Desktop::Current();
  // If Create fails, the unique_ptr frees the view and nothing is recorded.
  if (!view->Create(pane, screen.ClientRect(pane))) return nullptr;
  // Views point at the toolbar's options, which is why the destructor clears views_ before
  // toolbar_.
  view->SetTools(toolbar_ != nullptr ? toolbar_->tool_options() : nullptr, toolbar_.get());
  // A second pane for the same document replaces the map entry, while the older view stays owned
  // in views_.
  AddView(document, view.get());
  views_.push_back(std::move(view));
  return views_.back().get();
}

void CIEModule::AddView(ZPD_Document document, CIE_ImageView* view) {
  if (document != nullptr && view != nullptr) view_map_[document] = view;
}

void CIEModule::DropView(CIE_ImageView* view) {
  for (auto it = view_map_.begin(); it != view_map_.end();) {
    // Erases every entry pointing at the view; erase returns the following iterator, so the loop
    // stays valid.
    it = it->second == view ? view_map_.erase(it) : std::next(it);
  }
  if (image_view_ == view) image_view_ = nullptr;
}

// ---- The edit

void CIEModule::ResetEditState() {
  // The held gesture is dropped before the pointer is cleared; nothing is written back and no host
  // call is made.
  if (image_view_ != nullptr) image_view_->DropHeldGesture();
  image_view_ = nullptr;
  target_object_ = nullptr;
  target_page_view_ = nullptr;
  document_ = nullptr;
  doc_view_ = nullptr;
  image_ = nullptr;
  edit_start_bitmap_.reset();
  edit_start_mask_.reset();
  editing_ = 0;
}

int CIEModule::BeginImageEditing() {
  // editing_ is set first so callbacks during the start see an edit under way; edit_serial_ marks
  // this attempt.
  editing_ = 1;
  edit_serial_ = ++g_edit_serial;
  // Every way out before the end of the start clears the edit again.
  struct FailGuard {
    CIEModule* module;
    bool armed = true;
    ~FailGuard() {
      if (armed) module->ResetEditState();
    }
  } guard{this};

  target_object_ = app_->GetTargetObject();
  // With no target object, no image or no document the start returns 0 silently, and the guard
  // clears the state.
  if (target_object_ == nullptr) return 0;
  target_page_view_ = app_->GetTargetPageView();
  image_ = HostImageObjectGetImage(target_object_);
  if (image_ == nullptr) return 0;
  document_ = HostDocFromPdfDoc(HostImageGetPdfDoc(image_));
  if (document_ == nullptr) return 0;
  doc_view_ = HostDocGetCurrentView(document_);

  std::unique_ptr<CIE_ImageObject> image_object(new (std::nothrow) CIE_ImageObject());
  if (image_object == nullptr) return 0;
  image_view_ = GetImageView();
  // A nonzero result from LoadImageBitmap means the page image was read into the object.
  bool attached = image_object->LoadImageBitmap(image_) != 0;
  if (attached) {
    // The page image as the edit found it: the write-back's undo step puts it
    // back, whatever the view does to its own copies meanwhile.
    edit_start_bitmap_.reset(HostBitmapClone(image_object->bitmap(), nullptr));
    if (image_object->mask() != nullptr) edit_start_mask_.reset(HostBitmapClone(image_object->mask(), nullptr));
    // The view takes the image over only when it answers 1.
    attached = image_view_ != nullptr && image_view_->AttachImage(image_object.get(), doc_view_) != 0;
    // Ownership passes to the view only after it accepts; otherwise the unique_ptr frees the
    // object.
    if (attached) image_object.release();
  }
  if (!attached) {
    // The guard is disarmed and the state reset before the modal box, so callbacks running while
    // it is open see no edit.
    const std::u16string text = ImageModuleText(kTextNotEnoughMemory);
    guard.armed = false;
    ResetEditState();
    HostUIMessageBox(text.c_str(), kMessageBoxExclamation, nullptr, 0, nullptr);
    return 0;
  }

  if (toolbar_ != nullptr) {
    // The allow list is rebuilt from scratch on every start.
    toolbar_->ClearAllowList();
    toolbar_->BuildAllowList();
  }
  RegisterSidePanel();
  if (toolbar_ != nullptr) {
    toolbar_->ShowSidePanel(1);
    toolbar_->ShowImageCategory(1);
    // The previous layout and frame states are kept, to be swapped back by EndImageEditing.
    saved_layout_state_ = toolbar_->SwapLayoutState(1, 1);
    saved_frame_state_ = toolbar_->SwapFrameState(1);
    toolbar_->ShowHostPanels(0);
  }
  // The document's pane becomes the image pane and the document is marked as being edited, with
  // ImageDocumentCallback as the host's way to end the edit.
  SwitchDocumentView(document_, 1);
  HostAppSetDocumentEditing(document_, 1);
  HostAppSetDocumentCallback(document_, &ImageDocumentCallback, this);
  guard.armed = false;
  return 1;
}

void CIEModule::SwitchDocumentView(ZPD_Document document, int entering) {
  if (document == nullptr) return;
  // The page window is the target page view's, or null when there is none.
  const ZPD_Window window = target_page_view_ != nullptr ? HostPageViewGetWindow(target_page_view_) : nullptr;
  if (entering != 0) {
    // The pane in place is saved on entry and put back on leaving.
    saved_view_pane_ = HostDocGetViewPane(document);
    HostDocSetViewPane(document, pane_value_);
    HostFrameSetPageWindowState(0, window);
  } else {
    HostDocSetViewPane(document, saved_view_pane_);
    HostFrameSetPageWindowState(1, window);
  }
}

void CIEModule::LeaveImageEditing(int prompt) {
  // Outside an edit this ends nothing, so repeated calls from several events do no more.
  if (editing_ == 0) return;
  // A press still held on the image ends first: what it did is the edit's,
  // to be written back or dropped with the rest.
  if (image_view_ != nullptr) image_view_->FinishHeldGesture();
  if (prompt != 0) CloseImageEditing(1);
  // The tool switch calls ImageToolDeactivate, which sees leaving_ and skips its prompt but still
  // ends the edit.
  leaving_ = true;
  if (ZPD_Tool select = HostAppGetToolByName(kSelectToolName)) HostAppSetActiveTool(select, 1);
  leaving_ = false;
  // A host that kept the tool still sees the edit end.
  if (editing_ != 0) EndImageEditing();
}

int CIEModule::CloseImageEditing(int prompt) {
  // Always returns 1: a missing view, an unmodified image or any answer but Yes leaves the page
  // untouched.
  CIE_ImageView* view = GetImageView();
  if (view != nullptr && editing_ != 0) view->FinishHeldGesture();
  if (view == nullptr || view->IsModified() == 0) return 1;
  if (prompt != 0) {
    if (HostUIMessageBox(ImageModuleText(kTextSavePrompt).c_str(), kMessageBoxYesNoExclamation, nullptr, 0,
                         reinterpret_cast<ZPD_Window>(view->window())) != kMessageBoxYes) {
      return 1;
    }
  }
  if (view->working_image() != nullptr) ApplyImageToPage(view->working_image()->image.get());
  return 1;
}

int CIEModule::ApplyImageToPage(CIE_ImageObject* image_object) {
  // Returns 0 without changing anything when there is no working bitmap, no edit image, no view or
  // no start snapshot.
  CIE_ImageView* view = GetImageView();
  if (image_object == nullptr || image_object->bitmap() == nullptr || image_ == nullptr || view == nullptr ||
      edit_start_bitmap_ == nullptr) {
    return 0;
  }
  // The mask is turned into the 8-bit mask format before it is compared and written.
  if (image_object->mask() != nullptr) HostBitmapConvertFormat(image_object->mask(), kFormatMask8);
  // The picture the page holds (a Replace by the same pixels): writing it
  // back would change nothing, so it records nothing.
  if (SameBitmaps(image_object->bitmap(), edit_start_bitmap_.get()) &&
      SameMasks(image_object->mask(), edit_start_mask_.get())) {
    view->TakeWrittenBack();
    return 1;
  }
  const ZPD_Page page = HostPageViewGetPage(target_page_view_);
  // The host's editing mark and callback are dropped for the write-back, and set again at the end
  // if the edit goes on.
  if (HostAppHasDocumentCallback(document_) != 0) {
    HostAppClearDocumentCallback(document_);
    HostAppEndDocumentEditing(document_);
  }
  if (target_object_ == nullptr) return 0;
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(document_);
  const ZPD_Image image = HostImageNew(pdf);
  if (image == nullptr) return 0;
  // Storage mode 4 for bitmaps of 8 bits per pixel or fewer and 1 otherwise, e.g. a 24-bit bitmap
  // is stored with 1.
  const int32_t storage = HostBitmapGetBpp(image_object->bitmap()) <= 8 ? 4 : 1;
  HostImageSetBitmap(image, image_object->bitmap(), storage, image_object->mask());
  HostPdfDocAddIndirectObject(pdf, HostImageGetStream(image));
  // The object as it stands keeps its own image for the step's undo.
  HostOwned<HostPageObjectDestroy> before_object(HostPageObjectClone(target_object_));
  HostImageObjectSetImage(target_object_, image);
  // Content is generated and regenerated so the page shows the new image.
  HostPageGenerateContent(page);
  HostPageRegenerateContent(page);
  HostDocSetChanged(document_);

  // The step's "before" is the object's own image; only a host that gave no
  // copy of the object leaves it the page pixels as the edit found them.
  image_ = image;
  // If no record can be allocated, the page still changes but no undo step is pushed.
  auto* record = new (std::nothrow) CIEModuleUndo(nullptr, image_object, this, view);
  if (record != nullptr) {
    const bool keep_pixels = before_object == nullptr;
    const ZPD_Bitmap before = keep_pixels ? HostBitmapClone(edit_start_bitmap_.get(), nullptr) : nullptr;
    const ZPD_Bitmap before_mask = keep_pixels && edit_start_mask_ != nullptr
                                       ? HostBitmapClone(edit_start_mask_.get(), nullptr)
                                       : nullptr;
    const ZPD_Bitmap after_mask =
        image_object->mask() != nullptr ? HostBitmapClone(image_object->mask(), nullptr) : nullptr;
    // The record gets the new image, the object's index from the bottom, both views, the object
    // copy or start pixels for before, and fresh clones of the written bitmap and mask for after.
    record->SetPageRecord(image, IndexInPage(page, target_object_), doc_view_, target_page_view_,
                          before_object.release(), before, before_mask,
                          HostBitmapClone(image_object->bitmap(), nullptr), after_mask);
    PushImageUndo(document_, kImageUndoEditImage, record, kPageStepFlag);
  }
  // The page holds the written pixels now: a second write-back of this edit
  // starts from them, and leaving without a change asks nothing.
  if (ZPD_Bitmap written = HostBitmapClone(image_object->bitmap(), nullptr)) {
    // If the clone fails, the old snapshot stays and the next comparison is against it.
    edit_start_bitmap_.reset(written);
    edit_start_mask_.reset(image_object->mask() != nullptr ? HostBitmapClone(image_object->mask(), nullptr) : nullptr);
  }
  view->TakeWrittenBack();
  // The edit goes on: the host is told of it again.
  if (editing_ != 0) {
    HostAppSetDocumentEditing(document_, 1);
    HostAppSetDocumentCallback(document_, &ImageDocumentCallback, this);
  }
  return 1;
}

int CIEModule::EndImageEditing() {
  // A tool switch after a failed start ends nothing: the shell's target stays.
  if (editing_ == 0) return 1;
  // The edit owns the press on its image: its release after this records
  // nothing and asks nothing.
  if (image_view_ != nullptr) image_view_->DropHeldGesture();
  // Host-side restoring happens only when the start had reached the object and its image.
  if (target_object_ != nullptr && image_ != nullptr) {
    SwitchDocumentView(document_, 0);
    if (HostAppHasDocumentCallback(document_) != 0) {
      HostAppClearDocumentCallback(document_);
      HostAppEndDocumentEditing(document_);
    }
  }
  // image_view_ stays set only after a start that got past attaching, so the states swapped back
  // here are the ones BeginImageEditing stored.
  if (image_view_ != nullptr && toolbar_ != nullptr) {
    toolbar_->ShowSidePanel(0);
    toolbar_->ShowImageCategory(0);
    toolbar_->SwapLayoutState(saved_layout_state_, 1);
    toolbar_->SwapFrameState(saved_frame_state_);
    toolbar_->ShowHostPanels(1);
  }
  // The shell's target is cleared before the module's own state.
  app_->SetTargetObject(nullptr);
  app_->SetTargetPageView(nullptr);
  ResetEditState();
  return 1;
}

ZPD_PageObject CIEModule::InsertAtPoint(ZPD_PageView view, HostPagePoint point, int32_t rotation,
                                        platform::BitmapHandle bitmap) {
  // The native bitmap is wrapped in a host bitmap that HostOwned frees on return. The object is
  // placed at the point with the given rotation, at 96 by 96 resolution, with storage mode 1 and
  // no mask.
  HostOwned<HostBitmapDestroy> host_bitmap(
      HostBitmapIOFromHBitmap(0, reinterpret_cast<ZPD_NativeBitmap>(bitmap), 0, 0));
  if (host_bitmap == nullptr) return nullptr;
  // The host copies the bitmap; it is freed here whatever came of it.
  return CreateImageObjectOnPage(host_bitmap.get(), nullptr, view, HostPageViewGetDocument(view), point.x, point.y,
                                 rotation, 96, 96, 1);
}

// ---- Creation and access

CIEModule* GetImageModule() {
  // Created lazily and only while a service is set; after Release clears the service this returns
  // null.
  if (g_module == nullptr && g_service != nullptr) g_module = new (std::nothrow) CIEModule(g_service);
  return g_module;
}

IModule* CreateImageModule(IApp* app) {
  // The service must be stored before GetImageModule, which creates nothing without it; Init's
  // result is not used.
  g_service = app;
  CIEModule* module = GetImageModule();
  if (module == nullptr) return nullptr;
  module->Init();
  return module;
}

// ---- New image objects

ZPD_PageObject CreateImageObjectOnPage(ZPD_Bitmap bitmap, ZPD_Bitmap mask, ZPD_PageView page_view,
                                       ZPD_Document document, float x, float y, int32_t rotation,
                                       int32_t x_resolution, int32_t y_resolution, int32_t storage) {
  // Nonpositive resolutions are rejected because they divide the pixel sizes below.
  if (bitmap == nullptr || page_view == nullptr || document == nullptr || x_resolution <= 0 || y_resolution <= 0) {
    return nullptr;
  }
  const ZPD_Page page = HostPageViewGetPage(page_view);
  const ZPD_PageObject object = HostPageObjectNew(kImagePageObject);
  if (object == nullptr) return nullptr;
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(document);
  const ZPD_Image image = HostImageNew(pdf);
  const double width = HostBitmapGetWidth(bitmap);
  const double height = HostBitmapGetHeight(bitmap);
  if (mask != nullptr) HostBitmapConvertFormat(mask, kFormatMask8);
  HostImageSetBitmap(image, bitmap, storage, mask);
  HostImageObjectSetImage(object, image);
  HostPdfDocAddIndirectObject(pdf, HostImageGetStream(image));
  // Pixels are scaled to points as pixels × 72 / resolution, e.g. 192 pixels wide at 96 gives 144
  // points.
  HostImageObjectSetMatrix(object, HostMatrixRecord{static_cast<float>(width * 72.0 / x_resolution), 0, 0,
                                                    static_cast<float>(height * 72.0 / y_resolution), 0, 0});
  // The rotation is applied with its translation set to the insert point, so the object's origin
  // lands at (x, y).
  HostMatrixRecord turn = RotationMatrix(rotation);
  turn.e = x;
  turn.f = y;
  HostImageObjectTransform(object, turn);
  HostImageObjectCalcBoundingBox(object);
  // Appended at the tail, the end farthest from the bottom as IndexInPage counts.
  HostPageInsertObject(page, HostPageGetTailPosition(page), object);
  HostPageGenerateContent(page);
  HostPageRegenerateContent(page);
  // The page view's whole device rectangle is repainted.
  HostDeviceRect rect{};
  HostPageViewGetDeviceRect(page_view, &rect);
  HostDocViewInvalidateRect(HostPageViewGetDocView(page_view), rect.left, rect.top, rect.right, rect.bottom);
  HostDocSetChanged(document);
  return object;
}

ZPD_PageObject InsertImageObject(CIE_ImageObject* image, int32_t x_resolution, int32_t y_resolution, int32_t storage) {
  CIEModule* module = GetImageModule();
  // y_resolution is checked here because it divides below.
  if (module == nullptr || image == nullptr || image->bitmap() == nullptr || y_resolution <= 0) return nullptr;
  const ZPD_Document document = HostAppGetActiveDocument();
  if (document == nullptr) return nullptr;
  const ZPD_PageView page_view = HostDocViewGetCurrentPageView(HostDocGetCurrentView(document));
  if (page_view == nullptr) return nullptr;
  const ZPD_Page page = HostPageViewGetPage(page_view);
  // The host copies what it is given: the copies are freed here.
  HostOwned<HostBitmapDestroy> bitmap(HostBitmapClone(image->bitmap(), nullptr));
  HostOwned<HostBitmapDestroy> mask(image->mask() != nullptr ? HostBitmapClone(image->mask(), nullptr) : nullptr);
  if (bitmap == nullptr) return nullptr;
  IApp* app = module->app();
  // A snapshot of the page view with an empty object list, taken before insertion and paired with
  // the later snapshot for the undo item.
  IPageState* before = app->CreatePageState(page_view, {});
  // The image's top meets the page's top: y is the page height less the image height in points,
  // e.g. 792 - 300 × 72 / 100 = 576.
  const float y = HostPageGetHeight(page) - static_cast<float>(HostBitmapGetHeight(bitmap.get()) * 72.0 / y_resolution);
  HostMatrixRecord display{};
  HostPageViewGetDisplayMatrix(&display, page_view);
  // The display matrix's angle is turned from radians to degrees and rounded by adding 0.5, e.g.
  // π/2 gives 90; it is then wrapped into 0..359, so 360 becomes 0.
  int32_t rotation = static_cast<int32_t>(GetMatrixRotation(display) * 180 / 3.1415925 + 0.5);
  rotation = ((rotation % 360) + 360) % 360;
  const ZPD_PageObject object = CreateImageObjectOnPage(bitmap.get(), mask.get(), page_view, document, 0, y, rotation,
                                                        x_resolution, y_resolution, storage);
  // On success the new object becomes the shell's target, and an undo item under the add-image
  // title is pushed if the host made one.
  if (object != nullptr) {
    app->SetTargetPageView(page_view);
    app->SetTargetObject(object);
    IPageState* after = app->CreatePageState(page_view, {object});
    IUndoItem* undo = app->CreateUndoItem(page_view, before, after);
    const std::u16string title = ImageModuleText(kTextAddNewImage);
    if (undo != nullptr) app->PushUndoItem(document, title.c_str(), undo);
    // Both snapshots are released here, whether or not an undo item was made.
    if (after != nullptr) after->Release();
  }
  if (before != nullptr) before->Release();
  return object;
}

}  // namespace pagewright
