// The host's own keys in the user's part of the registry.
#pragma once

#include <string>

namespace pagewright {

// The key below HKEY_CURRENT_USER for `below` (starting with a backslash)
// under the host's registry path: that path names the hive first, which the
// key opened from the hive leaves out.
std::u16string HostUserKeyPath(const std::u16string& below);

}  // namespace pagewright
