/*
 * Ties the server's objects to COM. A single module object counts locks and hands out class
 * factories from a one-entry object map. It also registers or unregisters the extension: the
 * application id script first, then each class's own script through the object map, then
 * optionally the type library, with removal running the other way round. Any failure stops the
 * remaining steps. Script text gets the module path and the application id substituted in, and
 * keys land in the scope set by SetScope.
 */
#include "sendpdf/sendpdf_module.h"

#include "core/string16.h"
#include "platform/module_resources.h"
#include "platform/thread_locale.h"
#include "sendpdf/convert_to_pdf.h"
#include "sendpdf/identities.h"
#include "sendpdf/resource_ids.h"
#include "sendpdf/resources.h"

namespace sendpdf {
namespace {

using platform::RegistryScriptLine;
using platform::ScriptKeyMode;
using platform::ScriptLineKind;

constexpr ScriptLineKind kKey = ScriptLineKind::Key;
constexpr ScriptLineKind kValue = ScriptLineKind::Value;

// The compiled form of the scripts (on Windows the module's REGISTRY
// resources of the same lines are what runs: resources_win32.cc).
#define ZV_LINE_KEY(depth, mode, name) {depth, kKey, ScriptKeyMode::mode, u"" name, nullptr},
// The empty u"" literal in front of each macro argument makes the concatenated string UTF-16, so
// the script definitions can be written as plain narrow strings.
#define ZV_LINE_KEY_TEXT(depth, mode, name, text) {depth, kKey, ScriptKeyMode::mode, u"" name, u"" text},
#define ZV_LINE_VALUE(depth, name, text) {depth, kValue, ScriptKeyMode::Plain, u"" name, u"" text},
// Each script macro calls one of the three line macros per line, and each expansion ends in a
// comma, so the result is a brace-enclosed array of lines.
const RegistryScriptLine kClassLines[] = {ZV_SENDPDF_CLASS_SCRIPT(ZV_LINE_KEY, ZV_LINE_KEY_TEXT, ZV_LINE_VALUE)};
const RegistryScriptLine kAppIdLines[] = {ZV_SENDPDF_APPID_SCRIPT(ZV_LINE_KEY, ZV_LINE_KEY_TEXT, ZV_LINE_VALUE)};
#undef ZV_LINE_KEY
#undef ZV_LINE_KEY_TEXT
#undef ZV_LINE_VALUE

const platform::TypeLibraryInterface kInterfaces[] = {
    {&IID_IConvertToPDF, u"IConvertToPDF", u"IConvertToPDF Interface"},
};
const platform::TypeLibraryCoclass kCoclasses[] = {
    {&CLSID_ConvertToPDF, u"ConvertToPDF", u"ConvertToPDF Class"},
};

const ObjectMapEntry kObjectMap[] = {
    {&CLSID_ConvertToPDF, &CConvertToPDF::CreateInstance, &CConvertToPDF::RunRegistryScript},
};
constexpr size_t kObjectMapSize = sizeof kObjectMap / sizeof kObjectMap[0];

}  // namespace

const platform::RegistryScript kClassScript = {kClassLines, sizeof kClassLines / sizeof kClassLines[0]};
const platform::RegistryScript kAppIdScript = {kAppIdLines, sizeof kAppIdLines / sizeof kAppIdLines[0]};
// The counts of 1 here must agree with the sizes of kInterfaces and kCoclasses above.
const platform::TypeLibraryInfo kSendpdfTypeLibrary = {
    &LIBID_SendpdfLib, u"SendpdfLib", u"Sendpdf 1.0 Type Library", 1, 0,
    kInterfaces,       1,             kCoclasses,                  1};

// Built on first call as a function-local static, so every caller shares the one module and its
// scope.
CSendpdfModule& CSendpdfModule::Instance() {
  static CSendpdfModule module;
  return module;
}

HRESULT CSendpdfModule::CanUnloadNow() const { return com_module_.GetLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT CSendpdfModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return platform::com::GetClassObject(&com_module_, kObjectMap, kObjectMapSize, clsid, iid, object);
}

// On failure nothing is pushed, since the path is read before either entry is added.
bool CSendpdfModule::AddAppIdReplacement(std::vector<platform::ScriptReplacement>* replacements) const {
  std::u16string module_path;
  if (!platform::GetModuleFilePath(SendpdfInstance(), &module_path)) return false;
  replacements->push_back({u"MODULE", module_path});
  replacements->push_back({u"APPID", GuidToText(APPID_Sendpdf)});
  return true;
}

HRESULT CSendpdfModule::RunScript(const platform::RegistryScript& script, bool do_register) const {
  std::vector<platform::ScriptReplacement> replacements;
  if (!AddAppIdReplacement(&replacements)) return E_FAIL;
  return platform::RunRegistryScript(script, do_register, replacements, scope_);
}

// The holder is declared before the script so that a script parsed from resource data stays valid
// while RunScript uses it.
HRESULT CSendpdfModule::RunScriptResource(uint32_t id, bool do_register) const {
  platform::LoadedRegistryScript holder;
  platform::RegistryScript script = {};
  if (!GetRegistryScript(id, &holder, &script)) return E_UNEXPECTED;
  return RunScript(script, do_register);
}

HRESULT CSendpdfModule::Register(bool with_type_library) {
  platform::ScopedSystemLocale system_locale;
  HRESULT result = RunScriptResource(ZV_IDR_APPID_SCRIPT, true);
  // Each class's script, then its component categories (none are declared).
  for (size_t i = 0; Succeeded(result) && i < kObjectMapSize; ++i) result = kObjectMap[i].update_registry(true);
  if (Succeeded(result) && with_type_library) {
    std::u16string module_path;
    result = platform::GetModuleFilePath(SendpdfInstance(), &module_path)
                 ? platform::RegisterTypeLibrary(kSendpdfTypeLibrary, module_path, scope_)
                 : E_FAIL;
  }
  return result;
}

HRESULT CSendpdfModule::Unregister(bool with_type_library) {
  platform::ScopedSystemLocale system_locale;
  HRESULT result = S_OK;
  // Classes first, then the type library, then the application id; a failing class leaves the type
  // library and application id entries in place.
  for (size_t i = 0; Succeeded(result) && i < kObjectMapSize; ++i) result = kObjectMap[i].update_registry(false);
  if (Succeeded(result) && with_type_library) result = platform::UnregisterTypeLibrary(kSendpdfTypeLibrary, scope_);
  if (Succeeded(result)) result = RunScriptResource(ZV_IDR_APPID_SCRIPT, false);
  return result;
}

bool IsPerUserCommand(const char16_t* command) {
  return command && CZV_String16(command).CompareNoCase(u"user") == 0;
}

}  // namespace sendpdf
