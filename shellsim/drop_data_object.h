// The data object the shell hands a context-menu handler: the selected files
// as a drop list (CF_HDROP) in global memory. Each GetData hands out a new
// copy, which the caller releases.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_server.h"

namespace shellsim {

using namespace platform::com;  // NOLINT: the COM names, as on Windows

class DropDataObject final : public IDataObject {
 public:
  // One reference each; null when memory is exhausted.
  static DropDataObject* FromPaths(const std::vector<std::u16string>& paths);
  // The drop list's bytes as given, well formed or not.
  static DropDataObject* FromBytes(std::vector<uint8_t> bytes);
  // An object that offers no file list.
  static DropDataObject* WithoutFiles();

  HRESULT ZV_COM_CALL QueryInterface(REFIID iid, void** object) override;
  ULONG ZV_COM_CALL AddRef() override;
  ULONG ZV_COM_CALL Release() override;
  HRESULT ZV_COM_CALL GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT ZV_COM_CALL GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT ZV_COM_CALL QueryGetData(FORMATETC* format) override;
  HRESULT ZV_COM_CALL GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) override;
  HRESULT ZV_COM_CALL SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT ZV_COM_CALL EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT ZV_COM_CALL DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT ZV_COM_CALL DUnadvise(DWORD connection) override;
  HRESULT ZV_COM_CALL EnumDAdvise(IEnumSTATDATA** advises) override;

  // How often GetData was asked.
  int GetDataCalls() const { return get_data_calls_; }

 private:
  DropDataObject(bool has_files, std::vector<uint8_t> bytes) : has_files_(has_files), bytes_(std::move(bytes)) {}
  ~DropDataObject() = default;

  RefCount refs_;
  bool has_files_;
  std::vector<uint8_t> bytes_;
  int get_data_calls_ = 0;
};

}  // namespace shellsim
