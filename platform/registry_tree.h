// The registry kept as a tree in memory; the base of the in-memory and the
// file stores.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/lock.h"
#include "platform/registry.h"

namespace platform {

enum class RegHive { LocalMachine = 0, CurrentUser = 1, Users = 2 };
inline constexpr int kRegHiveCount = 3;

struct RegValueData {
  std::u16string name;
  RegType type = RegType::None;
  std::vector<uint8_t> data;
};

// What a key or value name is found by: the name case-folded (Unicode simple
// folding), then ASCII letters upper-cased, so that ASCII names enumerate in
// the order the system lists them.
std::u16string RegNameKey(std::u16string_view name);

struct RegNode {
  std::u16string name;  // case as created
  RegHive hive = RegHive::LocalMachine;
  RegNode* parent = nullptr;
  bool deleted = false;
  // Keyed by RegNameKey of the name, which is also the enumeration order.
  std::map<std::u16string, std::shared_ptr<RegNode>> children;
  std::vector<RegValueData> values;  // creation order

  RegNode* Child(std::u16string_view child_name) const;
  RegValueData* FindValue(std::u16string_view value_name);
  std::shared_ptr<RegNode> AddChild(std::u16string child_name);
};

// The three stored hives. HKEY_CLASSES_ROOT is a view over
// HKEY_CURRENT_USER\Software\Classes and HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
struct RegHives {
  std::shared_ptr<RegNode> roots[kRegHiveCount];
  RegHives();
};

const char16_t* RegHiveName(RegHive hive);

class TreeRegistry : public Registry {
 public:
  TreeRegistry();
  ~TreeRegistry() override;

  // Rights a caller may hold on the keys of a hive; Read on LocalMachine plays
  // an account without administrator rights. Default: AllAccess everywhere.
  void SetHiveAccess(RegHive hive, RegAccess allowed);

  RegStatus OpenKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out) override;
  RegStatus CreateKey(RegKey parent, std::u16string_view subkey, RegAccess access, RegKey* out,
                      RegDisposition* disposition = nullptr) override;
  RegStatus CloseKey(RegKey key) override;
  RegStatus QueryValue(RegKey key, std::u16string_view name, RegType* type, void* data,
                       uint32_t* size) override;
  RegStatus SetValue(RegKey key, std::u16string_view name, RegType type, const void* data,
                     uint32_t size) override;
  RegStatus DeleteValue(RegKey key, std::u16string_view name) override;
  RegStatus DeleteKey(RegKey parent, std::u16string_view subkey) override;
  RegStatus DeleteTree(RegKey parent, std::u16string_view subkey) override;
  RegStatus EnumKey(RegKey key, uint32_t index, std::u16string* name) override;
  RegStatus EnumValue(RegKey key, uint32_t index, std::u16string* name, RegType* type,
                      std::vector<uint8_t>* data) override;

  size_t OpenHandleCount() const;

 protected:
  // A store shared with other processes takes in their changes here, with
  // the mutex held: Refresh before an operation that only reads, BeginChange
  // before one that may change the tree (which holds the store for this
  // process until EndChange). A failure fails the operation.
  virtual RegStatus Refresh() { return RegStatus::Ok; }
  virtual RegStatus BeginChange() { return RegStatus::Ok; }
  virtual void EndChange() {}
  // Called with the store held after each change; a failure is answered and
  // the change undone.
  virtual RegStatus Commit() { return RegStatus::Ok; }
  // Takes hives read anew; each open handle moves to the key of the same path
  // there, or refers to a deleted key when that path is gone.
  void ReplaceHives(RegHives fresh);
  const RegHives& hives() const { return hives_; }
  mutable Mutex mutex_;

 private:
  struct Handle;
  struct Resolved;
  class ChangeScope;

  RegStatus HandleFor(RegKey key, Handle* out) const;
  RegStatus Resolve(const Handle& from, std::u16string_view subkey, Resolved* out) const;
  RegStatus CheckPolicy(RegHive hive, RegAccess access) const;
  RegKey AddHandle(Handle handle);
  RegStatus Apply(const std::function<void()>& apply, const std::function<void()>& undo);
  std::vector<std::u16string> ChildNames(const Handle& handle) const;

  RegHives hives_;
  RegAccess policy_[kRegHiveCount];
  std::unordered_map<uintptr_t, std::unique_ptr<Handle>> handles_;
  uintptr_t next_handle_ = 0x1000;
};

}  // namespace platform
