// The COM and shell-extension types an in-process server and its host speak:
// result codes, GUIDs, IUnknown, IClassFactory, IDispatch, IDataObject,
// IShellExtInit and IContextMenu with their records, and the handles they
// pass (menus, bitmaps, global memory).
//
// On Windows these are the system's own types, taken from its headers, so an
// object built on them is a real COM object. Elsewhere they are definitions of
// our own with the same names, members and slot order; the handles then point
// at the platform layer's in-memory objects (platform/menu.h,
// platform/user_objects.h, platform/global_memory.h). Code that uses them
// writes `using namespace platform::com;` inside its own namespace and the
// result codes and flags by their Windows names (S_OK, CF_HDROP...), which are
// macros on Windows and constants here.
#pragma once

#include <cstdint>

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
// The find dialog's call, a macro there, would rename the core strings'
// FindText in every file that includes this one.
#undef FindText

// Methods of a COM interface.
#define ZV_COM_CALL STDMETHODCALLTYPE

namespace platform::com {
using ::BOOL;
using ::CHAR;
using ::DISPID;
using ::DWORD;
using ::HRESULT;
using ::LCID;
using ::LONG;
using ::LPCSTR;
using ::LPCWSTR;
using ::LPOLESTR;
using ::OLECHAR;
using ::UINT;
using ::UINT_PTR;
using ::ULONG;
using ::WORD;

using ::CLSID;
using ::GUID;
using ::IID;
// REFIID and REFCLSID are macros there.

using ::HBITMAP;
using ::HGLOBAL;
using ::HKEY;
using ::HMENU;
using ::HWND;
using ::PCIDLIST_ABSOLUTE;

using ::CMINVOKECOMMANDINFO;
using ::DISPPARAMS;
using ::EXCEPINFO;
using ::FORMATETC;
using ::STGMEDIUM;
using ::VARIANT;

using ::IClassFactory;
using ::IContextMenu;
using ::IDataObject;
using ::IDispatch;
using ::IShellExtInit;
using ::ITypeInfo;
using ::IUnknown;

using ::IID_IClassFactory;
using ::IID_IContextMenu;
using ::IID_IDataObject;
using ::IID_IDispatch;
using ::IID_IShellExtInit;
using ::IID_IUnknown;
}  // namespace platform::com

#else  // !_WIN32

#define ZV_COM_CALL

namespace platform {
// The in-memory objects behind the handles (platform/menu_posix.cc,
// platform/user_objects.h, platform/global_memory_posix.cc).
struct MenuObject;
class Bitmap;
struct GlobalBlock;
struct WindowHandle_Opaque;  // a window of platform/desktop.h
}  // namespace platform

namespace platform::com {

// Windows' fixed-width types: LONG and ULONG are 32 bits in 64-bit Windows too.
using BOOL = int32_t;
using CHAR = char;
using DISPID = int32_t;
using DWORD = uint32_t;
using HRESULT = int32_t;
using LONG = int32_t;
using UINT = uint32_t;
using UINT_PTR = uintptr_t;
using ULONG = uint32_t;
using WORD = uint16_t;
using LCID = DWORD;
using LPCSTR = const char*;
using LPCWSTR = const char16_t*;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

using HMENU = MenuObject*;
using HBITMAP = Bitmap*;
using HGLOBAL = GlobalBlock*;
// Never looked into by this system: the shell's key of the selected files'
// class, its item identifiers.
struct RegKeyObject;
using HKEY = RegKeyObject*;
using HWND = WindowHandle_Opaque*;
struct ItemIdList;
using PCIDLIST_ABSOLUTE = const ItemIdList*;
using HANDLE = void*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

// Clipboard format, aspect and medium of the shell's file selection.
constexpr WORD CF_HDROP = 15;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
// IContextMenu::QueryContextMenu flags.
constexpr UINT CMF_NORMAL = 0x0;
constexpr UINT CMF_DEFAULTONLY = 0x1;
constexpr UINT CMF_EXPLORE = 0x4;
// IContextMenu::GetCommandString kinds.
constexpr UINT GCS_VERBA = 0x0;
constexpr UINT GCS_HELPTEXTA = 0x1;
constexpr UINT GCS_VALIDATEA = 0x2;
constexpr UINT GCS_VERBW = 0x4;
constexpr UINT GCS_HELPTEXTW = 0x5;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Automation records, never looked into here.
class ITypeInfo;
struct DISPPARAMS;
struct VARIANT;
struct EXCEPINFO;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argument_error) = 0;

 protected:
  ~IDispatch() = default;
};

struct DVTARGETDEVICE;
struct FORMATETC {
  WORD cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

class IStream;
struct STGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
  };
  IUnknown* pUnkForRelease;
};

class IEnumFORMATETC;
class IAdviseSink;
class IEnumSTATDATA;

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;

 protected:
  ~IDataObject() = default;
};

class IShellExtInit : public IUnknown {
 public:
  virtual HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY program_key) = 0;

 protected:
  ~IShellExtInit() = default;
};

// The verb is either text or, when no bit above the low 16 is set, a command
// offset made into a pointer.
struct CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
};

class IContextMenu : public IUnknown {
 public:
  virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT last_command, UINT flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
  virtual HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, CHAR* name, UINT capacity) = 0;

 protected:
  ~IContextMenu() = default;
};

// The system's interface identifiers.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace platform::com

#endif  // _WIN32

namespace platform::com {

// Wide text as the system passes it, as UTF-16 units (wchar_t is 16 bits on Windows).
inline const char16_t* WideText(LPCWSTR text) { return reinterpret_cast<const char16_t*>(text); }

inline bool Succeeded(HRESULT result) { return result >= 0; }
inline bool Failed(HRESULT result) { return result < 0; }

// A command offset passed as an invoke verb has no bit set above the low 16.
inline bool IsVerbOffset(LPCSTR verb) { return (reinterpret_cast<uintptr_t>(verb) >> 16) == 0; }
inline UINT VerbOffset(LPCSTR verb) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(verb) & 0xFFFF); }
inline LPCSTR OffsetVerb(UINT offset) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(offset & 0xFFFF)); }

}  // namespace platform::com
