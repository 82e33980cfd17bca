/*
 * Tells whether a host preferences section lists a key by fetching each entry name by index and
 * comparing it in UTF-16. ProfileTextSize runs that test before reading the size, so an absent key
 * gives 12.
 */
#include "pagewright/shell/profile_list.h"

#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "platform/unicode.h"

namespace pagewright {

int32_t ProfileListContains(const char* section, const char* key) {
  if (section == nullptr || key == nullptr) return 0;
  const int32_t count = HostAppGetProfileCount(section);
  if (count <= 0) return 0;
  const std::u16string wanted = platform::Utf16FromUtf8(key);
  for (int32_t i = 0; i < count; ++i) {
    // Each entry gets a fresh host string, freed at the end of its pass; a failed allocation or
    // read skips that entry rather than ending the search.
    HostOwned<HostWideStringDestroy> name(HostWideStringNew());
    if (!name || HostAppGetProfileEntry(section, i, name.get()) == 0) continue;
    const char16_t* text = HostWideStringGetText(name.get());
    if (text != nullptr && wanted == text) return 1;
  }
  return 0;
}

float ProfileTextSize(const char* section) {
  if (ProfileListContains(section, "TextSize") == 0) return 12;
  const int32_t size = HostAppGetProfileInt(section, "TextSize");
  return size > 0 ? static_cast<float>(size) : 12;
}

}  // namespace pagewright
