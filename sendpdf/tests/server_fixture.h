// The built server loaded the way the shell loads it, in an installation of
// its own: <base>/inst/shellext/libsendpdf.so (a link to the build's
// library), a stand-in editor <base>/inst/Zelvo KestravPDF.exe that records
// its arguments, a registry file and a temporary folder. The library is
// loaded once per test program and stays loaded; each test starts from an
// empty registry and an empty temporary folder.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/menu.h"
#include "platform/registry_file.h"
#include "platform/unicode.h"
#include "sendpdf/identities.h"
#include "shellsim/context_menu_host.h"
#include "shellsim/drop_data_object.h"
#include "shellsim/server_library.h"

namespace sendpdf_test {

using namespace platform::com;  // NOLINT

struct Installation {
  std::string base;
  std::string install;   // the editor's folder
  std::string shellext;  // the module's folder
  std::string module;
  std::string editor;
  std::string registry;
  std::string temp;
};

// Where the stand-in editor started by the current test records what it got.
inline std::string& RecordPath() {
  static std::string path;
  return path;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

inline void EmptyFolder(const std::string& folder) {
  for (const std::string& name : ListFolder(folder)) ::unlink((folder + "/" + name).c_str());
}

inline void RemoveTree(const std::string& folder) {
  nftw(
      folder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

// Made once: the library keeps the registry path and module path it first saw.
inline const Installation& TheInstallation() {
  static const Installation installation = [] {
    Installation i;
    char pattern[] = "/tmp/sendpdf_test.XXXXXX";
    i.base = mkdtemp(pattern);
    i.install = i.base + "/inst";
    i.shellext = i.install + "/shellext";
    i.module = i.shellext + "/libsendpdf.so";
    i.editor = i.install + "/Zelvo KestravPDF.exe";
    i.registry = i.base + "/registry.reg";
    i.temp = i.base + "/tmp";
    std::string error;
    platform::MakeDirectories(i.shellext, &error);
    platform::MakeDirectories(i.temp, &error);
    EXPECT_EQ(::symlink(SENDPDF_LIBRARY, i.module.c_str()), 0);
    // The stand-in editor: its path, then each argument on a line of its own.
    // A folder marks its start even where no file can be written.
    WriteFile(i.editor,
              "#!/bin/sh\n"
              "mkdir \"$ZV_TEST_RECORD.started\" 2> /dev/null\n"
              "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$ZV_TEST_RECORD.$$\"\n"
              "mv \"$ZV_TEST_RECORD.$$\" \"$ZV_TEST_RECORD\"\n");
    ::chmod(i.editor.c_str(), 0755);
    ::setenv("ZV_REGISTRY_FILE", i.registry.c_str(), 1);
    ::setenv("TMPDIR", i.temp.c_str(), 1);
    static const std::string* const kBase = new std::string(i.base);  // outlives the installation
    std::atexit([] { RemoveTree(*kBase); });
    return i;
  }();
  return installation;
}

inline shellsim::ServerLibrary& TheServer() {
  static shellsim::ServerLibrary server;
  if (!server.is_open()) {
    std::string error;
    EXPECT_TRUE(server.Open(TheInstallation().module, &error)) << error;
  }
  return server;
}

// Replaces the registry file (a new file, which the library notices).
inline void WriteRegistry(const std::string& reg_text) {
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomically(TheInstallation().registry,
                                            "Windows Registry Editor Version 5.00\n\n" + reg_text, &error))
      << error;
}

// Adds keys and values to the registry file.
inline void AppendToRegistry(const std::string& reg_text) {
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomically(TheInstallation().registry,
                                            ReadFile(TheInstallation().registry) + "\n" + reg_text, &error))
      << error;
}

// Every key below the path (and the key itself) with its values, one line
// each: "key" or "key|name=data" (name "@" for the default value).
inline void DumpKey(platform::Registry& registry, platform::RegKey root, const std::u16string& path,
                    std::vector<std::string>* lines) {
  platform::RegKey key;
  if (registry.OpenKey(root, path, platform::RegAccess::Read, &key) != platform::RegStatus::Ok) return;
  const std::string name = platform::Utf8FromUtf16(path);
  lines->push_back(name);
  std::u16string value_name;
  platform::RegType type;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; registry.EnumValue(key, i, &value_name, &type, &data) == platform::RegStatus::Ok; ++i) {
    std::u16string text;
    for (size_t b = 0; b + 1 < data.size(); b += 2) text.push_back(static_cast<char16_t>(data[b] | data[b + 1] << 8));
    if (!text.empty() && text.back() == 0) text.pop_back();
    lines->push_back(name + "|" + (value_name.empty() ? "@" : platform::Utf8FromUtf16(value_name)) + "=" +
                     platform::Utf8FromUtf16(text));
  }
  std::vector<std::u16string> children;
  std::u16string child;
  for (uint32_t i = 0; registry.EnumKey(key, i, &child) == platform::RegStatus::Ok; ++i) children.push_back(child);
  registry.CloseKey(key);
  for (const auto& c : children) DumpKey(registry, root, path + u"\\" + c, lines);
}

inline std::vector<std::string> DumpRegistry(platform::RegKey root, const std::u16string& path) {
  std::string error;
  auto registry = platform::FileRegistry::Open(TheInstallation().registry, &error);
  std::vector<std::string> lines;
  if (registry) DumpKey(*registry, root, path, &lines);
  return lines;
}

// Waits for the stand-in editor's record: its path and arguments.
inline std::vector<std::string> WaitForRecord() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Exists(RecordPath()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(RecordPath()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether no stand-in editor has marked its start: an editor started by
// mistake marks it a moment after the launch returned, so the answer waits
// that moment first.
inline bool NoEditorStarted() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return !Exists(RecordPath() + ".started") && !Exists(RecordPath());
}

// A handler made through the server's class factory, initialised with the paths.
class Handler {
 public:
  explicit Handler(const std::vector<std::u16string>& paths) {
    shellsim::DropDataObject* data = shellsim::DropDataObject::FromPaths(paths);
    Create(data);
    data->Release();
  }
  explicit Handler(IDataObject* data) { Create(data); }
  ~Handler() {
    if (menu_) menu_->Release();
  }
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  IContextMenu* menu() const { return menu_; }
  HRESULT initialize_result() const { return initialize_result_; }
  HRESULT Initialize(const std::vector<std::u16string>& paths) {
    shellsim::DropDataObject* data = shellsim::DropDataObject::FromPaths(paths);
    IShellExtInit* init = nullptr;
    menu_->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init));
    const HRESULT result = init->Initialize(nullptr, data, nullptr);
    init->Release();
    data->Release();
    return result;
  }
  HRESULT Invoke(UINT offset) {
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    info.lpVerb = OffsetVerb(offset);
    return menu_->InvokeCommand(&info);
  }
  // The menu's items: "-" for a separator, else the text; ids in *ids.
  std::vector<std::u16string> Menu(HRESULT* result, UINT first = 100, UINT last = 0x7FFF, UINT flags = 0,
                                   std::vector<UINT>* ids = nullptr) {
    HMENU menu = platform::NewPopupMenu();
    *result = menu_->QueryContextMenu(menu, 0, first, last, flags);
    std::vector<std::u16string> items;
    platform::MenuEntry entry;
    for (uint32_t i = 0; platform::GetMenuEntry(menu, i, &entry); ++i) {
      items.push_back(entry.type == platform::MenuEntryType::Separator ? u"-" : entry.text);
      if (ids) ids->push_back(entry.command_id);
    }
    platform::DestroyPopupMenu(menu);
    return items;
  }

 private:
  void Create(IDataObject* data) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(TheServer().get_class_object(sendpdf::CLSID_ConvertToPDF, IID_IClassFactory,
                                           reinterpret_cast<void**>(&factory)),
              S_OK);
    IShellExtInit* init = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
    factory->Release();
    initialize_result_ = init->Initialize(nullptr, data, nullptr);
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu_)), S_OK);
    init->Release();
  }

  IContextMenu* menu_ = nullptr;
  HRESULT initialize_result_ = E_FAIL;
};

// Each test begins with an empty registry, temporary folder and record.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Installation& i = TheInstallation();
    ASSERT_TRUE(TheServer().is_open());
    WriteRegistry("");
    ::setenv("TMPDIR", i.temp.c_str(), 1);
    EmptyFolder(i.temp);
    // A record of its own, so an editor a test before started writes elsewhere.
    static int tests = 0;
    RecordPath() = i.base + "/record." + std::to_string(++tests);
    ::setenv("ZV_TEST_RECORD", RecordPath().c_str(), 1);
  }
};

}  // namespace sendpdf_test
