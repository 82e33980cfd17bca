/*
 * Builds a key path under the host's registry path and drops everything up to its first backslash,
 * leaving the part below the hive.
 */
#include "pagewright/shell/host_registry.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {

std::u16string HostUserKeyPath(const std::u16string& below) {
  std::u16string path;
  if (ZPD_WideString text = HostWideStringNew()) {
    HostAppGetRegistryPath(text);
    if (const char16_t* chars = HostWideStringGetText(text)) path = chars;
    HostWideStringDestroy(text);
  }
  path += below;
  // If the host gives no path, only the leading backslash of `below` is cut.
  const size_t slash = path.find(u'\\');
  if (slash != std::u16string::npos) path.erase(0, slash + 1);
  return path;
}

}  // namespace pagewright
