// The handles the simulated host hands out. A handle is a number that is never
// reused, so a destroyed handle stays recognisable: using one, passing a
// handle of the wrong kind or one the host never made is a fault of the
// plug-in, which the host reports.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

namespace hostsim {

enum class HandleKind {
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
enum class HandleOwner { Host, PlugIn };

enum class HandleStatus { Ok, Null, Unknown, Destroyed, WrongKind };
const char* HandleStatusText(HandleStatus status);

class HandleTable {
 public:
  struct Entry {
    HandleKind kind;
    HandleOwner owner;
    void* object;  // null once destroyed
    std::string label;
  };

  uintptr_t Add(HandleKind kind, void* object, HandleOwner owner, std::string label);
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
  // Hashed: a run touches every object of a large page many times.
  std::unordered_map<uintptr_t, Entry> entries_;
  // Above 4 GiB where a word holds it, as a 64-bit host's pointers are, so a
  // handle cut to 32 bits is seen as the unknown handle it becomes.
  uintptr_t next_ = sizeof(uintptr_t) > 4 ? static_cast<uintptr_t>(0x100010000ull) : 0x10000;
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
