// The plug-in's hold on the host: the accessor and plug-in id that set-up
// hands over, kept for the life of the plug-in.
#pragma once

#include <cstdint>

#include "pagewright/host/plugin_binding.h"

namespace pagewright::host {

// Keeps the accessor and id; called once by set-up.
void BindHost(const HostAccessor* accessor, ZPD_PlugIn plugin);
bool IsHostBound();

// The entry point of one host operation, fetched anew at every call; null
// before binding or when the host has none.
HostFunction GetHostFunction(uint32_t category, uint32_t selector);

}  // namespace pagewright::host
