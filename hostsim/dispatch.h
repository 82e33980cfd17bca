// The host's dispatch table, generated from the catalogue: what the accessor's
// get(category, selector, plug-in id) answers.
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"

namespace hostsim {

struct OperationInfo {
  uint32_t category;
  uint32_t selector;
  const char* name;
  HostFunction entry;
};

// Null for a pair the host does not offer.
const OperationInfo* FindOperation(uint32_t category, uint32_t selector);
const std::vector<OperationInfo>& AllOperations();

}  // namespace hostsim
