// A fixed series of registry calls whose transcript (one line per call: the
// call, its result code and what came back) was recorded from the system
// registry under Wine. Every Registry implementation must give the same
// transcript: the stand-in stores on Linux are checked against it, and the
// Windows stage replays it against the system registry and the file store.
// Calls where Wine is known to part from Windows are left out (a subkey
// created through a handle without the right to, the order of values).
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform {

// Runs the series under hive\scratch, which it deletes before and after.
std::string RegistryTranscript(Registry& registry, RegKey hive, std::u16string_view scratch);

// The key at hive\path and every key below it, one line each in order of the
// subkeys' names ("path"), each followed by its values sorted by name
// ("path|name:type:hex"); empty when the key does not open. Two registries
// holding the same tree give the same dump.
std::string RegistryDump(Registry& registry, RegKey hive, std::u16string_view path);

}  // namespace platform
