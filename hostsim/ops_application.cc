// Host operations of the application, tools and handler registrations.
#include <algorithm>
#include <memory>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "platform/unicode.h"

namespace hostsim::ops {
namespace {

// Table sizes as word counts: the same in every build.
std::string Words(size_t size) { return " (" + std::to_string(size / sizeof(void*)) + " words)"; }

// Asks a handler table for its name, as the host does to bind it to tools.
template <class Record>
bool RegisterNamedHandler(const Record* callbacks, std::vector<NamedHandler<Record>>* list, const char* what,
                          const char* op) {
  // The record is copied first, so GetName is called through the host's copy with its own owner
  // value; a null or empty name refuses the handler with an error, and nothing is added to the
  // list.
  Host& host = CurrentHost();
  NamedHandler<Record> handler;
  if (!CopyRecord(callbacks, &handler.callbacks, op)) return false;
  const char* name = host.CallPlugIn(handler.callbacks.GetName, handler.callbacks.owner);
  if (name == nullptr || *name == '\0') {
    host.Error(std::string(op) + ": the handler gives no name");
    return false;
  }
  handler.name = name;
  // Words gives the record size in pointer-sized words, so a record of eight pointers reads " (8
  // words)" whether pointers are 4 or 8 bytes.
  host.Event(std::string(what) + " registered " + Quote(handler.name) + Words(sizeof(Record)));
  list->push_back(std::move(handler));
  return true;
}

}  // namespace

ZPD_Tool HostToolCreate(const char* name, const ToolCallbacks* callbacks) {
  Host& host = CurrentHost();
  if (!CheckName(name, "HostToolCreate")) return nullptr;
  auto tool = std::make_unique<Tool>();
  if (!CopyRecord(callbacks, &tool->callbacks, "HostToolCreate")) return nullptr;
  tool->name = name;
  // The tool starts owned by the plug-in; only HostAppRegisterTool hands its handle to the host.
  tool->handle = host.handles().Add(HandleKind::Tool, tool.get(), HandleOwner::PlugIn, "tool " + tool->name);
  host.Event("tool created " + Quote(tool->name) + Words(sizeof(ToolCallbacks)));
  // The handle is read before the move below, which leaves tool empty.
  const uintptr_t handle = tool->handle;
  host.registries().tools.push_back(std::move(tool));
  return ToHandle<ZPD_Tool>(handle);
}

void HostToolSetSelectionHandlerName(ZPD_Tool tool_handle, const char* handler_name) {
  Host& host = CurrentHost();
  Tool* tool = host.Resolve<Tool>(tool_handle, HandleKind::Tool, "HostToolSetSelectionHandlerName");
  if (tool == nullptr || !CheckName(handler_name, "HostToolSetSelectionHandlerName")) return;
  tool->selection_handler = handler_name;
  host.Event("tool " + Quote(tool->name) + " selection handler " + Quote(tool->selection_handler));
}

void HostToolSetObjectHandlerName(ZPD_Tool tool_handle, const char* handler_name) {
  Host& host = CurrentHost();
  Tool* tool = host.Resolve<Tool>(tool_handle, HandleKind::Tool, "HostToolSetObjectHandlerName");
  if (tool == nullptr || !CheckName(handler_name, "HostToolSetObjectHandlerName")) return;
  tool->object_handler = handler_name;
  host.Event("tool " + Quote(tool->name) + " object handler " + Quote(tool->object_handler));
}

void HostToolDestroy(ZPD_Tool tool_handle) {
  Host& host = CurrentHost();
  Tool* tool = host.Resolve<Tool>(tool_handle, HandleKind::Tool, "HostToolDestroy");
  if (tool == nullptr) return;
  Registries& registries = host.registries();
  // Every application-event handler hears of the tool before it goes.
  const std::vector<AppEventCallbacks> handlers = registries.app_event_handlers;
  // The loop runs over a copy of the list, so a handler that registers another during its call
  // cannot invalidate the iteration.
  for (const AppEventCallbacks& handler : handlers) {
    host.CallPlugIn(handler.OnObjectDestroying, handler.owner, static_cast<void*>(tool_handle));
  }
  // A handler may have destroyed the tool during its call, so the handle is resolved again and the
  // earlier pointer is not used.
  tool = host.Resolve<Tool>(tool_handle, HandleKind::Tool, "HostToolDestroy");
  if (tool == nullptr) return;
  // The active tool is cleared so it does not point at the Tool freed below.
  if (registries.active_tool == tool) registries.active_tool = nullptr;
  host.Event("tool destroyed " + Quote(tool->name));
  // The handle goes before the owning pointer is erased; the erase frees the Tool, and tool is not
  // touched after it.
  host.handles().Destroy(tool->handle);
  auto& tools = registries.tools;
  tools.erase(std::remove_if(tools.begin(), tools.end(), [&](const auto& t) { return t.get() == tool; }), tools.end());
}

ZPD_Toolbar HostAppGetToolbarByName(const char* name) {
  Host& host = CurrentHost();
  if (!CheckName(name, "HostAppGetToolbarByName")) return nullptr;
  // Toolbars are looked up only in classic mode; outside it every name gives null without an
  // error.
  if (host.options().ui != UserInterfaceMode::Classic) return nullptr;
  Toolbar* toolbar = host.classic_ui().FindToolbar(name);
  return toolbar != nullptr ? ToHandle<ZPD_Toolbar>(toolbar->handle) : nullptr;
}

ZPD_MenuBar HostAppGetMenuBar() {
  Host& host = CurrentHost();
  if (host.options().ui != UserInterfaceMode::Classic) return nullptr;
  return ToHandle<ZPD_MenuBar>(host.classic_ui().menu_bar());
}

int HostAppRegisterTool(ZPD_Tool tool_handle) {
  Host& host = CurrentHost();
  Tool* tool = host.Resolve<Tool>(tool_handle, HandleKind::Tool, "HostAppRegisterTool");
  if (tool == nullptr) return 0;
  // A tool registers once, and no two registered tools share a name; either failure returns 0 and
  // leaves the tool owned by the plug-in.
  if (tool->registered) {
    host.Error("HostAppRegisterTool: tool " + Quote(tool->name) + " is registered already");
    return 0;
  }
  // The name check is against registered tools only; an unregistered tool of the same name does
  // not block.
  if (host.registries().FindRegisteredTool(tool->name) != nullptr) {
    host.Error("HostAppRegisterTool: another tool is registered as " + Quote(tool->name));
    return 0;
  }
  tool->registered = true;
  host.handles().SetOwner(tool->handle, HandleOwner::Host);
  host.Event("tool registered " + Quote(tool->name));
  return 1;
}

ZPD_Tool HostAppGetToolByName(const char* name) {
  Host& host = CurrentHost();
  if (!CheckName(name, "HostAppGetToolByName")) return nullptr;
  // Unregistered tools are not found by name, even when they were created with it.
  Tool* tool = host.registries().FindRegisteredTool(name);
  return tool != nullptr ? ToHandle<ZPD_Tool>(tool->handle) : nullptr;
}

ZPD_Document HostAppGetActiveDocument() {
  Document* document = CurrentHost().active_document();
  return document != nullptr ? ToHandle<ZPD_Document>(document->handle()) : nullptr;
}

int HostAppRegisterPageViewHandler(const PageViewHandlerCallbacks* callbacks) {
  Host& host = CurrentHost();
  PageViewHandlerCallbacks copy;
  if (!CopyRecord(callbacks, &copy, "HostAppRegisterPageViewHandler")) return 0;
  host.registries().page_view_handlers.push_back(copy);
  // Page-view handlers are kept without a name and without a check for duplicates.
  host.Event("page-view handler registered" + Words(sizeof copy));
  return 1;
}

int HostAppPushUndoItem(const char16_t* title, ZPD_Document document_handle, int32_t flag,
                        const UndoItemCallbacks* callbacks) {
  Host& host = CurrentHost();
  Document* document = host.Resolve<Document>(document_handle, HandleKind::Document, "HostAppPushUndoItem");
  // Failures are checked in order: bad document, bad callbacks record, missing title, busy undo
  // list; the first one returns 0.
  if (document == nullptr) return 0;
  UndoItemCallbacks record;
  if (!CopyRecord(callbacks, &record, "HostAppPushUndoItem")) return 0;
  if (title == nullptr) {
    host.Error("HostAppPushUndoItem: no title");
    return 0;
  }
  // A step pushed while the host is running an undo or redo is refused.
  if (document->undo.busy()) {
    host.Error("HostAppPushUndoItem: a step was pushed while the host was running one");
    return 0;
  }
  std::u16string text(title);
  host.Event("undo step pushed " + Quote(platform::Utf8FromUtf16(text)));
  // The title was copied into text, so the plug-in's string need not outlive the call.
  document->undo.Push(std::move(text), flag, record);
  return 1;
}

int HostAppUndoPassingStep(ZPD_Document document_handle, int32_t redo) {
  Host& host = CurrentHost();
  Document* document = host.Resolve<Document>(document_handle, HandleKind::Document, "HostAppUndoPassingStep");
  if (document == nullptr) return 0;
  if (document->undo.busy()) {
    host.Error("HostAppUndoPassingStep: asked while the host was running a step");
    return 0;
  }
  const auto& steps = document->undo.steps();
  const size_t done = document->undo.done_count();
  // Redo looks at the step just past the done ones and undo at the last done one: with three steps
  // and two done, redo checks steps[2] and undo checks steps[1].
  const bool has_next = redo != 0 ? done < steps.size() : done > 0;
  // Only a step flagged kPassingFlag is run; any other step, or no step at all, gives 0 with no
  // error.
  if (!has_next || steps[redo != 0 ? done : done - 1].flag != UndoList::kPassingFlag) return 0;
  return (redo != 0 ? document->undo.Redo() : document->undo.Undo()) ? 1 : 0;
}

int HostAppRegisterSelectionHandler(const SelectionHandlerCallbacks* callbacks) {
  // Selection, object and capture handlers all register through RegisterNamedHandler, each into
  // its own list.
  return RegisterNamedHandler(callbacks, &CurrentHost().registries().selection_handlers, "selection handler",
                              "HostAppRegisterSelectionHandler")
             ? 1
             : 0;
}

int HostAppIsRibbonMode() { return CurrentHost().options().ui == UserInterfaceMode::Ribbon ? 1 : 0; }

int HostAppRegisterObjectHandler(const ObjectHandlerCallbacks* callbacks) {
  return RegisterNamedHandler(callbacks, &CurrentHost().registries().object_handlers, "object handler",
                              "HostAppRegisterObjectHandler")
             ? 1
             : 0;
}

int HostAppRegisterCaptureHandler(const CaptureHandlerCallbacks* callbacks) {
  return RegisterNamedHandler(callbacks, &CurrentHost().registries().capture_handlers, "capture handler",
                              "HostAppRegisterCaptureHandler")
             ? 1
             : 0;
}

int HostAppRegisterAppEventHandler(const AppEventCallbacks* callbacks) {
  Host& host = CurrentHost();
  AppEventCallbacks copy;
  if (!CopyRecord(callbacks, &copy, "HostAppRegisterAppEventHandler")) return 0;
  // A table registered twice is kept twice, so its OnObjectDestroying is called twice for each
  // tool destroyed.
  host.registries().app_event_handlers.push_back(copy);
  host.Event("application-event handler registered" + Words(sizeof copy));
  return 1;
}

ZPD_Tool HostAppGetActiveTool() {
  Tool* tool = CurrentHost().active_tool();
  return tool != nullptr ? ToHandle<ZPD_Tool>(tool->handle) : nullptr;
}

int HostAppSetActiveTool(ZPD_Tool tool_handle, int32_t /*flag*/) {
  Host& host = CurrentHost();
  Tool* tool = host.Resolve<Tool>(tool_handle, HandleKind::Tool, "HostAppSetActiveTool");
  if (tool == nullptr) return 0;
  // Only a registered tool can be made active; the flag argument is ignored.
  if (!tool->registered) {
    host.Error("HostAppSetActiveTool: tool " + Quote(tool->name) + " is not registered");
    return 0;
  }
  host.ActivateTool(tool);
  return 1;
}

// ---- Open documents

int32_t HostAppCountDocuments() { return static_cast<int32_t>(CurrentHost().documents().size()); }

ZPD_Document HostAppGetDocumentByIndex(int32_t index) {
  const auto& documents = CurrentHost().documents();
  // Negative or past-the-end indexes give null; documents are counted in the order the host keeps
  // them.
  if (index < 0 || static_cast<size_t>(index) >= documents.size()) return nullptr;
  return ToHandle<ZPD_Document>(documents[static_cast<size_t>(index)]->handle());
}

}  // namespace hostsim::ops
