// The shell's provider of the host's property panel (id 99): it offers the
// selection to the panel, names its type and gives the panel its title.
#pragma once

#include <cstdint>

#include "pagewright/host/host_records.h"
#include "pagewright/shell/pagewright_app.h"

namespace pagewright {

inline constexpr int32_t kPropertyProviderId = 99;

// Fills the provider table and the release record handed with it.
void FillPropertyProvider(CPagewrightApp* app, PropertyProviderCallbacks* provider, PropertyProviderRelease* release);

// Asks the panel to show provider 99 again, when the host has a panel and
// it is shown.
void RefreshPropertyPanel();

// The type name the panel knows the selection by: "TextObject" ... "FormObject"
// when every selected object has that type, else "PageObject".
const char* SelectionTypeName(int32_t selection_type);
// String resource of the panel title for a selection type.
uint32_t PanelTitleStringId(int32_t selection_type);

}  // namespace pagewright
