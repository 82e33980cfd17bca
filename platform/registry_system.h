// Within the platform layer: the registry this platform provides, which
// SystemRegistry() hands out unless a test installed another.
#pragma once

#include "platform/registry.h"

namespace platform {

Registry& NativeSystemRegistry();

}  // namespace platform
