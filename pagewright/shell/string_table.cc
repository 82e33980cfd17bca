#include "pagewright/shell/string_table.h"

#include <algorithm>
#include <iterator>

namespace pagewright {
namespace {

struct StringResource {
  uint32_t id;
  const char16_t* text;
};

// Sorted by id.
constexpr StringResource kStrings[] = {
    {49008, u"Object Properties"},       {49009, u"Shape Object Properties"},   {49010, u"Text Object Properties"},
    {49011, u"Image Object Properties"}, {49012, u"Shading Object Properties"}, {49013, u"Form Object Properties"},
};

}  // namespace

const char16_t* FindStringResource(uint32_t id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringResource& s, uint32_t key) { return s.id < key; });
  return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

}  // namespace pagewright
