// The registrar of an in-process server: registry scripts kept as data tables
// and run over the registry (platform/registry.h) to add or remove a server's
// keys under HKEY_CLASSES_ROOT, or under HKEY_CURRENT_USER\Software\Classes
// when registering for the current user only.
//
// A script is a list of lines in tree order. A key line at depth d lies below
// the last key line of depth d - 1 (depth 0: below the root) and may carry
// the text of its default value; a value line at depth d + 1 gives a named
// text value of the key above it. Names and texts may hold replacements
// written %NAME%, and %% for a percent sign.
//
// How a key is treated, by its mode:
// - Plain: registering creates it (or opens it) and writes its values;
//   removing removes its listed subkeys first, then the key itself when no
//   subkey is left (a key without listed subkeys goes with its whole subtree).
// - Kept: created when missing, never removed; removing only walks into it.
// - Replaced: deleted with its subtree before it is written, and deleted with
//   its subtree on removal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/registry.h"

namespace platform {

enum class ScriptLineKind { Key, Value };
enum class ScriptKeyMode { Plain, Kept, Replaced };

struct RegistryScriptLine {
  int depth;
  ScriptLineKind kind;
  ScriptKeyMode mode;    // keys only
  const char16_t* name;  // the key's name; the value's name
  const char16_t* text;  // the default value of a key (null: none); the value's text
};

struct RegistryScript {
  const RegistryScriptLine* lines;
  size_t count;
};

// A script read from a module resource (the records of
// platform/registry_script_records.h); it owns the texts its lines point to.
class LoadedRegistryScript {
 public:
  // Reads the records of `size` bytes; false, leaving no lines, for a wrong
  // format, a record cut short, or a kind, mode or flag out of range.
  bool Parse(const void* data, size_t size);
  RegistryScript Get() const { return {lines_.data(), lines_.size()}; }

 private:
  std::vector<std::u16string> texts_;
  std::vector<RegistryScriptLine> lines_;
};

struct ScriptReplacement {
  std::u16string name;  // without the percent signs
  std::u16string text;
};

// Where HKEY_CLASSES_ROOT's keys are written.
enum class RegistrationScope { Machine, CurrentUser };

// Windows' HRESULT for a system error code (0 stays S_OK).
com::HRESULT HResultFromRegStatus(RegStatus status);

// Runs the script over the system registry; the first failure ends the run
// and is answered (keys written so far stay). A malformed script or an
// unknown replacement gives E_UNEXPECTED before anything is written.
com::HRESULT RunRegistryScript(const RegistryScript& script, bool do_register,
                               const std::vector<ScriptReplacement>& replacements, RegistrationScope scope);

// The registry path (below the hive's root) that the scope writes HKEY_CLASSES_ROOT's keys to, and its root.
RegKey ClassesRootKey(RegistrationScope scope);
std::u16string ClassesPath(RegistrationScope scope, std::u16string_view subkey);

}  // namespace platform
