// The binding records exchanged when the host loads the plug-in: the host
// accessor, the host's set-up table and the plug-in's info record, with the
// entry-point signatures. Word rules as in host_records.h.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

// Interface version of the binding; both sides refuse any other.
inline constexpr uint32_t kPlugInInterfaceVersion = 0x10000;
// The plug-in's own version value, handed to set-up word 5.
inline constexpr uint32_t kPlugInVersionValue = 0x02010004;

// Word 1 returns the entry point of one host operation, to be called at once
// and never kept.
struct HostAccessor {
  uintptr_t size;                                                                // 0
  HostFunction (*Get)(uint32_t category, uint32_t selector, ZPD_PlugIn plugin);  // 1
};

struct PlugInInfoRecord;
using PlugInHandshakeFn = int (*)(uint32_t version, PlugInInfoRecord* info);
using PlugInInitFn = int (*)();
using PlugInExitFn = int (*)();

// The host's set-up table, handed to PlugInSetup.
struct HostSetupTable {
  uintptr_t size;                                          // 0
  uintptr_t host_version;                                  // 1
  void (*TakeHandshake)(PlugInHandshakeFn handshake);      // 2
  const HostAccessor* (*GetAccessor)();                    // 3
  ZPD_PlugIn (*GetPlugInId)(const HostSetupTable* table);  // 4
  void (*TakeVersion)(uint32_t version);                   // 5
};

// Filled by the plug-in's handshake: name at word 3, init at 6, exit at 7.
struct PlugInInfoRecord {
  uintptr_t size;          // 0
  uintptr_t host_version;  // 1
  uintptr_t reserved2;     // 2
  const char* name;        // 3
  uintptr_t reserved4;     // 4
  uintptr_t reserved5;     // 5
  PlugInInitFn init;       // 6
  PlugInExitFn exit;       // 7
};

static_assert(sizeof(HostAccessor) == 2 * sizeof(void*));
static_assert(sizeof(HostSetupTable) == 6 * sizeof(void*));
static_assert(sizeof(PlugInInfoRecord) == 8 * sizeof(void*));

using PlugInSetupFn = int (*)(uint32_t version, const HostSetupTable* table);
// The plug-in's only export, "PlugInMain", with C linkage.
using PlugInMainFn = int (*)(uint32_t* version, PlugInSetupFn* setup);
inline constexpr char kPlugInMainSymbol[] = "PlugInMain";
