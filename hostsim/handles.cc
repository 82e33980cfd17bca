#include "hostsim/handles.h"

#include <algorithm>

namespace hostsim {

const char* HandleKindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::PlugIn: return "plug-in";
    case HandleKind::Document: return "document";
    case HandleKind::DocView: return "document view";
    case HandleKind::PageView: return "page view";
    case HandleKind::Page: return "page";
    case HandleKind::Position: return "position";
    case HandleKind::PageObject: return "page object";
    case HandleKind::Tool: return "tool";
    case HandleKind::Bitmap: return "bitmap";
    case HandleKind::WideString: return "wide string";
    case HandleKind::ByteStringArray: return "byte-string array";
    case HandleKind::SpellChecker: return "spell checker";
    case HandleKind::MenuBar: return "menu bar";
    case HandleKind::Menu: return "menu";
    case HandleKind::MenuItem: return "menu item";
    case HandleKind::Toolbar: return "toolbar";
    case HandleKind::ToolButton: return "toolbar button";
    case HandleKind::PropertyPanel: return "property panel";
    case HandleKind::PdfDocument: return "PDF document";
    case HandleKind::Path: return "path";
    case HandleKind::GraphState: return "graphic state";
    case HandleKind::ColorState: return "colour state";
    case HandleKind::ColorSpace: return "colour space";
    case HandleKind::Color: return "colour";
    case HandleKind::TextState: return "text state";
    case HandleKind::FormContent: return "form content";
    case HandleKind::Font: return "font";
    case HandleKind::RibbonBar: return "ribbon bar";
    case HandleKind::RibbonCategory: return "ribbon category";
    case HandleKind::FormatBar: return "format bar";
    case HandleKind::RenderDevice: return "render device";
    case HandleKind::FileRead: return "read stream";
    case HandleKind::ImageInfo: return "image information";
    case HandleKind::ClipPath: return "clip path";
    case HandleKind::WideStringArray: return "wide-string array";
    case HandleKind::OpacityControl: return "opacity control";
    case HandleKind::RibbonPanel: return "ribbon panel";
    case HandleKind::RibbonElement: return "ribbon element";
    case HandleKind::ByteString: return "byte string";
    case HandleKind::GeneralState: return "general state";
    case HandleKind::Language: return "language";
    case HandleKind::Archive: return "archive";
    case HandleKind::CharMap: return "character map";
    case HandleKind::SubstFont: return "substitute font";
    case HandleKind::CIDFont: return "CID font";
    case HandleKind::Encoding: return "encoding";
    case HandleKind::PdfObject: return "PDF object";
    case HandleKind::RenderOptions: return "render options";
    case HandleKind::Image: return "image";
    case HandleKind::Panel: return "panel";
    case HandleKind::CommandState: return "command state";
  }
  return "?";
}

const char* HandleStatusText(HandleStatus status) {
  switch (status) {
    case HandleStatus::Ok: return "ok";
    case HandleStatus::Null: return "null handle";
    case HandleStatus::Unknown: return "unknown handle";
    case HandleStatus::Destroyed: return "destroyed handle";
    case HandleStatus::WrongKind: return "handle of another kind";
  }
  return "?";
}

uintptr_t HandleTable::Add(HandleKind kind, void* object, HandleOwner owner, std::string label) {
  const uintptr_t handle = next_;
  next_ += 0x10;
  entries_.emplace(handle, Entry{kind, owner, object, std::move(label)});
  return handle;
}

void HandleTable::Destroy(uintptr_t handle) {
  auto it = entries_.find(handle);
  if (it != entries_.end()) it->second.object = nullptr;
}

void HandleTable::SetOwner(uintptr_t handle, HandleOwner owner) {
  auto it = entries_.find(handle);
  if (it != entries_.end()) it->second.owner = owner;
}

void HandleTable::Rebind(uintptr_t handle, void* object) {
  auto it = entries_.find(handle);
  if (it != entries_.end() && it->second.object != nullptr) it->second.object = object;
}

HandleStatus HandleTable::Find(uintptr_t handle, HandleKind kind, void** object) const {
  *object = nullptr;
  if (handle == 0) return HandleStatus::Null;
  auto it = entries_.find(handle);
  if (it == entries_.end()) return HandleStatus::Unknown;
  if (it->second.object == nullptr) return HandleStatus::Destroyed;
  if (it->second.kind != kind) return HandleStatus::WrongKind;
  *object = it->second.object;
  return HandleStatus::Ok;
}

const HandleTable::Entry* HandleTable::Lookup(uintptr_t handle) const {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::pair<uintptr_t, const HandleTable::Entry*>> HandleTable::LivePlugInHandles() const {
  std::vector<std::pair<uintptr_t, const Entry*>> live;
  for (const auto& [handle, entry] : entries_) {
    if (entry.object != nullptr && entry.owner == HandleOwner::PlugIn) live.emplace_back(handle, &entry);
  }
  // In the order they were made, as the report lists them.
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return live;
}

}  // namespace hostsim
