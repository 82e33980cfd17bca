// Whether a section of the host's preferences lists a key: the readers of
// the default text and path formats test a key's presence before they read
// it.
#pragma once

#include <cstdint>

namespace pagewright {

// 1 when one of the section's entry names equals the key exactly (case and
// all), else 0.
int32_t ProfileListContains(const char* section, const char* key);

}  // namespace pagewright
