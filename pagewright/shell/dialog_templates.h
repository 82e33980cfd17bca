// The plug-in's dialog templates, by the numbers the shell opens them with.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

namespace pagewright {

inline constexpr uint32_t kNumberDialogTemplate = 1032;
inline constexpr int32_t kNumberDialogField = 1001;
inline constexpr int32_t kNumberDialogUnit = 1065;

// Null for a number the plug-in has no template of.
const platform::DialogTemplate* FindDialogTemplate(uint32_t id);

}  // namespace pagewright
