// The shell's part in a context menu: finding the handlers registered for
// all files, creating one from its server through DllGetClassObject,
// initialising it with the selected files, letting it fill a menu and
// invoking the chosen item.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/menu.h"
#include "shellsim/server_library.h"

namespace shellsim {

using namespace platform::com;  // NOLINT: the COM names, as on Windows

// A handler listed under HKEY_CLASSES_ROOT\*\ShellEx\ContextMenuHandlers.
struct HandlerRegistration {
  std::u16string name;           // the handler's key
  CLSID clsid{};                 // its default value (or the key's name)
  std::u16string server;         // CLSID\{...}\InprocServer32's default value
  std::u16string threading_model;
};

// The handlers in the order the registry lists them; those whose class is
// not registered have an empty server.
std::vector<HandlerRegistration> FindFileHandlers();

// The path made absolute against the current folder (not resolving links).
std::string AbsolutePath(const std::string& path);

class ContextMenuSession {
 public:
  ContextMenuSession() = default;
  ~ContextMenuSession();
  ContextMenuSession(const ContextMenuSession&) = delete;
  ContextMenuSession& operator=(const ContextMenuSession&) = delete;

  // Creates the handler of the class from the server and initialises it with
  // the data object. False, with *error, when the server, the class factory
  // or the object cannot be had; the result of Initialize is kept either way.
  bool Open(const std::string& server_path, const CLSID& clsid, IDataObject* data, std::string* error);
  HRESULT initialize_result() const { return initialize_result_; }
  IContextMenu* context_menu() const { return context_menu_; }
  ServerLibrary& server() { return server_; }

  // The handler fills the menu; its answer.
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags);
  // The item at the command offset, or the text verb.
  HRESULT InvokeOffset(UINT offset);
  HRESULT InvokeVerb(const char* verb);
  // Releases the handler.
  void Close();

 private:
  ServerLibrary server_;
  IContextMenu* context_menu_ = nullptr;
  HRESULT initialize_result_ = E_FAIL;
};

// The menu, one line per item: position, kind, command id, text, bitmap.
std::string DescribeMenu(HMENU menu, UINT first_command);
// "0x80070057".
std::string HResultText(HRESULT result);

}  // namespace shellsim
