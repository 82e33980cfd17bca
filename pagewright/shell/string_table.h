// The plug-in's string resources, by number.
#pragma once

#include <cstdint>

namespace pagewright {

// The text of string resource `id`, or null when the plug-in has none.
const char16_t* FindStringResource(uint32_t id);

}  // namespace pagewright
