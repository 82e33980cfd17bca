#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/registry_file.h"
#include "platform/registry_tree.h"

namespace platform {
namespace {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zvreg-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

struct TypedValue {
  const char16_t* name;
  RegType type;
  std::vector<uint8_t> data;
};

std::vector<TypedValue> AllKindsOfValues() {
  return {
      {u"", RegType::Sz, RegStringBytes(u"default text")},
      {u"terminated", RegType::Sz, RegStringBytes(u"C:\\Program Files\\\"quoted\" \u00e9\u4e2d")},
      {u"unterminated", RegType::Sz, RegStringBytes(u"{987f8d1a}", false)},
      {u"odd length", RegType::Sz, Bytes({0x41, 0x00, 0x42})},
      {u"two lines", RegType::Sz, RegStringBytes(u"a\r\nb")},
      {u"embedded zero", RegType::Sz, Bytes({0x41, 0, 0, 0, 0x42, 0, 0, 0})},
      {u"empty sz", RegType::Sz, {}},
      {u"expand", RegType::ExpandSz, RegStringBytes(u"%TEMP%\\x")},
      {u"multi", RegType::MultiSz, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
      {u"dword", RegType::Dword, Bytes({1, 0, 0, 0})},
      {u"short dword", RegType::Dword, Bytes({1, 2, 3})},
      {u"binary", RegType::Binary, Bytes({0, 0xFF, 0x80, 0x7F})},
      {u"empty binary", RegType::Binary, {}},
      {u"long binary", RegType::Binary, std::vector<uint8_t>(300, 0xA5)},
      {u"qword", RegType::Qword, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {u"odd type", static_cast<RegType>(0x12345), Bytes({9})},
      {u"name with \"quote\" and \\", RegType::Dword, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
  };
}

TEST(RegistryFile, EveryValueTypeRoundTripsWithExactBytes) {
  TempDir dir;
  const std::string path = dir.File("r.reg");
  {
    std::string error;
    auto reg = FileRegistry::Open(path, &error);
    ASSERT_TRUE(reg) << error;
    RegKey key;
    ASSERT_EQ(reg->CreateKey(kCurrentUser, u"Software\\Test\u00fc", RegAccess::AllAccess, &key), RegStatus::Ok);
    for (const auto& v : AllKindsOfValues()) {
      ASSERT_EQ(reg->SetValue(key, v.name, v.type, v.data.data(), static_cast<uint32_t>(v.data.size())),
                RegStatus::Ok);
    }
    RegKey empty;
    ASSERT_EQ(reg->CreateKey(kLocalMachine, u"SOFTWARE\\Empty\\Leaf", RegAccess::AllAccess, &empty), RegStatus::Ok);
    reg->CloseKey(empty);
    reg->CloseKey(key);
  }
  std::string error;
  auto reg = FileRegistry::Open(path, &error);
  ASSERT_TRUE(reg) << error;
  RegKey key;
  ASSERT_EQ(reg->OpenKey(kCurrentUser, u"SOFTWARE\\TEST\u00fc", RegAccess::Read, &key), RegStatus::Ok);
  uint32_t index = 0;
  for (const auto& v : AllKindsOfValues()) {
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
    ASSERT_EQ(reg->EnumValue(key, index++, &name, &type, &data), RegStatus::Ok);
    EXPECT_EQ(name, v.name);
    EXPECT_EQ(type, v.type) << std::string(name.begin(), name.end());
    EXPECT_EQ(data, v.data) << std::string(name.begin(), name.end());
  }
  RegKey leaf;
  EXPECT_EQ(reg->OpenKey(kLocalMachine, u"software\\empty\\leaf", RegAccess::Read, &leaf), RegStatus::Ok);
  const std::string text = Slurp(path);
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(text.find("@=\"default text\""), std::string::npos);
  EXPECT_NE(text.find("\"dword\"=dword:00000001"), std::string::npos);
  EXPECT_NE(text.find("\"unterminated\"=hex(1):"), std::string::npos);
  EXPECT_NE(text.find("\"binary\"=hex:00,ff,80,7f"), std::string::npos);
}

TEST(RegistryFile, ParsesWhatOtherToolsWrite) {
  RegHives hives;
  std::string error;
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "; a comment\r\n"
      "[HKEY_CLASSES_ROOT\\.pdf]\r\n"
      "@=\"Doc\"\r\n"
      "[HKEY_LOCAL_MACHINE\\A\\Gone]\r\n"
      "[-HKEY_LOCAL_MACHINE\\A\\Gone]\r\n"
      "[HKEY_LOCAL_MACHINE\\A]\r\n"
      "\"bin\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"x\"=dword:2a\r\n"
      "\"x\"=-\r\n";
  ASSERT_TRUE(ParseRegText(text, &hives, &error)) << error;
  RegNode* lm = hives.roots[static_cast<int>(RegHive::LocalMachine)].get();
  ASSERT_TRUE(lm->Child(u"SOFTWARE") && lm->Child(u"SOFTWARE")->Child(u"Classes"));
  EXPECT_TRUE(lm->Child(u"SOFTWARE")->Child(u"Classes")->Child(u".PDF"));
  RegNode* a = lm->Child(u"a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Child(u"Gone"), nullptr);
  ASSERT_EQ(a->values.size(), 1u);
  EXPECT_EQ(a->values[0].data, Bytes({1, 2, 3, 4}));
}

TEST(RegistryFile, MalformedTextIsRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"REGEDIT4\n", "line 1"},
      {"Windows Registry Editor Version 5.00\n\"v\"=dword:1\n", "line 2: value outside a key"},
      {"Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\x]\n", "unknown hive"},
      {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\x]\n\"v\"=dword:123456789\n", "line 3: bad dword"},
      {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\x]\n\"v\"=hex:1,2\n", "bad hex data"},
      {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\x]\n\"v\"=\"open\n", "bad quoted text"},
      {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\x]\n\"v\"=\"a\\qb\"\n", "bad quoted text"},
      {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\\\x]\n", "bad key name"},
      {"Windows Registry Editor Version 5.00\n[HKEY_USERS\\x]\njunk\n", "unrecognised line"},
  };
  for (const auto& c : cases) {
    RegHives hives;
    std::string error;
    EXPECT_FALSE(ParseRegText(c.text, &hives, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(RegistryFile, MalformedFileIsRefusedAndLeftIntact) {
  TempDir dir;
  const std::string path = dir.File("bad.reg");
  const std::string bad = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=bogus\n";
  WriteText(path, bad);
  std::string error;
  EXPECT_EQ(FileRegistry::Open(path, &error), nullptr);
  EXPECT_NE(error.find("line 3"), std::string::npos);
  EXPECT_EQ(Slurp(path), bad);
}

TEST(RegistryFile, AChangeThatCannotBeSavedIsUndone) {
  TempDir dir;
  const std::string path = dir.File("r.reg");
  std::string error;
  auto reg = FileRegistry::Open(path, &error);
  ASSERT_TRUE(reg);
  RegKey key;
  ASSERT_EQ(reg->CreateKey(kCurrentUser, u"K", RegAccess::AllAccess, &key), RegStatus::Ok);
  const std::string saved = Slurp(path);
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);  // the rename over it must now fail
  const uint32_t one = 1;
  EXPECT_EQ(reg->SetValue(key, u"v", RegType::Dword, &one, 4), RegStatus::IoFailed);
  EXPECT_EQ(reg->QueryValue(key, u"v", nullptr, nullptr, nullptr), RegStatus::FileNotFound);
  RegKey child;
  EXPECT_EQ(reg->CreateKey(key, u"child", RegAccess::AllAccess, &child), RegStatus::IoFailed);
  EXPECT_EQ(reg->OpenKey(key, u"child", RegAccess::Read, &child), RegStatus::FileNotFound);
  EXPECT_FALSE(saved.empty());
}

class TreeRegistryTest : public ::testing::Test {
 protected:
  RegKey Create(RegKey parent, const char16_t* path) {
    RegKey key{};
    EXPECT_EQ(reg.CreateKey(parent, path, RegAccess::AllAccess, &key), RegStatus::Ok);
    return key;
  }
  TreeRegistry reg;
};

TEST_F(TreeRegistryTest, PathsIgnoreAsciiCaseAndKeepTheirSpelling) {
  RegKey k = Create(kLocalMachine, u"Software\\Zelvo\\Mixed");
  RegDisposition disposition;
  RegKey again;
  ASSERT_EQ(reg.CreateKey(kLocalMachine, u"SOFTWARE\\zelvo\\MIXED\\", RegAccess::AllAccess, &again, &disposition),
            RegStatus::Ok);
  EXPECT_EQ(disposition, RegDisposition::OpenedExistingKey);
  RegKey parent;
  ASSERT_EQ(reg.OpenKey(kLocalMachine, u"software\\ZELVO", RegAccess::Read, &parent), RegStatus::Ok);
  std::u16string name;
  ASSERT_EQ(reg.EnumKey(parent, 0, &name), RegStatus::Ok);
  EXPECT_EQ(name, u"Mixed");
  EXPECT_EQ(reg.EnumKey(parent, 1, &name), RegStatus::NoMoreItems);
  // Non-ASCII letters are not folded.
  Create(k, u"\u00c9t\u00e9");
  RegKey other;
  EXPECT_EQ(reg.OpenKey(k, u"\u00e9t\u00e9", RegAccess::Read, &other), RegStatus::FileNotFound);
  EXPECT_EQ(reg.OpenKey(k, u"\u00c9T\u00e9", RegAccess::Read, &other), RegStatus::Ok);
  EXPECT_EQ(reg.OpenKey(k, u"\\lead", RegAccess::Read, &other), RegStatus::BadPathname);
  EXPECT_EQ(reg.OpenKey(k, u"a\\\\b", RegAccess::Read, &other), RegStatus::BadPathname);
}

TEST_F(TreeRegistryTest, DeletingAKeyWithSubkeysIsRefused) {
  RegKey k = Create(kLocalMachine, u"A\\B");
  reg.CloseKey(k);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A"), RegStatus::AccessDenied);
  RegKey a;
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"A\\B", RegAccess::AllAccess, &a), RegStatus::Ok);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A\\B"), RegStatus::Ok);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A"), RegStatus::Ok);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A"), RegStatus::FileNotFound);
  // The handle still open on the deleted key fails as the system's does.
  const uint32_t one = 1;
  EXPECT_EQ(reg.SetValue(a, u"v", RegType::Dword, &one, 4), RegStatus::KeyDeleted);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u""), RegStatus::AccessDenied);
}

TEST_F(TreeRegistryTest, DeleteTreeRemovesEverythingBelow) {
  RegKey k = Create(kCurrentUser, u"T\\x\\y");
  const uint32_t one = 1;
  reg.SetValue(k, u"v", RegType::Dword, &one, 4);
  RegKey t = Create(kCurrentUser, u"T");
  reg.SetValue(t, u"w", RegType::Dword, &one, 4);
  EXPECT_EQ(reg.DeleteTree(t, u""), RegStatus::Ok);
  std::u16string name;
  EXPECT_EQ(reg.EnumKey(t, 0, &name), RegStatus::NoMoreItems);
  EXPECT_EQ(reg.EnumValue(t, 0, &name, nullptr, nullptr), RegStatus::NoMoreItems);
  EXPECT_EQ(reg.DeleteTree(kCurrentUser, u"T"), RegStatus::Ok);
  EXPECT_EQ(reg.OpenKey(kCurrentUser, u"T", RegAccess::Read, &t), RegStatus::FileNotFound);
}

TEST_F(TreeRegistryTest, RightsAreKeptOnHandles) {
  RegKey k = Create(kCurrentUser, u"R");
  RegKey read;
  ASSERT_EQ(reg.OpenKey(kCurrentUser, u"R", RegAccess::Read, &read), RegStatus::Ok);
  const uint32_t one = 1;
  EXPECT_EQ(reg.SetValue(read, u"v", RegType::Dword, &one, 4), RegStatus::AccessDenied);
  EXPECT_EQ(reg.DeleteValue(read, u"v"), RegStatus::AccessDenied);
  RegKey child;
  EXPECT_EQ(reg.CreateKey(read, u"new", RegAccess::AllAccess, &child), RegStatus::AccessDenied);
  RegKey write_only;
  ASSERT_EQ(reg.OpenKey(kCurrentUser, u"R", RegAccess::SetValue, &write_only), RegStatus::Ok);
  EXPECT_EQ(reg.SetValue(write_only, u"v", RegType::Dword, &one, 4), RegStatus::Ok);
  EXPECT_EQ(reg.QueryValue(write_only, u"v", nullptr, nullptr, nullptr), RegStatus::AccessDenied);
  EXPECT_EQ(reg.CloseKey(k), RegStatus::Ok);
  EXPECT_EQ(reg.CloseKey(k), RegStatus::InvalidHandle);
}

TEST_F(TreeRegistryTest, MachineHiveWithoutAdministratorRights) {
  Create(kLocalMachine, u"SOFTWARE\\X");
  reg.SetHiveAccess(RegHive::LocalMachine, RegAccess::Read);
  RegKey k;
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\X", RegAccess::AllAccess, &k), RegStatus::AccessDenied);
  EXPECT_EQ(reg.CreateKey(kLocalMachine, u"SOFTWARE\\Y", RegAccess::Read, &k), RegStatus::AccessDenied);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"SOFTWARE\\X"), RegStatus::AccessDenied);
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\X", RegAccess::Read, &k), RegStatus::Ok);
}

TEST_F(TreeRegistryTest, QueryFollowsTheSizeProtocol) {
  RegKey k = Create(kCurrentUser, u"Q");
  const auto text = RegStringBytes(u"hello");
  reg.SetValue(k, u"s", RegType::Sz, text.data(), static_cast<uint32_t>(text.size()));
  uint32_t size = 0;
  RegType type;
  EXPECT_EQ(reg.QueryValue(k, u"S", &type, nullptr, &size), RegStatus::Ok);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(type, RegType::Sz);
  uint8_t small[4];
  size = sizeof small;
  EXPECT_EQ(reg.QueryValue(k, u"s", nullptr, small, &size), RegStatus::MoreData);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(reg.QueryValue(k, u"missing", nullptr, nullptr, &size), RegStatus::FileNotFound);
  // Single-byte forms: text stored as UTF-16, read back in the ANSI code page.
  ASSERT_EQ(reg.SetValueA(k, "a", RegType::Sz, "caf\xE9", 4), RegStatus::Ok);
  std::vector<uint8_t> stored;
  ASSERT_EQ(reg.QueryValueBytes(k, u"a", &type, &stored), RegStatus::Ok);
  EXPECT_EQ(stored, RegStringBytes(u"caf\u00e9", false));
  char back[8] = {};
  size = sizeof back;
  ASSERT_EQ(reg.QueryValueA(k, "A", nullptr, back, &size), RegStatus::Ok);
  EXPECT_EQ(std::string(back, size), "caf\xE9");
}

TEST_F(TreeRegistryTest, ClassesRootMergesUserOverMachine) {
  const auto machine = RegStringBytes(u"machine");
  const auto user = RegStringBytes(u"user");
  RegKey m = Create(kLocalMachine, u"SOFTWARE\\Classes\\.pdf");
  reg.SetValue(m, u"", RegType::Sz, machine.data(), static_cast<uint32_t>(machine.size()));
  Create(kLocalMachine, u"SOFTWARE\\Classes\\OnlyMachine");
  RegKey view;
  ASSERT_EQ(reg.OpenKey(kClassesRoot, u".PDF", RegAccess::Read, &view), RegStatus::Ok);
  std::vector<uint8_t> data;
  ASSERT_EQ(reg.QueryValueBytes(view, u"", nullptr, &data), RegStatus::Ok);
  EXPECT_EQ(data, machine);
  RegKey u = Create(kCurrentUser, u"Software\\Classes\\.pdf");
  reg.SetValue(u, u"", RegType::Sz, user.data(), static_cast<uint32_t>(user.size()));
  ASSERT_EQ(reg.OpenKey(kClassesRoot, u".pdf", RegAccess::Read, &view), RegStatus::Ok);
  ASSERT_EQ(reg.QueryValueBytes(view, u"", nullptr, &data), RegStatus::Ok);
  EXPECT_EQ(data, user);
  // New keys through the view go to the machine's classes.
  RegKey created = Create(kClassesRoot, u"CLSID\\{x}");
  reg.CloseKey(created);
  RegKey check;
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\Classes\\CLSID\\{x}", RegAccess::Read, &check), RegStatus::Ok);
  // Enumeration sees both hives once each.
  std::vector<std::u16string> names;
  std::u16string name;
  for (uint32_t i = 0; reg.EnumKey(kClassesRoot, i, &name) == RegStatus::Ok; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u".pdf", u"CLSID", u"OnlyMachine"}));
}

}  // namespace
}  // namespace platform
