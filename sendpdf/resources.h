// Sendpdf's own resources: the fallback menu texts and the menu item images.
#pragma once

#include <cstdint>

#include "platform/module_resources.h"
#include "platform/registry_script.h"
#include "sendpdf/resource_ids.h"

namespace sendpdf {

constexpr uint32_t IDS_CONVERT_TO_PDF = ZV_IDS_CONVERT_TO_PDF;
constexpr uint32_t IDS_COMBINE_FILES = ZV_IDS_COMBINE_FILES;
constexpr uint32_t IDB_CONVERT_TO_PDF = ZV_IDB_CONVERT_TO_PDF;
constexpr uint32_t IDB_COMBINE_FILES = ZV_IDB_COMBINE_FILES;

// The extension's own module.
platform::ModuleInstance SendpdfInstance();

// Registry script `id` (106 or 107) as the module carries it: the compiled
// tables here, the image's REGISTRY resource on Windows (read into
// `holder`, which must outlive the script's use). False when it is missing
// or malformed.
bool GetRegistryScript(uint32_t id, platform::LoadedRegistryScript* holder, platform::RegistryScript* script);

}  // namespace sendpdf
