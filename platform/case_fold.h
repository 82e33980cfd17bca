// Names compared without regard to case beyond ASCII, the way the registry
// compares key and value names: Unicode simple case folding of each UTF-16
// unit, so a name keeps its length. Like the system's own comparison, it
// leaves characters beyond the first plane (surrogate pairs) as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folded form of the text.
std::u16string FoldCase(std::u16string_view text);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
