// Does what Explorer does with a context-menu handler, through the system's
// COM: creates the registered class, initialises it with a data object of
// its own that offers the selected files as CF_HDROP, has it fill a popup
// menu, reads the menu back and invokes an item. Also reads the server's type
// library with the system's loader. Prints what it saw, one fact a line, in
// UTF-8 on the standard output.
//
// While an item is invoked, the harness sits in a job object of its own, so
// that every process the handler starts is counted even when it has already
// ended, and the server's import of CreateFileW leads through a recorder, so
// that the share mode the list file is opened with shows.
//
//   explorer_harness menu [--default-only] FILE...
//   explorer_harness invoke OFFSET|VERB FILE...
//   explorer_harness typelib DLL
// Exit code 0 when the calls could be made (their results are printed), 2 on
// misuse, 1 when COM could not start or the class could not be created.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "sendpdf/identities.h"

namespace {

void Print(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

std::wstring Hex(HRESULT result) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// A data object offering one format, the files as a DROPFILES list in a new
// global block for each request, which the receiver releases.
class DropDataObject final : public IDataObject {
 public:
  explicit DropDataObject(std::vector<std::wstring> files) : files_(std::move(files)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) return offered;
    size_t units = 1;
    for (const std::wstring& file : files_) units += file.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t));
    auto* drop = block ? static_cast<DROPFILES*>(GlobalLock(block)) : nullptr;
    if (!drop) {
      if (block) GlobalFree(block);
      return E_OUTOFMEMORY;
    }
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& file : files_) {
      std::wmemcpy(names, file.c_str(), file.size() + 1);
      names += file.size() + 1;
    }
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~DropDataObject() = default;
  ULONG refs_ = 1;
  std::vector<std::wstring> files_;
};

using CreateFileWCall = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CreateFileWCall g_create_file = nullptr;
std::vector<std::pair<std::wstring, DWORD>> g_files_opened;  // path, share mode

HANDLE WINAPI RecordingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE model) {
  g_files_opened.emplace_back(name ? name : L"", share);
  return g_create_file(name, access, share, security, disposition, flags, model);
}

// Points the module's import of kernel32's CreateFileW at the recorder.
bool RecordFileOpens(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return false;
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name;
       ++library) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "CreateFileW") != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) return false;
      g_create_file = reinterpret_cast<CreateFileWCall>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&RecordingCreateFileW);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

// A list file: zel<hex>.tmp, whatever the folder.
bool IsListFile(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  return name.size() > 7 && _wcsnicmp(name.c_str(), L"zel", 3) == 0 &&
         _wcsicmp(name.c_str() + name.size() - 4, L".tmp") == 0;
}

// The processes the job has held besides the harness, ended ones included.
DWORD ProcessesStarted(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr)) {
    return 0xFFFFFFFF;
  }
  return accounting.TotalProcesses - 1;
}

std::wstring BitmapText(HBITMAP bitmap) {
  BITMAP info = {};
  if (!bitmap) return L"none";
  if (GetObjectW(bitmap, sizeof info, &info) != sizeof info) return L"unreadable";
  return std::to_wstring(info.bmWidth) + L"x" + std::to_wstring(info.bmHeight) + L"x" +
         std::to_wstring(info.bmBitsPixel);
}

// Each item: position, command id, "separator" or its text (GetMenuStringW),
// its state and the bitmaps of its two check states.
void PrintMenu(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  Print(L"items " + std::to_wstring(count));
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_CHECKMARKS;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
    std::wstring line = L"item " + std::to_wstring(i) + L" id " + std::to_wstring(item.wID);
    if (item.fType & MFT_SEPARATOR) {
      line += L" separator";
    } else {
      wchar_t text[512] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION);
      line += (item.fState & MFS_DISABLED) ? L" disabled" : L" enabled";
      line += L" bitmaps " + BitmapText(item.hbmpChecked) + L" " + BitmapText(item.hbmpUnchecked);
      line += L" text ";
      line += text;
    }
    Print(line);
  }
}

int RunMenu(int argc, wchar_t** argv, bool invoke) {
  int at = 2;
  UINT flags = CMF_NORMAL;
  std::wstring verb;
  if (invoke) {
    if (argc < 4) return 2;
    verb = argv[at++];
  } else if (at < argc && std::wcscmp(argv[at], L"--default-only") == 0) {
    flags |= CMF_DEFAULTONLY;
    ++at;
  }
  std::vector<std::wstring> files(argv + at, argv + argc);

  IShellExtInit* init = nullptr;
  HRESULT result = CoCreateInstance(sendpdf::CLSID_ConvertToPDF, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                    reinterpret_cast<void**>(&init));
  Print(L"CoCreateInstance " + Hex(result));
  if (FAILED(result)) return 1;
  auto* data = new DropDataObject(files);
  Print(L"Initialize " + Hex(init->Initialize(nullptr, data, nullptr)));
  data->Release();

  IContextMenu* context_menu = nullptr;
  result = init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&context_menu));
  init->Release();
  Print(L"IContextMenu " + Hex(result));
  if (FAILED(result)) return 1;

  // The menu already holds an item of its own; the handler's go at index 1,
  // with command ids from 100.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, L"Open");
  Print(L"QueryContextMenu " + Hex(context_menu->QueryContextMenu(menu, 1, 100, 199, flags)));
  PrintMenu(menu);

  if (invoke) {
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.nShow = SW_SHOWNORMAL;
    std::string text_verb;
    wchar_t* end = nullptr;
    const unsigned long offset = std::wcstoul(verb.c_str(), &end, 10);
    if (end && *end == 0 && !verb.empty()) {
      info.lpVerb = MAKEINTRESOURCEA(offset);
    } else {
      text_verb.assign(verb.begin(), verb.end());
      info.lpVerb = text_verb.c_str();
    }
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job || !AssignProcessToJobObject(job, GetCurrentProcess())) Print(L"no job object");
    if (!RecordFileOpens(GetModuleHandleW(L"sendpdf.dll"))) Print(L"file opens not recorded");
    Print(L"InvokeCommand " + Hex(context_menu->InvokeCommand(&info)));
    Print(L"processes started " + std::to_wstring(ProcessesStarted(job)));
    for (const auto& opened : g_files_opened) {
      if (IsListFile(opened.first)) Print(L"list file opened with share mode " + Hex(opened.second));
    }
  }
  char name[64] = {};
  Print(L"GetCommandString " + Hex(context_menu->GetCommandString(2, GCS_VERBA, nullptr, name, sizeof name)));
  context_menu->Release();
  DestroyMenu(menu);
  return 0;
}

std::wstring Documentation(ITypeLib* library, ITypeInfo* info) {
  BSTR name = nullptr;
  BSTR help = nullptr;
  const HRESULT result = info ? info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr)
                              : library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
  if (FAILED(result)) return L"unreadable " + Hex(result);
  std::wstring text = std::wstring(name ? name : L"") + L" | " + (help ? help : L"");
  SysFreeString(name);
  SysFreeString(help);
  return text;
}

void PrintTypeInfo(ITypeLib* library, const wchar_t* what, REFGUID guid) {
  ITypeInfo* info = nullptr;
  HRESULT result = library->GetTypeInfoOfGuid(guid, &info);
  if (FAILED(result)) {
    Print(std::wstring(what) + L" missing " + Hex(result));
    return;
  }
  TYPEATTR* attributes = nullptr;
  std::wstring kind = L"?";
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    switch (attributes->typekind) {
      case TKIND_DISPATCH: kind = L"dispatch"; break;
      case TKIND_INTERFACE: kind = L"interface"; break;
      case TKIND_COCLASS: kind = L"coclass"; break;
      default: kind = std::to_wstring(attributes->typekind);
    }
    if (attributes->wTypeFlags & TYPEFLAG_FDUAL) kind += L" dual";
    info->ReleaseTypeAttr(attributes);
  }
  Print(std::wstring(what) + L" " + kind + L" " + Documentation(library, info));
  info->Release();
}

int RunTypeLibrary(const wchar_t* dll) {
  ITypeLib* library = nullptr;
  HRESULT result = LoadTypeLibEx(dll, REGKIND_NONE, &library);
  Print(L"LoadTypeLibEx " + Hex(result));
  if (FAILED(result)) return 1;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attributes))) {
    Print(L"version " + std::to_wstring(attributes->wMajorVerNum) + L"." + std::to_wstring(attributes->wMinorVerNum) +
          (attributes->guid == sendpdf::LIBID_SendpdfLib ? L" libid ok" : L" libid wrong"));
    library->ReleaseTLibAttr(attributes);
  }
  Print(L"library " + Documentation(library, nullptr));
  PrintTypeInfo(library, L"IConvertToPDF", sendpdf::IID_IConvertToPDF);
  PrintTypeInfo(library, L"ConvertToPDF", sendpdf::CLSID_ConvertToPDF);
  library->Release();
  // The registered library, found through the registry as a client finds it.
  ITypeLib* registered = nullptr;
  result = LoadRegTypeLib(sendpdf::LIBID_SendpdfLib, 1, 0, 0, &registered);
  Print(L"LoadRegTypeLib " + Hex(result));
  if (registered) registered->Release();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  if (FAILED(CoInitialize(nullptr))) return 1;
  int status = 2;
  if (std::wcscmp(argv[1], L"menu") == 0) {
    status = RunMenu(argc, argv, false);
  } else if (std::wcscmp(argv[1], L"invoke") == 0) {
    status = RunMenu(argc, argv, true);
  } else if (std::wcscmp(argv[1], L"typelib") == 0) {
    status = RunTypeLibrary(argv[2]);
  }
  CoUninitialize();
  return status;
}
