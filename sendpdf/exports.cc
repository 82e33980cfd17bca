// The server's five entry points, with C linkage.
#include "platform/com.h"

#include "platform/registry_script.h"
#include "sendpdf/exports.h"
#include "sendpdf/sendpdf_module.h"

using sendpdf::CSendpdfModule;

extern "C" {

// Every entry point forwards to the one module object that CSendpdfModule::Instance() answers, so
// all five share its registration scope and state.
ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return CSendpdfModule::Instance().GetClassObject(clsid, iid, object);
}

ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllCanUnloadNow() { return CSendpdfModule::Instance().CanUnloadNow(); }

ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllRegisterServer() { return CSendpdfModule::Instance().Register(true); }

ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllUnregisterServer() { return CSendpdfModule::Instance().Unregister(true); }

ZV_SENDPDF_EXPORT HRESULT ZV_COM_CALL DllInstall(BOOL install, LPCWSTR command) {
  CSendpdfModule& module = CSendpdfModule::Instance();
  // The scope is saved before it may change, so the previous setting can be put back below.
  const platform::RegistrationScope previous = module.GetScope();
  // Only a command that IsPerUserCommand accepts switches to the current user's keys; any other
  // command keeps the module's present scope.
  if (sendpdf::IsPerUserCommand(platform::com::WideText(command))) module.SetScope(platform::RegistrationScope::CurrentUser);
  HRESULT result;
  if (!install) {
    result = module.Unregister(true);
  } else {
    result = module.Register(true);
    // A failed registration is undone by removing what was written, yet the failure result is
    // still returned.
    if (platform::com::Failed(result)) module.Unregister(true);
  }
  // The choice holds for this call only.
  module.SetScope(previous);
  return result;
}

}  // extern "C"
