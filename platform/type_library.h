// Registration of a server's type library: the keys the system's type-library
// registration writes for a 64-bit library of one locale (0) with
// automation-compatible (dual) interfaces.
//
//   TypeLib\{LIBID}\MAJOR.MINOR          (default) the library's help text
//   TypeLib\{LIBID}\MAJOR.MINOR\FLAGS    (default) "0"
//   TypeLib\{LIBID}\MAJOR.MINOR\0\win64  (default) the module's full path
//   TypeLib\{LIBID}\MAJOR.MINOR\HELPDIR  (default) the module's folder
//   Interface\{IID}                      (default) the interface's name
//   Interface\{IID}\ProxyStubClsid       (default) the automation marshaller
//   Interface\{IID}\ProxyStubClsid32     (default) the same
//   Interface\{IID}\TypeLib              (default) {LIBID}, "Version" MAJOR.MINOR
//
// Removal deletes the version key and the interfaces' keys (an interface key
// only while it still names this library), then the library's key when no
// other version is left.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com.h"
#include "platform/registry_script.h"

namespace platform {

struct TypeLibraryInterface {
  const com::IID* iid;
  const char16_t* name;
  const char16_t* help;
};

struct TypeLibraryCoclass {
  const com::CLSID* clsid;
  const char16_t* name;
  const char16_t* help;
};

struct TypeLibraryInfo {
  const com::GUID* libid;
  const char16_t* name;
  const char16_t* help;
  uint16_t major;
  uint16_t minor;
  const TypeLibraryInterface* interfaces;
  size_t interface_count;
  const TypeLibraryCoclass* coclasses;  // registered by the server's own script
  size_t coclass_count;
};

com::HRESULT RegisterTypeLibrary(const TypeLibraryInfo& library, std::u16string_view module_path,
                                 RegistrationScope scope);
com::HRESULT UnregisterTypeLibrary(const TypeLibraryInfo& library, RegistrationScope scope);

}  // namespace platform
