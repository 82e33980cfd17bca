// shellsim: plays the shell's part for an in-process context-menu server.
//
//   shellsim register [--user] MODULE
//   shellsim unregister [--user] MODULE
//   shellsim menu MODULE FILE...
//   shellsim invoke MODULE OFFSET|VERB FILE...
//
// The registry is the ".reg" file store (ZV_REGISTRY_FILE).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/unicode.h"
#include "shellsim/context_menu_host.h"
#include "shellsim/drop_data_object.h"

namespace {

using namespace shellsim;  // NOLINT

// Command ids given to the handler start here, so a menu item's id is 100 plus its offset, as in
// id 101 at offset 1.
constexpr UINT kFirstCommand = 100;
constexpr UINT kLastCommand = 0x7FFF;

constexpr char kUsage[] =
    "usage: shellsim register [--user] MODULE\n"
    "       shellsim unregister [--user] MODULE\n"
    "       shellsim menu MODULE FILE...\n"
    "       shellsim invoke MODULE OFFSET|VERB FILE...\n";

int Usage() {
  std::fputs(kUsage, stderr);
  // Exit status 2 marks a usage error, apart from 1 for an operation that failed.
  return 2;
}

int Register(bool do_register, bool per_user, const std::string& module) {
  ServerLibrary server;
  std::string error;
  if (!server.Open(AbsolutePath(module), &error)) {
    std::fprintf(stderr, "shellsim: %s\n", error.c_str());
    return 1;
  }
  HRESULT result;
  const char* what;
  if (per_user) {
    // The per-user form goes through the install entry point with the text "user", cast to the
    // wide-string type that entry point takes.
    result = server.install(do_register, reinterpret_cast<LPCWSTR>(u"user"));
    what = do_register ? "DllInstall(TRUE, \"user\")" : "DllInstall(FALSE, \"user\")";
  } else {
    result = do_register ? server.register_server() : server.unregister_server();
    what = do_register ? "DllRegisterServer" : "DllUnregisterServer";
  }
  std::printf("%s: %s\n", what, HResultText(result).c_str());
  return Succeeded(result) ? 0 : 1;
}

// Builds the menu the shell shows for the files; the session stays open for
// an invocation.
int BuildMenu(const std::string& module, const std::vector<std::string>& files, ContextMenuSession* session) {
  const std::u16string server = platform::Utf16FromUtf8(AbsolutePath(module));
  const HandlerRegistration* handler = nullptr;
  const std::vector<HandlerRegistration> handlers = FindFileHandlers();
  for (const HandlerRegistration& candidate : handlers) {
    // The loop does not stop at the first match, so when several registrations name the same
    // server, the last one in FindFileHandlers' order is used.
    if (candidate.server == server) handler = &candidate;
  }
  if (!handler) {
    std::fprintf(stderr, "shellsim: %s is not registered as a context-menu handler for all files\n",
                 module.c_str());
    return 1;
  }
  std::printf("handler %s %s, threading model %s\n", platform::Utf8FromUtf16(handler->name).c_str(),
              platform::Utf8FromUtf16(platform::com::GuidToText(handler->clsid)).c_str(),
              platform::Utf8FromUtf16(handler->threading_model).c_str());
  // The selection holds the files the shell can name: a Linux name that is
  // not UTF-8 has no UTF-16 form that would lead back to the file.
  std::vector<std::u16string> paths;
  for (const std::string& file : files) {
    std::u16string path;
    // Each path is made absolute first, so the handler gets full paths whatever the working
    // directory; a failed conversion drops only that one file.
    if (platform::Utf8ToUtf16(AbsolutePath(file), &path)) {
      paths.push_back(std::move(path));
    } else {
      std::fprintf(stderr, "shellsim: %s is left out of the selection: its name is not UTF-8\n", file.c_str());
    }
  }
  DropDataObject* data = DropDataObject::FromPaths(paths);
  if (!data) {
    std::fprintf(stderr, "shellsim: no memory for the file list\n");
    return 1;
  }
  std::string error;
  const bool opened = session->Open(platform::Utf8FromUtf16(handler->server), handler->clsid, data, &error);
  // The reference FromPaths gave is dropped whether or not Open succeeded, so neither path returns
  // with it still held here.
  data->Release();
  if (!opened) {
    std::fprintf(stderr, "shellsim: %s\n", error.c_str());
    return 1;
  }
  // A failed Initialize is only printed and QueryContextMenu still runs, as happens when every
  // file was left out of the selection.
  std::printf("Initialize: %s\n", HResultText(session->initialize_result()).c_str());
  HMENU menu = platform::NewPopupMenu();
  const HRESULT result = session->QueryContextMenu(menu, 0, kFirstCommand, kLastCommand, CMF_NORMAL);
  std::printf("QueryContextMenu: %s\n%s", HResultText(result).c_str(), DescribeMenu(menu, kFirstCommand).c_str());
  // Only the menu is destroyed; the session stays open, so invoke can still send a command by
  // offset or verb.
  platform::DestroyPopupMenu(menu);
  return Succeeded(result) ? 0 : 1;
}

bool ParseOffset(const char* text, UINT* offset) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // Only a whole decimal number up to 0xFFFF counts: empty text, trailing characters as in "3x",
  // or a larger value make the caller treat the argument as a verb, so "3" is offset 3 and
  // "convert" a verb.
  if (!*text || *end || value > 0xFFFF) return false;
  *offset = static_cast<UINT>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in step with the server's debug output
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string command = args[0];
  if (command == "register" || command == "unregister") {
    bool per_user = false;
    // The flag is recognised only in second place with exactly three arguments, and any count
    // other than two is otherwise a usage error, so "register --all x.so" exits 2.
    if (args.size() == 3 && args[1] == "--user") {
      per_user = true;
    } else if (args.size() != 2) {
      return Usage();
    }
    // args.back() is the module in both forms.
    return Register(command == "register", per_user, args.back());
  }
  // menu needs a module and at least one file; fewer arguments fall through to the usage exit.
  if (command == "menu" && args.size() >= 3) {
    ContextMenuSession session;
    return BuildMenu(args[1], std::vector<std::string>(args.begin() + 2, args.end()), &session);
  }
  if (command == "invoke" && args.size() >= 4) {
    ContextMenuSession session;
    // Files start after the offset or verb argument; the menu is built first because the command
    // goes through the same session.
    const int built = BuildMenu(args[1], std::vector<std::string>(args.begin() + 3, args.end()), &session);
    if (built != 0) return built;
    UINT offset = 0;
    const HRESULT result = ParseOffset(args[2].c_str(), &offset) ? session.InvokeOffset(offset)
                                                                  : session.InvokeVerb(args[2].c_str());
    // The HRESULT is printed whatever it is, and only its failure turns into exit status 1.
    std::printf("InvokeCommand(%s): %s\n", args[2].c_str(), HResultText(result).c_str());
    return Succeeded(result) ? 0 : 1;
  }
  return Usage();
}
