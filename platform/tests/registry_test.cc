/*
 * Exercises two registry implementations through the same key and value calls: FileRegistry, which
 * keeps its hives in a regedit-format text file and saves after each change, and TreeRegistry,
 * which the tests build with no file. The file tests open a store, change it, then reopen it or
 * read the file back, checking that every value type keeps its exact bytes, that ParseRegText
 * reads UTF-8 and UTF-16 exports into RegHives of RegNode trees and refuses bad text by line, and
 * that a change that cannot be saved is undone. Others cover links, two processes or two stores
 * writing one file, and paths that are not regular files or are too large. The TreeRegistry tests
 * pin case-insensitive names that keep their spelling, deletion refusals, rights kept on handles,
 * the size protocol of queries and the merged classes-root view.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/registry_file.h"
#include "platform/registry_tree.h"
#include "platform/tests/finishes_alone.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Makes a fresh directory under /tmp for one test and deletes it, with everything in it, when the
// object goes out of scope.
class TempDir {
 public:
  TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char tmpl[] = "/tmp/zvreg-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // File("") gives the directory path with a trailing slash, which a test below opens as a
  // directory.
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
  // Binary mode writes the text byte for byte, so each "\n" stays a single byte.
  std::ofstream(path, std::ios::binary) << text;
}

// Each int keeps only its low eight bits, so 0xFF and -1 give the same byte.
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

// Values in the order they are set and expected back by index, including data that does not fit
// its type: a string without its terminating zero, an odd byte count, embedded zeros, an empty
// string, a three-byte dword, a type given as a raw number, and a name with a quote and a
// backslash. The file must keep all of them exactly.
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
    // A key holding only subkeys and no values must survive too, checked by opening it in
    // lowercase below.
    ASSERT_EQ(reg->CreateKey(kLocalMachine, u"SOFTWARE\\Empty\\Leaf", RegAccess::AllAccess, &empty), RegStatus::Ok);
    reg->CloseKey(empty);
    reg->CloseKey(key);
  }
  std::string error;
  auto reg = FileRegistry::Open(path, &error);
  ASSERT_TRUE(reg) << error;
  RegKey key;
  // Opened under a different ASCII case than it was created with, since names match without regard
  // to case.
  ASSERT_EQ(reg->OpenKey(kCurrentUser, u"SOFTWARE\\TEST\u00fc", RegAccess::Read, &key), RegStatus::Ok);
  uint32_t index = 0;
  for (const auto& v : AllKindsOfValues()) {
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
    // Values come back by index in the order they were first set.
    ASSERT_EQ(reg->EnumValue(key, index++, &name, &type, &data), RegStatus::Ok);
    EXPECT_EQ(name, v.name);
    EXPECT_EQ(type, v.type) << std::string(name.begin(), name.end());
    EXPECT_EQ(data, v.data) << std::string(name.begin(), name.end());
  }
  RegKey leaf;
  EXPECT_EQ(reg->OpenKey(kLocalMachine, u"software\\empty\\leaf", RegAccess::Read, &leaf), RegStatus::Ok);
  const std::string text = Slurp(path);
  // rfind with position 0 can only match at the start, so this checks that the file begins with
  // the version header.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(text.find("@=\"default text\""), std::string::npos);
  EXPECT_NE(text.find("\"dword\"=dword:00000001"), std::string::npos);
  // The string lacking its terminating zero is written in the hex(1) form rather than quoted,
  // which keeps its bytes as they were set.
  EXPECT_NE(text.find("\"unterminated\"=hex(1):"), std::string::npos);
  EXPECT_NE(text.find("\"binary\"=hex:00,ff,80,7f"), std::string::npos);
}

// Text as other tools produce it: a byte-order mark, CRLF endings, a comment, a classes-root key,
// a key removed by a later [-...] section, hex data continued over two lines, and a value set and
// then removed with =-.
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
  // Keys under HKEY_CLASSES_ROOT land in the machine hive below SOFTWARE\Classes, found here
  // through case-insensitive Child lookups.
  RegNode* lm = hives.roots[static_cast<int>(RegHive::LocalMachine)].get();
  ASSERT_TRUE(lm->Child(u"SOFTWARE") && lm->Child(u"SOFTWARE")->Child(u"Classes"));
  EXPECT_TRUE(lm->Child(u"SOFTWARE")->Child(u"Classes")->Child(u".PDF"));
  RegNode* a = lm->Child(u"a");
  ASSERT_TRUE(a);
  // The [-...] section removed the key the earlier section created, while its parent A stays.
  EXPECT_EQ(a->Child(u"Gone"), nullptr);
  // "x" was set and then removed by "x"=-, leaving only "bin", whose two lines join into four
  // bytes.
  ASSERT_EQ(a->values.size(), 1u);
  EXPECT_EQ(a->values[0].data, Bytes({1, 2, 3, 4}));
}

TEST(RegistryFile, MalformedTextIsRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // dword:123456789 has nine hex digits, more than 32 bits hold; hex:1,2 gives single-digit bytes;
  // "open lacks its closing quote; \q is no known escape; and the doubled backslash after
  // HKEY_USERS leaves an empty path component.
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
  // "bogus" is no value form, so parsing fails on the third line.
  const std::string bad = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=bogus\n";
  WriteText(path, bad);
  std::string error;
  EXPECT_EQ(FileRegistry::Open(path, &error), nullptr);
  EXPECT_NE(error.find("line 3"), std::string::npos);
  // A refused Open leaves the file byte for byte as it was.
  EXPECT_EQ(Slurp(path), bad);
}

// A change that cannot be saved is answered and undone, and the file left as
// it was: names the format cannot hold, and a file without write permission,
// which is never replaced whoever the process runs as.
TEST(RegistryFile, AChangeThatCannotBeSavedIsUndone) {
  TempDir dir;
  const std::string path = dir.File("r.reg");
  std::string error;
  auto reg = FileRegistry::Open(path, &error);
  ASSERT_TRUE(reg);
  RegKey key;
  ASSERT_EQ(reg->CreateKey(kCurrentUser, u"K", RegAccess::AllAccess, &key), RegStatus::Ok);
  const std::string saved = Slurp(path);
  ASSERT_FALSE(saved.empty());
  const uint32_t one = 1;
  RegKey child;
  // A lone high surrogate in a value name cannot be written to the file, so the call answers
  // IoFailed and the value is not kept in memory either.
  EXPECT_EQ(reg->SetValue(key, u"v\xD800", RegType::Dword, &one, 4), RegStatus::IoFailed);
  EXPECT_EQ(reg->QueryValue(key, u"v\xD800", nullptr, nullptr, nullptr), RegStatus::FileNotFound);
  // A key name with a line break is likewise refused by the save, while value names with line
  // breaks are written escaped in a later test.
  EXPECT_EQ(reg->CreateKey(key, u"two\nlines", RegAccess::AllAccess, &child), RegStatus::IoFailed);
  EXPECT_EQ(reg->OpenKey(key, u"two\nlines", RegAccess::Read, &child), RegStatus::FileNotFound);
  EXPECT_EQ(Slurp(path), saved);

  // With the file read-only, every write below answers AccessDenied and nothing of it is kept, as
  // the failed QueryValue shows.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(reg->SetValue(key, u"v", RegType::Dword, &one, 4), RegStatus::AccessDenied);
  EXPECT_EQ(reg->QueryValue(key, u"v", nullptr, nullptr, nullptr), RegStatus::FileNotFound);
  EXPECT_EQ(reg->CreateKey(key, u"child", RegAccess::AllAccess, &child), RegStatus::AccessDenied);
  EXPECT_EQ(reg->DeleteKey(kCurrentUser, u"K"), RegStatus::AccessDenied);
  // Opening an existing key through CreateKey changes nothing and is no write.
  EXPECT_EQ(reg->CreateKey(kCurrentUser, u"K", RegAccess::Read, &child), RegStatus::Ok);
  EXPECT_EQ(Slurp(path), saved);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mode bits are unchanged, so the file was neither replaced nor given other permissions.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A registry file that is a symbolic link is written through it.
TEST(RegistryFile, ALinkStaysALink) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0700), 0);
  const std::string target = dir.File("real/target.reg");
  const std::string link = dir.File("link.reg");
  // The link's relative target resolves against the link's directory and does not exist yet, so
  // Open must accept a missing target and the first save must create real/target.reg through the
  // link.
  ASSERT_EQ(::symlink("real/target.reg", link.c_str()), 0);  // relative, and dangling until written
  std::string error;
  auto reg = FileRegistry::Open(link, &error);
  ASSERT_TRUE(reg) << error;
  RegKey key;
  ASSERT_EQ(reg->CreateKey(kCurrentUser, u"Through\\The\\Link", RegAccess::AllAccess, &key), RegStatus::Ok);
  struct stat st;
  // lstat inspects the link itself: after each save the name is still a symbolic link, not a
  // regular file put in its place.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(Slurp(target).find("[HKEY_CURRENT_USER\\Through\\The\\Link]"), std::string::npos);
  const uint32_t one = 1;
  ASSERT_EQ(reg->SetValue(key, u"v", RegType::Dword, &one, 4), RegStatus::Ok);
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(Slurp(target).find("\"v\"=dword:00000001"), std::string::npos);
  // The target written through the link is itself a well-formed registry file.
  EXPECT_TRUE(FileRegistry::Open(target, &error)) << error;
}

// Processes writing one file at once lose nothing of each other's.
TEST(RegistryFile, ConcurrentWritersKeepEveryValue) {
  TempDir dir;
  const std::string path = dir.File("r.reg");
  // Two writers each set 200 distinct names under one key, so 400 must be found at the end; a save
  // built on a stale copy of the file would drop the other writer's values.
  constexpr int kValuesEach = 200;
  std::vector<pid_t> writers;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string error;
      auto reg = FileRegistry::Open(path, &error);
      RegKey key;
      // The child counts failures instead of using ASSERT, which would only return from the test
      // body inside the child. _exit then ends the child before it can return into the fork loop
      // or run exit handlers inherited from the parent, and the exit status carries the result.
      int failures = reg ? 0 : 1;
      if (reg && reg->CreateKey(kCurrentUser, u"Software\\Shared", RegAccess::AllAccess, &key) != RegStatus::Ok) {
        failures = 1;
      }
      for (int i = 0; failures == 0 && i < kValuesEach; ++i) {
        const std::u16string name = Utf16FromUtf8("w" + std::to_string(writer) + "." + std::to_string(i));
        const uint32_t value = static_cast<uint32_t>(i);
        if (reg->SetValue(key, name, RegType::Dword, &value, 4) != RegStatus::Ok) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    // Waits for each child and requires it to have exited normally with status 0.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string error;
  auto reg = FileRegistry::Open(path, &error);
  ASSERT_TRUE(reg) << error;
  RegKey key;
  ASSERT_EQ(reg->OpenKey(kCurrentUser, u"Software\\Shared", RegAccess::Read, &key), RegStatus::Ok);
  uint32_t count = 0;
  std::u16string name;
  while (reg->EnumValue(key, count, &name, nullptr, nullptr) == RegStatus::Ok) ++count;
  EXPECT_EQ(count, 2u * kValuesEach);
}

// While a key is open, another process deletes and recreates keys: the
// handle follows its key's path, and one to a key gone fails as the system's.
TEST(RegistryFile, OpenHandlesSeeAnotherStoresChanges) {
  TempDir dir;
  const std::string path = dir.File("r.reg");
  std::string error;
  // Two stores on one path, each with its own handles; what one saves must reach the other's open
  // keys.
  auto first = FileRegistry::Open(path, &error);
  auto second = FileRegistry::Open(path, &error);
  ASSERT_TRUE(first && second);
  RegKey kept, gone, other;
  ASSERT_EQ(first->CreateKey(kCurrentUser, u"Kept", RegAccess::AllAccess, &kept), RegStatus::Ok);
  ASSERT_EQ(first->CreateKey(kCurrentUser, u"Gone", RegAccess::AllAccess, &gone), RegStatus::Ok);
  ASSERT_EQ(second->OpenKey(kCurrentUser, u"Kept", RegAccess::AllAccess, &other), RegStatus::Ok);
  const uint32_t one = 1;
  ASSERT_EQ(second->SetValue(other, u"by second", RegType::Dword, &one, 4), RegStatus::Ok);
  ASSERT_EQ(second->DeleteKey(kCurrentUser, u"Gone"), RegStatus::Ok);
  // The first store sees the value the second saved under the key its own handle names.
  EXPECT_EQ(first->QueryValue(kept, u"by second", nullptr, nullptr, nullptr), RegStatus::Ok);
  // Its handle to the key the second store deleted answers KeyDeleted.
  EXPECT_EQ(first->SetValue(gone, u"v", RegType::Dword, &one, 4), RegStatus::KeyDeleted);
  ASSERT_EQ(first->SetValue(kept, u"by first", RegType::Dword, &one, 4), RegStatus::Ok);
  EXPECT_EQ(second->QueryValue(other, u"by first", nullptr, nullptr, nullptr), RegStatus::Ok);
  // The first store's save kept the second's value instead of overwriting it.
  EXPECT_EQ(second->QueryValue(other, u"by second", nullptr, nullptr, nullptr), RegStatus::Ok);
}

// What regedit and reg export write: UTF-16LE after a byte-order mark.
TEST(RegistryFile, ReadsUtf16Files) {
  const std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Caf\u00e9 \u4e2d\U0001F600]\r\n"
      u"\"Name \u00fc\"=\"text \u00e9\U0001F600\"\r\n"
      u"\"n\"=dword:0000002a\r\n";
  // FF FE is the little-endian byte-order mark; each unit follows low byte first, and the
  // character outside the first plane becomes two surrogate units.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  RegHives hives;
  std::string error;
  ASSERT_TRUE(ParseRegText(bytes, &hives, &error)) << error;
  RegNode* key = hives.roots[static_cast<int>(RegHive::CurrentUser)]->Child(u"Software");
  ASSERT_TRUE(key);
  // Looked up with an uppercase É, while the stored name keeps the spelling from the file.
  key = key->Child(u"CAF\u00c9 \u4e2d\U0001F600");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->name, u"Caf\u00e9 \u4e2d\U0001F600");
  ASSERT_EQ(key->values.size(), 2u);
  EXPECT_EQ(key->values[0].name, u"Name \u00fc");
  EXPECT_EQ(key->values[0].data, RegStringBytes(u"text \u00e9\U0001F600"));
  // dword:0000002a is 42, stored as four little-endian bytes.
  EXPECT_EQ(key->values[1].data, Bytes({42, 0, 0, 0}));
  // Half a unit, or an unpaired surrogate, is no text.
  for (const std::string& bad : {bytes + "x", bytes + std::string("\x00\xD8", 2)}) {
    EXPECT_FALSE(ParseRegText(bad, &hives, &error));
    EXPECT_NE(error.find("UTF-16"), std::string::npos) << error;
  }
}

// Windows takes value names with line breaks; written escaped, they read
// back. A key name keeps a carriage return as it is, inside its line.
TEST(RegistryFile, NamesWithLineBreaksRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("r.reg");
  // "back\\n slash" holds a real backslash before n, which must read back distinct from the
  // escaped line break in "two\nlines".
  const std::u16string names[] = {u"two\nlines", u"\r\n", u"back\\n slash", u"\n"};
  {
    std::string error;
    auto reg = FileRegistry::Open(path, &error);
    RegKey key;
    ASSERT_EQ(reg->CreateKey(kCurrentUser, u"Lines", RegAccess::AllAccess, &key), RegStatus::Ok);
    RegKey cr;
    // A key name with a carriage return and a closing bracket is created here and read back by
    // EnumKey below.
    ASSERT_EQ(reg->CreateKey(key, u"carriage\rreturn]", RegAccess::AllAccess, &cr), RegStatus::Ok);
    for (const auto& name : names) {
      const auto data = RegStringBytes(name);
      ASSERT_EQ(reg->SetValue(key, name, RegType::Sz, data.data(), static_cast<uint32_t>(data.size())),
                RegStatus::Ok);
    }
  }
  // The line break in the name is written as backslash-n within one line, and its string data,
  // which holds the break too, in the hex(1) form.
  EXPECT_NE(Slurp(path).find("\n\"two\\nlines\"=hex(1):"), std::string::npos) << Slurp(path);
  std::string error;
  auto reg = FileRegistry::Open(path, &error);
  ASSERT_TRUE(reg) << error;
  RegKey key;
  ASSERT_EQ(reg->OpenKey(kCurrentUser, u"Lines", RegAccess::Read, &key), RegStatus::Ok);
  // All four values come back in the order they were set.
  for (uint32_t i = 0; i < 4; ++i) {
    std::u16string name;
    std::vector<uint8_t> data;
    ASSERT_EQ(reg->EnumValue(key, i, &name, nullptr, &data), RegStatus::Ok);
    EXPECT_EQ(name, names[i]);
    EXPECT_EQ(data, RegStringBytes(names[i]));
  }
  std::u16string child;
  ASSERT_EQ(reg->EnumKey(key, 0, &child), RegStatus::Ok);
  EXPECT_EQ(child, u"carriage\rreturn]");
}

TEST(RegistryFile, WhatIsNoRegularFileOrTooLargeIsRefused) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.reg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir.File("large.reg");
  WriteText(large, "Windows Registry Editor Version 5.00\n");
  // (64 << 20) + 1 is 67108865 bytes, one over the 67108864 the message below names.
  ASSERT_EQ(::truncate(large.c_str(), (64 << 20) + 1), 0);  // sparse: nothing is written
  struct Case {
    std::string path;
    const char* message;
  };
  // /dev/null is a character device and dir.File("") the directory itself, both refused like the
  // pipe.
  const Case cases[] = {
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir.File(""), "not a regular file"},
      {large, "larger than 67108864 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<FileRegistry> opened;
    ASSERT_TRUE(FinishesAlone(fifo, [&] { opened = FileRegistry::Open(c.path, &error); })) << c.path;
    EXPECT_EQ(opened, nullptr) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
  }
}

// Each test gets a new TreeRegistry; Create expects success and returns a zero-initialised key if
// creation fails.
class TreeRegistryTest : public ::testing::Test {
 protected:
  RegKey Create(RegKey parent, const char16_t* path) {
    RegKey key{};
    EXPECT_EQ(reg.CreateKey(parent, path, RegAccess::AllAccess, &key), RegStatus::Ok);
    return key;
  }
  TreeRegistry reg;
};

TEST_F(TreeRegistryTest, PathsIgnoreCaseAndKeepTheirSpelling) {
  RegKey k = Create(kLocalMachine, u"Software\\Zelvo\\Mixed");
  RegDisposition disposition;
  RegKey again;
  // A trailing backslash is accepted, and the differently cased path opens the key created above.
  ASSERT_EQ(reg.CreateKey(kLocalMachine, u"SOFTWARE\\zelvo\\MIXED\\", RegAccess::AllAccess, &again, &disposition),
            RegStatus::Ok);
  EXPECT_EQ(disposition, RegDisposition::OpenedExistingKey);
  RegKey parent;
  ASSERT_EQ(reg.OpenKey(kLocalMachine, u"software\\ZELVO", RegAccess::Read, &parent), RegStatus::Ok);
  std::u16string name;
  ASSERT_EQ(reg.EnumKey(parent, 0, &name), RegStatus::Ok);
  // Enumeration gives the spelling of the first creation, not the one used to open.
  EXPECT_EQ(name, u"Mixed");
  EXPECT_EQ(reg.EnumKey(parent, 1, &name), RegStatus::NoMoreItems);
  // Letters beyond ASCII fold too, in key and value names; other letters stay apart.
  Create(k, u"Caf\u00e9");
  RegKey other;
  EXPECT_EQ(reg.OpenKey(k, u"CAF\u00c9", RegAccess::Read, &other), RegStatus::Ok);
  EXPECT_EQ(reg.OpenKey(k, u"CAFE", RegAccess::Read, &other), RegStatus::FileNotFound);
  Create(k, u"\u041a\u043b\u044e\u0447");
  EXPECT_EQ(reg.OpenKey(k, u"\u041a\u041b\u042e\u0427", RegAccess::Read, &other), RegStatus::Ok);
  Create(k, u"\U00010400");  // beyond the first plane the system folds nothing
  EXPECT_EQ(reg.OpenKey(k, u"\U00010428", RegAccess::Read, &other), RegStatus::FileNotFound);
  RegDisposition folded;
  ASSERT_EQ(reg.CreateKey(k, u"caf\u00c9", RegAccess::AllAccess, &other, &folded), RegStatus::Ok);
  EXPECT_EQ(folded, RegDisposition::OpenedExistingKey);
  const uint32_t one = 1;
  ASSERT_EQ(reg.SetValue(k, u"\u00dcber", RegType::Dword, &one, 4), RegStatus::Ok);
  EXPECT_EQ(reg.QueryValue(k, u"\u00fcBER", nullptr, nullptr, nullptr), RegStatus::Ok);
  // Setting the same name in another case replaces the value, type and all, rather than adding a
  // second, so index 1 is already past the end.
  ASSERT_EQ(reg.SetValue(k, u"\u00fcber", RegType::Binary, &one, 1), RegStatus::Ok);
  EXPECT_EQ(reg.EnumValue(k, 1, &name, nullptr, nullptr), RegStatus::NoMoreItems);
  EXPECT_EQ(reg.DeleteValue(k, u"\u00dcBER"), RegStatus::Ok);
  // A leading backslash or an empty component between two backslashes is a bad path, unlike the
  // trailing one accepted above.
  EXPECT_EQ(reg.OpenKey(k, u"\\lead", RegAccess::Read, &other), RegStatus::BadPathname);
  EXPECT_EQ(reg.OpenKey(k, u"a\\\\b", RegAccess::Read, &other), RegStatus::BadPathname);
}

TEST_F(TreeRegistryTest, DeletingAKeyWithSubkeysIsRefused) {
  RegKey k = Create(kLocalMachine, u"A\\B");
  reg.CloseKey(k);
  // A key with subkeys is refused as AccessDenied and stays openable.
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A"), RegStatus::AccessDenied);
  RegKey a;
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"A\\B", RegAccess::AllAccess, &a), RegStatus::Ok);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A\\B"), RegStatus::Ok);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A"), RegStatus::Ok);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"A"), RegStatus::FileNotFound);
  // The handle still open on the deleted key fails as the system's does.
  const uint32_t one = 1;
  EXPECT_EQ(reg.SetValue(a, u"v", RegType::Dword, &one, 4), RegStatus::KeyDeleted);
  // Deleting the hive's root through an empty path is refused.
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u""), RegStatus::AccessDenied);
}

TEST_F(TreeRegistryTest, DeleteTreeRemovesEverythingBelow) {
  RegKey k = Create(kCurrentUser, u"T\\x\\y");
  const uint32_t one = 1;
  reg.SetValue(k, u"v", RegType::Dword, &one, 4);
  RegKey t = Create(kCurrentUser, u"T");
  reg.SetValue(t, u"w", RegType::Dword, &one, 4);
  // With an empty subkey path DeleteTree empties the key the handle names but keeps the key
  // itself, so the handle still works and enumerates nothing.
  EXPECT_EQ(reg.DeleteTree(t, u""), RegStatus::Ok);
  std::u16string name;
  EXPECT_EQ(reg.EnumKey(t, 0, &name), RegStatus::NoMoreItems);
  EXPECT_EQ(reg.EnumValue(t, 0, &name, nullptr, nullptr), RegStatus::NoMoreItems);
  // Given a subkey path, the named key goes as well.
  EXPECT_EQ(reg.DeleteTree(kCurrentUser, u"T"), RegStatus::Ok);
  EXPECT_EQ(reg.OpenKey(kCurrentUser, u"T", RegAccess::Read, &t), RegStatus::FileNotFound);
}

TEST_F(TreeRegistryTest, RightsAreKeptOnHandles) {
  RegKey k = Create(kCurrentUser, u"R");
  RegKey read;
  ASSERT_EQ(reg.OpenKey(kCurrentUser, u"R", RegAccess::Read, &read), RegStatus::Ok);
  const uint32_t one = 1;
  // A handle opened for reading refuses setting, deleting and creating beneath it.
  EXPECT_EQ(reg.SetValue(read, u"v", RegType::Dword, &one, 4), RegStatus::AccessDenied);
  EXPECT_EQ(reg.DeleteValue(read, u"v"), RegStatus::AccessDenied);
  RegKey child;
  EXPECT_EQ(reg.CreateKey(read, u"new", RegAccess::AllAccess, &child), RegStatus::AccessDenied);
  RegKey write_only;
  ASSERT_EQ(reg.OpenKey(kCurrentUser, u"R", RegAccess::SetValue, &write_only), RegStatus::Ok);
  EXPECT_EQ(reg.SetValue(write_only, u"v", RegType::Dword, &one, 4), RegStatus::Ok);
  // Rights are not widened: a handle opened only to set values cannot read them.
  EXPECT_EQ(reg.QueryValue(write_only, u"v", nullptr, nullptr, nullptr), RegStatus::AccessDenied);
  EXPECT_EQ(reg.CloseKey(k), RegStatus::Ok);
  // A second close of the same handle is an invalid handle.
  EXPECT_EQ(reg.CloseKey(k), RegStatus::InvalidHandle);
}

TEST_F(TreeRegistryTest, MachineHiveWithoutAdministratorRights) {
  Create(kLocalMachine, u"SOFTWARE\\X");
  // Limits the whole machine hive to reading.
  reg.SetHiveAccess(RegHive::LocalMachine, RegAccess::Read);
  RegKey k;
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\X", RegAccess::AllAccess, &k), RegStatus::AccessDenied);
  // CreateKey is refused even when it asks only for read access.
  EXPECT_EQ(reg.CreateKey(kLocalMachine, u"SOFTWARE\\Y", RegAccess::Read, &k), RegStatus::AccessDenied);
  EXPECT_EQ(reg.DeleteKey(kLocalMachine, u"SOFTWARE\\X"), RegStatus::AccessDenied);
  // Reading an existing key still works.
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\X", RegAccess::Read, &k), RegStatus::Ok);
}

TEST_F(TreeRegistryTest, QueryFollowsTheSizeProtocol) {
  RegKey k = Create(kCurrentUser, u"Q");
  const auto text = RegStringBytes(u"hello");
  reg.SetValue(k, u"s", RegType::Sz, text.data(), static_cast<uint32_t>(text.size()));
  uint32_t size = 0;
  RegType type;
  EXPECT_EQ(reg.QueryValue(k, u"S", &type, nullptr, &size), RegStatus::Ok);
  // "hello" plus its terminating zero is six UTF-16 units, twelve bytes; the name set as "s" is
  // found as "S".
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(type, RegType::Sz);
  uint8_t small[4];
  size = sizeof small;
  // A four-byte buffer is too small: the call answers MoreData and sets size to the twelve bytes
  // needed.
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
  // size comes back as 4, the single-byte length without a terminator.
  EXPECT_EQ(std::string(back, size), "caf\xE9");
}

// kClassesRoot is a view over the machine's SOFTWARE\Classes and the user's Software\Classes, and
// a key present in both is read from the user's.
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
  // With only the machine's .pdf present, the view reads its default value.
  EXPECT_EQ(data, machine);
  RegKey u = Create(kCurrentUser, u"Software\\Classes\\.pdf");
  reg.SetValue(u, u"", RegType::Sz, user.data(), static_cast<uint32_t>(user.size()));
  ASSERT_EQ(reg.OpenKey(kClassesRoot, u".pdf", RegAccess::Read, &view), RegStatus::Ok);
  ASSERT_EQ(reg.QueryValueBytes(view, u"", nullptr, &data), RegStatus::Ok);
  // Once the user's .pdf exists, the view opens that one instead.
  EXPECT_EQ(data, user);
  // New keys through the view go to the machine's classes, even below a key
  // only the user's classes hold; existing keys open where the view finds them.
  RegKey created = Create(kClassesRoot, u"CLSID\\{x}");
  reg.CloseKey(created);
  RegKey check;
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\Classes\\CLSID\\{x}", RegAccess::Read, &check), RegStatus::Ok);
  Create(kCurrentUser, u"Software\\Classes\\OnlyUser");
  RegDisposition disposition;
  ASSERT_EQ(reg.CreateKey(kClassesRoot, u"OnlyUser\\shell\\open", RegAccess::AllAccess, &created, &disposition),
            RegStatus::Ok);
  // Reported as created although OnlyUser exists under the user's classes, because the new path is
  // built in the machine's classes.
  EXPECT_EQ(disposition, RegDisposition::CreatedNewKey);
  EXPECT_EQ(reg.OpenKey(kLocalMachine, u"SOFTWARE\\Classes\\OnlyUser\\shell\\open", RegAccess::Read, &check),
            RegStatus::Ok);
  EXPECT_EQ(reg.OpenKey(kCurrentUser, u"Software\\Classes\\OnlyUser\\shell", RegAccess::Read, &check),
            RegStatus::FileNotFound);
  // CreateKey on a key the view already finds opens the user's copy, as its default value shows.
  ASSERT_EQ(reg.CreateKey(kClassesRoot, u".pdf", RegAccess::AllAccess, &created, &disposition), RegStatus::Ok);
  EXPECT_EQ(disposition, RegDisposition::OpenedExistingKey);
  ASSERT_EQ(reg.QueryValueBytes(created, u"", nullptr, &data), RegStatus::Ok);
  EXPECT_EQ(data, user);
  // Enumeration sees both hives once each.
  std::vector<std::u16string> names;
  std::u16string name;
  for (uint32_t i = 0; reg.EnumKey(kClassesRoot, i, &name) == RegStatus::Ok; ++i) names.push_back(name);
  // Names present in both hives (.pdf, OnlyUser) come once each, in sorted order rather than the
  // order the keys were created.
  EXPECT_EQ(names, (std::vector<std::u16string>{u".pdf", u"CLSID", u"OnlyMachine", u"OnlyUser"}));
}

}  // namespace
}  // namespace platform
