// The server's entry points as a host finds them by name, with their types.
#pragma once

#include "platform/com.h"

#if defined(_WIN32)
#define ZV_SENDPDF_EXPORT
#else
#define ZV_SENDPDF_EXPORT __attribute__((visibility("default")))
#endif

using namespace platform::com;  // NOLINT: the COM names, some of them macros on Windows

extern "C" {
ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllCanUnloadNow();
ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllRegisterServer();
ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllUnregisterServer();
// A command text "user" registers (or removes) for the current user only.
ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllInstall(BOOL install, LPCWSTR command);
}

namespace sendpdf {
// The entry points' types, for a host that looks them up.
using DllGetClassObjectFn = HRESULT(ZV_COM_CALL*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT(ZV_COM_CALL*)();
using DllRegisterServerFn = HRESULT(ZV_COM_CALL*)();
using DllUnregisterServerFn = HRESULT(ZV_COM_CALL*)();
using DllInstallFn = HRESULT(ZV_COM_CALL*)(BOOL, LPCWSTR);
}  // namespace sendpdf
