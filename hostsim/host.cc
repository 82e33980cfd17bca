/*
 * Runs the simulated host: it loads one plug-in, binds it through the set-up table and the
 * accessor, and then drives it the way a person would. A single current Host sits in a global, so
 * the plain C words handed to the plug-in can find it. Construction makes a host current and
 * destruction puts back the previous one. Binding moves the plug-in through the states None,
 * Binding, Bound, Initialised, Exiting and Exited, and the accessor refuses host calls while no
 * plug-in is loaded. Scripted mouse, key, wheel and command input is routed in a fixed order to
 * capture handlers, child windows, object handlers, tools and selection handlers, and errors and
 * events are collected for the result.
 */
#include "hostsim/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "hostsim/dispatch.h"
#include "hostsim/page_images.h"
#include "hostsim/page_rendering.h"
#include "platform/common_dialogs.h"
#include "hostsim/property_pane.h"
#include "platform/device_context.h"
#include "platform/dialogs.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

// The host that the plug-in's calls reach. The constructor sets it, the destructor restores it,
// and it is null when no host exists.
Host* g_current = nullptr;

// Gives 0x and then eight upper-case hex digits, for example 0x0000002A for 42.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The accessor's lookup word: every host function the plug-in uses is fetched here, so these
// checks run on each fetch. It answers null when there is no host, when no plug-in is loaded or it
// has exited, when the id is not the one the host gave, or when the category and selector name no
// operation. A granted fetch is traced by name.
HostFunction AccessorGet(uint32_t category, uint32_t selector, ZPD_PlugIn plugin) {
  Host* host = g_current;
  if (host == nullptr) return nullptr;
  const OperationInfo* operation = FindOperation(category, selector);
  // Named only for a fault: every host call passes here.
  const auto name = [&] {
    // An unknown operation is named by its numbers as category/selector, for example 3/17.
    return operation != nullptr ? std::string(operation->name)
                                : std::to_string(category) + "/" + std::to_string(selector);
  };
  // Every state from Binding through Exiting may fetch host words.
  switch (host->plugin_state()) {
    case PlugInState::None:
    case PlugInState::Exited:
      host->Error("host call " + name() + " while no plug-in is loaded (after its exit)");
      return nullptr;
    default: break;
  }
  if (FromHandle(plugin) != host->plugin_id()) {
    host->Error("host call " + name() + " with a plug-in id the host never gave");
    return nullptr;
  }
  if (operation == nullptr) {
    host->Error("host call " + name() + ": the host has no such operation");
    return nullptr;
  }
  host->TraceCall(operation->name);
  return operation->entry;
}

// The accessor record handed to the plug-in. It begins with its own size.
const HostAccessor kAccessor{sizeof(HostAccessor), &AccessorGet};

// The set-up words pass through to the current host, which checks that they come during binding.
// With no host they do nothing.
void SetupTakeHandshake(PlugInHandshakeFn handshake) {
  if (g_current != nullptr) g_current->OnTakeHandshake(handshake);
}

// The accessor is returned even when there is no current host; only the event is skipped then.
const HostAccessor* SetupGetAccessor() {
  if (g_current != nullptr) g_current->OnGetAccessor();
  return &kAccessor;
}

// Declared ahead because the table takes this word's address and the word compares its argument
// with the table.
ZPD_PlugIn SetupGetPlugInId(const HostSetupTable* table);

void SetupTakeVersion(uint32_t version) {
  if (g_current != nullptr) g_current->OnTakeVersion(version);
}

// The table handed to PlugInSetup: its size, the interface version, then set-up words 2 to 5 in
// order.
const HostSetupTable kSetupTable{sizeof(HostSetupTable), kPlugInInterfaceVersion, &SetupTakeHandshake,
                                 &SetupGetAccessor,      &SetupGetPlugInId,       &SetupTakeVersion};

ZPD_PlugIn SetupGetPlugInId(const HostSetupTable* table) {
  if (g_current == nullptr) return nullptr;
  // A foreign table is reported, but the id is still given.
  if (table != &kSetupTable) g_current->Error("set-up word 4 was called with another table than the host's");
  g_current->OnGetPlugInId();
  return ToHandle<ZPD_PlugIn>(g_current->plugin_id());
}

}  // namespace

Host::Host(HostOptions options)
    : options_(options),
      classic_ui_(&handles_),
      popup_menus_([this](const std::string& path, std::string* why) { return WritePicture(path, why); }),
      ribbon_(&handles_, options.ui == UserInterfaceMode::Ribbon) {
  // The page image store shares this host's handle table.
  page_images_ = std::make_unique<PageImageStore>(&handles_);
  desktop_.SetPopupMenuResponder(&popup_menus_);
  SetCallTracing(false);
  // The previous dialog host is saved. The destructor puts it back only while this host's log is
  // still the installed one.
  previous_dialog_host_ = platform::GetDialogHost();
  platform::SetDialogHost(&dialog_log_);
  // A plug-in window's own message boxes take the same answers as the host's.
  platform::CommonDialogs::System().Reset();
  // The plug-in's message boxes are answered from the scripted answers. A scripting error is
  // recorded, and the answer is returned anyway.
  platform::SetMessageBoxHandler([this](platform::WindowHandle, const std::u16string& text,
                                        const std::u16string& caption, uint32_t type) {
    std::string error;
    const int32_t answer = message_boxes_.Show(text, caption, type, &error);
    if (!error.empty()) Error("message box: " + error);
    Event("message box " + platform::Utf8FromUtf16(text) + " answered " + std::to_string(answer));
    return answer;
  });
  if (options_.property_panel == PropertyPanelPresence::Shown) {
    panel_ = std::make_unique<PropertyPanel>();
    // The panel's handle is owned by the host, so it never counts among the plug-in's leftover
    // handles.
    panel_->handle = handles_.Add(HandleKind::PropertyPanel, panel_.get(), HandleOwner::Host, "property panel");
  }
  // The host becomes current only after all its parts are set up, and it remembers the host it
  // replaces.
  previous_ = g_current;
  g_current = this;
}

Host::~Host() {
  // Unloading comes before the remaining documents close, so UnloadPlugIn can settle them while
  // the plug-in is still bound.
  UnloadPlugIn();
  CloseAllDocuments();
  desktop_.SetPopupMenuResponder(nullptr);
  if (platform::GetDialogHost() == &dialog_log_) platform::SetDialogHost(previous_dialog_host_);
  platform::SetMessageBoxHandler(nullptr);
  loose_objects_.clear();
  // If hosts are destroyed out of order, g_current is left as it is.
  if (g_current == this) g_current = previous_;
}

Host* Host::Current() { return g_current; }

const HostAccessor* Host::accessor() { return &kAccessor; }

const HostSetupTable* Host::setup_table() { return &kSetupTable; }

// Calls into the plug-in are allowed from binding through its exit call, but not in None or
// Exited.
bool Host::CanCallPlugIn() const {
  return state_ == PlugInState::Binding || state_ == PlugInState::Bound || state_ == PlugInState::Initialised ||
         state_ == PlugInState::Exiting;
}

void Host::Error(std::string message) { errors_.push_back(std::move(message)); }

void Host::Event(std::string text) { events_.push_back(std::move(text)); }

// Returns the calls traced since a mark taken from call_position(). A mark in the future is
// reported and yields nothing.
std::vector<std::string> Host::CallsSince(size_t position) {
  if (position > call_position()) {
    Error("call trace: mark " + std::to_string(position) + " is past the " + std::to_string(call_position()) +
          " calls traced");
    return {};
  }
  // A mark older than the kept trace is reported and moved up. For example, with 10 calls dropped
  // and mark 4, six calls are reported lost, and the result starts at the first call still kept.
  if (position < calls_dropped_) {
    Error("call trace: " + std::to_string(calls_dropped_ - position) + " of the calls since mark " +
          std::to_string(position) + " were dropped to keep the trace within its limit");
    position = calls_dropped_;
  }
  return std::vector<std::string>(calls_.begin() + static_cast<std::ptrdiff_t>(position - calls_dropped_), calls_.end());
}

// ---- Binding

void Host::OnTakeHandshake(PlugInHandshakeFn handshake) {
  // Each set-up word is valid only while binding; outside it the call is reported and ignored.
  if (state_ != PlugInState::Binding) return Error("set-up word 2 was called outside set-up");
  handshake_ = handshake;
  Event("set-up word 2: handshake");
}

void Host::OnTakeVersion(uint32_t version) {
  if (state_ != PlugInState::Binding) return Error("set-up word 5 was called outside set-up");
  version_value_ = version;
  Event("set-up word 5: version " + Hex(version));
}

void Host::OnGetAccessor() {
  if (state_ != PlugInState::Binding) return Error("set-up word 3 was called outside set-up");
  Event("set-up word 3: accessor");
}

void Host::OnGetPlugInId() {
  if (state_ != PlugInState::Binding) return Error("set-up word 4 was called outside set-up");
  Event("set-up word 4: plug-in id");
}

bool Host::LoadPlugIn(const std::string& library_path) {
  std::string error;
  if (!library_.Open(library_path, &error)) {
    Error(error);
    return false;
  }
  // Bind and init run in that order, and init runs only when bind succeeds.
  if (!BindPlugIn(library_.main()) || !InitPlugIn()) {
    // From Initialised, unloading later makes the exit call and closes the library, so it is
    // closed here only for earlier failures.
    if (state_ != PlugInState::Initialised) library_.Close();
    return false;
  }
  return true;
}

// A main word already in memory, so there is no library to open or close.
bool Host::LoadPlugIn(PlugInMainFn main) { return BindPlugIn(main) && InitPlugIn(); }

// PlugInMain offers the version and the set-up word. The set-up word receives the table and calls
// its words back. The handshake then fills the info record. Any failed step records why and puts
// the state back to None.
bool Host::BindPlugIn(PlugInMainFn main) {
  if (state_ != PlugInState::None && state_ != PlugInState::Exited) {
    Error("a plug-in is already loaded");
    return false;
  }
  if (main == nullptr) {
    Error("no PlugInMain to call");
    return false;
  }
  // Per-plug-in state is reset, so a load after an exit starts clean. A fresh id handle is made
  // each time, because handles are never reused.
  handshake_ = nullptr;
  info_ = PlugInInfoRecord{};
  plugin_name_.clear();
  version_value_ = 0;
  plugin_id_ = handles_.Add(HandleKind::PlugIn, this, HandleOwner::Host, "plug-in");
  // Binding has to be set before main runs, because the set-up words check for it.
  state_ = PlugInState::Binding;
  auto fail = [this](std::string why) {
    Error(std::move(why));
    state_ = PlugInState::None;
    return false;
  };

  uint32_t version = 0;
  PlugInSetupFn setup = nullptr;
  const int main_result = main(&version, &setup);
  Event("PlugInMain -> " + std::to_string(main_result) + ", interface " + Hex(version));
  // main must answer non-zero, name exactly kPlugInInterfaceVersion and give a set-up word.
  if (main_result == 0 || version != kPlugInInterfaceVersion || setup == nullptr) {
    return fail("PlugInMain did not offer interface version " + Hex(kPlugInInterfaceVersion) + " and a set-up");
  }

  const int setup_result = setup(kPlugInInterfaceVersion, &kSetupTable);
  Event("PlugInSetup -> " + std::to_string(setup_result));
  // Set-up must answer exactly 1, and while it ran it must have handed over the handshake through
  // word 2.
  if (setup_result != 1) return fail("PlugInSetup refused the host");
  if (handshake_ == nullptr) return fail("PlugInSetup handed over no handshake");

  // The record's size and the host version are filled in before the handshake reads the record.
  info_.size = sizeof info_;
  info_.host_version = kPlugInInterfaceVersion;
  const int handshake_result = handshake_(kPlugInInterfaceVersion, &info_);
  Event("PlugInHandshake -> " + std::to_string(handshake_result));
  if (handshake_result != 1) return fail("PlugInHandshake refused the host");
  // The name, init and exit words are all required; the name is copied at once.
  if (info_.name == nullptr || info_.init == nullptr || info_.exit == nullptr) {
    return fail("PlugInHandshake left the name, init or exit word of the info record empty");
  }
  plugin_name_ = info_.name;
  Event("plug-in name \"" + plugin_name_ + "\"");
  state_ = PlugInState::Bound;
  return true;
}

bool Host::InitPlugIn() {
  if (state_ != PlugInState::Bound) {
    Error("no bound plug-in to initialise");
    return false;
  }
  // The state is Initialised before init runs, and it stays so even when init answers something
  // other than 1. That answer is only reported, and the plug-in remains loaded, so it is later
  // unloaded with its exit call.
  state_ = PlugInState::Initialised;
  const int result = CallPlugIn(info_.init);
  Event("PlugInInit -> " + std::to_string(result));
  if (result != 1) Error("PlugInInit answered " + std::to_string(result));
  // The host's user interface is complete once its plug-ins are up: each
  // application-event handler hears it (word 17).
  const std::vector<AppEventCallbacks> handlers = registries_.app_event_handlers;
  for (const AppEventCallbacks& handler : handlers) {
    if (handler.OnUserInterfaceReady == nullptr) continue;
    Event("user interface ready -> " + std::to_string(CallPlugIn(handler.OnUserInterfaceReady, handler.owner)));
  }
  return true;
}

void Host::UnloadPlugIn(ExitOrder order) {
  // Does nothing unless a plug-in is Bound or Initialised, so a second unload, or one after a
  // failed bind, has no effect.
  if (state_ != PlugInState::Bound && state_ != PlugInState::Initialised) return;
  // What the host still owes the plug-in, it settles before the exit: the
  // documents' undo steps and callbacks, the property panel's providers and
  // the client data of the user interface.
  if (order == ExitOrder::DocumentsFirst) CloseAllDocuments();
  ClosePropertyPanel();
  // The ribbon's, menus' and toolbars' client data that the host holds.
  ribbon_.DropAllClientData(*this);
  classic_ui_.DropHostClientData(*this);
  // Exiting keeps host calls possible during the exit call itself; Exited afterwards stops them.
  state_ = PlugInState::Exiting;
  const int result = CallPlugIn(info_.exit);
  Event("PlugInExit -> " + std::to_string(result));
  if (result != 1) Error("PlugInExit answered " + std::to_string(result));
  state_ = PlugInState::Exited;
  // The pages' windows went with the plug-in's pages; the pane goes now.
  DestroyPropertyPane(*this);
  // The leftover check runs after the exit call, once the plug-in has had its last chance to give
  // handles back.
  CheckPlugInLeftNothing();
  library_.Close();
}

// Each provider's release word is called with its owner, and then providers and pages are dropped.
void Host::ClosePropertyPanel() {
  if (!panel_) return;
  for (const PropertyProvider& provider : panel_->providers) {
    CallPlugIn(provider.release.Release, provider.release.owner);
    Event("property provider " + std::to_string(provider.id) + " released");
  }
  panel_->providers.clear();
  panel_->pages.clear();
}

void Host::CheckPlugInLeftNothing() {
  // Each live handle owned by the plug-in is reported. Page objects are worded as cloned or taken
  // out of a page, and anything else as a handle it had to give back.
  for (const auto& [handle, entry] : handles_.LivePlugInHandles()) {
    if (entry->kind == HandleKind::PageObject) {
      Error("the plug-in leaked a " + entry->Label() + " it had cloned or taken out of a page");
    } else {
      Error("the plug-in left a handle it had to give back: " + entry->Label());
    }
  }
  // Reported; the host frees what the plug-in leaked.
  loose_objects_.clear();
  // The host destroys the handles of the objects it made for the plug-in, so the next load starts
  // empty.
  for (const auto& [handle, object] : plugin_objects_) handles_.Destroy(handle);
  plugin_objects_.clear();
  // Undo steps of any still-open document are reported while they wait for their release.
  for (const auto& document : documents_) {
    if (!document->undo.steps().empty()) Error("undo steps of the plug-in are still waiting for their release");
  }
  if (panel_ && !panel_->providers.empty()) Error("a property provider is still waiting for its release");
  // Each unreleased font is reported with its load count, for example "(2 loads)".
  for (const auto& [font, count] : pdf_fonts_.Unreleased()) {
    const HandleTable::Entry* entry = handles_.Lookup(font);
    Error("the plug-in left a font it loaded unreleased (" + std::to_string(count) + " load" +
          (count == 1 ? "" : "s") + "): " + (entry != nullptr ? entry->Label() : "?"));
  }
  pdf_fonts_.ForgetLoads();
}

// ---- Objects made for the plug-in

uintptr_t Host::AddPlugInObject(HandleKind kind, std::unique_ptr<PlugInObject> object, void* target,
                                std::string label) {
  // The handle points at target, which may be other than object. object is kept in plugin_objects_
  // under the handle, and the handle is the plug-in's to give back.
  const uintptr_t handle = handles_.Add(kind, target, HandleOwner::PlugIn, std::move(label));
  plugin_objects_.emplace(handle, std::move(object));
  return handle;
}

PlugInObject* Host::FindPlugInObject(uintptr_t handle) const {
  auto it = plugin_objects_.find(handle);
  return it == plugin_objects_.end() ? nullptr : it->second.get();
}

// An unknown handle is ignored. Otherwise the handle is marked destroyed before the object is
// freed.
void Host::DestroyPlugInObject(uintptr_t handle) {
  auto it = plugin_objects_.find(handle);
  if (it == plugin_objects_.end()) return;
  handles_.Destroy(handle);
  plugin_objects_.erase(it);
}

// ---- Documents

Document* Host::NewDocument(std::string name) {
  documents_.push_back(std::make_unique<Document>(&handles_, std::move(name)));
  Document* document = documents_.back().get();
  // The undo list calls back through this invoker. Undo and redo run the step's plug-in words
  // unless a scripted fault skips them, and a release always calls the step's release word.
  document->undo.set_invoker([this, document](const UndoList::Step& step, UndoList::Call call) {
    const std::string title = platform::Utf8FromUtf16(step.title);
    switch (call) {
      case UndoList::Call::Undo:
        Event("undo \"" + title + "\"");
        if (faults_.UndoIgnored()) {
          Event("fault: the undo did not reach the step");
        } else {
          CallPlugIn(step.record.Undo, step.record.item);
        }
        // After an undo, a scripted fault may change the first image pixel. It is logged only when
        // a pixel really changed.
        if (faults_.PixelLeft() && ChangeFirstImagePixel(document)) Event("fault: a pixel left changed by the undo");
        // With a view pane shown, this fault is only logged.
        if (registries_.image_editing.ShownPane(document->handle()) != nullptr && faults_.PanePixelLeft()) {
          Event("fault: a pixel of the pane's picture left changed by the undo");
        }
        break;
      case UndoList::Call::Redo:
        Event("redo \"" + title + "\"");
        if (faults_.RedoIgnored()) {
          Event("fault: the redo did not reach the step");
        } else {
          CallPlugIn(step.record.Redo, step.record.item);
        }
        break;
      case UndoList::Call::Release:
        Event("undo step released \"" + title + "\"");
        CallPlugIn(step.record.Release, step.record.item);
        break;
    }
  });
  return document;
}

// A linear search of the open documents; null when none has the handle.
Document* Host::FindDocument(uintptr_t handle) const {
  for (const auto& document : documents_) {
    if (document->handle() == handle) return document.get();
  }
  return nullptr;
}

// Each page-view handler hears of a newly active document. Choosing the same document or none
// tells nobody.
void Host::SetActiveDocument(Document* document) {
  if (document == active_document_) return;
  active_document_ = document;
  if (document == nullptr) return;
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnDocumentActivated, handler.owner, ToHandle<ZPD_Document>(document->handle()));
  }
}

// Checks the path, repaints the active document's current view, paints whatever is pending, then
// snapshots the view and writes a PNG. Without a writable path, a view, or a live window, it fails
// with a reason.
bool Host::WritePicture(const std::string& path, std::string* why) {
  if (!inputs_.MayWrite(path, why)) return false;
  DocView* view = active_document_ != nullptr ? active_document_->current_view() : nullptr;
  if (view == nullptr || !PaintDocView(view)) {
    *why = "the document has no view to picture";
    return false;
  }
  PaintPending();
  std::unique_ptr<platform::Surface> picture = desktop_.Snapshot(view->window());
  // A shown property pane and the shown docked panels are pictured beside
  // the view, left to right.
  std::vector<std::unique_ptr<platform::Surface>> beside;
  if (platform::WindowHandle pane = ShownPropertyPane(*this)) beside.push_back(desktop_.Snapshot(pane));
  const ImageEditing& editing = registries_.image_editing;
  for (const std::string& name : editing.shown_panels) {
    const auto dock = editing.panel_windows.find(name);
    const auto window = dock != editing.panel_windows.end() ? reinterpret_cast<platform::WindowHandle>(dock->second)
                                                            : nullptr;
    if (window != nullptr && desktop_.IsVisible(window)) beside.push_back(desktop_.Snapshot(window));
  }
  // Each side picture is appended on the right. The canvas widens by the side's width and takes
  // the taller height, and areas neither picture covers stay white. For example, an 800 by 600
  // view beside a 200 by 700 pane gives 1000 by 700.
  for (std::unique_ptr<platform::Surface>& side : beside) {
    // A failed snapshot or canvas is skipped, and the picture so far is kept.
    if (picture == nullptr || side == nullptr) continue;
    std::unique_ptr<platform::Surface> both = platform::Surface::Create(
        picture->width() + side->width(), std::max(picture->height(), side->height()));
    if (both == nullptr) continue;
    platform::DeviceContext dc(both.get());
    const platform::DeviceContext view_dc(picture.get());
    const platform::DeviceContext side_dc(side.get());
    dc.FillSolidRect(platform::Rect{0, 0, both->width(), both->height()}, 0xFFFFFF);
    dc.CopyFrom(platform::Rect{0, 0, picture->width(), picture->height()}, view_dc, platform::Point{0, 0});
    dc.CopyFrom(platform::Rect{picture->width(), 0, both->width(), side->height()}, side_dc, platform::Point{0, 0});
    picture = std::move(both);
  }
  // The reason used when no picture exists at all; WritePng can replace it with its own.
  std::string error = "the picture could not be made";
  if (picture == nullptr || !picture->WritePng(path, &error)) {
    *why = "cannot write " + path + ": " + error;
    return false;
  }
  return true;
}

bool Host::PaintDocView(DocView* view) {
  // False once the view's window is no longer alive; otherwise the whole window is invalidated
  // with erase and updated.
  if (!desktop_.IsAlive(view->window())) return false;
  desktop_.Invalidate(view->window(), nullptr, platform::EraseMode::Erase);
  desktop_.Update(view->window());
  return true;
}

void Host::PaintView(DocView* view, platform::DeviceContext& dc) {
  // The host's own rendering comes first, and page-view handlers draw on top of it.
  RenderDocView(*view, dc);
  // Handlers are asked to draw only while the plug-in may be called.
  if (!CanCallPlugIn()) return;
  const auto handlers = registries_.page_view_handlers;  // a handler may register more
  for (const PageViewHandlerCallbacks& handler : handlers) {
    CallPlugIn(handler.OnDrawDocView, handler.owner, ToHandle<ZPD_DocView>(view->handle()),
               reinterpret_cast<ZPD_DeviceContext>(&dc));
  }
}

// ---- The person's input

void Host::ActivateTool(Tool* tool) {
  // The old tool's deactivate word runs before the new tool is looked at, because that call may
  // destroy the new tool. The new tool's handle is read first, so the check needs nothing from the
  // tool object.
  Tool* old = registries_.active_tool;
  if (tool == old) return;
  const uintptr_t handle = tool != nullptr ? tool->handle : 0;
  if (old != nullptr) {
    Event("tool deactivated " + old->name);
    // The callbacks are copied, because the call may destroy the tool that holds them.
    const ToolCallbacks callbacks = old->callbacks;
    CallPlugIn(callbacks.OnDeactivate, callbacks.owner);
  }
  // The tool may have been destroyed while the old one was leaving.
  void* alive = nullptr;
  // A tool whose handle is no longer live is dropped, and no tool becomes active.
  if (tool != nullptr && handles_.Find(handle, HandleKind::Tool, &alive) != HandleStatus::Ok) tool = nullptr;
  registries_.active_tool = tool;
  if (tool == nullptr) return;
  Event("tool activated " + tool->name);
  CallPlugIn(tool->callbacks.OnActivate, tool->callbacks.owner);
}

namespace {

// Gives the first handler with that name, or null.
template <class Record>
const Record* FindNamed(const std::vector<NamedHandler<Record>>& list, const std::string& name) {
  for (const auto& handler : list) {
    if (handler.name == name) return &handler.callbacks;
  }
  return nullptr;
}

// The callback of a table for one event; tables of tools, object handlers
// and capture handlers name the same events.
template <class Table, class Fn>
Fn EventCallback(const Table& table, MouseEvent event) {
  // Maps an event to the table's word. Only for a tool does a right-button release go to the
  // context-menu word; other tables use their own release word.
  switch (event) {
    case MouseEvent::LButtonDown: return table.OnLButtonDown;
    case MouseEvent::LButtonUp: return table.OnLButtonUp;
    case MouseEvent::LButtonDblClk: return table.OnLButtonDblClk;
    case MouseEvent::MouseMove: return table.OnMouseMove;
    case MouseEvent::RButtonDown: return table.OnRButtonDown;
    case MouseEvent::RButtonUp:
      if constexpr (std::is_same_v<Table, ToolCallbacks>) {
        // The system follows a right button's release with the context-menu
        // message, which a tool takes at word 16.
        return table.OnContextMenu;
      } else {
        return table.OnRButtonUp;
      }
  }
  return nullptr;
}

}  // namespace

// The script's keys and the held modifiers together set the three modifier keys on the desktop, so
// one that is in neither is released.
void Host::HoldModifiers(KeyModifiers keys) {
  keys = keys | held_modifiers_;
  desktop_.SetKeyDown(platform::VirtualKey::Shift, HasModifier(keys, KeyModifiers::Shift));
  desktop_.SetKeyDown(platform::VirtualKey::Control, HasModifier(keys, KeyModifiers::Control));
  desktop_.SetKeyDown(platform::VirtualKey::Alt, HasModifier(keys, KeyModifiers::Alt));
}

namespace {

// Sets whether a mouse event is being handled while it lives.
class MessageSource {
 public:
  // Saves the flag and sets it; the destructor restores the saved value, so a nested handler
  // leaves the outer one's value intact.
  MessageSource(bool* flag, bool mouse) : flag_(flag), saved_(*flag) { *flag = mouse; }
  ~MessageSource() { *flag_ = saved_; }
  MessageSource(const MessageSource&) = delete;
  MessageSource& operator=(const MessageSource&) = delete;

 private:
  bool* flag_;
  bool saved_;
};

}  // namespace

// Routes one mouse event, in order, to the document's capture handler, then a child window that
// holds the capture or focus or lies under the pointer, then an object handler that finds an
// object at the point, and finally the active tool. It returns whichever received it.
MouseReceiver Host::SendMouse(DocView* view, MouseEvent event, int32_t x, int32_t y, KeyModifiers keys) {
  const MessageSource source(&handling_mouse_, true);
  HoldModifiers(keys);
  desktop_.SetMessagePos(desktop_.ClientToScreen(view->window(), platform::Point{x, y}));
  // Button state persists across events, so each message carries the buttons still held. A double
  // click counts as a press.
  switch (event) {
    case MouseEvent::LButtonDown:
    case MouseEvent::LButtonDblClk: mouse_buttons_ |= platform::kMouseLeftButton; break;
    case MouseEvent::LButtonUp: mouse_buttons_ &= ~platform::kMouseLeftButton; break;
    case MouseEvent::RButtonDown: mouse_buttons_ |= platform::kMouseRightButton; break;
    case MouseEvent::RButtonUp: mouse_buttons_ &= ~platform::kMouseRightButton; break;
    case MouseEvent::MouseMove: break;
  }
  // The flags carry the held buttons plus Shift and Control; Alt is not passed as a mouse flag.
  keys = keys | held_modifiers_;
  uint32_t flags = mouse_buttons_;
  if (HasModifier(keys, KeyModifiers::Shift)) flags |= platform::kMouseShift;
  if (HasModifier(keys, KeyModifiers::Control)) flags |= platform::kMouseControl;

  PageView* page_view = view->PageViewAt(x, y);
  const ZPD_PageView pv = page_view != nullptr ? ToHandle<ZPD_PageView>(page_view->handle()) : nullptr;
  // A press on a page makes it the view's current page.
  if (page_view != nullptr && event != MouseEvent::MouseMove && event != MouseEvent::LButtonUp &&
      event != MouseEvent::RButtonUp) {
    view->pressed_page_view = page_view;
  }
  // A press elsewhere takes the activation from a child dialog (a popup
  // list closes then).
  if (event == MouseEvent::LButtonDown || event == MouseEvent::RButtonDown || event == MouseEvent::LButtonDblClk) {
    const platform::WindowHandle pressed = desktop_.WindowAt(view->window(), platform::Point{x, y});
    // The open dialogs are copied before the loop, because losing activation can close dialogs.
    const std::vector<platform::Dialog*> open = platform::Dialog::OpenDialogs();
    for (platform::Dialog* dialog : open) {
      // Checked again, because a dialog handled earlier may have closed this one.
      const auto& still = platform::Dialog::OpenDialogs();
      if (std::find(still.begin(), still.end(), dialog) == still.end()) continue;
      if (dialog->kind() == platform::DialogKind::Child && dialog->window() != pressed) dialog->LoseActivation();
    }
  }
  Document* document = view->document();
  // The capture comes first: it takes the mouse also over a shown child
  // window, such as the tip that follows the pointer during a drag.
  if (!document->capture_handler.empty()) {
    const CaptureHandlerCallbacks* capture = FindNamed(registries_.capture_handlers, document->capture_handler);
    // A capture that names an unregistered handler swallows the event, and nobody receives it.
    if (capture == nullptr) return MouseReceiver::Nobody;
    // The table is copied, because the call may change the registrations.
    const CaptureHandlerCallbacks table = *capture;
    CallPlugIn(EventCallback<CaptureHandlerCallbacks, ObjectMouseFn>(table, event), table.owner, pv,
               ToHandle<ZPD_PageObject>(document->capture_data), flags, x, y);
    return MouseReceiver::CaptureHandler;
  }

  // The window holding the platform's capture takes what the system sends:
  // the view's own window passes every event to its tool, another window
  // (a child such as the tip) takes its moves and presses.
  const platform::Point point{x, y};
  const platform::WindowHandle capture = desktop_.GetCapture();
  const bool captured = capture != nullptr && capture == view->window();
  // While a window holds the platform capture, it is the target whatever lies under the point.
  const platform::WindowHandle under = capture != nullptr ? capture : desktop_.WindowAt(view->window(), point);
  // A child that holds the capture or the keyboard focus (an editing view)
  // takes every left-button message and sets its cursor; another (the tip)
  // only moves and presses, its releases going on to the tool.
  const bool engaged = under != nullptr && (under == capture || under == desktop_.GetFocus());
  // The messages go to the view's window at the view's point. Right-button events send nothing
  // here, yet they still end up counted as taken by the child.
  if (under != nullptr && under != view->window() &&
      (engaged || event == MouseEvent::MouseMove || event == MouseEvent::LButtonDown)) {
    switch (event) {
      case MouseEvent::MouseMove:
        if (engaged) desktop_.SendSetCursor(view->window(), point);
        desktop_.SendMouseMove(view->window(), point, flags);
        break;
      case MouseEvent::LButtonDown: desktop_.SendLButtonDown(view->window(), point, flags); break;
      case MouseEvent::LButtonUp: desktop_.SendLButtonUp(view->window(), point, flags); break;
      case MouseEvent::LButtonDblClk: desktop_.SendLButtonDblClk(view->window(), point, flags); break;
      case MouseEvent::RButtonDown:
      case MouseEvent::RButtonUp: break;
    }
    return MouseReceiver::ChildWindow;
  }

  Tool* tool = registries_.active_tool;
  if (tool == nullptr) return MouseReceiver::Nobody;
  const ToolCallbacks tool_table = tool->callbacks;
  // Tracking means the tool says so, or the view's own window holds the capture. While tracking,
  // object handlers are skipped, and the tool takes events even off any page.
  const bool tracking = CallPlugIn(tool_table.IsTracking, tool_table.owner) != 0 || captured;
  if (!tracking && pv != nullptr && !tool->object_handler.empty()) {
    if (const ObjectHandlerCallbacks* found = FindNamed(registries_.object_handlers, tool->object_handler)) {
      const ObjectHandlerCallbacks table = *found;
      // The object handler is asked for an object at the point. Only a hit gives it the event; a
      // miss passes the event to the tool.
      const ZPD_PageObject object = CallPlugIn(table.FindAt, table.owner, pv, x, y);
      if (object != nullptr) {
        CallPlugIn(EventCallback<ObjectHandlerCallbacks, ObjectMouseFn>(table, event), table.owner, pv, object,
                   flags, x, y);
        return MouseReceiver::ObjectHandler;
      }
    }
  }
  // Off every page and not tracking, the event goes nowhere.
  if (pv == nullptr && !tracking) return MouseReceiver::Nobody;
  CallPlugIn(EventCallback<ToolCallbacks, ToolMouseFn>(tool_table, event), tool_table.owner, pv, flags, x, y);
  return MouseReceiver::Tool;
}

namespace {

// The host's accelerators of its Edit commands.
const char* AcceleratorCommand(uint32_t virtual_key, KeyModifiers keys) {
  // Control without Alt is required, and Shift is not checked, so Ctrl+Shift+C is still copy.
  if (!HasModifier(keys, KeyModifiers::Control) || HasModifier(keys, KeyModifiers::Alt)) return nullptr;
  switch (virtual_key) {
    case 'C': return "copy";
    case 'X': return "cut";
    case 'V': return "paste";
    default: return nullptr;
  }
}

}  // namespace

// Routes one key, in order, to the host accelerators on key-down, then a visible focus window that
// accepts the message, then the active tool when it answers non-zero, then the active document's
// selection handler.
KeyReceiver Host::SendKey(KeyEvent event, const KeyInfo& key, KeyModifiers keys) {
  const MessageSource source(&handling_mouse_, false);
  const platform::VirtualKey vk = static_cast<platform::VirtualKey>(key.virtual_key);
  // Read before the held keys are set: a modifier's own first key-down is no repeat.
  const bool was_down = desktop_.IsKeyDown(vk);
  keys = keys | held_modifiers_;
  HoldModifiers(keys);
  const bool up = event == KeyEvent::KeyUp;
  const uint32_t flags = KeyFlags(key, keys, was_down, up);
  // The key's own state changes only after the flags were built from the earlier state.
  desktop_.SetKeyDown(vk, !up);
  if (const char* command = up ? nullptr : AcceleratorCommand(key.virtual_key, keys)) {
    RunHostCommand(command);
    return KeyReceiver::Accelerator;
  }
  // A plug-in's window with the keyboard focus (an editing view in place of
  // the page view) takes the keys as the system sends them.
  if (const platform::WindowHandle focus = desktop_.GetFocus(); focus != nullptr && desktop_.IsVisible(focus)) {
    // A focus window that refuses the message passes the key on to the tool.
    if (up ? desktop_.SendKeyUp(key.virtual_key, flags) : desktop_.SendKeyDown(key.virtual_key, flags)) {
      return KeyReceiver::FocusWindow;
    }
  }
  if (Tool* tool = registries_.active_tool) {
    const ToolCallbacks table = tool->callbacks;
    // The repeat count is 1. A zero answer passes the key on to the selection handler.
    if (CallPlugIn(up ? table.OnKeyUp : table.OnKeyDown, table.owner, key.virtual_key, 1u, flags) != 0) {
      return KeyReceiver::Tool;
    }
  }
  Document* document = active_document_;
  if (document == nullptr || document->selection_handler.empty()) return KeyReceiver::Nobody;
  const SelectionHandlerCallbacks* handler = FindNamed(registries_.selection_handlers, document->selection_handler);
  if (handler == nullptr) return KeyReceiver::Nobody;
  const SelectionHandlerCallbacks table = *handler;
  DocView* view = document->current_view();
  const ZPD_DocView doc_view = view != nullptr ? ToHandle<ZPD_DocView>(view->handle()) : nullptr;
  // The selection handler's words take the view, then the repeat count, then the key, an order
  // different from the tool's.
  CallPlugIn(up ? table.OnKeyUp : table.OnKeyDown, table.owner, doc_view, 1u, key.virtual_key, flags);
  return KeyReceiver::SelectionHandler;
}

KeyReceiver Host::PressModifier(KeyModifiers key, bool down) {
  // The held set changes before the key is sent, so the event carries the new state. For example,
  // holding Shift and then pressing Control holds both.
  held_modifiers_ = down ? held_modifiers_ | key : Without(held_modifiers_, key);
  return SendKey(down ? KeyEvent::KeyDown : KeyEvent::KeyUp, ModifierKey(key));
}

// A name made only of digits runs the numbered command. Any other name must be one of the Edit
// words below, handled by the active document's selection handler. An unknown name gives false. A
// known word gives true even when there is no selection or it is disabled, and the event tells
// why.
bool Host::RunHostCommand(const std::string& name) {
  const MessageSource source(&handling_mouse_, false);
  char* end = nullptr;
  const unsigned long id = std::strtoul(name.c_str(), &end, 10);
  // The text must be non-empty, fully consumed and not start with a minus. So "12" runs command
  // 12, while "12a" and "-1" fall through to the word list.
  if (!name.empty() && end != nullptr && *end == '\0' && name[0] != '-') {
    return RunNumberedCommand(static_cast<int32_t>(id));
  }
  using Can = int (*)(void*);
  using Run = void (*)(void*);
  struct Word {
    const char* name;
    Can SelectionHandlerCallbacks::*can;
    Run SelectionHandlerCallbacks::*run;
  };
  // Each word pairs an ask word with a run word as member pointers. Paste has none to run here,
  // because its call also takes the document.
  static constexpr Word kWords[] = {
      {"selectall", &SelectionHandlerCallbacks::CanSelectAll, &SelectionHandlerCallbacks::SelectAll},
      {"selectnone", &SelectionHandlerCallbacks::CanSelectNone, &SelectionHandlerCallbacks::SelectNone},
      {"delete", &SelectionHandlerCallbacks::CanDelete, &SelectionHandlerCallbacks::Delete},
      {"copy", &SelectionHandlerCallbacks::CanCopy, &SelectionHandlerCallbacks::Copy},
      {"cut", &SelectionHandlerCallbacks::CanCut, &SelectionHandlerCallbacks::Cut},
      {"paste", &SelectionHandlerCallbacks::CanPaste, nullptr},
  };
  const Word* word = nullptr;
  for (const Word& w : kWords) {
    if (name == w.name) word = &w;
  }
  if (word == nullptr) return false;
  Document* document = active_document_;
  const SelectionHandlerCallbacks* handler =
      document != nullptr && !document->selection_handler.empty()
          ? FindNamed(registries_.selection_handlers, document->selection_handler)
          : nullptr;
  if (handler == nullptr) {
    Event("command " + name + ": no selection");
    return true;
  }
  const SelectionHandlerCallbacks table = *handler;
  // While a button is held the host asks whether the selection is in the
  // middle of a gesture; a busy selection takes none of its commands.
  if (mouse_buttons_ != 0 && table.IsBusy != nullptr && CallPlugIn(table.IsBusy, table.owner) != 0) {
    Event("command " + name + ": busy");
    return true;
  }
  // A missing ask word counts as disabled.
  const Can can = table.*(word->can);
  if (can == nullptr || CallPlugIn(can, table.owner) == 0) {
    Event("command " + name + ": disabled");
    return true;
  }
  if (word->run != nullptr) {
    if (const Run run = table.*(word->run)) CallPlugIn(run, table.owner);
  } else if (table.Paste != nullptr) {
    CallPlugIn(table.Paste, table.owner, ToHandle<ZPD_Document>(document->handle()));
  }
  Event("command " + name + ": ran");
  return true;
}

// A numbered command goes only to the pane the active document shows. It is asked with -1 for the
// state through a temporary command-state handle, and, while still enabled, offered with 0. The
// handle is destroyed afterwards, so any later use is reported.
bool Host::RunNumberedCommand(int32_t id) {
  const std::string named = "command " + std::to_string(id);
  Document* document = active_document_;
  const ViewPaneCallbacks* shown =
      document != nullptr ? registries_.image_editing.ShownPane(document->handle()) : nullptr;
  if (shown != nullptr && shown->OnCommand != nullptr) {
    // The pane the document shows filters the host's commands: asked for the
    // state first (a disabled command does not run), then offered the command.
    const ViewPaneCallbacks pane = *shown;
    const auto document_handle = ToHandle<ZPD_Document>(document->handle());
    int32_t enabled = 1;
    // The state points at the local flag, which starts at 1 until the pane clears it.
    const uintptr_t state = handles_.Add(HandleKind::CommandState, &enabled, HandleOwner::Host, "command state");
    const auto state_handle = ToHandle<ZPD_CommandState>(state);
    CallPlugIn(pane.OnCommand, pane.owner, document_handle, id, -1, state_handle);
    const bool ran = enabled != 0 && CallPlugIn(pane.OnCommand, pane.owner, document_handle, id, 0, state_handle) != 0;
    handles_.Destroy(state);
    if (enabled == 0) {
      Event(named + ": disabled by the view pane");
      return true;
    }
    if (ran) {
      Event(named + ": ran in the view pane");
      return true;
    }
  }
  // Every path returns true; the events tell which way the command went.
  Event(named + ": no command filter took it");
  return true;
}

void Host::SendWheel(int32_t delta, KeyModifiers keys) {
  const MessageSource source(&handling_mouse_, true);
  HoldModifiers(keys);
  Document* document = active_document_;
  DocView* view = document != nullptr ? document->current_view() : nullptr;
  const std::string named = "wheel " + std::to_string(delta);
  // With no active document or current view, the wheel is only logged.
  if (view == nullptr) {
    Event(named + ": no view");
    return;
  }
  keys = keys | held_modifiers_;
  uint32_t flags = mouse_buttons_;
  if (HasModifier(keys, KeyModifiers::Shift)) flags |= platform::kMouseShift;
  if (HasModifier(keys, KeyModifiers::Control)) flags |= platform::kMouseControl;
  // The frame offers the wheel to the pane the document shows first.
  if (const ViewPaneCallbacks* shown = registries_.image_editing.ShownPane(document->handle())) {
    const ViewPaneCallbacks pane = *shown;
    if (CallPlugIn(pane.OnMouseWheel, pane.owner, ToHandle<ZPD_Document>(document->handle()), flags, delta) != 0) {
      Event(named + ": taken by the view pane");
      return;
    }
  }
  // Then the window under the pointer takes it, or else the one with the
  // keyboard focus.
  const platform::Point point = desktop_.ScreenToClient(view->window(), desktop_.MessagePos());
  platform::WindowHandle under = desktop_.WindowAt(view->window(), point);
  // Over the view's own window, the wheel goes to a visible focus window other than the view.
  // Otherwise the host's view takes it and nothing is sent.
  if (under == view->window()) {
    const platform::WindowHandle focus = desktop_.GetFocus();
    if (focus != nullptr && focus != view->window() && desktop_.IsVisible(focus)) {
      desktop_.SendMouseWheel(focus, desktop_.ScreenToClient(focus, desktop_.MessagePos()), delta, flags);
      Event(named + ": to the window with the focus");
      return;
    }
    Event(named + ": to the host's view");
    return;
  }
  // Over a child window, the wheel is sent to the view's window at the view's point.
  desktop_.SendMouseWheel(view->window(), point, delta, flags);
  Event(named + ": to the window under the pointer");
}

// Characters go only to an active tool that has a char word, with repeat count 1.
KeyReceiver Host::SendChar(uint32_t character, uint32_t flags) {
  Tool* tool = registries_.active_tool;
  if (tool == nullptr || tool->callbacks.OnChar == nullptr) return KeyReceiver::Nobody;
  const ToolCallbacks table = tool->callbacks;
  CallPlugIn(table.OnChar, table.owner, character, 1u, flags);
  return KeyReceiver::Tool;
}

// ---- Bitmap devices

int32_t BitmapBytesPerPixel(int32_t format) {
  // Bytes per pixel of the formats the host knows; any other format gives 0.
  switch (format) {
    case 24: return 3;
    case 32: return 4;
    case 264: return 1;
    case 544: return 4;
    default: return 0;
  }
}

namespace {

// A record of live bitmaps and the largest byte total seen, shared across the process under its
// mutex.
struct BitmapLedger {
  std::mutex lock;
  std::unordered_set<const HostBitmap*> live;
  int64_t peak_bytes = 0;
};
// A function-local static, made on first use.
BitmapLedger& Ledger() {
  static BitmapLedger ledger;
  return ledger;
}
// The bytes grow only as pixels are given to a live bitmap and fall only as
// one goes, so the sum just before each goes (and now) finds the peak.
int64_t LiveBytes(const BitmapLedger& ledger) {
  int64_t sum = 0;
  for (const HostBitmap* bitmap : ledger.live) sum += static_cast<int64_t>(bitmap->pixels.size());
  return sum;
}

}  // namespace

// Each tally registers its bitmap for as long as the tally lives.
BitmapTally::BitmapTally(const HostBitmap* owner) : owner_(owner) {
  BitmapLedger& ledger = Ledger();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.live.insert(owner_);
}

BitmapTally::~BitmapTally() {
  BitmapLedger& ledger = Ledger();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.peak_bytes = std::max(ledger.peak_bytes, LiveBytes(ledger));
  ledger.live.erase(owner_);
}

// The current total also goes into the peak, so the reported peak is never below the live bytes.
BitmapMemory CountBitmapMemory() {
  BitmapLedger& ledger = Ledger();
  std::lock_guard<std::mutex> hold(ledger.lock);
  BitmapMemory memory;
  memory.live_bitmaps = static_cast<int64_t>(ledger.live.size());
  memory.live_bytes = LiveBytes(ledger);
  ledger.peak_bytes = std::max(ledger.peak_bytes, memory.live_bytes);
  memory.peak_bytes = ledger.peak_bytes;
  return memory;
}

// The peak restarts from the bytes live now, not from zero.
void ResetBitmapPeak() {
  BitmapLedger& ledger = Ledger();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.peak_bytes = LiveBytes(ledger);
}

HostBitmap::HostBitmap(const HostBitmap& other)
    : PlugInObject(other),
      width(other.width),
      height(other.height),
      format(other.format),
      pixels(other.pixels),
      palette(other.palette),
      surface(other.surface) {}

BitmapDevice::BitmapDevice() = default;
BitmapDevice::~BitmapDevice() = default;

// A document not open here is ignored. While the plug-in can be called, open edits end and
// page-view handlers hear of the close. Then the undo list closes, and the watcher gets the counts
// of events and message boxes from before the close.
void Host::CloseDocument(Document* document) {
  auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
  if (it == documents_.end()) return;
  const size_t first_event = events_.size();
  const size_t first_message_box = message_boxes_.shown().size();
  if (CanCallPlugIn()) {
    EndOpenEdits(document, "closing");
    for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
      CallPlugIn(handler.OnDocumentWillClose, handler.owner, ToHandle<ZPD_Document>(document->handle()));
    }
  }
  document->undo.Close();
  Event("document closed: " + document->name());
  if (closing_watcher_) closing_watcher_(DocumentClosing{*document, first_event, first_message_box});
  // The document is moved out first, so it stays alive until the call ends after the list entry is
  // erased.
  std::unique_ptr<Document> closing = std::move(*it);
  documents_.erase(it);
  if (active_document_ == document) {
    active_document_ = nullptr;
    // The last opened document becomes active, except while CloseAllDocuments runs.
    if (!closing_all_ && !documents_.empty()) SetActiveDocument(documents_.back().get());
  }
}

void Host::EndOpenEdits(Document* document, const std::string& why) {
  if (document == nullptr || !CanCallPlugIn()) return;
  const DocumentCallbackProc callback = document->document_callback;
  if (callback == nullptr) return;
  // The callback is cleared before it is called, so it runs at most once even if this is reached
  // again during the call.
  document->document_callback = nullptr;
  Event("document callback before " + why + " " + document->name());
  CallPlugIn(callback, document->document_callback_data);
  // The editor has closed: its passing steps go with it.
  document->undo.DropPassingSteps();
}

void Host::CloseAllDocuments() {
  closing_all_ = true;
  // The active document is cleared first, so no closing document passes activation on. Documents
  // close from the back.
  active_document_ = nullptr;
  while (!documents_.empty()) CloseDocument(documents_.back().get());
  closing_all_ = false;
}

uintptr_t Host::AddLooseObject(std::unique_ptr<PageObject> object) {
  const uintptr_t handle = object->GiveHandle(&handles_, HandleOwner::PlugIn);
  // The owner is also set on the table, so the handle counts as the plug-in's whatever GiveHandle
  // gave.
  handles_.SetOwner(handle, HandleOwner::PlugIn);
  loose_objects_[handle] = std::move(object);
  return handle;
}

// Hands the object back to the caller and forgets it; null for a handle that is not loose.
std::unique_ptr<PageObject> Host::TakeLooseObject(uintptr_t handle) {
  auto it = loose_objects_.find(handle);
  if (it == loose_objects_.end()) return nullptr;
  std::unique_ptr<PageObject> object = std::move(it->second);
  loose_objects_.erase(it);
  return object;
}

uintptr_t Host::ColorSpaceHandle(int32_t family) {
  // Family 0 gets no handle. Any other family gets one space, made on first request with a
  // host-owned handle.
  if (family == 0) return 0;
  auto& space = color_spaces_[family];
  if (!space) {
    space = std::make_unique<ColorSpaceObject>();
    space->family = family;
    space->handle = handles_.Add(HandleKind::ColorSpace, space.get(), HandleOwner::Host,
                                 "colour space of family " + std::to_string(family));
  }
  return space->handle;
}

uintptr_t Host::FontHandle(const std::string& name) { return FontHandle(nullptr, name); }

uintptr_t Host::FontHandle(const std::shared_ptr<const FontTable>& table, const std::string& name) {
  const FontDesc* desc = table ? table->Find(name) : nullptr;
  // Fonts are keyed by table and name. A name missing from the table uses the default description,
  // keyed with a null table, so all such requests share one font.
  auto& font = fonts_[{desc != nullptr ? table.get() : nullptr, name}];
  if (!font) {
    font = std::make_unique<FontObject>();
    font->name = name;
    if (desc != nullptr) font->table = table;  // kept alive while its font lives
    font->font = std::make_unique<HostFont>(desc != nullptr ? *desc : DefaultFontDesc(name));
    font->handle = handles_.Add(HandleKind::Font, font.get(), HandleOwner::Host, "font " + name);
  }
  return font->handle;
}

uintptr_t Host::TextFontHandle(const TextData& text) {
  void* found = nullptr;
  // A live font handle already on the text is reused.
  if (text.font_handle != 0 && handles_.Find(text.font_handle, HandleKind::Font, &found) == HandleStatus::Ok) {
    return text.font_handle;
  }
  if (!text.own_font) return FontHandle(text.font_table, text.font);
  // A font with its own description is keyed by that description's JSON text, so equal
  // descriptions share one font.
  auto& font = described_fonts_[FontDescToJson(*text.own_font).dump()];
  if (!font) {
    font = std::make_unique<FontObject>();
    font->name = text.own_font->base;
    font->font = std::make_unique<HostFont>(*text.own_font);
    font->handle = handles_.Add(HandleKind::Font, font.get(), HandleOwner::Host, "font " + font->name);
  }
  return font->handle;
}

// A page record (pushed with flag 0) acts on the page as its snapshots left
// it; an editor that holds an object out of the page is told first, through
// the document callback, so that it puts its work back before the record
// runs. Steps of the open editor (flag 1) are its own and run as they are.
bool Host::EndEditingBefore(Document* document, bool undo) {
  const auto& steps = document->undo.steps();
  const size_t done = document->undo.done_count();
  // The step an undo or a redo would run: done - 1 for an undo, done for a redo.
  const size_t next = undo ? done - 1 : done;
  // With nothing done yet, an open edit holds the only change an Undo can
  // take back: the edit ends first, and the Undo takes what it recorded.
  const bool first = undo && done == 0;
  // Outside the first-undo case, having no step to run, or a next step that belongs to the editor
  // (flag not 0), means no callback.
  if (!first && ((undo ? done == 0 : done >= steps.size()) || steps[next].flag != 0)) return false;
  const DocumentCallbackProc callback = document->document_callback;
  if (callback == nullptr || !CanCallPlugIn()) return false;
  Event(first ? std::string("document callback before an undo with no step done")
              : "document callback before a page record is " + std::string(undo ? "undone" : "redone"));
  CallPlugIn(callback, document->document_callback_data);
  document->undo.DropPassingSteps();
  return true;
}

bool Host::Undo(Document* document) {
  if (document == nullptr) return false;
  // The editor ends first whatever the answer, and then the undo list decides.
  EndEditingBefore(document, true);
  return document->undo.Undo();
}

bool Host::Redo(Document* document) {
  if (document == nullptr) return false;
  // The editor's own record, pushed as it ended, cuts the redo branch: the
  // redo then did what there was to do.
  const bool told = EndEditingBefore(document, false);
  return document->undo.Redo() || told;
}

// ---- Property panel

bool Host::QueryProvider(int32_t provider_id, PanelContents* contents) {
  if (!panel_) return false;
  auto it = std::find_if(panel_->providers.begin(), panel_->providers.end(),
                         [&](const PropertyProvider& p) { return p.id == provider_id; });
  if (it == panel_->providers.end()) return false;
  const PropertyProvider provider = *it;  // the calls below may change the panel
  const PropertyProviderCallbacks& c = provider.callbacks;
  *contents = PanelContents{};
  contents->document = FromHandle(CallPlugIn(c.GetDocument, c.owner));
  contents->count = CallPlugIn(c.CountObjects, c.owner);
  // The panel asks for each object; a count beyond any page's is not believed.
  constexpr int32_t kMostObjects = 100000;
  // At most 100000 objects are fetched, and a negative count fetches none.
  for (int32_t i = 0; i < std::min(contents->count, kMostObjects); ++i) {
    contents->objects.push_back(FromHandle(CallPlugIn(c.GetObject, c.owner, i)));
  }
  // Type names and the title come back through temporary host strings, which are deleted once
  // read.
  const uintptr_t names = NewByteStringArray();
  CallPlugIn(c.GetTypeNames, c.owner, ToHandle<ZPD_ByteStringArray>(names));
  contents->type_names = *ByteStringArrayItems(names);
  DeleteHostString(names);
  contents->can_edit = CallPlugIn(c.CanEdit, c.owner);
  const uintptr_t title = NewWideString();
  CallPlugIn(c.GetTitle, c.owner, ToHandle<ZPD_WideString>(title));
  contents->title = *WideStringText(title);
  DeleteHostString(title);
  return true;
}

// ---- Host strings

uintptr_t Host::NewWideString() {
  // Wide strings belong to the host and stay in wide_strings_ until DeleteHostString.
  wide_strings_.push_back(std::make_unique<WideStringObject>());
  return handles_.Add(HandleKind::WideString, wide_strings_.back().get(), HandleOwner::Host, "wide string");
}

// Null unless the handle is a live wide string.
const std::u16string* Host::WideStringText(uintptr_t handle) const {
  void* object = nullptr;
  if (handles_.Find(handle, HandleKind::WideString, &object) != HandleStatus::Ok) return nullptr;
  return &static_cast<WideStringObject*>(object)->text;
}

uintptr_t Host::NewByteStringArray() {
  byte_string_arrays_.push_back(std::make_unique<ByteStringArrayObject>());
  return handles_.Add(HandleKind::ByteStringArray, byte_string_arrays_.back().get(), HandleOwner::Host,
                      "byte-string array");
}

const std::vector<std::string>* Host::ByteStringArrayItems(uintptr_t handle) const {
  void* object = nullptr;
  if (handles_.Find(handle, HandleKind::ByteStringArray, &object) != HandleStatus::Ok) return nullptr;
  return &static_cast<ByteStringArrayObject*>(object)->items;
}

// Destroys the handle and frees the object from whichever list holds it. An unknown or already
// destroyed handle does nothing.
void Host::DeleteHostString(uintptr_t handle) {
  const HandleTable::Entry* entry = handles_.Lookup(handle);
  if (entry == nullptr || entry->object == nullptr) return;
  const void* object = entry->object;
  handles_.Destroy(handle);
  auto erase = [object](auto* list) {
    list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == object; }),
                list->end());
  };
  erase(&wide_strings_);
  erase(&byte_string_arrays_);
}

}  // namespace hostsim
