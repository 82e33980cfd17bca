#include "sendpdf/sendpdf_module.h"

#include "platform/module_resources.h"
#include "platform/thread_locale.h"
#include "sendpdf/convert_to_pdf.h"
#include "sendpdf/identities.h"
#include "sendpdf/resources.h"

namespace sendpdf {
namespace {

using platform::RegistryScriptLine;
using platform::ScriptKeyMode;
using platform::ScriptLineKind;

constexpr ScriptLineKind kKey = ScriptLineKind::Key;
constexpr ScriptLineKind kValue = ScriptLineKind::Value;
constexpr ScriptKeyMode kPlain = ScriptKeyMode::Plain;
constexpr ScriptKeyMode kKept = ScriptKeyMode::Kept;
constexpr ScriptKeyMode kReplaced = ScriptKeyMode::Replaced;

const RegistryScriptLine kClassLines[] = {
    {0, kKey, kKept, u"CLSID", nullptr},
    {1, kKey, kReplaced, u"{C5269811-4A29-4818-A4BB-111F9FC63A5F}", u"ConvertToPDF Class"},
    {2, kKey, kPlain, u"ProgID", u"Sendpdf.ConvertToP.1"},
    {2, kKey, kPlain, u"VersionIndependentProgID", u"Sendpdf.ConvertToPDF"},
    {2, kKey, kReplaced, u"Programmable", nullptr},
    {2, kKey, kPlain, u"InprocServer32", u"%MODULE%"},
    {3, kValue, kPlain, u"ThreadingModel", u"Apartment"},
    {2, kKey, kPlain, u"TypeLib", u"{F40A6788-6700-4A98-A209-0A91DB61498E}"},
    {0, kKey, kKept, u"*", nullptr},
    {1, kKey, kKept, u"ShellEx", nullptr},
    {2, kKey, kKept, u"ContextMenuHandlers", nullptr},
    {3, kKey, kReplaced, u"Zelvo_ConvertToPDF", u"{C5269811-4A29-4818-A4BB-111F9FC63A5F}"},
};

const RegistryScriptLine kAppIdLines[] = {
    {0, kKey, kKept, u"AppID", nullptr},
    {1, kKey, kPlain, u"%APPID%", u"Sendpdf"},
    {1, kKey, kPlain, u"Sendpdf.DLL", nullptr},
    {2, kValue, kPlain, u"AppID", u"%APPID%"},
};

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
const platform::TypeLibraryInfo kSendpdfTypeLibrary = {
    &LIBID_SendpdfLib, u"SendpdfLib", u"Sendpdf 1.0 Type Library", 1, 0,
    kInterfaces,       1,             kCoclasses,                  1};

CSendpdfModule& CSendpdfModule::Instance() {
  static CSendpdfModule module;
  return module;
}

HRESULT CSendpdfModule::CanUnloadNow() const { return com_module_.GetLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT CSendpdfModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return platform::com::GetClassObject(&com_module_, kObjectMap, kObjectMapSize, clsid, iid, object);
}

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

HRESULT CSendpdfModule::Register(bool with_type_library) {
  platform::ScopedSystemLocale system_locale;
  HRESULT result = RunScript(kAppIdScript, true);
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
  for (size_t i = 0; Succeeded(result) && i < kObjectMapSize; ++i) result = kObjectMap[i].update_registry(false);
  if (Succeeded(result) && with_type_library) result = platform::UnregisterTypeLibrary(kSendpdfTypeLibrary, scope_);
  if (Succeeded(result)) result = RunScript(kAppIdScript, false);
  return result;
}

bool IsPerUserCommand(const char16_t* command) {
  if (!command) return false;
  static constexpr char16_t kUser[] = u"user";
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (size_t i = 0; i < sizeof kUser / sizeof kUser[0]; ++i) {
    if (fold(command[i]) != kUser[i]) return false;
    if (command[i] == 0) break;
  }
  return true;
}

}  // namespace sendpdf
