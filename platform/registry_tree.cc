/*
 * An in-memory registry kept as one tree of RegNode per hive, with open keys kept as numbered
 * handles that point into those trees. HKEY_CLASSES_ROOT is a merged view rather than a node: a
 * path below it resolves to the user's Software\Classes key when that exists, else to the
 * machine's SOFTWARE\Classes key, and it is resolved again whenever the stored node is gone. Every
 * public call takes mutex_. Reading calls run Refresh() first. Changing calls hold a ChangeScope
 * and make their edit through Apply, which runs Commit and undoes the edit if Commit fails. When
 * ReplaceHives installs a fresh tree, every open handle is moved onto it by path.
 */
#include "platform/registry_tree.h"

#include <algorithm>
#include <cstring>

#include "platform/case_fold.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Limits checked while splitting paths and setting values: 255 units per key name, 16383 per value
// name, and 512 names per path.
constexpr size_t kMaxKeyNameUnits = 255;
constexpr size_t kMaxValueNameUnits = 16383;
constexpr size_t kMaxKeyDepth = 512;
// A request carrying kMaximumAllowed is granted the hive's whole policy. The kWow64Bits are
// removed from every request before it is compared with the policy.
constexpr uint32_t kMaximumAllowed = 0x02000000;
constexpr uint32_t kWow64Bits = 0x0300;

// Splits a backslash path into key names; an empty path gives no names and so means the key
// itself. A leading backslash or an empty name is BadPathname, and so is more than 512 names; a
// name over 255 units is InvalidParameter. One trailing backslash is dropped: "A\B\" gives {A, B},
// while "A\\B" fails on the empty name. Once the last name is taken, start becomes size + 1 and
// the loop ends.
RegStatus SplitPath(std::u16string_view path, std::vector<std::u16string>* parts) {
  parts->clear();
  if (path.empty()) return RegStatus::Ok;
  if (path.front() == u'\\') return RegStatus::BadPathname;
  if (path.back() == u'\\') path.remove_suffix(1);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end == start) return RegStatus::BadPathname;
    if (end - start > kMaxKeyNameUnits) return RegStatus::InvalidParameter;
    parts->emplace_back(path.substr(start, end - start));
    if (parts->size() > kMaxKeyDepth) return RegStatus::BadPathname;
    start = end + 1;
  }
  return RegStatus::Ok;
}

// Descends by folded name from part `begin` on. It gives null as soon as one name is missing, or
// when it starts from null.
std::shared_ptr<RegNode> Walk(std::shared_ptr<RegNode> node, const std::vector<std::u16string>& parts,
                              size_t begin = 0) {
  for (size_t i = begin; node && i < parts.size(); ++i) {
    auto it = node->children.find(RegNameKey(parts[i]));
    node = it == node->children.end() ? nullptr : it->second;
  }
  return node;
}

// Lookups fold case, so this spelling only shows when CreateKey has to create the prefix keys
// themselves.
const std::vector<std::u16string>& UserClassesPrefix() {
  static const std::vector<std::u16string> prefix = {u"Software", u"Classes"};
  return prefix;
}
const std::vector<std::u16string>& MachineClassesPrefix() {
  static const std::vector<std::u16string> prefix = {u"SOFTWARE", u"Classes"};
  return prefix;
}

std::vector<std::u16string> Concat(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  std::vector<std::u16string> out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Marks the whole subtree, so a handle held on any descendant sees the change.
void MarkDeleted(RegNode* node, bool deleted) {
  node->deleted = deleted;
  for (auto& child : node->children) MarkDeleted(child.second.get(), deleted);
}

// With kMaximumAllowed, the requested bits are replaced by the policy outright; all other requests
// pass through without their WOW64 bits.
RegAccess Effective(RegAccess requested, RegAccess policy) {
  uint32_t bits = static_cast<uint32_t>(requested) & ~kWow64Bits;
  if (bits & kMaximumAllowed) bits = static_cast<uint32_t>(policy);
  return static_cast<RegAccess>(bits);
}

}  // namespace

// Case-folded and then ASCII-uppercased; this is the key of every children map, so "Clsid" and
// "CLSID" name one key.
std::u16string RegNameKey(std::u16string_view name) { return AsciiUpperCopy(FoldCase(name)); }

RegNode* RegNode::Child(std::u16string_view child_name) const {
  auto it = children.find(RegNameKey(child_name));
  return it == children.end() ? nullptr : it->second.get();
}

// A linear, case-insensitive search. The pointer it gives is into `values`, so a later push_back
// or erase makes it invalid.
RegValueData* RegNode::FindValue(std::u16string_view value_name) {
  for (auto& v : values) {
    if (EqualsIgnoreCase(v.name, value_name)) return &v;
  }
  return nullptr;
}

// Replaces any child with the same folded name. `parent` is a plain pointer to this node and stays
// valid only while this tree is the current one.
std::shared_ptr<RegNode> RegNode::AddChild(std::u16string child_name) {
  auto child = std::make_shared<RegNode>();
  child->hive = hive;
  child->parent = this;
  child->name = std::move(child_name);
  children[RegNameKey(child->name)] = child;
  return child;
}

// The roots have no parent. DeleteKey and DeleteTree refuse a node without a parent, and PathOf
// stops there, so a root's own name never enters a path.
RegHives::RegHives() {
  for (int i = 0; i < kRegHiveCount; ++i) {
    roots[i] = std::make_shared<RegNode>();
    roots[i]->hive = static_cast<RegHive>(i);
    roots[i]->name = RegHiveName(static_cast<RegHive>(i));
  }
}

const char16_t* RegHiveName(RegHive hive) {
  switch (hive) {
    case RegHive::LocalMachine: return u"HKEY_LOCAL_MACHINE";
    case RegHive::CurrentUser: return u"HKEY_CURRENT_USER";
    case RegHive::Users: return u"HKEY_USERS";
  }
  return u"";
}

// A copy of what an open found. For the classes view, classes_path is the path below
// HKEY_CLASSES_ROOT, which is used to resolve it again.
struct TreeRegistry::Handle {
  std::shared_ptr<RegNode> node;  // null for a classes view whose key exists in neither hive
  RegAccess access = RegAccess::None;
  bool classes_view = false;
  std::vector<std::u16string> classes_path;
};

struct TreeRegistry::Resolved {
  std::shared_ptr<RegNode> node;
  bool classes_view = false;
  std::vector<std::u16string> classes_path;
};

namespace {

// The classes view: the user's key when it exists, otherwise the machine's.
std::shared_ptr<RegNode> ResolveClasses(const RegHives& hives, const std::vector<std::u16string>& path) {
  // With an empty path this gives the user's Software\Classes key itself, when that key exists.
  auto user = Walk(hives.roots[static_cast<int>(RegHive::CurrentUser)], Concat(UserClassesPrefix(), path));
  if (user) return user;
  return Walk(hives.roots[static_cast<int>(RegHive::LocalMachine)], Concat(MachineClassesPrefix(), path));
}

}  // namespace

// Each hive allows every access until SetHiveAccess narrows it.
TreeRegistry::TreeRegistry() {
  for (auto& p : policy_) p = RegAccess::AllAccess;
}

TreeRegistry::~TreeRegistry() = default;

void TreeRegistry::SetHiveAccess(RegHive hive, RegAccess allowed) {
  std::lock_guard<Mutex> lock(mutex_);
  policy_[static_cast<int>(hive)] = allowed;
}

size_t TreeRegistry::OpenHandleCount() const {
  std::lock_guard<Mutex> lock(mutex_);
  return handles_.size();
}

// Denies when any requested bit lies outside the hive's policy. For example, with a policy of
// QueryValue only, a request for QueryValue plus SetValue is AccessDenied.
RegStatus TreeRegistry::CheckPolicy(RegHive hive, RegAccess access) const {
  const uint32_t wanted = static_cast<uint32_t>(access) & ~kWow64Bits;
  const uint32_t allowed = static_cast<uint32_t>(policy_[static_cast<int>(hive)]);
  return (wanted & ~allowed) ? RegStatus::AccessDenied : RegStatus::Ok;
}

// A predefined key is built fresh each time: its access is the hive's policy, and the classes root
// has AllAccess. A stored handle is copied; when it is a classes view whose node is missing or
// deleted, it is resolved again, so a key later created in either hive is found. If nothing is
// found, the old node stays.
RegStatus TreeRegistry::HandleFor(RegKey key, Handle* out) const {
  auto predefined = [&](RegHive hive) {
    out->node = hives_.roots[static_cast<int>(hive)];
    out->access = policy_[static_cast<int>(hive)];
    out->classes_view = false;
    out->classes_path.clear();
    return RegStatus::Ok;
  };
  if (key == kLocalMachine) return predefined(RegHive::LocalMachine);
  if (key == kCurrentUser) return predefined(RegHive::CurrentUser);
  if (key == kUsers) return predefined(RegHive::Users);
  if (key == kClassesRoot) {
    out->classes_view = true;
    out->classes_path.clear();
    out->node = ResolveClasses(hives_, out->classes_path);
    out->access = RegAccess::AllAccess;
    return RegStatus::Ok;
  }
  auto it = handles_.find(key.value);
  if (it == handles_.end()) return RegStatus::InvalidHandle;
  *out = *it->second;
  if (out->classes_view && (!out->node || out->node->deleted)) {
    auto again = ResolveClasses(hives_, out->classes_path);
    if (again) out->node = again;
  }
  return RegStatus::Ok;
}

// Runs without checking access. A classes view always resolves by path, so the result may lie in
// either hive. A plain handle to a deleted key gives KeyDeleted. A missing target gives
// FileNotFound.
RegStatus TreeRegistry::Resolve(const Handle& from, std::u16string_view subkey, Resolved* out) const {
  std::vector<std::u16string> parts;
  RegStatus status = SplitPath(subkey, &parts);
  if (status != RegStatus::Ok) return status;
  if (from.classes_view) {
    out->classes_view = true;
    out->classes_path = Concat(from.classes_path, parts);
    out->node = ResolveClasses(hives_, out->classes_path);
  } else {
    if (!from.node || from.node->deleted) return RegStatus::KeyDeleted;
    out->node = Walk(from.node, parts);
  }
  return out->node ? RegStatus::Ok : RegStatus::FileNotFound;
}

// Each new handle takes next_handle_ as its id, and next_handle_ then goes up by 4. handles_ owns
// the Handle, and the caller holds the mutex.
RegKey TreeRegistry::AddHandle(Handle handle) {
  const uintptr_t id = next_handle_;
  next_handle_ += 4;
  handles_[id] = std::make_unique<Handle>(std::move(handle));
  return RegKey{id};
}

// `undo` must reverse exactly what `apply` did: it runs only when Commit fails, so the tree again
// matches the last committed state.
RegStatus TreeRegistry::Apply(const std::function<void()>& apply, const std::function<void()>& undo) {
  apply();
  const RegStatus committed = Commit();
  if (committed != RegStatus::Ok) undo();
  return committed;
}

// Holds the store across one operation that may change it.
class TreeRegistry::ChangeScope {
 public:
  // EndChange runs only when BeginChange succeeded. Because the scope is declared before the
  // operation's Apply, it ends after that Apply.
  explicit ChangeScope(TreeRegistry* registry) : registry_(registry), status_(registry->BeginChange()) {}
  ~ChangeScope() {
    if (status_ == RegStatus::Ok) registry_->EndChange();
  }
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;
  RegStatus status() const { return status_; }

 private:
  TreeRegistry* registry_;
  RegStatus status_;
};

namespace {

// The names from the hive's root down to the node.
void PathOf(const RegNode* node, std::vector<std::u16string>* path) {
  path->clear();
  for (; node && node->parent; node = node->parent) path->push_back(node->name);
  std::reverse(path->begin(), path->end());
}

std::shared_ptr<RegNode> DeletedNode(const RegNode& like) {
  auto gone = std::make_shared<RegNode>();
  gone->name = like.name;
  gone->hive = like.hive;
  gone->deleted = true;
  return gone;
}

}  // namespace

// Called with the mutex held. A live key moves to the node at the same path in `fresh`, or to a
// deleted placeholder when that path is gone there. A classes view simply resolves again.
void TreeRegistry::ReplaceHives(RegHives fresh) {
  // Every handle leaves the old tree before it goes: parents are plain
  // pointers into it.
  std::vector<std::u16string> path;
  for (auto& entry : handles_) {
    Handle& handle = *entry.second;
    if (handle.classes_view) {
      handle.node = ResolveClasses(fresh, handle.classes_path);
    } else if (handle.node && !handle.node->deleted) {
      PathOf(handle.node.get(), &path);
      auto moved = Walk(fresh.roots[static_cast<int>(handle.node->hive)], path);
      handle.node = moved ? moved : DeletedNode(*handle.node);
    } else if (handle.node) {
      handle.node = DeletedNode(*handle.node);
    }
  }
  hives_ = std::move(fresh);
}

RegStatus TreeRegistry::OpenKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out) {
  if (!out) return RegStatus::InvalidParameter;
  std::lock_guard<Mutex> lock(mutex_);
  if (RegStatus refreshed = Refresh(); refreshed != RegStatus::Ok) return refreshed;
  Handle from;
  RegStatus status = HandleFor(parent, &from);
  if (status != RegStatus::Ok) return status;
  Resolved target;
  status = Resolve(from, subkey, &target);
  if (status != RegStatus::Ok) return status;
  // target.node is non-null here because Resolve returned Ok. The access is checked against the
  // policy of the hive the key lies in, not against the parent handle's rights.
  const RegAccess effective = Effective(access, policy_[static_cast<int>(target.node->hive)]);
  status = CheckPolicy(target.node->hive, effective);
  if (status != RegStatus::Ok) return status;
  *out = AddHandle(Handle{target.node, effective, target.classes_view, target.classes_path});
  return RegStatus::Ok;
}

RegStatus TreeRegistry::CreateKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out,
                                  RegDisposition* disposition) {
  if (!out) return RegStatus::InvalidParameter;
  std::lock_guard<Mutex> lock(mutex_);
  ChangeScope change(this);
  if (change.status() != RegStatus::Ok) return change.status();
  Handle from;
  RegStatus status = HandleFor(parent, &from);
  if (status != RegStatus::Ok) return status;
  std::vector<std::u16string> parts;
  status = SplitPath(subkey, &parts);
  if (status != RegStatus::Ok) return status;

  // Where the missing keys go: below the parent, or for the classes view below
  // the deepest existing key, in the user's hive only when that key is there.
  std::shared_ptr<RegNode> base;
  std::vector<std::u16string> rest;
  std::vector<std::u16string> classes_path;
  if (from.classes_view) {
    // An existing key opens where the merged view finds it; a new one is the
    // machine's, even below a key that only the user's classes hold.
    classes_path = Concat(from.classes_path, parts);
    base = ResolveClasses(hives_, classes_path);
    if (!base) {
      base = hives_.roots[static_cast<int>(RegHive::LocalMachine)];
      rest = Concat(MachineClassesPrefix(), classes_path);
    }
  } else {
    if (!from.node || from.node->deleted) return RegStatus::KeyDeleted;
    base = from.node;
    rest = parts;
  }
  // Counts the names that already exist while descending. For rest {A, B, C} where only A exists,
  // existing is 1 and base is A, so B and C are created below A.
  size_t existing = 0;
  while (existing < rest.size()) {
    auto it = base->children.find(RegNameKey(rest[existing]));
    if (it == base->children.end()) break;
    base = it->second;
    ++existing;
  }

  // The policy is that of the hive holding the deepest existing key, which is where the new keys
  // go.
  const RegAccess effective = Effective(access, policy_[static_cast<int>(base->hive)]);
  status = CheckPolicy(base->hive, effective);
  if (status != RegStatus::Ok) return status;
  if (existing == rest.size()) {
    if (disposition) *disposition = RegDisposition::OpenedExistingKey;
    *out = AddHandle(Handle{base, effective, from.classes_view, classes_path});
    return RegStatus::Ok;
  }
  // A plain parent handle needs CreateSubKey rights. A classes view skips this and is checked only
  // against the hive's policy.
  if (!from.classes_view && !HasAll(from.access, RegAccess::CreateSubKey)) return RegStatus::AccessDenied;
  status = CheckPolicy(base->hive, RegAccess::CreateSubKey);
  if (status != RegStatus::Ok) return status;

  // `first` is the topmost new key. Undo detaches only it and marks its subtree deleted, which
  // takes every key created below it too.
  std::shared_ptr<RegNode> first;
  std::shared_ptr<RegNode> leaf;
  status = Apply(
      [&] {
        leaf = base;
        for (size_t i = existing; i < rest.size(); ++i) {
          leaf = leaf->AddChild(rest[i]);
          if (!first) first = leaf;
        }
      },
      [&] {
        base->children.erase(RegNameKey(first->name));
        MarkDeleted(first.get(), true);
      });
  if (status != RegStatus::Ok) return status;
  if (disposition) *disposition = RegDisposition::CreatedNewKey;
  *out = AddHandle(Handle{leaf, effective, from.classes_view, classes_path});
  return RegStatus::Ok;
}

// Predefined keys are never in handles_ and close without taking the lock. An unknown id gives
// InvalidHandle.
RegStatus TreeRegistry::CloseKey(RegKey key) {
  if (key == kLocalMachine || key == kCurrentUser || key == kUsers || key == kClassesRoot) return RegStatus::Ok;
  std::lock_guard<Mutex> lock(mutex_);
  return handles_.erase(key.value) ? RegStatus::Ok : RegStatus::InvalidHandle;
}

RegStatus TreeRegistry::QueryValue(RegKey key, std::u16string_view name, RegType* type, void* data,
                                   uint32_t* size) {
  std::lock_guard<Mutex> lock(mutex_);
  if (RegStatus refreshed = Refresh(); refreshed != RegStatus::Ok) return refreshed;
  Handle h;
  RegStatus status = HandleFor(key, &h);
  if (status != RegStatus::Ok) return status;
  if (!HasAll(h.access, RegAccess::QueryValue)) return RegStatus::AccessDenied;
  if (!h.node) return RegStatus::FileNotFound;
  if (h.node->deleted) return RegStatus::KeyDeleted;
  // Follows the sizing protocol. With no size, only the type is given. With a size but no data,
  // the needed size is given. With a buffer too small, MoreData is given with the needed size, for
  // example 12 when 8 was offered.
  if (data && !size) return RegStatus::InvalidParameter;
  RegValueData* v = h.node->FindValue(name);
  if (!v) return RegStatus::FileNotFound;
  if (type) *type = v->type;
  const auto needed = static_cast<uint32_t>(v->data.size());
  if (!size) return RegStatus::Ok;
  if (!data) {
    *size = needed;
    return RegStatus::Ok;
  }
  if (*size < needed) {
    *size = needed;
    return RegStatus::MoreData;
  }
  if (needed) std::memcpy(data, v->data.data(), needed);
  *size = needed;
  return RegStatus::Ok;
}

RegStatus TreeRegistry::SetValue(RegKey key, std::u16string_view name, RegType type, const void* data,
                                 uint32_t size) {
  // Null data is accepted only with size 0, which stores an empty value.
  if (name.size() > kMaxValueNameUnits || (!data && size)) return RegStatus::InvalidParameter;
  std::lock_guard<Mutex> lock(mutex_);
  ChangeScope change(this);
  if (change.status() != RegStatus::Ok) return change.status();
  Handle h;
  RegStatus status = HandleFor(key, &h);
  if (status != RegStatus::Ok) return status;
  if (!HasAll(h.access, RegAccess::SetValue)) return RegStatus::AccessDenied;
  if (!h.node) return RegStatus::FileNotFound;
  if (h.node->deleted) return RegStatus::KeyDeleted;
  RegNode* node = h.node.get();
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> new_data(bytes, bytes + size);
  RegValueData* existing = node->FindValue(name);
  // An existing value keeps its spelling and its place and gets the new type and bytes; the undo
  // puts back the saved copy at the same index.
  if (existing) {
    RegValueData old = *existing;
    const size_t index = static_cast<size_t>(existing - node->values.data());
    return Apply(
        [&] {
          node->values[index].type = type;
          node->values[index].data = std::move(new_data);
        },
        [&] { node->values[index] = old; });
  }
  // A new value is appended, so values enumerate in the order they were first set.
  return Apply([&] { node->values.push_back(RegValueData{std::u16string(name), type, std::move(new_data)}); },
               [&] { node->values.pop_back(); });
}

RegStatus TreeRegistry::DeleteValue(RegKey key, std::u16string_view name) {
  std::lock_guard<Mutex> lock(mutex_);
  ChangeScope change(this);
  if (change.status() != RegStatus::Ok) return change.status();
  Handle h;
  RegStatus status = HandleFor(key, &h);
  if (status != RegStatus::Ok) return status;
  if (!HasAll(h.access, RegAccess::SetValue)) return RegStatus::AccessDenied;
  if (!h.node) return RegStatus::FileNotFound;
  if (h.node->deleted) return RegStatus::KeyDeleted;
  RegNode* node = h.node.get();
  RegValueData* v = node->FindValue(name);
  if (!v) return RegStatus::FileNotFound;
  // The index is kept so that the undo puts the value back at its old place and enumeration order
  // survives a failed commit.
  const size_t index = static_cast<size_t>(v - node->values.data());
  RegValueData old = *v;
  return Apply([&] { node->values.erase(node->values.begin() + static_cast<std::ptrdiff_t>(index)); },
               [&] { node->values.insert(node->values.begin() + static_cast<std::ptrdiff_t>(index), old); });
}

// Removes only a key without subkeys; one with subkeys, or a hive root, gives AccessDenied.
// Through the classes view it removes whichever key resolved, the user's first. Handles on it then
// answer KeyDeleted.
RegStatus TreeRegistry::DeleteKey(RegKey parent, std::u16string_view subkey) {
  std::lock_guard<Mutex> lock(mutex_);
  ChangeScope change(this);
  if (change.status() != RegStatus::Ok) return change.status();
  Handle from;
  RegStatus status = HandleFor(parent, &from);
  if (status != RegStatus::Ok) return status;
  Resolved target;
  status = Resolve(from, subkey, &target);
  if (status != RegStatus::Ok) return status;
  std::shared_ptr<RegNode> node = target.node;
  if (!node->parent) return RegStatus::AccessDenied;
  status = CheckPolicy(node->hive, RegAccess::Delete);
  if (status != RegStatus::Ok) return status;
  if (!node->children.empty()) return RegStatus::AccessDenied;
  RegNode* up = node->parent;
  const std::u16string folded = RegNameKey(node->name);
  return Apply(
      [&] {
        up->children.erase(folded);
        node->deleted = true;
      },
      [&] {
        up->children[folded] = node;
        node->deleted = false;
      });
}

RegStatus TreeRegistry::DeleteTree(RegKey parent, std::u16string_view subkey) {
  std::lock_guard<Mutex> lock(mutex_);
  ChangeScope change(this);
  if (change.status() != RegStatus::Ok) return change.status();
  Handle from;
  RegStatus status = HandleFor(parent, &from);
  if (status != RegStatus::Ok) return status;
  Resolved target;
  status = Resolve(from, subkey, &target);
  if (status != RegStatus::Ok) return status;
  std::shared_ptr<RegNode> node = target.node;
  status = CheckPolicy(node->hive, RegAccess::Delete);
  if (status != RegStatus::Ok) return status;
  // The copied maps hold the same child nodes, so the undo restores those nodes themselves and
  // clears their deleted marks.
  if (subkey.empty()) {
    // The key stays; its subkeys and values go.
    auto old_children = node->children;
    auto old_values = node->values;
    return Apply(
        [&] {
          for (auto& c : node->children) MarkDeleted(c.second.get(), true);
          node->children.clear();
          node->values.clear();
        },
        [&] {
          node->children = old_children;
          node->values = old_values;
          for (auto& c : node->children) MarkDeleted(c.second.get(), false);
        });
  }
  if (!node->parent) return RegStatus::AccessDenied;
  RegNode* up = node->parent;
  const std::u16string folded = RegNameKey(node->name);
  return Apply(
      [&] {
        up->children.erase(folded);
        MarkDeleted(node.get(), true);
      },
      [&] {
        up->children[folded] = node;
        MarkDeleted(node.get(), false);
      });
}

// Merged by folded name. The user's keys go in first and emplace keeps the first entry, so the
// user's spelling wins. The order is that of the folded names, and an index stays meaningful only
// while the tree is unchanged.
std::vector<std::u16string> TreeRegistry::ChildNames(const Handle& handle) const {
  std::map<std::u16string, std::u16string> names;  // folded -> as created
  auto add = [&names](const std::shared_ptr<RegNode>& node) {
    if (!node) return;
    for (const auto& c : node->children) names.emplace(c.first, c.second->name);
  };
  if (handle.classes_view) {
    add(Walk(hives_.roots[static_cast<int>(RegHive::CurrentUser)], Concat(UserClassesPrefix(), handle.classes_path)));
    add(Walk(hives_.roots[static_cast<int>(RegHive::LocalMachine)],
             Concat(MachineClassesPrefix(), handle.classes_path)));
  } else {
    add(handle.node);
  }
  std::vector<std::u16string> out;
  out.reserve(names.size());
  for (auto& n : names) out.push_back(n.second);
  return out;
}

// The list is rebuilt on each call. A classes view with no node still enumerates both hives'
// children.
RegStatus TreeRegistry::EnumKey(RegKey key, uint32_t index, std::u16string* name) {
  if (!name) return RegStatus::InvalidParameter;
  std::lock_guard<Mutex> lock(mutex_);
  if (RegStatus refreshed = Refresh(); refreshed != RegStatus::Ok) return refreshed;
  Handle h;
  RegStatus status = HandleFor(key, &h);
  if (status != RegStatus::Ok) return status;
  if (!HasAll(h.access, RegAccess::EnumerateSubKeys)) return RegStatus::AccessDenied;
  if (h.node && h.node->deleted) return RegStatus::KeyDeleted;
  const auto names = ChildNames(h);
  if (index >= names.size()) return RegStatus::NoMoreItems;
  *name = names[index];
  return RegStatus::Ok;
}

// Values come only from the handle's resolved node, which for the classes view is the user's key
// when it exists; they are not merged. A classes view with no node has no values.
RegStatus TreeRegistry::EnumValue(RegKey key, uint32_t index, std::u16string* name, RegType* type,
                                  std::vector<uint8_t>* data) {
  std::lock_guard<Mutex> lock(mutex_);
  if (RegStatus refreshed = Refresh(); refreshed != RegStatus::Ok) return refreshed;
  Handle h;
  RegStatus status = HandleFor(key, &h);
  if (status != RegStatus::Ok) return status;
  if (!HasAll(h.access, RegAccess::QueryValue)) return RegStatus::AccessDenied;
  if (!h.node) return RegStatus::NoMoreItems;
  if (h.node->deleted) return RegStatus::KeyDeleted;
  if (index >= h.node->values.size()) return RegStatus::NoMoreItems;
  const RegValueData& v = h.node->values[index];
  if (name) *name = v.name;
  if (type) *type = v.type;
  if (data) *data = v.data;
  return RegStatus::Ok;
}

}  // namespace platform
