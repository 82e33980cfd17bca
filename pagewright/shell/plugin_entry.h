// The plug-in's entry points, in the order the host calls them: PlugInMain
// (the only export), PlugInSetup, PlugInHandshake, PlugInInit, PlugInExit.
#pragma once

#include <cstdint>

#include "pagewright/host/plugin_binding.h"

extern "C" int PlugInMain(uint32_t* version, PlugInSetupFn* setup);

namespace pagewright {

inline constexpr char kPlugInName[] = "ZelvoInnerPluginPagewright";

int PlugInSetup(uint32_t version, const HostSetupTable* table);
int PlugInHandshake(uint32_t version, PlugInInfoRecord* info);
int PlugInInit();
int PlugInExit();

}  // namespace pagewright
