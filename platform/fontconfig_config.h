// The process's one fontconfig configuration, loaded on first use and kept
// for the process's life, shared by the stand-ins that match fonts.
#pragma once

typedef struct _FcConfig FcConfig;

namespace platform {

// Null when fontconfig cannot load its configuration.
FcConfig* ProcessFontConfiguration();

}  // namespace platform
