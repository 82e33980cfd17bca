/*
 * Carries the host's start-up chain. PlugInMain hands out the interface version and PlugInSetup.
 * Setup binds the host accessor and plug-in id and gives back PlugInHandshake and the plug-in
 * version, and the handshake fills in the name and the init and exit calls.
 */
#include "pagewright/shell/plugin_entry.h"

#include "pagewright/host/host_binding.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/ribbon_build.h"

// Null out-pointers are skipped rather than refused; the call reports 1 either way.
extern "C" __attribute__((visibility("default"))) int PlugInMain(uint32_t* version, PlugInSetupFn* setup) {
  if (version != nullptr) *version = kPlugInInterfaceVersion;
  if (setup != nullptr) *setup = &pagewright::PlugInSetup;
  return 1;
}

namespace pagewright {

int PlugInSetup(uint32_t version, const HostSetupTable* table) {
  if (version != kPlugInInterfaceVersion) return 0;
  // A table without the words set-up needs is refused like a wrong version.
  if (table == nullptr || table->GetAccessor == nullptr || table->GetPlugInId == nullptr ||
      table->TakeHandshake == nullptr || table->TakeVersion == nullptr) {
    return 0;
  }
  const HostAccessor* accessor = table->GetAccessor();
  ZPD_PlugIn plugin = table->GetPlugInId(table);
  host::BindHost(accessor, plugin);
  table->TakeHandshake(&PlugInHandshake);
  table->TakeVersion(kPlugInVersionValue);
  return 1;
}

int PlugInHandshake(uint32_t version, PlugInInfoRecord* info) {
  // Either a version mismatch or a null record returns 0 with the record left untouched.
  if (version != kPlugInInterfaceVersion || info == nullptr) return 0;
  info->name = kPlugInName;
  info->init = &PlugInInit;
  info->exit = &PlugInExit;
  return 1;
}

int PlugInInit() {
  try {
    RegisterEditorHandlers();
    BuildRibbon();
  } catch (...) {
    // Nothing may cross back into the host; start-up stops where it failed.
  }
  // Returns 1 even after a throw, so the host is told start-up succeeded although registration or
  // the ribbon may be only partly done.
  return 1;
}

int PlugInExit() {
  try {
    ShutDownPlugIn();
  } catch (...) {
  }
  return 1;
}

}  // namespace pagewright
