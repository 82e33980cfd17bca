// The simulated host's implementation of every catalogued host operation,
// declared from the catalogue itself: hostsim::ops::<name> has exactly the
// catalogue's signature, and an operation without an implementation leaves
// the program unlinked.
#pragma once

#include "pagewright/host/host_operations.h"

namespace hostsim::ops {

#define HOSTSIM_DECLARE_OPERATION(name, category, selector, signature) \
  using name##_Signature = signature;                                  \
  name##_Signature name;
ZPD_HOST_OPERATIONS(HOSTSIM_DECLARE_OPERATION)
#undef HOSTSIM_DECLARE_OPERATION

}  // namespace hostsim::ops
