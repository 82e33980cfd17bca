/*
 * Two names are equal when their folded forms match unit for unit.
 */
#include "platform/case_fold.h"

namespace platform {

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return FoldCase(a) == FoldCase(b);
}

}  // namespace platform
