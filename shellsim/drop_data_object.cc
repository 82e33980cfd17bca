/*
 * Serves one COM data object that holds a drop file list as plain bytes. FromPaths builds the list
 * in global memory through the platform layer and copies it out, FromBytes takes bytes as given,
 * and WithoutFiles keeps none. GetData first checks the request through QueryGetData, then copies
 * the bytes into a new global block for the caller and counts the call. The last Release deletes
 * the object.
 */
#include "shellsim/drop_data_object.h"

#include <cstring>
#include <new>

#include "platform/drop_files.h"
#include "platform/global_memory.h"

namespace shellsim {

DropDataObject* DropDataObject::FromPaths(const std::vector<std::u16string>& paths) {
  HGLOBAL block = platform::NewDropFileList(paths);
  const void* data = platform::LockGlobalMemory(block);
  // A failed lock frees the block and yields null, the same answer the nothrow new gives when
  // memory runs out.
  if (!data) {
    platform::FreeGlobalMemory(block);
    return nullptr;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The copy spans the block's reported size, so the object owns plain bytes and no global handle
  // outlives this function.
  std::vector<uint8_t> copy(bytes, bytes + platform::GlobalMemorySize(block));
  platform::UnlockGlobalMemory(block);
  platform::FreeGlobalMemory(block);
  return new (std::nothrow) DropDataObject(true, std::move(copy));
}

DropDataObject* DropDataObject::FromBytes(std::vector<uint8_t> bytes) {
  return new (std::nothrow) DropDataObject(true, std::move(bytes));
}

DropDataObject* DropDataObject::WithoutFiles() { return new (std::nothrow) DropDataObject(false, {}); }

HRESULT DropDataObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DropDataObject::AddRef() { return refs_.Increment(); }

ULONG DropDataObject::Release() {
  const ULONG left = refs_.Decrement();
  // The returned count is a local, so nothing reads a member after the delete.
  if (left == 0) delete this;
  return left;
}

HRESULT DropDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  ++get_data_calls_;
  if (!format || !medium) return E_INVALIDARG;
  // QueryGetData's answer is returned as is, so an object made by WithoutFiles fails every request
  // with DV_E_FORMATETC.
  const HRESULT offered = QueryGetData(format);
  if (offered != S_OK) return offered;
  HGLOBAL block = platform::AllocGlobalMemory(bytes_.size());
  void* data = platform::LockGlobalMemory(block);
  // A null lock is a failure only when there are bytes to copy; with none, the empty block is
  // handed out unfilled.
  if (!data && !bytes_.empty()) {
    platform::FreeGlobalMemory(block);
    return E_OUTOFMEMORY;
  }
  if (data) {
    std::memcpy(data, bytes_.data(), bytes_.size());
    platform::UnlockGlobalMemory(block);
  }
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  // With no release owner, the caller frees the HGLOBAL itself.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT DropDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT DropDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  // Only CF_HDROP with the content aspect is offered, and only when the object was made with
  // files; tymed is a bit set, so a request that allows HGLOBAL among other media passes.
  if (!has_files_ || format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
  return S_OK;
}

HRESULT DropDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format_out) {
  // The output's target device is cleared even though the call reports E_NOTIMPL.
  if (format_out) format_out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT DropDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
HRESULT DropDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC**) { return E_NOTIMPL; }
HRESULT DropDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
HRESULT DropDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT DropDataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

}  // namespace shellsim
