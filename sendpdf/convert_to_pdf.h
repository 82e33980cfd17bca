// The context-menu handler: keeps the selected files the host editor can
// convert, adds "Convert to PDF" and "Combine supported files" to the menu,
// and when one is chosen writes the files to a list file and starts the
// editor with it.
#pragma once

#include "platform/com.h"  // first: on Windows it brings the system's names

#include <cstdint>

#include "core/string_array.h"
#include "platform/com_server.h"

namespace sendpdf {

using namespace platform::com;  // NOLINT: the COM names, as on Windows

// Dual interface without methods of its own.
class IConvertToPDF : public IDispatch {
 protected:
  ~IConvertToPDF() = default;
};

// Menu command offsets, added to the first command id.
constexpr UINT kSeparatorOffset = 1;
constexpr UINT kConvertOffset = 2;
constexpr UINT kCombineOffset = 3;
// Ids a menu uses, counted from the first.
constexpr UINT kCommandIdsUsed = 4;

// Whether the lower-cased text after the path's last "." is one of the 43
// extensions the editor converts.
bool IsAcceptedFile(const CZV_String16& path);

class CConvertToPDF final : public IConvertToPDF, public IShellExtInit, public IContextMenu {
 public:
  // A new object answered for the interface (E_OUTOFMEMORY, E_NOINTERFACE).
  static HRESULT CreateInstance(REFIID iid, void** object);
  // Adds or removes the class's keys (registry script 106).
  static HRESULT RunRegistryScript(bool do_register);

  // IUnknown
  HRESULT ZV_COM_CALL QueryInterface(REFIID iid, void** object) override;
  ULONG ZV_COM_CALL AddRef() override;
  ULONG ZV_COM_CALL Release() override;
  // IDispatch: no members and no type information.
  HRESULT ZV_COM_CALL GetTypeInfoCount(UINT* count) override;
  HRESULT ZV_COM_CALL GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT ZV_COM_CALL GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT ZV_COM_CALL Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override;
  // IShellExtInit
  HRESULT ZV_COM_CALL Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY program_key) override;
  // IContextMenu
  HRESULT ZV_COM_CALL QueryContextMenu(HMENU menu, UINT index, UINT first_command, UINT last_command,
                                       UINT flags) override;
  HRESULT ZV_COM_CALL InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  HRESULT ZV_COM_CALL GetCommandString(UINT_PTR command, UINT type, UINT* reserved, CHAR* name,
                                       UINT capacity) override;

  // Writes the list file and starts the editor for offset 2 or 3; true when
  // it was started. Reports nothing.
  bool LaunchEditor(UINT offset);

 private:
  CConvertToPDF();
  ~CConvertToPDF();

  RefCount refs_;
  int32_t dropped_count_ = 0;
  int32_t accepted_count_ = 0;
  CZV_String16Array accepted_paths_;
  HBITMAP convert_bitmap_ = nullptr;
  HBITMAP combine_bitmap_ = nullptr;
};

}  // namespace sendpdf
