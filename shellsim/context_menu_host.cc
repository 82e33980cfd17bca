/*
 * Does the shell's part of a context menu on the simulated platform. FindFileHandlers reads the
 * subkey names under the handlers key, then resolves each one to a CLSID, its in-process server
 * path and its threading model. ContextMenuSession loads a server, creates the object through the
 * server's class factory as IShellExtInit, initialises it with the data object and keeps only its
 * IContextMenu. QueryContextMenu and the invoke calls go through that pointer and answer
 * E_UNEXPECTED when no handler is held. DescribeMenu and HResultText turn results into text.
 */
#include "shellsim/context_menu_host.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

#include "platform/com_server.h"
#include "platform/module_resources.h"
#include "platform/registry.h"
#include "platform/unicode.h"

namespace shellsim {
namespace {

using platform::RegAccess;
using platform::RegKey;
using platform::RegStatus;

constexpr char16_t kHandlersKey[] = u"*\\ShellEx\\ContextMenuHandlers";

std::u16string ReadText(RegKey root, const std::u16string& path, const char16_t* name) {
  std::u16string text;
  platform::QueryRegText(platform::SystemRegistry(), root, path, name, &text);
  return text;
}

}  // namespace

std::vector<HandlerRegistration> FindFileHandlers() {
  std::vector<HandlerRegistration> found;
  platform::Registry& registry = platform::SystemRegistry();
  RegKey handlers;
  if (registry.OpenKey(platform::kClassesRoot, kHandlersKey, RegAccess::Read, &handlers) != RegStatus::Ok) {
    return found;
  }
  std::vector<std::u16string> names;
  std::u16string name;
  // All names are gathered before the key is closed and any other value is read; enumeration stops
  // at the first status that is not Ok.
  for (uint32_t i = 0; registry.EnumKey(handlers, i, &name) == RegStatus::Ok; ++i) names.push_back(name);
  registry.CloseKey(handlers);
  for (const std::u16string& handler : names) {
    HandlerRegistration entry;
    entry.name = handler;
    const std::u16string value = ReadText(platform::kClassesRoot, std::u16string(kHandlersKey) + u"\\" + handler, u"");
    // The default value is tried first, then the key's own name; an entry where neither parses as
    // a GUID is skipped.
    if (!GuidFromText(value, &entry.clsid) && !GuidFromText(handler, &entry.clsid)) continue;
    const std::u16string server_key = u"CLSID\\" + GuidToText(entry.clsid) + u"\\InprocServer32";
    // ReadText ignores the query's status, so an unregistered class leaves the server empty
    // instead of dropping the entry.
    entry.server = ReadText(platform::kClassesRoot, server_key, u"");
    entry.threading_model = ReadText(platform::kClassesRoot, server_key, u"ThreadingModel");
    found.push_back(std::move(entry));
  }
  return found;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return path;
  std::string absolute = folder;
  if (absolute.back() != '/') absolute.push_back('/');
  // Example: folder "/home/u" and path "./a.pdf" give "/home/u/a.pdf"; "../a" stays as
  // "/home/u/../a".
  return absolute + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

ContextMenuSession::~ContextMenuSession() { Close(); }

bool ContextMenuSession::Open(const std::string& server_path, const CLSID& clsid, IDataObject* data,
                              std::string* error) {
  // Opening again first releases any earlier handler and closes its server.
  Close();
  if (!server_.Open(server_path, error)) return false;
  IClassFactory* factory = nullptr;
  HRESULT result = server_.get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (Failed(result) || !factory) {
    *error = "DllGetClassObject failed: " + HResultText(result);
    return false;
  }
  IShellExtInit* init = nullptr;
  result = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init));
  factory->Release();
  if (Failed(result) || !init) {
    *error = "CreateInstance failed: " + HResultText(result);
    return false;
  }
  // The result is stored but not checked, so the handler is still asked for IContextMenu when
  // Initialize fails.
  initialize_result_ = init->Initialize(nullptr, data, nullptr);
  result = init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&context_menu_));
  init->Release();
  if (Failed(result) || !context_menu_) {
    // Cleared so that Close and later calls never use a pointer the failed QueryInterface may have
    // left set.
    context_menu_ = nullptr;
    *error = "the handler has no IContextMenu: " + HResultText(result);
    return false;
  }
  return true;
}

HRESULT ContextMenuSession::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) {
  return context_menu_ ? context_menu_->QueryContextMenu(menu, index, first, last, flags) : E_UNEXPECTED;
}

HRESULT ContextMenuSession::InvokeOffset(UINT offset) { return InvokeVerb(OffsetVerb(offset)); }

HRESULT ContextMenuSession::InvokeVerb(const char* verb) {
  if (!context_menu_) return E_UNEXPECTED;
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  info.lpVerb = verb;
  info.nShow = 1;  // shown normally
  return context_menu_->InvokeCommand(&info);
}

void ContextMenuSession::Close() {
  // The handler is released before its server is closed, because the handler's code comes from
  // that server.
  if (context_menu_) context_menu_->Release();
  context_menu_ = nullptr;
  server_.Close();
}

std::string DescribeMenu(HMENU menu, UINT first_command) {
  std::string out;
  const int32_t count = platform::MenuEntryCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    platform::MenuEntry entry;
    // Stops at the first unreadable entry, so the text may hold fewer lines than count.
    if (!platform::GetMenuEntry(menu, static_cast<uint32_t>(i), &entry)) break;
    char line[64];
    std::snprintf(line, sizeof line, "  %d  id %u (offset %d)  ", i, entry.command_id,
                  static_cast<int>(entry.command_id) - static_cast<int>(first_command));
    out += line;
    if (entry.type == platform::MenuEntryType::Separator) {
      out += "separator";
    } else {
      out += "\"" + platform::Utf8FromUtf16(entry.text) + "\"";
      if (!entry.enabled) out += "  disabled";
      platform::BitmapFormat format;
      // Only the unchecked bitmap's format is printed; the checked bitmap is compared by handle
      // alone.
      if (platform::GetBitmapFormat(entry.unchecked_bitmap, &format)) {
        std::snprintf(line, sizeof line, "  bitmap %dx%d, %d bits", format.width, format.height,
                      format.bits_per_pixel);
        out += line;
        if (entry.checked_bitmap == entry.unchecked_bitmap) out += ", both check states";
      }
    }
    out += "\n";
  }
  return out;
}

std::string HResultText(HRESULT result) {
  char text[16];
  // "0x" plus eight hex digits is ten characters, which fits the 16-byte buffer with its
  // terminator.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

}  // namespace shellsim
