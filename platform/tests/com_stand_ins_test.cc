// The stand-ins an in-process COM server and its host use: GUID text, class
// factories, registry scripts, drop lists, menus, module resources,
// temporary files, the launcher and the command-line form of its arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/com_server.h"
#include "platform/drop_files.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "platform/launcher.h"
#include "platform/menu.h"
#include "platform/module_resources.h"
#include "platform/registry_file.h"
#include "platform/registry_script.h"
#include "platform/registry_tree.h"
#include "platform/temp_files.h"
#include "platform/unicode.h"
#include "platform/user_objects.h"

namespace platform {
namespace {

using namespace com;  // NOLINT

// Makes a new, uniquely named directory under /tmp. mkdtemp rewrites the six X's inside the local
// buffer and returns a pointer into it, so the name is copied into the returned string before the
// buffer goes out of scope; callers remove the directory themselves.
std::string TempDir() {
  char pattern[] = "/tmp/zv_com_test.XXXXXX";
  return mkdtemp(pattern);
}

TEST(GuidTextTest, RoundTripAndRefusals) {
  // GuidToText prints the first field as eight hex digits, the next two as four each, then the
  // eight bytes split two and six, all upper case and in braces: this GUID gives
  // {C5269811-4A29-4818-A4BB-111F9FC63A5F}.
  const GUID guid = {0xC5269811, 0x4A29, 0x4818, {0xA4, 0xBB, 0x11, 0x1F, 0x9F, 0xC6, 0x3A, 0x5F}};
  EXPECT_EQ(GuidToText(guid), u"{C5269811-4A29-4818-A4BB-111F9FC63A5F}");
  GUID read{};
  // The same GUID written in lower case must parse back to equal values, so reading accepts either
  // case although writing gives upper case.
  ASSERT_TRUE(GuidFromText(u"{c5269811-4a29-4818-a4bb-111f9fc63a5f}", &read));
  EXPECT_TRUE(read == guid);
  // Each input is refused for one reason: no braces, one digit short, a non-hex digit, a plus in
  // place of a dash, empty text, and a character after the closing brace.
  for (const char16_t* bad : {u"C5269811-4A29-4818-A4BB-111F9FC63A5F", u"{C5269811-4A29-4818-A4BB-111F9FC63A5}",
                              u"{C5269811-4A29-4818-A4BB-111F9FC63A5G}", u"{C5269811+4A29-4818-A4BB-111F9FC63A5F}",
                              u"", u"{C5269811-4A29-4818-A4BB-111F9FC63A5F}x"}) {
    EXPECT_FALSE(GuidFromText(bad, &read)) << Utf8FromUtf16(bad);
  }
}

// A registry script over a registry in memory.
class ScriptTest : public ::testing::Test {
 protected:
  // Returns the tree below the path in pre-order: each key's path, then its values as
  // two-space-indented name=text lines with @ for the unnamed value, then its subkeys. A path that
  // cannot be opened gives an empty list.
  std::vector<std::string> Dump(RegKey root, const std::u16string& path) {
    std::vector<std::string> lines;
    Walk(root, path, &lines);
    return lines;
  }

  TreeRegistry registry_;
  // Declared after the registry, so it is built after it and torn down before it; while it lives,
  // RunRegistryScript writes into registry_, as the dumps below show.
  ScopedSystemRegistry installed_{&registry_};

 private:
  void Walk(RegKey root, const std::u16string& path, std::vector<std::string>* lines) {
    RegKey key;
    if (registry_.OpenKey(root, path, RegAccess::Read, &key) != RegStatus::Ok) return;
    lines->push_back(Utf8FromUtf16(path));
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; registry_.EnumValue(key, i, &name, &type, &data) == RegStatus::Ok; ++i) {
      std::u16string text;
      // Reads the data as little-endian UTF-16 and stops two bytes short of the end, dropping a
      // terminating zero: "x" stored as 78 00 00 00 yields one unit at b = 0, and at b = 2 the
      // check 5 < 4 fails.
      for (size_t b = 0; b + 3 < data.size(); b += 2) text.push_back(static_cast<char16_t>(data[b] | data[b + 1] << 8));
      lines->push_back("  " + Utf8FromUtf16(name.empty() ? u"@" : name) + "=" + Utf8FromUtf16(text));
    }
    // Subkey names are gathered and the key is closed before recursing, so one key is open at a
    // time and each child is reopened from the root by its full path.
    std::vector<std::u16string> children;
    for (uint32_t i = 0; registry_.EnumKey(key, i, &name) == RegStatus::Ok; ++i) children.push_back(name);
    registry_.CloseKey(key);
    for (const auto& child : children) Walk(root, path + u"\\" + child, lines);
  }
};

// Each line gives its depth, key or value, how a key is treated, its name and its text (null for
// none). A line attaches under the nearest earlier line one level up, so Named is a value of Sub;
// %NAME% and %PATH% come from the replacements and %% gives one percent sign.
const RegistryScriptLine kLines[] = {
    {0, ScriptLineKind::Key, ScriptKeyMode::Kept, u"Shared", nullptr},
    {1, ScriptLineKind::Key, ScriptKeyMode::Replaced, u"Mine %NAME%", u"100%% %NAME%"},
    {2, ScriptLineKind::Key, ScriptKeyMode::Plain, u"Sub", u"%PATH%"},
    {3, ScriptLineKind::Value, ScriptKeyMode::Plain, u"Named", u"v"},
    {1, ScriptLineKind::Key, ScriptKeyMode::Plain, u"Parent", nullptr},
    {2, ScriptLineKind::Key, ScriptKeyMode::Plain, u"Leaf", u"x"},
};
const RegistryScript kScript = {kLines, 6};
const std::vector<ScriptReplacement> kReplacements = {{u"NAME", u"one"}, {u"PATH", u"C:\\x.dll"}};

TEST_F(ScriptTest, RegisterReplaceAndRemove) {
  ASSERT_EQ(RunRegistryScript(kScript, true, kReplacements, RegistrationScope::Machine), S_OK);
  // Listed in the order Dump walks; Shared has no @ line because its text is null, and "100%%
  // %NAME%" became "100% one".
  const std::vector<std::string> registered = {
      "SOFTWARE\\Classes\\Shared",
      "SOFTWARE\\Classes\\Shared\\Mine one",
      "  @=100% one",
      "SOFTWARE\\Classes\\Shared\\Mine one\\Sub",
      "  @=C:\\x.dll",
      "  Named=v",
      "SOFTWARE\\Classes\\Shared\\Parent",
      "SOFTWARE\\Classes\\Shared\\Parent\\Leaf",
      "  @=x",
  };
  EXPECT_EQ(Dump(kLocalMachine, u"SOFTWARE\\Classes\\Shared"), registered);

  // What another program added below a replaced key goes; below a plain
  // key it stays, and keeps that key when removing.
  RegKey key;
  // A key made through the classes root shows up under the machine's SOFTWARE\Classes in the dump
  // below, so both names reach the same keys here.
  ASSERT_EQ(registry_.CreateKey(kClassesRoot, u"Shared\\Mine one\\Foreign", RegAccess::AllAccess, &key), RegStatus::Ok);
  registry_.CloseKey(key);
  ASSERT_EQ(registry_.CreateKey(kClassesRoot, u"Shared\\Parent\\Foreign", RegAccess::AllAccess, &key), RegStatus::Ok);
  registry_.CloseKey(key);
  ASSERT_EQ(RunRegistryScript(kScript, true, kReplacements, RegistrationScope::Machine), S_OK);
  auto with_foreign = registered;
  // Position 7 is right after Parent, so Parent's foreign subkey is listed before Leaf, while the
  // foreign key under the replaced "Mine one" is gone.
  with_foreign.insert(with_foreign.begin() + 7, "SOFTWARE\\Classes\\Shared\\Parent\\Foreign");
  EXPECT_EQ(Dump(kLocalMachine, u"SOFTWARE\\Classes\\Shared"), with_foreign);

  // Removing deletes the script's keys except Shared, which is kept, and Parent, which still holds
  // the foreign subkey.
  ASSERT_EQ(RunRegistryScript(kScript, false, kReplacements, RegistrationScope::Machine), S_OK);
  EXPECT_EQ(Dump(kLocalMachine, u"SOFTWARE\\Classes\\Shared"),
            (std::vector<std::string>{"SOFTWARE\\Classes\\Shared", "SOFTWARE\\Classes\\Shared\\Parent",
                                      "SOFTWARE\\Classes\\Shared\\Parent\\Foreign"}));
  registry_.DeleteTree(kClassesRoot, u"Shared\\Parent\\Foreign");
  // With the foreign key gone, Parent is removed too; Shared stays because of its mode.
  ASSERT_EQ(RunRegistryScript(kScript, false, kReplacements, RegistrationScope::Machine), S_OK);
  EXPECT_EQ(Dump(kLocalMachine, u"SOFTWARE\\Classes\\Shared"), (std::vector<std::string>{"SOFTWARE\\Classes\\Shared"}));
}

TEST_F(ScriptTest, PerUserScopeAndRefusals) {
  // Without rights on the machine's classes; the user's stay writable.
  registry_.SetHiveAccess(RegHive::LocalMachine, RegAccess::Read);
  // The machine hive is now read-only, and the refusal comes back as the access-denied status
  // turned into an HRESULT.
  EXPECT_EQ(RunRegistryScript(kScript, true, kReplacements, RegistrationScope::Machine),
            HResultFromRegStatus(RegStatus::AccessDenied));
  EXPECT_EQ(HResultFromRegStatus(RegStatus::AccessDenied), static_cast<HRESULT>(0x80070005));
  ASSERT_EQ(RunRegistryScript(kScript, true, kReplacements, RegistrationScope::CurrentUser), S_OK);
  // Nine lines, as many as the machine registration gave, now under the user's Software\Classes.
  EXPECT_EQ(Dump(kCurrentUser, u"Software\\Classes\\Shared").size(), 9u);
  EXPECT_TRUE(Dump(kLocalMachine, u"SOFTWARE\\Classes\\Shared").empty());

  const std::vector<ScriptReplacement> missing = {{u"NAME", u"one"}};
  // PATH has no replacement; this is reported as E_UNEXPECTED rather than the access-denied code,
  // although the machine hive is still read-only.
  EXPECT_EQ(RunRegistryScript(kScript, true, missing, RegistrationScope::Machine), E_UNEXPECTED);
  const RegistryScriptLine skipping[] = {{0, ScriptLineKind::Key, ScriptKeyMode::Plain, u"A", nullptr},
                                         {2, ScriptLineKind::Key, ScriptKeyMode::Plain, u"B", nullptr}};
  // A line two levels below the one before it has no parent to attach to; this is also reported as
  // E_UNEXPECTED.
  EXPECT_EQ(RunRegistryScript({skipping, 2}, true, {}, RegistrationScope::Machine), E_UNEXPECTED);
  EXPECT_TRUE(Dump(kLocalMachine, u"SOFTWARE\\Classes\\A").empty());

}

// The registry file is shared between processes; one store sees another's changes.
TEST(FileRegistryTest, ReadsChangesMadeByAnotherStore) {
  const std::string folder = TempDir();
  const std::string path = folder + "/registry.reg";
  std::string error;
  auto first = FileRegistry::Open(path, &error);
  auto second = FileRegistry::Open(path, &error);
  ASSERT_TRUE(first && second) << error;
  RegKey key;
  ASSERT_EQ(first->CreateKey(kCurrentUser, u"Software\\A", RegAccess::AllAccess, &key), RegStatus::Ok);
  const auto bytes = RegStringBytes(u"1");
  first->SetValue(key, u"v", RegType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size()));
  first->CloseKey(key);
  // The second store opened the file before this key existed and still finds it, so it reads what
  // the first has written since.
  ASSERT_EQ(second->OpenKey(kCurrentUser, u"Software\\A", RegAccess::Read, &key), RegStatus::Ok);
  second->CloseKey(key);
  // A change by the second is kept with the first's, not written over them.
  ASSERT_EQ(second->CreateKey(kCurrentUser, u"Software\\B", RegAccess::AllAccess, &key), RegStatus::Ok);
  second->CloseKey(key);
  // The first store writes after the second has added B; a third store opening the file afresh
  // sees A, B and C, so the first's write merged B in rather than replacing the file with its
  // older view.
  ASSERT_EQ(first->CreateKey(kCurrentUser, u"Software\\C", RegAccess::AllAccess, &key), RegStatus::Ok);
  first->CloseKey(key);
  auto third = FileRegistry::Open(path, &error);
  for (const char16_t* name : {u"Software\\A", u"Software\\B", u"Software\\C"}) {
    EXPECT_EQ(third->OpenKey(kCurrentUser, name, RegAccess::Read, &key), RegStatus::Ok) << Utf8FromUtf16(name);
    third->CloseKey(key);
  }
  // A file made unreadable fails the operation and is left alone.
  ASSERT_TRUE(WriteFileAtomically(path, "not a registry", &error));
  // Junk in the file fails the read with BadDatabase, and the bytes read back below are unchanged,
  // so the failing store did not rewrite the file.
  EXPECT_EQ(first->OpenKey(kCurrentUser, u"Software\\A", RegAccess::Read, &key), RegStatus::BadDatabase);
  std::string bytes_now;
  ReadWholeFile(path, 1000, &bytes_now, &error);
  EXPECT_EQ(bytes_now, "not a registry");
  std::system(("rm -rf " + folder).c_str());
}

TEST(DropFilesTest, BuildAndParse) {
  // A Windows-style path, one with a non-ASCII character, and a 400-character name, so both
  // encoding and length are exercised.
  const std::vector<std::u16string> paths = {u"C:\\a.txt", u"/home/\u00e9/b.pdf", std::u16string(400, u'x')};
  HGLOBAL block = NewDropFileList(paths);
  ASSERT_NE(block, nullptr);
  const void* data = LockGlobalMemory(block);
  ASSERT_NE(data, nullptr);
  DropFileList list;
  list.Parse(data, GlobalMemorySize(block));
  // One lock is matched by one unlock; a second unlock reports false.
  EXPECT_TRUE(UnlockGlobalMemory(block));
  EXPECT_FALSE(UnlockGlobalMemory(block));
  ASSERT_EQ(list.GetCount(), 3u);
  std::u16string name;
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(list.GetName(i, &name));
    EXPECT_EQ(name, paths[i]);
  }
  EXPECT_FALSE(list.GetName(3, &name));
  // Every cut of the block reads as a shorter list, never past its end.
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t size = GlobalMemorySize(block);
  // Each prefix is copied into a vector of exactly that size, so a read past the cut would leave
  // the allocation; a cut block may give fewer names, up to three.
  for (size_t cut = 0; cut < size; ++cut) {
    std::vector<uint8_t> copy(bytes, bytes + cut);
    list.Parse(copy.data(), copy.size());
    EXPECT_LE(list.GetCount(), 3u);
  }
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // Releasing a medium of global memory frees the block and clears the handle.
  ReleaseMedium(&medium);
  EXPECT_EQ(medium.hGlobal, nullptr);
  // A list holding an empty path is not built.
  EXPECT_EQ(NewDropFileList({u""}), nullptr);
  EXPECT_EQ(LockGlobalMemory(nullptr), nullptr);
}

TEST(MenuTest, InsertByPositionAndReadBack) {
  HMENU menu = NewPopupMenu();
  MenuEntry entry;
  auto add = [&](uint32_t position, const char16_t* text, uint32_t id) {
    entry.text = text;
    entry.command_id = id;
    return InsertMenuEntry(menu, position, entry);
  };
  // Trace: b at 0 gives [b], a at 0 gives [a b], d at 99 appends [a b d], c at 2 gives [a b c d],
  // and the separator at 1 gives [a - b c d].
  ASSERT_TRUE(add(0, u"b", 2));
  ASSERT_TRUE(add(0, u"a", 1));
  ASSERT_TRUE(add(99, u"d", 4));  // past the end: appended
  ASSERT_TRUE(add(2, u"c", 3));
  MenuEntry separator;
  separator.type = MenuEntryType::Separator;
  separator.text = u"ignored";
  ASSERT_TRUE(InsertMenuEntry(menu, 1, separator));
  std::u16string texts;
  // A separator reads back with empty text, its "ignored" text dropped, and is shown as "-".
  for (uint32_t i = 0; GetMenuEntry(menu, i, &entry); ++i) texts += entry.text.empty() ? u"-" : entry.text;
  EXPECT_EQ(texts, u"a-bcd");
  EXPECT_EQ(MenuEntryCount(menu), 5);
  EXPECT_EQ(MenuEntryCount(nullptr), -1);
  EXPECT_FALSE(InsertMenuEntry(nullptr, 0, entry));
  DestroyPopupMenu(menu);
}

TEST(ModuleResourcesTest, BitmapHandlesAndPath) {
  static const PaletteEntry palette[] = {{'.', 0xFF000000}, {'r', 0xFFFF0000}};
  static const char* const rows[] = {"r.", ".r"};
  static const char* const clear_rows[] = {"r ", "rr", "rr"};  // ' ' is in no palette: a clear pixel
  static const BitmapResource bitmaps[] = {{1, {2, 2, rows, palette, 2}}, {2, {2, 3, clear_rows, palette, 2}}};
  static const ResourceModule module = {"test", nullptr, 0, nullptr, 0, bitmaps, 2, nullptr, 0, nullptr, 0};

  // Counted relative to the present number, so bitmaps left alive elsewhere do not matter.
  const size_t live = LiveBitmapCount();
  HBITMAP bitmap = LoadModuleBitmap(&module, 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(LiveBitmapCount(), live + 1);
  BitmapFormat format;
  ASSERT_TRUE(GetBitmapFormat(bitmap, &format));
  EXPECT_EQ(format.width, 2);
  EXPECT_EQ(format.height, 2);
  // Both palette colours have alpha 0xFF, so this bitmap is opaque throughout and comes back at 24
  // bits.
  EXPECT_EQ(format.bits_per_pixel, 24);
  // Pixel (1, 1) is the 'r' in row ".r", so it holds the palette's red entry.
  EXPECT_EQ(bitmap->picture().At(1, 1), 0xFFFF0000u);
  DeleteModuleBitmap(bitmap);
  EXPECT_EQ(LiveBitmapCount(), live);
  // The depth is the bitmap's own: one that is not opaque throughout keeps its alpha.
  bitmap = LoadModuleBitmap(&module, 2);
  ASSERT_TRUE(GetBitmapFormat(bitmap, &format));
  EXPECT_EQ(format.width, 2);
  EXPECT_EQ(format.height, 3);
  EXPECT_EQ(format.bits_per_pixel, 32);
  DeleteModuleBitmap(bitmap);
  EXPECT_EQ(LoadModuleBitmap(&module, 3), nullptr);
  EXPECT_FALSE(GetBitmapFormat(nullptr, &format));

  std::u16string path;
  ASSERT_TRUE(GetModuleFilePath(&module, &path));
  char self[4096] = {};
  // readlink does not terminate its result, hence the zeroed buffer read one byte short; realpath
  // resolves the module path so both sides are compared in canonical form.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  char* real = realpath(Utf8FromUtf16(path).c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(std::string(real), self);
  free(real);
}

TEST(TempFilesTest, NewFilesAreExclusiveAndPrivate) {
  const std::string folder = TempDir();
  std::u16string first, second;
  // The folder is given once without and once with a trailing slash, and "zelvo" is cut to three
  // characters: both names must match the same pattern.
  ASSERT_TRUE(CreateTempFile(Utf16FromUtf8(folder), u"zelvo", &first));
  ASSERT_TRUE(CreateTempFile(Utf16FromUtf8(folder + "/"), u"zel", &second));
  EXPECT_NE(first, second);
  for (const auto& path : {first, second}) {
    const std::string native = Utf8FromUtf16(path);
    // The folder, the first three prefix characters, one to four upper-case hex digits without a
    // leading zero, then .tmp.
    EXPECT_TRUE(std::regex_match(native, std::regex(folder + "/zel[1-9A-F][0-9A-F]{0,3}\\.tmp"))) << native;
    struct stat st;
    ASSERT_EQ(::stat(native.c_str(), &st), 0);
    // New files are empty and open to the owner only, for reading and writing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(RemoveFile(path));
  }
  std::u16string path;
  EXPECT_FALSE(CreateTempFile(Utf16FromUtf8(folder + "/missing"), u"zel", &path));

  // TMPDIR is saved and set back afterwards; if it was unset to begin with, it stays unset.
  const char* saved = std::getenv("TMPDIR");
  const std::string restore = saved ? saved : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
  ASSERT_TRUE(GetTempFolder(&path));
  // The folder comes back with a trailing slash added; with TMPDIR unset it falls back to /tmp/.
  EXPECT_EQ(Utf8FromUtf16(path), folder + "/");
  ::unsetenv("TMPDIR");
  ASSERT_TRUE(GetTempFolder(&path));
  EXPECT_EQ(path, u"/tmp/");
  if (saved) ::setenv("TMPDIR", restore.c_str(), 1);
  ::rmdir(folder.c_str());
}

TEST(CommandLineTest, ArgumentsReadBackTheSame) {
  // Each argument as the program's runtime splits the line (MSVC rules).
  struct Case {
    std::vector<std::u16string> arguments;
    std::u16string line;
  };
  // The first case pins down that the path is quoted though it has no space while -converttopdf is
  // not. An empty argument becomes "", quotes gain a backslash, and backslashes double only before
  // a quote: a\\"b becomes "a\\\\\"b", two backslashes doubled to four plus one for the quote.
  const Case cases[] = {
      {{u"-converttopdf", u"C:\\Users\\a\\AppData\\Local\\Temp\\zel1A.tmp"},
       u"-converttopdf \"C:\\Users\\a\\AppData\\Local\\Temp\\zel1A.tmp\""},
      {{u"a b", u""}, u"\"a b\" \"\""},
      {{u"say \"hi\""}, u"\"say \\\"hi\\\"\""},
      {{u"C:\\dir\\"}, u"\"C:\\dir\\\\\""},
      {{u"a\\\\\"b"}, u"\"a\\\\\\\\\\\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinCommandLine(c.arguments), c.line) << Utf8FromUtf16(c.line);
}

// Starts nothing: keeps the last program and arguments and reports success, so code run under a
// scoped launcher can be checked without a process.
class RecordingLauncher : public Launcher {
 public:
  bool Start(std::u16string_view program, const std::vector<std::u16string>& arguments) override {
    program_ = program;
    arguments_ = arguments;
    return true;
  }
  std::u16string program_;
  std::vector<std::u16string> arguments_;
};

TEST(LauncherTest, StartsAProgramWithItsArgumentsAsGiven) {
  const std::string folder = TempDir();
  const std::string program = folder + "/recorder";
  const std::string record = folder + "/record";
  // The script writes $0 and each argument on its own line to a side file and then renames it, so
  // the record appears complete in one step and the polling below never reads it half written.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " << record << ".part\nmv " << record
                         << ".part " << record << "\n";
  ::chmod(program.c_str(), 0755);
  // Characters a command interpreter would act on reach the program as text.
  const std::vector<std::u16string> arguments = {u"-x", u"a b", u"$(touch " + Utf16FromUtf8(folder) + u"/pwned)",
                                                 u"; echo no", u"\u00e9"};
  // Backslashes name folders, as in the paths the callers build.
  std::u16string windows_style = Utf16FromUtf8(folder);
  windows_style += u"\\recorder";
  ASSERT_TRUE(SystemLauncher().Start(windows_style, arguments));
  // Start returns once the program is started, not when it ends, hence the wait of up to twenty
  // seconds for the record.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  struct stat st;
  while (::stat(record.c_str(), &st) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  // $0 shows the backslash turned into a slash; the shell-looking arguments arrive verbatim, and é
  // arrives as its UTF-8 bytes.
  EXPECT_EQ(text.str(), folder + "/recorder\n-x\na b\n$(touch " + folder + "/pwned)\n; echo no\n\xC3\xA9\n");
  // No pwned file means the $(...) argument was never run by a shell.
  EXPECT_NE(::stat((folder + "/pwned").c_str(), &st), 0);

  // A missing program, a file without execute permission and an empty name each make Start report
  // false.
  EXPECT_FALSE(SystemLauncher().Start(Utf16FromUtf8(folder + "/missing"), {}));
  std::ofstream(folder + "/plain") << "#!/bin/sh\n";
  EXPECT_FALSE(SystemLauncher().Start(Utf16FromUtf8(folder + "/plain"), {}));  // not executable
  EXPECT_FALSE(SystemLauncher().Start(u"", {}));

  RecordingLauncher fake;
  {
    // While installed, SystemLauncher() hands out the fake; after the block it is the native
    // launcher again.
    ScopedSystemLauncher installed(&fake);
    EXPECT_TRUE(SystemLauncher().Start(u"x", {u"y"}));
  }
  EXPECT_EQ(fake.program_, u"x");
  EXPECT_EQ(&SystemLauncher(), &NativeSystemLauncher());
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace
}  // namespace platform
