/*
 * Applies a registry script to the classes keys of the chosen scope. RunRegistryScript first
 * builds the whole script into a tree, expanding %name% replacements, and fails with nothing
 * changed when the script is malformed. It then registers or unregisters each top-level key
 * recursively in SystemRegistry, stops at the first failure and turns that failure into an
 * HRESULT. LoadedRegistryScript::Parse decodes a packed UTF-16LE form into lines_, which point
 * into its own texts_.
 */
#include "platform/registry_script.h"

#include <memory>

#include "platform/registry_script_records.h"

namespace platform {

using namespace com;  // NOLINT: the COM names, which are macros on Windows

namespace {


struct ScriptValueNode {
  std::u16string name;
  std::u16string text;
};

// mode decides how registering and unregistering treat the key; has_default separates an absent
// default value from an empty one.
struct ScriptKeyNode {
  ScriptKeyMode mode = ScriptKeyMode::Plain;
  std::u16string name;
  bool has_default = false;
  std::u16string default_text;
  std::vector<ScriptValueNode> values;
  std::vector<std::unique_ptr<ScriptKeyNode>> children;
};

// Each %name% is replaced with the text of a replacement of exactly that name, the last match
// listed winning, and %% gives a single %. A lone % or an unknown name fails, and a null text
// expands to empty. With MODULE as x.dll, %MODULE%,1 becomes x.dll,1.
bool Expand(const char16_t* text, const std::vector<ScriptReplacement>& replacements, std::u16string* out) {
  out->clear();
  if (!text) return true;
  std::u16string_view rest(text);
  while (!rest.empty()) {
    const size_t percent = rest.find(u'%');
    out->append(rest.substr(0, percent));
    if (percent == std::u16string_view::npos) break;
    rest.remove_prefix(percent + 1);
    const size_t close = rest.find(u'%');
    if (close == std::u16string_view::npos) return false;
    const std::u16string_view name = rest.substr(0, close);
    rest.remove_prefix(close + 1);
    if (name.empty()) {
      out->push_back(u'%');
      continue;
    }
    const ScriptReplacement* found = nullptr;
    for (const auto& r : replacements) {
      if (r.name == name) found = &r;
    }
    if (!found) return false;
    out->append(found->text);
  }
  return true;
}

// The lines as a tree below a root node; false for a malformed script.
bool BuildTree(const RegistryScript& script, const std::vector<ScriptReplacement>& replacements, ScriptKeyNode* root) {
  // A key at depth d goes under open[d]; open is then cut to d+1 entries and the key pushed as
  // open[d+1]. A value at depth d belongs to open[d]. For Key A at 0, Key B at 1 and then a value
  // at 1, the value lands in A, because open is root, A, B.
  std::vector<ScriptKeyNode*> open = {root};  // open[d] holds the keys of depth d
  for (size_t i = 0; i < script.count; ++i) {
    const RegistryScriptLine& line = script.lines[i];
    if (!line.name || line.depth < 0) return false;
    const size_t depth = static_cast<size_t>(line.depth);
    if (line.kind == ScriptLineKind::Key) {
      // A key may be at most one level deeper than the last key opened.
      if (depth + 1 > open.size()) return false;
      auto key = std::make_unique<ScriptKeyNode>();
      key->mode = line.mode;
      if (!Expand(line.name, replacements, &key->name) || key->name.empty()) return false;
      key->has_default = line.text != nullptr;
      if (!Expand(line.text, replacements, &key->default_text)) return false;
      ScriptKeyNode* raw = key.get();
      open[depth]->children.push_back(std::move(key));
      open.resize(depth + 1);
      open.push_back(raw);
    } else {
      // Values cannot sit at the root, depth 0.
      if (depth == 0 || depth >= open.size()) return false;
      ScriptValueNode value;
      if (!Expand(line.name, replacements, &value.name) || !Expand(line.text, replacements, &value.text)) return false;
      open[depth]->values.push_back(std::move(value));
    }
  }
  return true;
}

// Joins with a backslash, leaving out either side when it is empty: Join(u"", u"A") is A.
std::u16string Join(const std::u16string& path, const std::u16string& name) {
  if (path.empty()) return name;
  return name.empty() ? path : path + u"\\" + name;
}

RegStatus SetText(Registry& registry, RegKey key, const std::u16string& name, const std::u16string& text) {
  const std::vector<uint8_t> bytes = RegStringBytes(text);
  return registry.SetValue(key, name, RegType::Sz, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

RegStatus Ignoring(RegStatus status, RegStatus ignored) { return status == ignored ? RegStatus::Ok : status; }

RegStatus RegisterKey(Registry& registry, RegKey root, const std::u16string& parent, const ScriptKeyNode& node) {
  const std::u16string path = Join(parent, node.name);
  // A replaced key is first deleted with its subtree, a missing key being fine, and is then
  // written anew.
  if (node.mode == ScriptKeyMode::Replaced) {
    const RegStatus status = Ignoring(registry.DeleteTree(root, path), RegStatus::FileNotFound);
    if (status != RegStatus::Ok) return status;
  }
  RegKey key;
  RegStatus status = registry.CreateKey(root, path, RegAccess::Read | RegAccess::Write, &key);
  if (status != RegStatus::Ok) return status;
  if (node.has_default) status = SetText(registry, key, u"", node.default_text);
  for (size_t i = 0; status == RegStatus::Ok && i < node.values.size(); ++i) {
    status = SetText(registry, key, node.values[i].name, node.values[i].text);
  }
  // The handle is closed before the children are handled; each child opens its own path from root.
  registry.CloseKey(key);
  for (size_t i = 0; status == RegStatus::Ok && i < node.children.size(); ++i) {
    status = RegisterKey(registry, root, path, *node.children[i]);
  }
  return status;
}

RegStatus UnregisterKey(Registry& registry, RegKey root, const std::u16string& parent, const ScriptKeyNode& node) {
  const std::u16string path = Join(parent, node.name);
  // Replaced keys and plain leaves are removed outright with everything below them.
  if (node.mode == ScriptKeyMode::Replaced || (node.mode == ScriptKeyMode::Plain && node.children.empty())) {
    return Ignoring(registry.DeleteTree(root, path), RegStatus::FileNotFound);
  }
  for (const auto& child : node.children) {
    const RegStatus status = UnregisterKey(registry, root, path, *child);
    if (status != RegStatus::Ok) return status;
  }
  // A kept key stays even after its children are removed.
  if (node.mode == ScriptKeyMode::Kept) return RegStatus::Ok;
  RegKey key;
  RegStatus status = registry.OpenKey(root, path, RegAccess::Read, &key);
  if (status == RegStatus::FileNotFound) return RegStatus::Ok;
  if (status != RegStatus::Ok) return status;
  std::u16string first;
  const RegStatus enumerated = registry.EnumKey(key, 0, &first);
  registry.CloseKey(key);
  // A plain key with children is deleted only when removing the script's children left it with no
  // subkeys; one that still has other subkeys, or is already missing, stays.
  if (enumerated == RegStatus::NoMoreItems) return Ignoring(registry.DeleteTree(root, path), RegStatus::FileNotFound);
  return enumerated == RegStatus::Ok ? RegStatus::Ok : enumerated;
}

}  // namespace

HRESULT HResultFromRegStatus(RegStatus status) {
  const uint32_t code = static_cast<uint32_t>(status);
  if (code == 0) return S_OK;
  // The Win32 facility form: AccessDenied, 5, becomes 0x80070005.
  return static_cast<HRESULT>(0x80070000u | (code & 0xFFFF));
}

// CurrentUser scope writes under HKEY_CURRENT_USER\Software\Classes; any other scope uses
// HKEY_CLASSES_ROOT, with Machine adding no path prefix.
RegKey ClassesRootKey(RegistrationScope scope) {
  return scope == RegistrationScope::CurrentUser ? kCurrentUser : kClassesRoot;
}

std::u16string ClassesPath(RegistrationScope scope, std::u16string_view subkey) {
  if (scope == RegistrationScope::Machine) return std::u16string(subkey);
  return Join(u"Software\\Classes", std::u16string(subkey));
}

HRESULT RunRegistryScript(const RegistryScript& script, bool do_register,
                          const std::vector<ScriptReplacement>& replacements, RegistrationScope scope) {
  ScriptKeyNode root;
  if (!BuildTree(script, replacements, &root)) return E_UNEXPECTED;
  Registry& registry = SystemRegistry();
  const RegKey hive = ClassesRootKey(scope);
  const std::u16string base = ClassesPath(scope, u"");
  for (const auto& key : root.children) {
    const RegStatus status =
        do_register ? RegisterKey(registry, hive, base, *key) : UnregisterKey(registry, hive, base, *key);
    // Top-level keys handled before a failure stay changed.
    if (status != RegStatus::Ok) return HResultFromRegStatus(status);
  }
  return S_OK;
}

// The data is UTF-16LE units: a format unit, then for each line its depth, kind (0 key, 1 value),
// mode, a zero-terminated name, a has-text flag and, when that flag is set, a zero-terminated
// text. Values must be plain and carry text. An odd size, a wrong format unit or a truncated
// record fails and keeps no lines.
bool LoadedRegistryScript::Parse(const void* data, size_t size) {
  texts_.clear();
  lines_.clear();
  if (!data) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t count = size / 2;
  size_t at = 0;
  auto next = [&](char16_t* unit) {
    if (at >= count) return false;
    *unit = static_cast<char16_t>(bytes[2 * at] | bytes[2 * at + 1] << 8);
    ++at;
    return true;
  };
  auto text = [&](std::u16string* out) {
    for (char16_t unit; next(&unit);) {
      if (unit == 0) return true;
      out->push_back(unit);
    }
    return false;
  };
  struct Record {
    int depth;
    ScriptLineKind kind;
    ScriptKeyMode mode;
    size_t name;
    size_t text;  // npos: none
  };
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<Record> records;
  char16_t format = 0;
  bool ok = size % 2 == 0 && next(&format) && format == ZV_RC_SCRIPT_FORMAT;
  while (ok && at < count) {
    char16_t depth = 0, kind = 0, mode = 0, has_text = 0;
    std::u16string name;
    ok = next(&depth) && next(&kind) && next(&mode) && kind <= 1 && mode <= ZV_RC_MODE_Replaced &&
         (kind == 0 || mode == ZV_RC_MODE_Plain) && text(&name) && next(&has_text) && has_text <= 1 &&
         (kind == 0 || has_text == 1);
    if (!ok) break;
    Record record{depth, kind == 0 ? ScriptLineKind::Key : ScriptLineKind::Value, static_cast<ScriptKeyMode>(mode),
                  texts_.size(), kNone};
    texts_.push_back(std::move(name));
    if (has_text) {
      std::u16string value;
      ok = text(&value);
      record.text = texts_.size();
      texts_.push_back(std::move(value));
    }
    records.push_back(record);
  }
  if (!ok) {
    texts_.clear();
    return false;
  }
  // The texts are final: the lines may point into them.
  for (const Record& record : records) {
    lines_.push_back({record.depth, record.kind, record.mode, texts_[record.name].c_str(),
                      record.text == kNone ? nullptr : texts_[record.text].c_str()});
  }
  return true;
}

}  // namespace platform
