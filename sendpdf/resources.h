// Sendpdf's own resources: the fallback menu texts and the menu item images.
#pragma once

#include <cstdint>

#include "platform/module_resources.h"

namespace sendpdf {

constexpr uint32_t IDS_CONVERT_TO_PDF = 102;
constexpr uint32_t IDS_COMBINE_FILES = 104;
constexpr uint32_t IDB_CONVERT_TO_PDF = 201;
constexpr uint32_t IDB_COMBINE_FILES = 202;

// The extension's own module.
platform::ModuleInstance SendpdfInstance();

}  // namespace sendpdf
