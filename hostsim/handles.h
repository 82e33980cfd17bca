// The handles the simulated host hands out. A handle is a number that is never
// reused, so a destroyed handle stays recognisable: using one, passing a
// handle of the wrong kind or one the host never made is a fault of the
// plug-in, which the host reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace hostsim {

enum class HandleKind : uint8_t {
  PlugIn,
  Document,
  DocView,
  PageView,
  Page,
  Position,
  PageObject,
  Tool,
  Bitmap,
  WideString,
  ByteStringArray,
  SpellChecker,
  MenuBar,
  Menu,
  MenuItem,
  Toolbar,
  ToolButton,
  PropertyPanel,
  PdfDocument,
  Path,
  GraphState,
  ColorState,
  ColorSpace,
  Color,
  TextState,
  FormContent,
  Font,
  RibbonBar,
  RibbonCategory,
  FormatBar,
  RenderDevice,
  FileRead,
  ClipPath,
  WideStringArray,
  OpacityControl,
  RibbonPanel,
  RibbonElement,
  ByteString,
  GeneralState,
  Language,
  Archive,
  CharMap,
  SubstFont,
  CIDFont,
  Encoding,
  PdfObject,
  RenderOptions,
  Image,
  ImageInfo,
  Panel,
  CommandState,
};
const char* HandleKindName(HandleKind kind);

// Who must give a handle back: handles of New, Create and Clone calls are the
// plug-in's until it destroys or releases them (or hands them to the host).
enum class HandleOwner : uint8_t { Host, PlugIn };

enum class HandleStatus { Ok, Null, Unknown, Destroyed, WrongKind };
const char* HandleStatusText(HandleStatus status);

class HandleTable {
 public:
  // 24 bytes: a large page's gestures make several per object and clone, and
  // the handles are never reused, so the table's size is what a run touches.
  struct Entry {
    void* object;  // null once destroyed
    // The label, or for the handles of a page object and of its parts the
    // object's type name, which the label is made from only when a fault
    // names the handle. Static or kept by the table.
    const char* text;
    HandleKind kind;
    HandleOwner owner;
    bool of_object;

    // "path object", "colour state of a path object", or the label.
    std::string Label() const;
  };

  uintptr_t Add(HandleKind kind, void* object, HandleOwner owner, std::string label);
  // A page object's handle (kind PageObject) or one of its parts'.
  uintptr_t AddOfObject(HandleKind kind, void* object, HandleOwner owner, const char* object_type);
  // Marks the handle destroyed; it stays known so later use is reported.
  void Destroy(uintptr_t handle);
  void SetOwner(uintptr_t handle, HandleOwner owner);
  // Points a live handle at the object that took its place (a moved object).
  void Rebind(uintptr_t handle, void* object);

  // The object behind a live handle of that kind, with the reason when none.
  HandleStatus Find(uintptr_t handle, HandleKind kind, void** object) const;
  const Entry* Lookup(uintptr_t handle) const;

  // Live handles that the plug-in still has to give back.
  std::vector<std::pair<uintptr_t, const Entry*>> LivePlugInHandles() const;

 private:
  Entry* At(uintptr_t handle);
  const Entry* At(uintptr_t handle) const;
  uintptr_t Push(const Entry& entry);
  // The label's text, kept once for every handle given it.
  const char* Intern(std::string label);

  // Above 4 GiB where a word holds it, as a 64-bit host's pointers are, so a
  // handle cut to 32 bits is seen as the unknown handle it becomes.
  static constexpr uintptr_t kFirst = sizeof(uintptr_t) > 4 ? static_cast<uintptr_t>(0x100010000ull) : 0x10000;
  static constexpr uintptr_t kStep = 0x10;
  // Handles are made in steps from kFirst and never reused, so the entry of
  // handle h is number (h - kFirst) / kStep: a run touches every object of a
  // large page many times, and a hashed table's nodes cost a look-up miss and
  // an allocation each. Kept in chunks, so entries never move.
  static constexpr size_t kChunk = 1024;
  std::vector<std::unique_ptr<Entry[]>> chunks_;
  size_t count_ = 0;
  // Node-based, so the texts stay where they are as more come.
  std::unordered_set<std::string> labels_;
  const std::string* last_label_ = nullptr;
};

template <class H>
H ToHandle(uintptr_t value) {
  return reinterpret_cast<H>(value);
}
template <class H>
uintptr_t FromHandle(H handle) {
  return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace hostsim
