// Whether a section of the host's preferences lists a key: the readers of
// the default text and path formats test a key's presence before they read
// it.
#pragma once

#include <cstdint>

namespace pagewright {

// 1 when one of the section's entry names equals the key exactly (case and
// all), else 0.
int32_t ProfileListContains(const char* section, const char* key);

// The section's "TextSize" for a new text: 12 when it is not listed, or when
// it is no size a text can have (zero or less, as another program may leave it).
float ProfileTextSize(const char* section);

}  // namespace pagewright
