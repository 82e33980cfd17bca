/*
 * Keeps the accessor and plug-in id that set-up binds in file-scope globals, then looks up each
 * host operation through the accessor at every request.
 */
#include "pagewright/host/host_binding.h"

namespace pagewright::host {
namespace {

const HostAccessor* g_accessor = nullptr;
ZPD_PlugIn g_plugin = nullptr;

}  // namespace

void BindHost(const HostAccessor* accessor, ZPD_PlugIn plugin) {
  g_accessor = accessor;
  g_plugin = plugin;
}

bool IsHostBound() { return g_accessor != nullptr; }

HostFunction GetHostFunction(uint32_t category, uint32_t selector) {
  // Null both when nothing is bound and when the bound accessor has no Get function.
  if (g_accessor == nullptr || g_accessor->Get == nullptr) return nullptr;
  return g_accessor->Get(category, selector, g_plugin);
}

}  // namespace pagewright::host
