/*
 * Registers a filter's class identifier with up to two server-search installations in the machine
 * hive, or removes that registration. RunRegistrationTool reads one switch and calls
 * InstallSearchFilter or RemoveSearchFilter, each of which builds a Steps object holding the
 * system registry and a shared ok flag. Install writes an installation's keys only when that
 * installation's probe value reads 1; removal checks no probes. Each failing registry call clears
 * the flag and, when a report string is given, appends one line, while later steps still run.
 */
#include "searchreg/registration_tool.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/registry.h"

namespace searchreg {
namespace {

using platform::RegAccess;
using platform::RegKey;
using platform::RegStatus;
using platform::RegType;

constexpr char kProbe12[] = "SOFTWARE\\MICROSOFT\\Office Server\\12.0";
constexpr char kServerExtension12[] =
    "SOFTWARE\\MICROSOFT\\Office Server\\12.0\\Search\\Setup\\ContentIndexCommon\\Filters\\Extension\\.pdf";
constexpr char kSharedExtension12[] =
    "SOFTWARE\\MICROSOFT\\Shared Tools\\WebServer Extensions\\12.0\\Search\\Setup\\ContentIndexCommon\\Filters"
    "\\Extension\\.pdf";
constexpr char kProbe14[] = "SOFTWARE\\MICROSOFT\\Office Server\\14.0";
constexpr char kServerExtension14[] =
    "SOFTWARE\\MICROSOFT\\Office Server\\14.0\\Search\\Setup\\ContentIndexCommon\\Filters\\Extension\\.pdf";
constexpr char kFilterType14[] = "SOFTWARE\\MICROSOFT\\Office Server\\14.0\\Search\\Setup\\Filters\\.pdf";
constexpr char kSharedExtension14[] =
    "SOFTWARE\\MICROSOFT\\Shared Tools\\Web Server Extensions\\14.0\\Search\\Setup\\ContentIndexCommon\\Filters"
    "\\Extension\\.pdf";

// Turns a registry status into the cause at the end of a report line; statuses not listed share
// the generic text.
const char* Cause(RegStatus status) {
  switch (status) {
    case RegStatus::AccessDenied: return "access denied";
    case RegStatus::FileNotFound: return "not found";
    case RegStatus::BadDatabase: return "the registry cannot be read";
    case RegStatus::IoFailed: return "the registry cannot be written";
    case RegStatus::OutOfMemory: return "out of memory";
    case RegStatus::KeyDeleted: return "the key was deleted meanwhile";
    default: return "a registry error";
  }
}

// Collects whether any attempted registry step failed; with no console, the
// exit code is the only report, but a program with one tells each step.
class Steps {
 public:
  // The registry is taken once, at construction, and every step of this object goes through it.
  explicit Steps(std::string* report) : registry_(platform::SystemRegistry()), report_(report) {}

  bool ok() const { return ok_; }

  // An installation counts as present only when its probe value reads 1.
  bool Present(const char* probe) {
    RegKey key;
    // The probe key is opened with full access, so under a hive that only allows reading, this
    // open fails and is recorded as a failed step.
    const RegStatus opened = registry_.OpenKeyA(platform::kLocalMachine, probe, RegAccess::AllAccess, &key);
    if (opened != RegStatus::Ok) {
      // A missing probe key only means the installation is absent, so FileNotFound is passed on as
      // Ok and records nothing; any other status is recorded.
      Check(opened == RegStatus::FileNotFound ? RegStatus::Ok : opened, "open", probe);
      return false;
    }
    uint32_t value = 0;
    uint32_t size = sizeof value;
    // A missing value, a read error or a value other than 1 all give false without recording a
    // failure; a stored 2, for example, leaves the installation treated as absent.
    const RegStatus read = registry_.QueryValueA(key, "OfficeServerSearch", nullptr, &value, &size);
    registry_.CloseKey(key);
    return read == RegStatus::Ok && value == 1;
  }

  // Opens or creates the key and hands it to the writer.
  template <typename Write>
  void WriteKey(const char* path, Write write) {
    RegKey key;
    // When the key cannot be opened or created, the writer is not called, so one failed key skips
    // only its own values.
    if (!Check(registry_.CreateKeyA(platform::kLocalMachine, path, RegAccess::AllAccess, &key), "create", path)) {
      return;
    }
    write(key, path);
    registry_.CloseKey(key);
  }

  void SetText(RegKey key, const char* path, const char* name, const char* text) {
    // The terminating zero is part of REG_SZ data.
    Check(registry_.SetValueA(key, name, RegType::Sz, text, static_cast<uint32_t>(std::strlen(text) + 1)), "set a value of",
          path);
  }

  void SetNumber(RegKey key, const char* path, const char* name, uint32_t number) {
    Check(registry_.SetValueA(key, name, RegType::Dword, &number, sizeof number), "set a value of", path);
  }

  void WriteExtension(const char* path) {
    // Sets the key's default value, the empty name, to the filter's class identifier.
    WriteKey(path, [this](RegKey key, const char* at) { SetText(key, at, "", kFilterClassId); });
  }

  // Deletes the key; when only_ours, only while its default value names this
  // filter, so another product's registration stays.
  void RemoveKey(const char* path, bool only_ours) {
    RegKey key;
    const RegStatus opened = registry_.OpenKeyA(platform::kLocalMachine, path, RegAccess::AllAccess, &key);
    // An absent key is not a failure, so removing twice, or removing what was never installed,
    // still succeeds.
    if (opened == RegStatus::FileNotFound) return;
    if (!Check(opened, "open", path)) return;
    // DeleteKeyA with an empty subkey deletes the opened key itself; a key that still has subkeys
    // stays, and the failed delete is recorded.
    if (!only_ours || NamesThisFilter(key)) Check(registry_.DeleteKeyA(key, ""), "delete", path);
    registry_.CloseKey(key);
  }

 private:
  // Returns whether the step succeeded; a failure clears ok_ for good and adds a line such as
  // "cannot create HKEY_LOCAL_MACHINE\<path>: access denied".
  bool Check(RegStatus status, const char* step, const char* path) {
    if (status == RegStatus::Ok) return true;
    ok_ = false;
    if (report_) {
      *report_ += std::string("cannot ") + step + " HKEY_LOCAL_MACHINE\\" + path + ": " + Cause(status) + "\n";
    }
    return false;
  }

  // Earlier installations wrote the identifier without its terminator; both count.
  bool NamesThisFilter(RegKey key) {
    char text[64] = {};
    // One byte of the buffer is held back, so at most 63 bytes are read and the text always ends
    // in a zero.
    uint32_t size = sizeof text - 1;
    RegType type = RegType::None;
    if (registry_.QueryValueA(key, "", &type, text, &size) != RegStatus::Ok || type != RegType::Sz) return false;
    // size now holds the bytes actually stored; dropping trailing zeros makes a 39-byte value with
    // its terminator and a 38-byte one without compare the same.
    std::string value(text, size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    if (value.size() != std::strlen(kFilterClassId)) return false;
    for (size_t i = 0; i < value.size(); ++i) {
      // Only ASCII capitals are lowered before comparing with kFilterClassId, so an identifier
      // stored in capitals still matches.
      const char a = value[i] >= 'A' && value[i] <= 'Z' ? static_cast<char>(value[i] + 32) : value[i];
      if (a != kFilterClassId[i]) return false;
    }
    return true;
  }

  platform::Registry& registry_;
  std::string* report_;
  bool ok_ = true;
};

}  // namespace

bool InstallSearchFilter(std::string* report) {
  Steps steps(report);
  // Each installation is probed on its own; the 12.0 keys are written or skipped before the 14.0
  // probe is read.
  if (steps.Present(kProbe12)) {
    steps.WriteExtension(kServerExtension12);
    steps.WriteExtension(kSharedExtension12);
  }
  // Without the 14.0 installation nothing more is written, but failures from the 12.0 steps still
  // decide the result.
  if (!steps.Present(kProbe14)) return steps.ok();
  steps.WriteExtension(kServerExtension14);
  // The filter-type key gets three named values through one open: the extension, a bucket number
  // of 1 and the MIME type.
  steps.WriteKey(kFilterType14, [&steps](RegKey key, const char* path) {
    steps.SetText(key, path, "Extension", ".pdf");
    steps.SetNumber(key, path, "FileTypeBucket", 1);
    steps.SetText(key, path, "MimeTypes", "application/pdf");
  });
  steps.WriteExtension(kSharedExtension14);
  return steps.ok();
}

bool RemoveSearchFilter(std::string* report) {
  Steps steps(report);
  // Both extension keys go only when their default value names this filter, while the filter-type
  // key is deleted whatever it holds; the shared extension keys are not touched here.
  steps.RemoveKey(kServerExtension12, true);
  steps.RemoveKey(kServerExtension14, true);
  steps.RemoveKey(kFilterType14, false);
  return steps.ok();
}

int RegistrationToolMain(void* /*instance*/, void* /*previous_instance*/, const char* command_line) {
  // No report is kept here, so only the exit code tells the outcome.
  return RunRegistrationTool(command_line, nullptr);
}

int RunRegistrationTool(const char* command_line, std::string* report) {
  if (!command_line) return kExitNoSwitch;
  const char* p = command_line;
  while (*p && *p != '-' && *p != '/') ++p;
  if (!*p) return kExitNoSwitch;
  char c = p[1];
  // Only ASCII capitals are lowered, so "/I" and "-i" both install; a lone "-" leaves the
  // terminating zero, which matches neither letter.
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  bool ok;
  if (c == 'i') {
    ok = InstallSearchFilter(report);
  } else if (c == 'u') {
    ok = RemoveSearchFilter(report);
  } else {
    return kExitNoSwitch;
  }
  return ok ? kExitDone : kExitStepFailed;
}

}  // namespace searchreg
