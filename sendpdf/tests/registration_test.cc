// The server's exports, registration and class factory, through the built
// library.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/registry_script.h"
#include "platform/registry_script_records.h"
#include "platform/registry_tree.h"
#include "sendpdf/exports.h"
#include "sendpdf/resource_ids.h"
#include "sendpdf/sendpdf_module.h"
#include "sendpdf/tests/server_fixture.h"
#include "testdata/testdata.h"

namespace sendpdf_test {
namespace {

using platform::kCurrentUser;
using platform::kLocalMachine;

// What the two scripts and the type library write below a classes root.
std::vector<std::string> ExpectedClassKeys(const std::string& module) {
  // HELPDIR is expected to hold the module's folder: the path up to the last slash, so
  // "/tmp/sendpdf_test.ab12cd/inst/shellext/libsendpdf.so" gives
  // "/tmp/sendpdf_test.ab12cd/inst/shellext". With no slash, rfind yields npos and substr keeps
  // the whole path.
  const std::string folder = module.substr(0, module.rfind('/'));
  // The order matters, because tests compare this list whole against ClassKeys. The groups follow
  // ClassKeys' five tops. Within each group, DumpKey's walk puts a key first, then its values,
  // then each child in turn.
  return {
      R"(\CLSID)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F})",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}|@=ConvertToPDF Class)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\InprocServer32)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\InprocServer32|@=)" + module,
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\InprocServer32|ThreadingModel=Apartment)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\ProgID)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\ProgID|@=Sendpdf.ConvertToP.1)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\Programmable)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\TypeLib)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\TypeLib|@={F40A6788-6700-4A98-A209-0A91DB61498E})",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\VersionIndependentProgID)",
      R"(\CLSID\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\VersionIndependentProgID|@=Sendpdf.ConvertToPDF)",
      R"(\*)",
      R"(\*\ShellEx)",
      R"(\*\ShellEx\ContextMenuHandlers)",
      R"(\*\ShellEx\ContextMenuHandlers\Zelvo_ConvertToPDF)",
      R"(\*\ShellEx\ContextMenuHandlers\Zelvo_ConvertToPDF|@={C5269811-4A29-4818-A4BB-111F9FC63A5F})",
      R"(\AppID)",
      R"(\AppID\Sendpdf.DLL)",
      R"(\AppID\Sendpdf.DLL|AppID={2EAE6086-084B-4C42-B2CA-B30549B3D047})",
      R"(\AppID\{2EAE6086-084B-4C42-B2CA-B30549B3D047})",
      R"(\AppID\{2EAE6086-084B-4C42-B2CA-B30549B3D047}|@=Sendpdf)",
      R"(\TypeLib)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E})",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0|@=Sendpdf 1.0 Type Library)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\0)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\0\win64)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\0\win64|@=)" + module,
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\FLAGS)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\FLAGS|@=0)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\HELPDIR)",
      R"(\TypeLib\{F40A6788-6700-4A98-A209-0A91DB61498E}\1.0\HELPDIR|@=)" + folder,
      R"(\Interface)",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB})",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}|@=IConvertToPDF)",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\ProxyStubClsid)",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\ProxyStubClsid|@={00020424-0000-0000-C000-000000000046})",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\ProxyStubClsid32)",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\ProxyStubClsid32|@={00020424-0000-0000-C000-000000000046})",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\TypeLib)",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\TypeLib|@={F40A6788-6700-4A98-A209-0A91DB61498E})",
      R"(\Interface\{B1DD6DAA-B816-4A3D-8582-4276DE2794AB}\TypeLib|Version=1.0)",
  };
}

// The keys of ExpectedClassKeys as found below the root, in the same order.
std::vector<std::string> ClassKeys(platform::RegKey hive, const std::string& root) {
  std::vector<std::string> lines;
  // The tops are listed in the same order as the groups of ExpectedClassKeys. A top that does not
  // exist adds no lines, since DumpKey returns at once when OpenKey fails.
  for (const char16_t* top : {u"CLSID", u"*", u"AppID", u"TypeLib", u"Interface"}) {
    // Each call reopens the registry file, so it sees whatever the library last wrote.
    const auto part = DumpRegistry(hive, platform::Utf16FromUtf8(root) + u"\\" + top);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  // Every dumped line begins with the full path passed in, so cutting root.size() characters
  // leaves the part below the root, e.g. "SOFTWARE\Classes\CLSID" becomes "\CLSID".
  for (auto& line : lines) line = line.substr(root.size());
  return lines;
}

using RegistrationTest = ServerTest;

TEST_F(RegistrationTest, ExportsExactlyTheFiveEntryPoints) {
  // This test runs the nm tool, so it fails early when nm cannot run, before any symbol listing is
  // read from the pipe.
  ZV_REQUIRE(std::system("nm --version > /dev/null 2>&1") == 0, "nm (binutils)");
  const std::string command = std::string("nm -D --defined-only ") + SENDPDF_LIBRARY;
  // pclose serves as the deleter, so the pipe is closed however the test leaves this scope.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> functions;
  char line[512];
  while (fgets(line, sizeof line, pipe.get())) {
    char type = 0;
    char name[256] = {};
    // A line reads "address type name". %*s skips the address, and a line that doesn't yield both
    // fields is dropped. The width 255 leaves room for the terminator in name[256].
    if (std::sscanf(line, "%*s %c %255s", &type, name) == 2) functions.push_back(std::string(1, type) + " " + name);
  }
  // Sorting makes the comparison independent of the order in which nm lists symbols.
  std::sort(functions.begin(), functions.end());
  // Any further defined dynamic symbol, or any entry point of another symbol type, fails the
  // comparison.
  EXPECT_EQ(functions, (std::vector<std::string>{"T DllCanUnloadNow", "T DllGetClassObject", "T DllInstall",
                                                 "T DllRegisterServer", "T DllUnregisterServer"}));
}

TEST_F(RegistrationTest, RegisterWritesBothScriptsAndTheTypeLibraryOnce) {
  const std::string module = TheInstallation().module;
  ASSERT_EQ(TheServer().register_server(), S_OK);
  EXPECT_EQ(ClassKeys(kLocalMachine, R"(SOFTWARE\Classes)"), ExpectedClassKeys(module));
  // Machine-scope registration must leave the current user's hive untouched.
  EXPECT_TRUE(DumpRegistry(kCurrentUser, u"Software").empty());

  // Replaced keys are written afresh, not merged with what was there.
  AppendToRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{C5269811-4A29-4818-A4BB-111F9FC63A5F}\\Stale]\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\*\\ShellEx\\ContextMenuHandlers\\Zelvo_ConvertToPDF]\n"
                   "\"Stale\"=\"x\"\n");
  // The stale subkey and the stale value added above must both be gone afterwards, since the
  // expected lines are unchanged.
  ASSERT_EQ(TheServer().register_server(), S_OK);
  EXPECT_EQ(ClassKeys(kLocalMachine, R"(SOFTWARE\Classes)"), ExpectedClassKeys(module));
}

TEST_F(RegistrationTest, UnregisterRemovesItsKeysAndKeepsTheSharedOnes) {
  // Another handler and its class are written first, so unregistering can be seen to remove only
  // the server's own keys below the shared parents.
  WriteRegistry(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\*\\ShellEx\\ContextMenuHandlers\\Other]\n@=\"{00000000-0000-0000-0000-000000000001}\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}]\n");
  ASSERT_EQ(TheServer().register_server(), S_OK);
  ASSERT_EQ(TheServer().unregister_server(), S_OK);
  // The parent keys remain, emptied, and so does the other handler with its class.
  EXPECT_EQ(ClassKeys(kLocalMachine, R"(SOFTWARE\Classes)"),
            (std::vector<std::string>{
                R"(\CLSID)",
                R"(\CLSID\{00000000-0000-0000-0000-000000000001})",
                R"(\*)",
                R"(\*\ShellEx)",
                R"(\*\ShellEx\ContextMenuHandlers)",
                R"(\*\ShellEx\ContextMenuHandlers\Other)",
                R"(\*\ShellEx\ContextMenuHandlers\Other|@={00000000-0000-0000-0000-000000000001})",
                R"(\AppID)",
                R"(\TypeLib)",
                R"(\Interface)",
            }));
  // Removing again finds nothing to remove and succeeds.
  EXPECT_EQ(TheServer().unregister_server(), S_OK);
}

TEST_F(RegistrationTest, DllInstallChoosesTheScopeByItsCommandText) {
  const std::string module = TheInstallation().module;
  struct Case {
    const char16_t* command;
    bool per_user;
  };
  // Only "user" in any letter case selects the current user. A null command, an empty one, a
  // prefix, a longer word or any other text selects the machine.
  const Case cases[] = {{u"user", true}, {u"USER", true}, {u"User", true},  {nullptr, false},
                        {u"users", false}, {u"use", false}, {u"", false}, {u"machine", false}};
  for (const Case& c : cases) {
    // A null command is labelled "(null)" in failure messages, so each failure names its case.
    SCOPED_TRACE(c.command ? platform::Utf8FromUtf16(c.command) : "(null)");
    // The registry is reset for each case so that keys from the previous case cannot satisfy this
    // one.
    WriteRegistry("");
    ASSERT_EQ(TheServer().install(true, c.command), S_OK);
    // The two roots differ in case only, and ClassKeys strips by length, so either root yields the
    // same relative lines.
    const std::string root = c.per_user ? R"(Software\Classes)" : R"(SOFTWARE\Classes)";
    EXPECT_EQ(ClassKeys(c.per_user ? kCurrentUser : kLocalMachine, root), ExpectedClassKeys(module));
    // Only the chosen hive may be written; the other hive's Software key stays empty.
    EXPECT_TRUE(DumpRegistry(c.per_user ? kLocalMachine : kCurrentUser, u"Software").empty());
    // install(false, ...) unregisters in the same scope the command chose; afterwards only the
    // parent keys are left.
    ASSERT_EQ(TheServer().install(false, c.command), S_OK);
    EXPECT_EQ(ClassKeys(c.per_user ? kCurrentUser : kLocalMachine, root),
              (std::vector<std::string>{R"(\CLSID)", R"(\*)", R"(\*\ShellEx)", R"(\*\ShellEx\ContextMenuHandlers)",
                                        R"(\AppID)", R"(\TypeLib)", R"(\Interface)"}));
  }
  // The per-user choice held for its call only.
  WriteRegistry("");
  ASSERT_EQ(TheServer().install(true, u"user"), S_OK);
  WriteRegistry("");
  // Registering after a per-user install must again write the machine hive, showing that the scope
  // was not kept.
  ASSERT_EQ(TheServer().register_server(), S_OK);
  EXPECT_EQ(ClassKeys(kLocalMachine, R"(SOFTWARE\Classes)"), ExpectedClassKeys(module));
  EXPECT_TRUE(DumpRegistry(kCurrentUser, u"Software").empty());
}

TEST_F(RegistrationTest, ClassFactoryAndLockCount) {
  auto get = TheServer().get_class_object;
  // The pointer is preset to a non-null value so the test can see that failing calls set it to
  // null.
  void* object = reinterpret_cast<void*>(1);
  const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  // An unknown class is refused, and the out pointer is cleared.
  EXPECT_EQ(get(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(get(sendpdf::CLSID_ConvertToPDF, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(get(sendpdf::CLSID_ConvertToPDF, IID_IDataObject, &object), E_NOINTERFACE);
  // With no factory or object alive and no lock held, the server reports it can be unloaded.
  EXPECT_EQ(TheServer().can_unload_now(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(get(sendpdf::CLSID_ConvertToPDF, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // A live factory alone keeps the server from unloading.
  EXPECT_EQ(TheServer().can_unload_now(), S_FALSE);
  IUnknown* outer = factory;
  // Any non-null outer object is refused, whatever interface is asked for.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDataObject, &object), E_NOINTERFACE);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  // The factory is released, but the instance and the lock still hold the server.
  EXPECT_EQ(TheServer().can_unload_now(), S_FALSE);

  // One identity; the dual interface has no members.
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  void* convert = nullptr;
  ASSERT_EQ(unknown->QueryInterface(sendpdf::IID_IConvertToPDF, &convert), S_OK);
  // The IConvertToPDF pointer and the IDispatch pointer are the same pointer.
  EXPECT_EQ(convert, static_cast<void*>(dispatch));
  // The count is preset to 7 so the test can see it overwritten with 0.
  UINT count = 7;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(dispatch->GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
  dispatch->Release();
  // Both query results are released, since each successful QueryInterface added a reference.
  static_cast<IUnknown*>(convert)->Release();
  IUnknown* again = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
  // Asking for IUnknown again returns the very pointer the factory gave, which is the object's
  // identity.
  EXPECT_EQ(again, unknown);
  again->Release();
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  unknown->Release();
  // The last object reference is gone, but the LockServer(TRUE) above still holds the server.
  EXPECT_EQ(TheServer().can_unload_now(), S_FALSE);  // the server lock

  // A factory is fetched again only to balance the earlier lock.
  ASSERT_EQ(get(sendpdf::CLSID_ConvertToPDF, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
  factory->LockServer(FALSE);
  factory->Release();
  // With the lock balanced and the factory released, nothing holds the server.
  EXPECT_EQ(TheServer().can_unload_now(), S_OK);
}

// A registry whose type-library keys cannot be written: registration fails
// after both scripts ran.
class NoTypeLibraryRegistry : public platform::TreeRegistry {
 public:
  platform::RegStatus CreateKey(platform::RegKey parent, std::u16string_view subkey, platform::RegAccess access,
                                platform::RegKey* out, platform::RegDisposition* disposition) override {
    // The check fails only for subkeys whose path contains the type library's key; every other key
    // is created by the tree registry as usual.
    if (subkey.find(u"TypeLib\\{F40A6788") != std::u16string_view::npos) return platform::RegStatus::AccessDenied;
    return TreeRegistry::CreateKey(parent, subkey, access, out, disposition);
  }
};

TEST(DllInstallTest, AFailedRegistrationIsUndone) {
  NoTypeLibraryRegistry registry;
  // The entry points here are called directly rather than through TheServer, and they act on the
  // registry put in place for this scope.
  platform::ScopedSystemRegistry installed(&registry);
  // The refused key creation surfaces as this HRESULT, and the call returns it.
  EXPECT_EQ(DllInstall(TRUE, nullptr), static_cast<HRESULT>(0x80070005));
  std::vector<std::string> lines;
  DumpKey(registry, kLocalMachine, u"SOFTWARE\\Classes", &lines);
  // What both scripts wrote is removed again; only the parent keys are left, in the order this
  // registry enumerates them.
  EXPECT_EQ(lines, (std::vector<std::string>{R"(SOFTWARE\Classes)", R"(SOFTWARE\Classes\*)",
                                             R"(SOFTWARE\Classes\*\ShellEx)",
                                             R"(SOFTWARE\Classes\*\ShellEx\ContextMenuHandlers)",
                                             R"(SOFTWARE\Classes\AppID)", R"(SOFTWARE\Classes\CLSID)"}));
  // DllRegisterServer takes the same failing path and returns the same code.
  EXPECT_EQ(DllRegisterServer(), static_cast<HRESULT>(0x80070005));
}

TEST(DllInstallTest, PerUserCommandText) {
  // The match ignores letter case but must cover the whole text.
  EXPECT_TRUE(sendpdf::IsPerUserCommand(u"uSeR"));
  EXPECT_FALSE(sendpdf::IsPerUserCommand(u"users"));
  EXPECT_FALSE(sendpdf::IsPerUserCommand(u"use"));
  EXPECT_FALSE(sendpdf::IsPerUserCommand(nullptr));
}

}  // namespace
}  // namespace sendpdf_test

// The records the Windows image carries are written from the same lists as
// the compiled tables; read back, they give the same lines.
TEST(RegistryScriptResourceTest, RecordsOfTheScriptsReadBackAsTheCompiledTables) {
  std::u16string units;
  // Each record is three units (depth, kind, mode), the name ended by 0, then a flag of 1 or 0,
  // and the text ended by 0 only when the flag is 1. For example, add(1, 0, m, u"CLSID", nullptr)
  // gives {1, 0, m, 'C','L','S','I','D', 0, 0}.
  auto add = [&units](int depth, int kind, int mode, const char16_t* name, const char16_t* text) {
    units += {static_cast<char16_t>(depth), static_cast<char16_t>(kind), static_cast<char16_t>(mode)};
    units += name;
    units.push_back(0);
    units.push_back(text ? 1 : 0);
    if (text) {
      units += text;
      units.push_back(0);
    }
  };
// The adapters turn each script line into a record: kind 0 for keys, and kind 1 with mode 0 for
// values. u"" joined to a narrow literal makes it a char16_t literal.
#define ZV_TEST_KEY(d, m, n) add(d, 0, ZV_RC_MODE_##m, u"" n, nullptr);
#define ZV_TEST_KEY_TEXT(d, m, n, t) add(d, 0, ZV_RC_MODE_##m, u"" n, u"" t);
#define ZV_TEST_VALUE(d, n, t) add(d, 1, 0, u"" n, u"" t);
  struct Case {
    const platform::RegistryScript* compiled;
    std::u16string units;
  };
  std::vector<Case> cases;
  // Each script's units are reset to start with the format unit before its records are added.
  units = {ZV_RC_SCRIPT_FORMAT};
  ZV_SENDPDF_CLASS_SCRIPT(ZV_TEST_KEY, ZV_TEST_KEY_TEXT, ZV_TEST_VALUE)
  cases.push_back({&sendpdf::kClassScript, units});
  units = {ZV_RC_SCRIPT_FORMAT};
  ZV_SENDPDF_APPID_SCRIPT(ZV_TEST_KEY, ZV_TEST_KEY_TEXT, ZV_TEST_VALUE)
  cases.push_back({&sendpdf::kAppIdScript, units});
#undef ZV_TEST_KEY
#undef ZV_TEST_KEY_TEXT
#undef ZV_TEST_VALUE
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes;
    // The units are stored little-endian, low byte first, so u'C' (0x0043) becomes 0x43, 0x00.
    for (char16_t unit : c.units) {
      bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
      bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    platform::LoadedRegistryScript loaded;
    ASSERT_TRUE(loaded.Parse(bytes.data(), bytes.size()));
    const platform::RegistryScript read = loaded.Get();
    // The counts must match before the lines are compared, or indexing compiled->lines could run
    // past its end. The index is streamed into each failure so the differing line is named.
    ASSERT_EQ(read.count, c.compiled->count);
    for (size_t i = 0; i < read.count; ++i) {
      const platform::RegistryScriptLine& a = read.lines[i];
      const platform::RegistryScriptLine& b = c.compiled->lines[i];
      EXPECT_EQ(a.depth, b.depth) << i;
      EXPECT_EQ(a.kind, b.kind) << i;
      EXPECT_EQ(a.mode, b.mode) << i;
      EXPECT_EQ(std::u16string(a.name), std::u16string(b.name)) << i;
      // Text must be present in both lines or absent in both.
      EXPECT_EQ(a.text == nullptr, b.text == nullptr) << i;
      if (a.text && b.text) {
        EXPECT_EQ(std::u16string(a.text), std::u16string(b.text)) << i;
      }
    }
  }
}
