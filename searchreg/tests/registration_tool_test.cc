/*
 * Tests the registration tool at two levels. SearchregTest makes an in-memory tree registry the
 * system registry for each test, wrapped so it counts key opens and creates. It drives
 * RegistrationToolMain directly, seeds probe values with SetDword and checks keys and stored bytes
 * with Exists and Value. SearchregProgram runs the built program in a child process against a
 * registry file named through an environment variable, then reads that file back through the file
 * registry.
 */
#include "searchreg/registration_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/registry_file.h"
#include "platform/registry_tree.h"

namespace searchreg {
namespace {

using platform::RegAccess;
using platform::RegKey;
using platform::RegStatus;
using platform::RegType;

// UTF-16 copies of the tool's key paths, in the form the tree registry takes them.
constexpr char16_t kProbe12[] = u"SOFTWARE\\MICROSOFT\\Office Server\\12.0";
constexpr char16_t kProbe14[] = u"SOFTWARE\\MICROSOFT\\Office Server\\14.0";
constexpr char16_t kServer12[] =
    u"SOFTWARE\\MICROSOFT\\Office Server\\12.0\\Search\\Setup\\ContentIndexCommon\\Filters\\Extension\\.pdf";
constexpr char16_t kShared12[] =
    u"SOFTWARE\\MICROSOFT\\Shared Tools\\WebServer Extensions\\12.0\\Search\\Setup\\ContentIndexCommon\\Filters"
    u"\\Extension\\.pdf";
constexpr char16_t kServer14[] =
    u"SOFTWARE\\MICROSOFT\\Office Server\\14.0\\Search\\Setup\\ContentIndexCommon\\Filters\\Extension\\.pdf";
constexpr char16_t kFilterType14[] = u"SOFTWARE\\MICROSOFT\\Office Server\\14.0\\Search\\Setup\\Filters\\.pdf";
constexpr char16_t kShared14[] =
    u"SOFTWARE\\MICROSOFT\\Shared Tools\\Web Server Extensions\\14.0\\Search\\Setup\\ContentIndexCommon\\Filters"
    u"\\Extension\\.pdf";

// The identifier as a stored text value including its terminator; the removal test passes false to
// get the form without one.
const std::vector<uint8_t> kClassIdBytes = platform::RegStringBytes(u"{987f8d1a-26e6-4554-b007-6b20e2680632}");

// Counts every call that reaches the store, to show when none did.
class CountingRegistry : public platform::TreeRegistry {
 public:
  // Only opening and creating keys are counted; every step of the tool starts with one of them, so
  // zero calls means no registry step ran.
  RegStatus OpenKey(RegKey p, std::u16string_view s, RegAccess a, RegKey* o) override {
    ++calls;
    return TreeRegistry::OpenKey(p, s, a, o);
  }
  RegStatus CreateKey(RegKey p, std::u16string_view s, RegAccess a, RegKey* o,
                      platform::RegDisposition* d = nullptr) override {
    ++calls;
    return TreeRegistry::CreateKey(p, s, a, o, d);
  }
  int calls = 0;
};

class SearchregTest : public ::testing::Test {
 protected:
  // scope_ is declared after reg_, so the counting registry exists before it becomes the system
  // registry and is destroyed only after scope_ is gone.
  SearchregTest() : scope_(&reg_) {}

  void SetDword(const char16_t* path, const char16_t* name, uint32_t value) {
    RegKey k;
    ASSERT_EQ(reg_.CreateKey(platform::kLocalMachine, path, RegAccess::AllAccess, &k), RegStatus::Ok);
    ASSERT_EQ(reg_.SetValue(k, name, RegType::Dword, &value, 4), RegStatus::Ok);
    reg_.CloseKey(k);
  }
  void SetDefault(const char16_t* path, const std::vector<uint8_t>& bytes) {
    RegKey k;
    ASSERT_EQ(reg_.CreateKey(platform::kLocalMachine, path, RegAccess::AllAccess, &k), RegStatus::Ok);
    ASSERT_EQ(reg_.SetValue(k, u"", RegType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size())), RegStatus::Ok);
    reg_.CloseKey(k);
  }
  // A key counts as existing when it opens for reading; any failure reads as absent.
  bool Exists(const char16_t* path) {
    RegKey k;
    if (reg_.OpenKey(platform::kLocalMachine, path, RegAccess::Read, &k) != RegStatus::Ok) return false;
    reg_.CloseKey(k);
    return true;
  }
  // Returns the raw stored bytes, or an empty vector when the key does not open; a missing value
  // or another type fails the test through the EXPECTs.
  std::vector<uint8_t> Value(const char16_t* path, const char16_t* name, RegType expected_type) {
    RegKey k;
    std::vector<uint8_t> data;
    if (reg_.OpenKey(platform::kLocalMachine, path, RegAccess::Read, &k) != RegStatus::Ok) return data;
    RegType type = RegType::None;
    EXPECT_EQ(reg_.QueryValueBytes(k, name, &type, &data), RegStatus::Ok);
    EXPECT_EQ(type, expected_type);
    reg_.CloseKey(k);
    return data;
  }
  // Passes no report, as the Windows entry does, so only exit codes are checked.
  int Run(const char* line) { return RegistrationToolMain(nullptr, nullptr, line); }

  CountingRegistry reg_;
  platform::ScopedSystemRegistry scope_;
};

TEST_F(SearchregTest, CommandLinesWithoutAValidSwitch) {
  // Each line fails in its own way: no switch character at all, a '/' followed by 't', a switch
  // with nothing after it, a second '-' as the letter, or a first switch of 'x' or '?' that hides
  // a valid later one.
  const char* lines[] = {"", "install", "C:/tools/x.txt", "-", "--", "-x -i", "/? /u"};
  for (const char* line : lines) EXPECT_EQ(Run(line), kExitNoSwitch) << line;
  // No line may reach the registry at all.
  EXPECT_EQ(reg_.calls, 0);
  EXPECT_EQ(RegistrationToolMain(nullptr, nullptr, nullptr), kExitNoSwitch);
}

TEST_F(SearchregTest, OnlyTheCharacterAfterTheFirstSwitchCounts) {
  // The letter is lowered and whatever follows it is ignored, so "-Irrelevant" installs; with an
  // empty registry every run succeeds, because install finds no probe and removal finds nothing to
  // delete.
  const char* installs[] = {"-i", "/I", "-install", "x -Irrelevant", "C:\\a -i"};
  for (const char* line : installs) EXPECT_EQ(Run(line), kExitDone) << line;
  const char* removals[] = {"-u", "/Uninstall", "a/u"};
  for (const char* line : removals) EXPECT_EQ(Run(line), kExitDone) << line;
}

TEST_F(SearchregTest, InstallWithoutProbesWritesNothing) {
  EXPECT_EQ(Run("-i"), kExitDone);
  // Not even the SOFTWARE branch may be created when neither probe key exists.
  EXPECT_FALSE(Exists(u"SOFTWARE"));
}

TEST_F(SearchregTest, InstallHonoursEachProbe) {
  struct Case {
    int probe12;  // -1: key absent
    int probe14;
    bool want12;
    bool want14;
  };
  // Only a probe value of exactly 1 counts: a 2, a 0 or a missing key leaves that installation's
  // keys unwritten, and each probe decides apart from the other.
  const Case cases[] = {
      {-1, 1, false, true}, {1, -1, true, false}, {1, 1, true, true},
      {2, 1, false, true},  {1, 0, true, false},  {0, 0, false, false},
  };
  for (const auto& c : cases) {
    // The whole machine hive is emptied so each case starts without keys left by the one before.
    reg_.DeleteTree(platform::kLocalMachine, u"");
    if (c.probe12 >= 0) SetDword(kProbe12, u"OfficeServerSearch", static_cast<uint32_t>(c.probe12));
    if (c.probe14 >= 0) SetDword(kProbe14, u"OfficeServerSearch", static_cast<uint32_t>(c.probe14));
    EXPECT_EQ(Run("-i"), kExitDone);
    EXPECT_EQ(Exists(kServer12), c.want12);
    EXPECT_EQ(Exists(kShared12), c.want12);
    EXPECT_EQ(Exists(kServer14), c.want14);
    EXPECT_EQ(Exists(kFilterType14), c.want14);
    EXPECT_EQ(Exists(kShared14), c.want14);
  }
}

TEST_F(SearchregTest, InstalledValuesCarryTheirTerminators) {
  SetDword(kProbe12, u"OfficeServerSearch", 1);
  SetDword(kProbe14, u"OfficeServerSearch", 1);
  ASSERT_EQ(Run("-i"), kExitDone);
  for (const char16_t* key : {kServer12, kShared12, kServer14, kShared14}) {
    // The default value of each extension key must equal the identifier with its terminator, byte
    // for byte.
    EXPECT_EQ(Value(key, u"", RegType::Sz), kClassIdBytes);
  }
  EXPECT_EQ(Value(kFilterType14, u"Extension", RegType::Sz), platform::RegStringBytes(u".pdf"));
  // The bucket number 1 as its four stored bytes, lowest first.
  EXPECT_EQ(Value(kFilterType14, u"FileTypeBucket", RegType::Dword), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(Value(kFilterType14, u"MimeTypes", RegType::Sz), platform::RegStringBytes(u"application/pdf"));
}

TEST_F(SearchregTest, RemovalDeletesOnlyThisFiltersKeys) {
  SetDword(kProbe12, u"OfficeServerSearch", 1);
  SetDword(kProbe14, u"OfficeServerSearch", 1);
  ASSERT_EQ(Run("-i"), kExitDone);
  // After install and then removal, the server extension keys and the filter-type key are gone,
  // but both shared extension keys remain.
  ASSERT_EQ(Run("-u"), kExitDone);
  EXPECT_FALSE(Exists(kServer12));
  EXPECT_FALSE(Exists(kServer14));
  EXPECT_FALSE(Exists(kFilterType14));
  EXPECT_TRUE(Exists(kShared12));
  EXPECT_TRUE(Exists(kShared14));

  // Another product's filter stays; an identifier written without its
  // terminator by an earlier installation is still recognised.
  SetDefault(kServer12, platform::RegStringBytes(u"{00000000-0000-0000-0000-000000000001}"));
  // The comparison accepts capitals and a missing terminator, so this key is removed, while the
  // key naming another identifier stays.
  SetDefault(kServer14, platform::RegStringBytes(u"{987F8D1A-26E6-4554-B007-6B20E2680632}", false));
  EXPECT_EQ(Run("-u"), kExitDone);
  EXPECT_TRUE(Exists(kServer12));
  EXPECT_FALSE(Exists(kServer14));
  // Removing what is not there is no failure.
  EXPECT_EQ(Run("/u"), kExitDone);
}

TEST_F(SearchregTest, AFailedStepGivesExitCodeOne) {
  SetDword(kProbe14, u"OfficeServerSearch", 1);
  ASSERT_EQ(Run("-i"), kExitDone);
  // A key that still has subkeys stays, and says so.
  RegKey sub;
  // A subkey below the filter-type key makes that deletion fail; the server extension key, handled
  // earlier, is still removed, so one failure does not stop the other steps.
  ASSERT_EQ(reg_.CreateKey(platform::kLocalMachine, std::u16string(kFilterType14) + u"\\sub", RegAccess::AllAccess,
                           &sub),
            RegStatus::Ok);
  reg_.CloseKey(sub);
  EXPECT_EQ(Run("-u"), kExitStepFailed);
  EXPECT_TRUE(Exists(kFilterType14));
  EXPECT_FALSE(Exists(kServer14));
}

TEST_F(SearchregTest, WithoutAdministratorRightsNothingChanges) {
  SetDword(kProbe12, u"OfficeServerSearch", 1);
  SetDword(kProbe14, u"OfficeServerSearch", 1);
  // With the hive only readable, the probe opens, which ask for full access, already fail, so
  // install reports a failure and writes nothing.
  reg_.SetHiveAccess(platform::RegHive::LocalMachine, RegAccess::Read);
  EXPECT_EQ(Run("-i"), kExitStepFailed);
  EXPECT_FALSE(Exists(kServer12));
  EXPECT_FALSE(Exists(kServer14));
  reg_.SetHiveAccess(platform::RegHive::LocalMachine, RegAccess::AllAccess);
  ASSERT_EQ(Run("-i"), kExitDone);
  reg_.SetHiveAccess(platform::RegHive::LocalMachine, RegAccess::Read);
  // Removal under read-only access fails as well and leaves the installed keys.
  EXPECT_EQ(Run("-u"), kExitStepFailed);
  EXPECT_TRUE(Exists(kServer12));
  EXPECT_TRUE(Exists(kFilterType14));
  // Every key handle the tool opened, including on failing paths, has been closed again.
  EXPECT_EQ(reg_.OpenHandleCount(), 0u);
}

// The program itself, against a registry file, as a person runs it.
class SearchregProgram : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's with a unique name and creates the folder; the registry file inside
  // it exists only once a test writes it.
  SearchregProgram() {
    char tmpl[] = "/tmp/searchreg-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    file_ = dir_ + "/registry.reg";
  }
  // The whole temporary folder, with whatever registry file the program wrote, is removed after
  // each test.
  ~SearchregProgram() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  int Run(const std::vector<std::string>& args) {
    // The child points the program at the test's registry file through ZV_REGISTRY_FILE and
    // replaces itself with the built program; an exit code of 127 means the exec failed.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("ZV_REGISTRY_FILE", file_.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(SEARCHREG_EXE)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(SEARCHREG_EXE, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit normally gives -1000, a value no exit status can take.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }

  std::string dir_;
  std::string file_;
};

TEST_F(SearchregProgram, InstallWritesExactlyTheThree14Keys) {
  // Only the 14.0 probe is present, so install must write exactly the three 14.0 keys.
  std::ofstream(file_) << "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\Office Server\\14.0]\n"
                          "\"OfficeServerSearch\"=dword:00000001\n";
  ASSERT_EQ(Run({"-i"}), 0);
  std::string error;
  auto reg = platform::FileRegistry::Open(file_, &error);
  ASSERT_TRUE(reg) << error;
  std::vector<std::u16string> leaves;
  // Walk the whole machine hive and list each key that holds values.
  std::function<void(RegKey, std::u16string)> walk = [&](RegKey key, std::u16string path) {
    std::u16string name;
    // A key is listed when it has a value at index 0, that is, at least one value; keys that are
    // only steps on a path are skipped.
    if (reg->EnumValue(key, 0, &name, nullptr, nullptr) == RegStatus::Ok) leaves.push_back(path);
    for (uint32_t i = 0; reg->EnumKey(key, i, &name) == RegStatus::Ok; ++i) {
      RegKey child;
      ASSERT_EQ(reg->OpenKey(key, name, RegAccess::Read, &child), RegStatus::Ok);
      walk(child, path.empty() ? name : path + u"\\" + name);
      reg->CloseKey(child);
    }
  };
  walk(platform::kLocalMachine, u"");
  std::sort(leaves.begin(), leaves.end());
  // The probe key holds a value too, so it is listed with the three written keys; both lists are
  // sorted so enumeration order does not matter.
  std::vector<std::u16string> expected{kProbe14, kServer14, kFilterType14, kShared14};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(leaves, expected);

  ASSERT_EQ(Run({"-u"}), 0);
  RegKey k;
  // The file is opened again to see what the second run wrote.
  reg = platform::FileRegistry::Open(file_, &error);
  EXPECT_EQ(reg->OpenKey(platform::kLocalMachine, kServer14, RegAccess::Read, &k), RegStatus::FileNotFound);
  EXPECT_EQ(reg->OpenKey(platform::kLocalMachine, kShared14, RegAccess::Read, &k), RegStatus::Ok);
  EXPECT_EQ(Run({}), 255);  // -1 as the system passes it on
}

TEST_F(SearchregProgram, AMalformedRegistryFileIsReportedAndKept) {
  const std::string bad = "not a registry\n";
  std::ofstream(file_) << bad;
  // A file that is not a registry makes the removal exit with 1, and afterwards the file must
  // still hold exactly its old bytes.
  EXPECT_EQ(Run({"-u"}), 1);
  std::ifstream in(file_);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), bad);
}

}  // namespace
}  // namespace searchreg
