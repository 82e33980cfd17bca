// The server module: its identities, object map, registry scripts and type
// library, and the registration steps in their order.
#pragma once

#include "platform/com.h"  // first: on Windows it brings the system's names

#include <cstdint>
#include <vector>

#include "platform/com_server.h"
#include "platform/registry_script.h"
#include "platform/type_library.h"

namespace sendpdf {

using namespace platform::com;  // NOLINT: the COM names, as on Windows

// Registry script 106 (the class) and 107 (the application id).
extern const platform::RegistryScript kClassScript;
extern const platform::RegistryScript kAppIdScript;
// Type library 1.
extern const platform::TypeLibraryInfo kSendpdfTypeLibrary;

class CSendpdfModule {
 public:
  static CSendpdfModule& Instance();

  ComModule& GetComModule() { return com_module_; }
  // S_OK when no object, class factory or server lock is held, else S_FALSE.
  HRESULT CanUnloadNow() const;
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);

  // Script 107, the classes' scripts, then the type library; the first
  // failure ends the steps and is answered. The thread runs in the system
  // default locale meanwhile.
  HRESULT Register(bool with_type_library);
  // The same steps in the reverse order, removing.
  HRESULT Unregister(bool with_type_library);

  // Machine-wide (HKEY_CLASSES_ROOT) unless switched to the current user.
  platform::RegistrationScope GetScope() const { return scope_; }
  void SetScope(platform::RegistrationScope scope) { scope_ = scope; }

  // The replacements the scripts use: "MODULE", the module's full path, and
  // "APPID", the application id's text. False when the module's path cannot
  // be told.
  bool AddAppIdReplacement(std::vector<platform::ScriptReplacement>* replacements) const;
  // Runs a script with the replacements in the current scope.
  HRESULT RunScript(const platform::RegistryScript& script, bool do_register) const;
  // Runs registry script `id` as the module carries it (GetRegistryScript);
  // E_UNEXPECTED when it is missing or malformed.
  HRESULT RunScriptResource(uint32_t id, bool do_register) const;

 private:
  ComModule com_module_;
  platform::RegistrationScope scope_ = platform::RegistrationScope::Machine;
};

// "user" without regard to case, the terminator included: "users" is not it.
bool IsPerUserCommand(const char16_t* command);

}  // namespace sendpdf
