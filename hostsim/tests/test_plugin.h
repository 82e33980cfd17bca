// A plug-in linked into a test program: it binds to the host through the same
// sequence as a real one and runs the test's own code at init and exit, with
// the Host... wrappers of pagewright/host bound to the host.
#pragma once

#include <functional>

#include "pagewright/host/host_binding.h"
#include "pagewright/host/plugin_binding.h"

namespace hostsim_test {

struct TestPlugIn {
  static std::function<void()>& on_init() {
    static std::function<void()> hook;
    return hook;
  }
  static std::function<void()>& on_exit() {
    static std::function<void()> hook;
    return hook;
  }

  static int Init() {
    if (on_init()) on_init()();
    return 1;
  }
  static int Exit() {
    if (on_exit()) on_exit()();
    return 1;
  }
  static int Handshake(uint32_t version, PlugInInfoRecord* info) {
    if (version != kPlugInInterfaceVersion) return 0;
    info->name = "TestPlugIn";
    info->init = &Init;
    info->exit = &Exit;
    return 1;
  }
  static int Setup(uint32_t version, const HostSetupTable* table) {
    if (version != kPlugInInterfaceVersion) return 0;
    const HostAccessor* accessor = table->GetAccessor();
    pagewright::host::BindHost(accessor, table->GetPlugInId(table));
    table->TakeHandshake(&Handshake);
    table->TakeVersion(1);
    return 1;
  }
  static int Main(uint32_t* version, PlugInSetupFn* setup) {
    *version = kPlugInInterfaceVersion;
    *setup = &Setup;
    return 1;
  }

  // Clears the hooks, so one test's code never runs in the next.
  TestPlugIn() { Reset(); }
  ~TestPlugIn() { Reset(); }
  static void Reset() {
    on_init() = nullptr;
    on_exit() = nullptr;
  }
};

}  // namespace hostsim_test
