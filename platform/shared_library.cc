#include "platform/shared_library.h"

namespace platform {

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u'\0' || c == u':') return false;
  }
  return true;
}

}  // namespace platform
