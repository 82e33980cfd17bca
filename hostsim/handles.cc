/*
 * Keeps the host's handle table. Handles are numbers spaced kStep apart from kFirst, and each one
 * indexes an entry in a chunked array, so a lookup is plain arithmetic and entries never move. Add
 * interns a label, while AddOfObject stores a type-name pointer whose label is built only when
 * Label is asked. Destroy only clears an entry's object, so a destroyed handle stays known, and
 * Find sorts each bad handle into null, unknown, destroyed or wrong kind. HandleKindName and
 * HandleStatusText give the words that host messages use, and LivePlugInHandles walks the entries
 * in creation order.
 */
#include "hostsim/handles.h"

namespace hostsim {

// On 64-bit builds an entry is two pointers plus three one-byte fields padded to 24 bytes. A
// further field would grow every entry of every run.
static_assert(sizeof(void*) != 8 || sizeof(HandleTable::Entry) == 24, "a handle's entry grows the table of every run");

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
  // Reached only by a value outside the enumerators, such as a number cast to the enum.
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
  // As above, only a value outside the enumerators lands here.
  return "?";
}

// Built only when asked. A plain handle gives its interned text, and a page object gives "<type>
// object". A part gives "<kind> of a <type> object", for example "colour state of a path object".
std::string HandleTable::Entry::Label() const {
  if (!of_object) return text;
  if (kind == HandleKind::PageObject) return std::string(text) + " object";
  return std::string(HandleKindName(kind)) + " of a " + text + " object";
}

uintptr_t HandleTable::Push(const Entry& entry) {
  // Entries are written as they are made: a new chunk is not filled first.
  if (count_ == chunks_.size() * kChunk) chunks_.emplace_back(new Entry[kChunk]);
  chunks_[count_ / kChunk][count_ % kChunk] = entry;
  // Index i becomes kFirst + i * kStep. count_ is incremented afterwards, so the first entry gets
  // kFirst itself. For example, on 64-bit the third handle is 0x100010020.
  return kFirst + count_++ * kStep;
}

const char* HandleTable::Intern(std::string label) {
  // Most handles of a run share a few labels ("position"), often in a row.
  if (last_label_ == nullptr || *last_label_ != label) last_label_ = &*labels_.insert(std::move(label)).first;
  return last_label_->c_str();
}

uintptr_t HandleTable::Add(HandleKind kind, void* object, HandleOwner owner, std::string label) {
  return Push(Entry{object, Intern(std::move(label)), kind, owner, false});
}

uintptr_t HandleTable::AddOfObject(HandleKind kind, void* object, HandleOwner owner, const char* object_type) {
  // The type-name pointer is stored as given, with no copy, so its text has to live as long as the
  // table.
  return Push(Entry{object, object_type, kind, owner, true});
}

HandleTable::Entry* HandleTable::At(uintptr_t handle) {
  // The non-const form reuses the const lookup and casts the constness away, which is valid
  // because the table itself is not const here.
  return const_cast<Entry*>(static_cast<const HandleTable*>(this)->At(handle));
}

const HandleTable::Entry* HandleTable::At(uintptr_t handle) const {
  // Numbers below kFirst and numbers between steps, such as kFirst + 8, are rejected before the
  // division. On 64-bit a handle cut to 32 bits falls below kFirst.
  if (handle < kFirst || (handle - kFirst) % kStep != 0) return nullptr;
  const uintptr_t index = (handle - kFirst) / kStep;
  // An index at or past count_ was never handed out, so the handle is unknown.
  return index < count_ ? &chunks_[index / kChunk][index % kChunk] : nullptr;
}

void HandleTable::Destroy(uintptr_t handle) {
  // Only the object pointer is cleared. Kind, owner and text stay for later reports. An unknown
  // handle is ignored.
  if (Entry* entry = At(handle)) entry->object = nullptr;
}

void HandleTable::SetOwner(uintptr_t handle, HandleOwner owner) {
  if (Entry* entry = At(handle)) entry->owner = owner;
}

void HandleTable::Rebind(uintptr_t handle, void* object) {
  Entry* entry = At(handle);
  // A destroyed entry keeps its null object, so Rebind cannot bring a handle back to life.
  if (entry != nullptr && entry->object != nullptr) entry->object = object;
}

HandleStatus HandleTable::Find(uintptr_t handle, HandleKind kind, void** object) const {
  *object = nullptr;
  // The checks run in the order null, unknown, destroyed, wrong kind, so a destroyed handle of
  // another kind reports destroyed. *object stays null unless the answer is Ok.
  if (handle == 0) return HandleStatus::Null;
  const Entry* entry = At(handle);
  if (entry == nullptr) return HandleStatus::Unknown;
  if (entry->object == nullptr) return HandleStatus::Destroyed;
  if (entry->kind != kind) return HandleStatus::WrongKind;
  *object = entry->object;
  return HandleStatus::Ok;
}

const HandleTable::Entry* HandleTable::Lookup(uintptr_t handle) const { return At(handle); }

std::vector<std::pair<uintptr_t, const HandleTable::Entry*>> HandleTable::LivePlugInHandles() const {
  // In the order they were made, as the report lists them.
  std::vector<std::pair<uintptr_t, const Entry*>> live;
  for (size_t i = 0; i < count_; ++i) {
    const Entry& entry = chunks_[i / kChunk][i % kChunk];
    // Destroyed entries and host-owned ones are skipped. Each handle is rebuilt from its index in
    // the same way Push made it.
    if (entry.object != nullptr && entry.owner == HandleOwner::PlugIn) live.emplace_back(kFirst + i * kStep, &entry);
  }
  return live;
}

}  // namespace hostsim
