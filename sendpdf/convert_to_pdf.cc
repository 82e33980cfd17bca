/*
 * A shell context-menu extension that offers to convert or combine the selected files. Initialize
 * reads the selection's dropped-file list and keeps the paths whose extension is accepted.
 * QueryContextMenu adds a separator and two items only when at least one path was kept.
 * InvokeCommand checks the chosen item and calls LaunchEditor, which writes the kept paths to a
 * temporary list file and starts the editor from the install folder with that file. Each instance
 * holds a lock on the module from construction to destruction.
 */
#include "sendpdf/convert_to_pdf.h"

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/drop_files.h"
#include "platform/file_handle.h"
#include "platform/global_memory.h"
#include "platform/launcher.h"
#include "platform/menu.h"
#include "platform/module_resources.h"
#include "platform/temp_files.h"
#include "sendpdf/identities.h"
#include "sendpdf/language.h"
#include "sendpdf/resource_ids.h"
#include "sendpdf/resources.h"
#include "sendpdf/sendpdf_module.h"

namespace sendpdf {
namespace {

// Entries are compared with the lowered text after the last dot, so they must be lower case; the
// static_assert below fails when an entry is added or dropped without changing the count.
const char16_t* const kAcceptedExtensions[] = {
    // spreadsheets
    u"xls", u"xlt", u"xlsx", u"xlsm", u"xltx", u"xlsb", u"xltm",
    // word processing
    u"doc", u"docx", u"dot", u"dotx", u"docm", u"dotm", u"rtf", u"wps", u"wpd",
    // presentations
    u"ppt", u"pptx", u"pot", u"potx", u"pptm", u"ppsx", u"ppsm", u"potm",
    // text and web
    u"txt", u"text", u"htm", u"html", u"shtml",
    // images
    u"bmp", u"dib", u"gif", u"jpg", u"jpeg", u"jpe", u"tif", u"tiff", u"png",
    // projects and drawings
    u"mpp", u"mppx", u"vsd", u"vsdx",
    // PDF
    u"pdf",
};
static_assert(sizeof kAcceptedExtensions / sizeof kAcceptedExtensions[0] == 43, "43 accepted extensions");

// Appended to the install folder, so it begins with a separator.
constexpr char16_t kEditorFile[] = u"\\Zelvo KestravPDF.exe";
// The prefix of the temporary list file's name.
constexpr char16_t kListFilePrefix[] = u"zel";

// The text before the last folder separator; the text itself without one.
std::u16string CutAtLastSeparator(const std::u16string& path) {
  // Both separator kinds count; for example, "C:\P\bin\m.dll" gives "C:\P\bin".
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(0, cut);
}

// Copies by the stored length, so the copy does not stop at an embedded zero.
std::u16string ToStd(const CZV_String16& text) {
  return std::u16string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

// Saturating add: an index of UINT_MAX - 1 plus 2 gives UINT_MAX instead of wrapping round to 1.
UINT PositionAfter(UINT index, UINT step) { return index > UINT_MAX - step ? UINT_MAX : index + step; }

}  // namespace

bool IsAcceptedFile(const CZV_String16& path) {
  // The last dot in the whole path decides. "C:\a.b\file" yields the extension "b\file" and is
  // refused, "report.PDF" is lowered to "pdf" and accepted, and a path without a dot is refused.
  const int32_t dot = ZV_ReverseFindChar16(path, u'.');
  if (dot < 0) return false;
  CZV_String16 extension = path.Mid(dot + 1);
  extension.MakeLower();
  for (const char16_t* accepted : kAcceptedExtensions) {
    if (extension == accepted) return true;
  }
  return false;
}

CConvertToPDF::CConvertToPDF() {
  // The module stays locked for the object's whole life; the destructor unlocks it.
  CSendpdfModule::Instance().GetComModule().Lock();
  convert_bitmap_ = platform::LoadModuleBitmap(SendpdfInstance(), IDB_CONVERT_TO_PDF);
  combine_bitmap_ = platform::LoadModuleBitmap(SendpdfInstance(), IDB_COMBINE_FILES);
}

CConvertToPDF::~CConvertToPDF() {
  accepted_paths_.RemoveAll();
  platform::DeleteModuleBitmap(convert_bitmap_);
  platform::DeleteModuleBitmap(combine_bitmap_);
  CSendpdfModule::Instance().GetComModule().Unlock();
}

HRESULT CConvertToPDF::CreateInstance(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // nothrow new returns null instead of throwing, and that becomes E_OUTOFMEMORY.
  CConvertToPDF* created = new (std::nothrow) CConvertToPDF();
  if (!created) return E_OUTOFMEMORY;
  const HRESULT result = created->QueryInterface(iid, object);
  created->Release();
  return result;
}

HRESULT CConvertToPDF::RunRegistryScript(bool do_register) {
  return CSendpdfModule::Instance().RunScriptResource(ZV_IDR_CLASS_SCRIPT, do_register);
}

HRESULT CConvertToPDF::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown and IDispatch both resolve to the IConvertToPDF pointer, so every query for IUnknown
  // returns the same address.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IConvertToPDF) {
    *object = static_cast<IConvertToPDF*>(this);
  } else if (iid == IID_IShellExtInit) {
    *object = static_cast<IShellExtInit*>(this);
  } else if (iid == IID_IContextMenu) {
    *object = static_cast<IContextMenu*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Each successful query adds a reference that the caller must release.
  AddRef();
  return S_OK;
}

ULONG CConvertToPDF::AddRef() { return refs_.Increment(); }

ULONG CConvertToPDF::Release() {
  const ULONG left = refs_.Decrement();
  // The count is read into a local before the delete, so nothing of the freed object is touched
  // afterwards.
  if (left == 0) delete this;
  return left;
}

HRESULT CConvertToPDF::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CConvertToPDF::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT CConvertToPDF::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }

HRESULT CConvertToPDF::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CConvertToPDF::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  platform::WriteDebugOutput(u"Initialize");
  // A selection replaces the one before: none of its paths may reach the editor.
  accepted_paths_.RemoveAll();
  accepted_count_ = 0;
  dropped_count_ = 0;
  // The counters are reset before the argument check, so even a null data object leaves an empty
  // selection.
  if (!data) return E_INVALIDARG;
  // Asks for the dropped-file list in global memory; a medium of another kind leaves the result at
  // E_INVALIDARG.
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (Failed(data->GetData(&format, &medium))) return E_INVALIDARG;
  HRESULT result = E_INVALIDARG;
  if (medium.tymed == TYMED_HGLOBAL) {
    if (const void* locked = platform::LockGlobalMemory(medium.hGlobal)) {
      platform::DropFileList files;
      files.Parse(locked, platform::GlobalMemorySize(medium.hGlobal));
      const uint32_t count = files.GetCount();
      // The counts are kept as int32_t, so a list that is empty or longer than INT32_MAX is
      // refused.
      if (count > 0 && count <= INT32_MAX) {
        dropped_count_ = static_cast<int32_t>(count);
        result = S_OK;
        for (uint32_t i = 0; i < count; ++i) {
          std::u16string name;
          if (!files.GetName(i, &name) || name.size() > INT32_MAX) {
            result = E_INVALIDARG;
            break;
          }
          const CZV_String16 path(name.data(), static_cast<int32_t>(name.size()));
          if (path.GetLength() != static_cast<int32_t>(name.size())) {
            result = E_INVALIDARG;  // memory ran out: the name could not be kept whole
            break;
          }
          // accepted_count_ grows only when Add succeeds, so it matches what the list holds; files
          // that are not accepted count only in dropped_count_.
          if (IsAcceptedFile(path) && accepted_paths_.Add(path)) ++accepted_count_;
        }
      }
      // The memory is unlocked and the medium released on every path past a successful GetData,
      // including after a break.
      platform::UnlockGlobalMemory(medium.hGlobal);
    }
  }
  platform::ReleaseMedium(&medium);
  return result;
}

HRESULT CConvertToPDF::QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT last_command, UINT flags) {
  platform::WriteDebugOutput(u"QueryContextMenu");
  // Nothing is added, yet S_OK is returned, when no accepted file was selected or the shell asks
  // only for the default item.
  if (accepted_count_ == 0 || (flags & CMF_DEFAULTONLY)) return S_OK;
  // The ids first + 1 to first + 3 must be free for the items.
  if (uint64_t{first_command} + (kCommandIdsUsed - 1) > last_command) return S_OK;

  // The item texts are loaded through the language object, set to this module's instance.
  CZVC_Language language;
  language.Load();
  language.SetInstance(SendpdfInstance());
  char16_t convert_text[ZV_REGISTRY_TEXT_UNITS] = {};
  char16_t combine_text[ZV_REGISTRY_TEXT_UNITS] = {};
  language.LoadString(IDS_CONVERT_TO_PDF, convert_text, ZV_REGISTRY_TEXT_UNITS);
  language.LoadString(IDS_COMBINE_FILES, combine_text, ZV_REGISTRY_TEXT_UNITS);

  platform::MenuEntry separator;
  separator.type = platform::MenuEntryType::Separator;
  separator.command_id = first_command + kSeparatorOffset;
  // The separator, convert and combine items go in at index, index + 1 and index + 2, each with
  // its own offset from first_command.
  platform::InsertMenuEntry(menu, index, separator);

  platform::MenuEntry convert;
  convert.command_id = first_command + kConvertOffset;
  convert.text = convert_text;
  convert.checked_bitmap = convert.unchecked_bitmap = convert_bitmap_;
  platform::InsertMenuEntry(menu, PositionAfter(index, 1), convert);

  platform::MenuEntry combine;
  combine.command_id = first_command + kCombineOffset;
  combine.text = combine_text;
  combine.checked_bitmap = combine.unchecked_bitmap = combine_bitmap_;
  platform::InsertMenuEntry(menu, PositionAfter(index, 2), combine);
  // For this method the shell reads a success code's value as the number of command ids used, so
  // the count itself is returned.
  return static_cast<HRESULT>(kCommandIdsUsed);
}

HRESULT CConvertToPDF::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  // Only verbs given as numeric offsets are handled; a verb given as text is refused.
  if (!info || !IsVerbOffset(info->lpVerb)) return E_INVALIDARG;
  const UINT offset = VerbOffset(info->lpVerb);
  // Only the two items start the editor, and only with files to give it.
  if ((offset != kConvertOffset && offset != kCombineOffset) || accepted_paths_.IsEmpty()) return E_INVALIDARG;
  LaunchEditor(offset);
  return S_OK;
}

// No help text and no verb: an answer of S_OK would tell the shell to read a
// buffer that was never written.
HRESULT CConvertToPDF::GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT) { return E_NOTIMPL; }

bool CConvertToPDF::LaunchEditor(UINT offset) {
  // Repeats the checks of InvokeCommand, so a direct call with another offset or with no paths
  // starts nothing.
  if ((offset != kConvertOffset && offset != kCombineOffset) || accepted_paths_.IsEmpty()) return false;
  std::u16string joined;
  for (const CZV_String16& path : accepted_paths_) {
    joined += ToStd(path);
    joined.push_back(u'|');
  }
  // Paths are joined with '|' and the last separator dropped: "a" and "b" give "a|b".
  if (!joined.empty() && joined.back() == u'|') joined.pop_back();

  std::u16string module_path;
  if (!platform::GetModuleFilePath(SendpdfInstance(), &module_path)) return false;
  // Two cuts give the parent of the module's folder: "C:\P\bin\m.dll" becomes "C:\P".
  const std::u16string install_folder = CutAtLastSeparator(CutAtLastSeparator(module_path));

  std::u16string temp_folder;
  std::u16string list_path;
  if (!platform::GetTempFolder(&temp_folder) || !platform::CreateTempFile(temp_folder, kListFilePrefix, &list_path)) {
    return false;
  }
  std::vector<uint8_t> bytes;
  // Each UTF-16 unit is written low byte first, with no byte-order mark and no terminator; u'A'
  // becomes 0x41, 0x00.
  bytes.reserve(joined.size() * 2);
  for (char16_t unit : joined) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  platform::FileHandle file;
  // Nobody else opens the list while it is written.
  const bool written = file.OpenWide(list_path, platform::FileOpenMode::ReadWrite, platform::FileShare::None) &&
                       file.Write(bytes.data(), bytes.size()) == bytes.size();
  // The list is closed before the editor starts, so the exclusive share no longer blocks it.
  file.Close();
  // An incomplete list would send the editor fewer files, or a cut path.
  if (!written) {
    platform::RemoveFile(list_path);
    return false;
  }
  // The switch tells the editor which item was chosen; the list path follows as a separate
  // argument.
  const std::u16string editor_switch = offset == kConvertOffset ? u"-converttopdf" : u"-combinetopdf";
  return platform::SystemLauncher().Start(install_folder + kEditorFile, {editor_switch, list_path});
}

}  // namespace sendpdf
