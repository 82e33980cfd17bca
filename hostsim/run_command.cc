#include "hostsim/run_command.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <utility>

#include "hostsim/clipboard_actions.h"
#include "hostsim/dialog_actions.h"
#include "hostsim/document_json.h"
#include "hostsim/format_bar_use.h"
#include "hostsim/page_images.h"
#include "hostsim/property_pane.h"
#include "hostsim/script.h"
#include "hostsim/ui_use.h"
#include "platform/device_context.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

size_t Words(size_t bytes) { return bytes / sizeof(void*); }

// Documents and scripts are JSON text; one past this is refused, not read.
constexpr uint64_t kMaxInputFileBytes = 256u << 20;

bool ReadFile(const std::string& path, const char* what, std::string* text, std::ostream& err) {
  std::string error;
  switch (platform::ReadWholeFile(path, kMaxInputFileBytes, text, &error)) {
    case platform::ReadResult::Ok: return true;
    case platform::ReadResult::Missing: err << "hostsim: " << what << " " << path << " does not exist\n"; return false;
    case platform::ReadResult::Failed:
      err << "hostsim: cannot read " << what << " " << path << ": " << error << "\n";
      return false;
  }
  return false;
}

json MessageBoxesToJson(Host& host) {
  json list = json::array();
  for (const MessageBoxRecord& box : host.message_boxes().shown()) {
    list.push_back({{"text", platform::Utf8FromUtf16(box.text)},
                    {"caption", platform::Utf8FromUtf16(box.caption)},
                    {"type", box.type},
                    {"answer", box.answer},
                    {"scripted", box.scripted}});
  }
  return list;
}

json PopupItemsToJson(const std::vector<PopupMenuItemRecord>& items) {
  json list = json::array();
  for (const PopupMenuItemRecord& item : items) {
    if (item.kind == platform::MenuItemKind::Separator) {
      list.push_back({{"separator", true}});
      continue;
    }
    json entry = {{"text", platform::Utf8FromUtf16(item.text)}};
    if (item.kind == platform::MenuItemKind::Command) entry["command"] = item.command;
    entry["grey"] = item.grayed;
    entry["checked"] = item.checked;
    if (item.kind == platform::MenuItemKind::Popup) entry["items"] = PopupItemsToJson(item.items);
    list.push_back(std::move(entry));
  }
  return list;
}

json PopupMenusToJson(Host& host) {
  json list = json::array();
  for (const PopupMenuRecord& menu : host.popup_menus().shown()) {
    list.push_back({{"items", PopupItemsToJson(menu.items)},
                    {"position", {menu.position.x, menu.position.y}},
                    {"choice", menu.choice != 0 ? json(menu.choice) : json("dismissed")},
                    {"scripted", menu.scripted}});
  }
  return list;
}

json UndoToJson(const Document& document) {
  json list = json::array();
  const auto& steps = document.undo.steps();
  for (size_t i = 0; i < steps.size(); ++i) {
    list.push_back({{"title", platform::Utf8FromUtf16(steps[i].title)}, {"done", i < document.undo.done_count()}});
  }
  return list;
}

// Where the document holds an object: [page, index], the index counted from
// the bottom of the page's list; null when none of its pages holds it.
json PlaceOf(const Document& document, uintptr_t object) {
  const auto& pages = document.pages();
  for (size_t p = 0; p < pages.size(); ++p) {
    size_t index = 0;
    for (const ObjectList::Slot& slot : pages[p]->slots()) {
      if (slot.object->handle == object) return json::array({p, index});
      ++index;
    }
  }
  return nullptr;
}

// The index of the page shown by a page view of the document; null for none.
json PageOfPageView(const Document& document, uintptr_t page_view) {
  for (const auto& view : document.views()) {
    for (const auto& shown : view->page_views()) {
      if (shown->handle() != page_view) continue;
      const auto& pages = document.pages();
      for (size_t p = 0; p < pages.size(); ++p) {
        if (pages[p].get() == shown->page()) return p;
      }
    }
  }
  return nullptr;
}

// The selection as the host sees it: the objects the property panel's
// provider names for this document (null without a panel or a provider that
// answers for it); the focus: the handler that made its selection current in
// the document and the page of the page view it gave (null when none did).
void AddSelection(Host& host, const Document& document, json* out) {
  json selection = nullptr;
  if (PropertyPanel* panel = host.property_panel()) {
    const std::vector<PropertyProvider> providers = panel->providers;
    for (const PropertyProvider& provider : providers) {
      PanelContents contents;
      if (!host.QueryProvider(provider.id, &contents) || contents.document != document.handle()) continue;
      selection = json::array();
      for (uintptr_t object : contents.objects) selection.push_back(PlaceOf(document, object));
      break;
    }
  }
  (*out)["selection"] = std::move(selection);
  (*out)["focus"] = document.selection_handler.empty()
                        ? json(nullptr)
                        : json{{"handler", document.selection_handler},
                               {"page", PageOfPageView(document, document.selection_data)}};
}

}  // namespace

json RegistrationsToJson(Host& host) {
  const Registries& r = host.registries();
  json tools = json::array();
  for (const auto& tool : r.tools) {
    json t = {{"name", tool->name}, {"registered", tool->registered}, {"words", Words(sizeof(ToolCallbacks))}};
    if (!tool->object_handler.empty()) t["objectHandler"] = tool->object_handler;
    if (!tool->selection_handler.empty()) t["selectionHandler"] = tool->selection_handler;
    tools.push_back(std::move(t));
  }
  auto named = [](const auto& list, size_t bytes) {
    json out = json::array();
    for (const auto& handler : list) out.push_back({{"name", handler.name}, {"words", Words(bytes)}});
    return out;
  };
  auto unnamed = [](size_t count, size_t bytes) {
    json out = json::array();
    for (size_t i = 0; i < count; ++i) out.push_back({{"words", Words(bytes)}});
    return out;
  };
  json handlers = {
      {"object", named(r.object_handlers, sizeof(ObjectHandlerCallbacks))},
      {"selection", named(r.selection_handlers, sizeof(SelectionHandlerCallbacks))},
      {"capture", named(r.capture_handlers, sizeof(CaptureHandlerCallbacks))},
      {"pageView", unnamed(r.page_view_handlers.size(), sizeof(PageViewHandlerCallbacks))},
      {"appEvent", unnamed(r.app_event_handlers.size(), sizeof(AppEventCallbacks))},
  };
  json panel = nullptr;
  if (PropertyPanel* p = host.property_panel()) {
    json providers = json::array();
    for (const PropertyProvider& provider : p->providers) {
      providers.push_back({{"id", provider.id}, {"words", Words(sizeof(PropertyProviderCallbacks))}});
    }
    panel = {{"providers", std::move(providers)}, {"pages", p->pages.size()}};
  }
  const ImageEditing& editing = r.image_editing;
  json panes = json::array();
  for (size_t i = 0; i < editing.view_panes.size(); ++i) {
    const ViewPaneCallbacks& pane = editing.view_panes[i];
    const char* name = host.CallPlugIn(pane.GetName, pane.owner);
    panes.push_back({{"name", name != nullptr ? name : ""},
                     {"registered", static_cast<bool>(editing.pane_registered[i])},
                     {"words", Words(sizeof pane)}});
  }
  return {{"tools", std::move(tools)},
          {"handlers", std::move(handlers)},
          {"propertyPanel", std::move(panel)},
          {"viewPanes", std::move(panes)},
          {"panels", unnamed(editing.panels.size(), sizeof(PanelCallbacks))}};
}

// The image editor's side of the host: the pane the active document shows,
// its editing state, the frame's states and the panels shown.
json ImageEditingToJson(Host& host) {
  const ImageEditing& editing = host.registries().image_editing;
  Document* document = host.active_document();
  json pane = nullptr;
  bool document_editing = false;
  if (document != nullptr) {
    if (const ViewPaneCallbacks* shown = editing.ShownPane(document->handle())) {
      const char* name = host.CallPlugIn(shown->GetName, shown->owner);
      pane = name != nullptr ? json(name) : json("");
    }
    const auto found = editing.documents.find(document->handle());
    document_editing = found != editing.documents.end() && found->second.editing;
  }
  json host_panels = json::array();
  for (const auto& panel : editing.host_panels) {
    host_panels.push_back({{"name", panel->name}, {"visible", panel->visible}});
  }
  return {{"viewPane", std::move(pane)},         {"documentEditing", document_editing},
          {"layoutState", editing.layout_state}, {"frameState", editing.frame_state},
          {"frameZoom", editing.frame_zoom},     {"pageWindowState", editing.page_window_state},
          {"shownPanels", editing.shown_panels}, {"hostPanels", std::move(host_panels)}};
}

std::string DescribeRegistrations(Host& host) {
  std::ostringstream out;
  const Registries& r = host.registries();
  out << "plug-in \"" << host.plugin_name() << "\"\n";
  out << "tools:\n";
  for (const auto& tool : r.tools) {
    out << "  " << tool->name;
    if (!tool->object_handler.empty()) out << "  object handler " << tool->object_handler;
    if (!tool->selection_handler.empty()) out << "  selection handler " << tool->selection_handler;
    out << "\n";
  }
  out << "handlers:\n";
  for (const auto& h : r.object_handlers)
    out << "  object handler " << h.name << " (" << Words(sizeof h.callbacks) << " words)\n";
  for (const auto& h : r.selection_handlers)
    out << "  selection handler " << h.name << " (" << Words(sizeof h.callbacks) << " words)\n";
  for (const auto& h : r.capture_handlers)
    out << "  capture handler " << h.name << " (" << Words(sizeof h.callbacks) << " words)\n";
  for (size_t i = 0; i < r.page_view_handlers.size(); ++i)
    out << "  page-view handler (" << Words(sizeof(PageViewHandlerCallbacks)) << " words)\n";
  for (size_t i = 0; i < r.app_event_handlers.size(); ++i)
    out << "  application-event handler (" << Words(sizeof(AppEventCallbacks)) << " words)\n";
  if (PropertyPanel* panel = host.property_panel()) {
    for (const PropertyProvider& provider : panel->providers) out << "  property provider " << provider.id << "\n";
    if (!panel->pages.empty()) out << "  property pages: " << panel->pages.size() << "\n";
  }
  return out.str();
}

namespace {

// A script saved with a UTF-8 byte-order mark reads as one without, as the
// document does.
void DropByteOrderMark(std::string* text) {
  if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
}

// The document and what the run did to it, as the result lists them. A
// script that closes the document takes them as the close left it.
struct DocumentResult {
  json fields;  // "document", "undo" and, after a close, "closed"
  bool taken = false;
  bool images_failed = false;
};

json ClosingToJson(Host& host, const Host::DocumentClosing& closing) {
  json events = json::array();
  for (size_t i = closing.first_event; i < host.events().size(); ++i) events.push_back(host.events()[i]);
  json boxes = MessageBoxesToJson(host);
  boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(std::min(closing.first_message_box, boxes.size())));
  return {{"name", closing.document.name()}, {"events", std::move(events)}, {"messageBoxes", std::move(boxes)}};
}

// The outputs named beside the inputs: none may be one of them. "-" (the
// standard output) is no file.
bool CheckOutputs(const RunOptions& options, RunInputs* inputs, std::ostream& err) {
  inputs->Add("document", options.doc);
  if (!options.script.empty()) inputs->Add("script", options.script);
  inputs->Add("plug-in", options.plugin);
  std::string why;
  for (const auto& [flag, path] : {std::pair{"--out", &options.out}, std::pair{"--png", &options.png}}) {
    if (path->empty() || *path == "-") continue;
    if (!inputs->MayWrite(*path, &why)) {
      err << "hostsim: " << flag << " " << why << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int RunHostsim(const RunOptions& options, std::ostream& out, std::ostream& err) {
  std::string doc_text, script_text, error;
  RunInputs inputs;
  if (!CheckOutputs(options, &inputs, err)) return kRunBadInput;
  if (!ReadFile(options.doc, "document", &doc_text, err)) return kRunBadInput;
  if (!options.script.empty() && !ReadFile(options.script, "script", &script_text, err)) return kRunBadInput;
  DropByteOrderMark(&script_text);
  json doc_json;
  if (!ParseJsonText(doc_text, &doc_json, &error)) {
    err << "hostsim: " << options.doc << " is not JSON: " << error << "\n";
    return kRunBadInput;
  }
  std::vector<ScriptAction> actions;
  if (!ParseScript(script_text, &actions, &error)) {
    err << "hostsim: " << options.script << ": " << error << "\n";
    return kRunBadInput;
  }
  HostOptions host_options;
  if (!ReadHostOptions(doc_json, &host_options, &error)) {
    err << "hostsim: " << options.doc << ": " << error << "\n";
    return kRunBadInput;
  }

  Host host(host_options);
  host.inputs() = inputs;
  if (!ApplyHostSettings(doc_json, &host, &error)) {
    err << "hostsim: " << options.doc << ": " << error << "\n";
    return kRunBadInput;
  }
  // Without the plug-in or the document there is no result to write: the
  // file named by --out (the document itself, perhaps) is left as it is.
  if (!host.LoadPlugIn(options.plugin)) {
    for (const std::string& fault : host.errors()) err << "hostsim: plug-in fault: " << fault << "\n";
    err << "hostsim: no result written: the plug-in did not load\n";
    return kRunPlugInFaults;
  }
  Document* document = nullptr;
  const std::string name = options.doc.substr(options.doc.find_last_of('/') + 1);
  const size_t slash = options.doc.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : options.doc.substr(0, slash);
  std::vector<std::string> image_files;
  if (!LoadDocument(doc_json, name, &host, &document, &error) ||
      !DecodePageImages(document, folder, &error, &image_files)) {
    err << "hostsim: " << options.doc << ": " << error << "\n";
    err << "hostsim: no result written: the document did not load\n";
    host.UnloadPlugIn();
    return kRunBadInput;
  }
  for (const std::string& file : image_files) host.inputs().Add("page image", file);

  json result;
  int code = kRunClean;
  DocumentResult taken;
  std::vector<std::string> written;
  // Takes the document as the result holds it, while it is still open.
  auto take_document = [&](const Document& doc, bool closed) {
    if (!options.images.empty() && !WritePageImages(doc, options.images, host.inputs(), &written, &error)) {
      err << "hostsim: " << error << "\n";
      taken.images_failed = true;
    }
    taken.fields["document"] = DocumentToJson(doc);
    if (closed) {
      taken.fields["document"]["selection"] = nullptr;
      taken.fields["document"]["focus"] = nullptr;
    } else {
      AddSelection(host, doc, &taken.fields["document"]);
    }
    taken.fields["undo"] = UndoToJson(doc);
    taken.taken = true;
  };
  // A script's `close` frees the document: the result is taken as it closes.
  host.WatchClosingDocuments([&](const Host::DocumentClosing& closing) {
    if (&closing.document != document || taken.taken) return;
    take_document(closing.document, true);
    taken.fields["closed"] = ClosingToJson(host, closing);
  });
  host.SetActiveDocument(document);
  if (!RunScript(actions, &host, &error)) {
    err << "hostsim: " << options.script << ": " << error << "\n";
    code = kRunBadInput;
  }
  if (!options.png.empty() && !host.WritePicture(options.png, &error)) {
    err << "hostsim: " << error << "\n";
    code = kRunBadInput;
  }
  // The run ends as the host ends its work on a document: open edits
  // close their own way before the result is taken.
  std::vector<Document*> open;
  for (const auto& each : host.documents()) open.push_back(each.get());
  for (Document* each : open) host.EndOpenEdits(each, "ending the run with");
  // A tool still tracking (a shape being drawn) is left, as the host
  // leaves it when it ends its work: the shape is committed as leaving
  // the tool commits it.
  const json active_tool = host.active_tool() != nullptr ? json(host.active_tool()->name) : json(nullptr);
  if (const Tool* tool = host.active_tool()) {
    const ToolCallbacks callbacks = tool->callbacks;
    if (callbacks.IsTracking != nullptr && host.CallPlugIn(callbacks.IsTracking, callbacks.owner) != 0) {
      host.ActivateTool(nullptr);
      for (Document* each : open) host.EndOpenEdits(each, "ending the run with");
    }
  }
  if (!taken.taken) take_document(*document, false);
  host.WatchClosingDocuments(nullptr);
  if (taken.images_failed) code = kRunBadInput;
  for (auto field = taken.fields.begin(); field != taken.fields.end(); ++field) result[field.key()] = std::move(*field);
  result["activeTool"] = active_tool;
  result["registrations"] = RegistrationsToJson(host);
  result["ribbon"] = RibbonToJson(host);
  result["menus"] = MenusToJson(host);
  result["toolbars"] = ToolbarsToJson(host);
  result["formatBar"] = FormatBarToJson(host);
  result["opacityControl"] = OpacityControlToJson(host);
  result["shownPropertyPage"] = ShownPropertyPageToJson(host);
  result["imageEditing"] = ImageEditingToJson(host);
  // The standard output carries the result alone when it is the result's.
  const bool to_standard_output = options.out == "-";
  if (!to_standard_output) out << DescribeRegistrations(host);
  host.UnloadPlugIn();
  result["plugIn"] = {{"name", host.plugin_name()}, {"versionValue", host.plugin_version_value()}};
  result["messageBoxes"] = MessageBoxesToJson(host);
  result["popupMenus"] = PopupMenusToJson(host);
  result["dialogs"] = DialogsToJson(host);
  result["preferences"] = PreferencesToJson(host);
  result["clipboard"] = ClipboardToJson();
  // Choices queued for popup menus that never opened: the person's gesture
  // did not lead where the script expected.
  json unused = json::array();
  for (const PopupChoice& choice : host.popup_menus().pending()) {
    unused.push_back(choice.command != 0 ? json(choice.command) : json("cancel"));
    err << "hostsim: a choice queued with choose (" << (choice.command != 0 ? std::to_string(choice.command) : "cancel")
        << ") was never used: no popup menu opened for it\n";
  }
  result["unusedChoices"] = std::move(unused);
  result["events"] = host.events();
  result["errors"] = host.errors();
  for (const std::string& fault : host.errors()) err << "hostsim: plug-in fault: " << fault << "\n";
  if (code == kRunClean && !host.errors().empty()) code = kRunPlugInFaults;

  // Names the plug-in handed over are not always UTF-8: they are written
  // with U+FFFD in place of what is not.
  const std::string text = result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (to_standard_output) {
    if (!(out << text << std::flush)) {
      err << "hostsim: cannot write the result to the standard output\n";
      return kRunBadInput;
    }
    return code;
  }
  // What went to the standard output comes first where --out is that too
  // (/dev/stdout).
  out << std::flush;
  if (!platform::WriteFileAtomically(options.out, text, &error)) {
    err << "hostsim: cannot write " << options.out << ": " << error << "\n";
    return kRunBadInput;
  }
  return code;
}

}  // namespace hostsim
