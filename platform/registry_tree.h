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

struct RegNode {
  std::u16string name;  // case as created
  RegHive hive = RegHive::LocalMachine;
  RegNode* parent = nullptr;
  bool deleted = false;
  // Keyed by the ASCII-upper-cased name, which is also the enumeration order.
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
  // Called with the lock held after each change; false means the change could
  // not be kept, and it is undone.
  virtual bool Commit() { return true; }
  // Called with the lock held before an operation while no handle is open:
  // a store shared with other processes takes in their changes here. A
  // failure fails the operation.
  virtual RegStatus Refresh() { return RegStatus::Ok; }
  RegHives& hives() { return hives_; }
  mutable Mutex mutex_;

 private:
  struct Handle;
  struct Resolved;

  RegStatus HandleFor(RegKey key, Handle* out) const;
  RegStatus Resolve(const Handle& from, std::u16string_view subkey, Resolved* out) const;
  RegStatus RefreshIfIdle();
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
