/*
 * Maps a string resource id to its text with a binary search over a fixed table. A compile-time
 * check keeps the ids strictly ascending, which the search relies on and which also rules out
 * duplicates.
 */
#include "pagewright/shell/string_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace pagewright {
namespace {

struct StringResource {
  uint32_t id;
  const char16_t* text;
};

// Sorted by id.
constexpr StringResource kStrings[] = {
    // Undo titles.
    {7139, u"Delete Objects"},
    {7140, u"Move Objects"},
    {7141, u"Rotate Objects"},
    {7142, u"Resize Objects"},
    {7143, u"Align Objects"},
    {7144, u"Distribute Objects"},
    {7145, u"Paste Objects"},
    {7146, u"Shear Objects"},
    {7147, u"Remove Objects"},
    {7148, u"Set Line Width"},
    {7149, u"Set Line Join"},
    {7150, u"Set Line Cap"},
    {7151, u"Set Miter Limit"},
    {7152, u"Set Stroke Color"},
    {7153, u"Set Fill Color"},
    {7154, u"Set Char Space"},
    {7155, u"Set Horz Scale"},
    {7156, u"Set Font"},
    {7157, u"Set Font Size"},
    {7158, u"Convert Text to Shape"},
    {7159, u"Remove Clip"},
    {7160, u"Set Opacity"},
    {7161, u"Set Text mode"},
    {7162, u"Set Word Space"},
    // Property panel titles.
    {49008, u"Object Properties"},
    {49009, u"Shape Object Properties"},
    {49010, u"Text Object Properties"},
    {49011, u"Image Object Properties"},
    {49012, u"Shading Object Properties"},
    {49013, u"Form Object Properties"},
    // Format bar.
    {49033, u"Text Tools"},
};

// Strictly rising ids are required, so an out-of-order or repeated id fails the build.
constexpr bool SortedById() {
  for (size_t i = 1; i < sizeof kStrings / sizeof kStrings[0]; ++i) {
    if (!(kStrings[i - 1].id < kStrings[i].id)) return false;
  }
  return true;
}
static_assert(SortedById(), "string resources must stay sorted by id");

}  // namespace

// lower_bound finds the first entry whose id is at least `id`; only an exact match answers text,
// so 7163 lands on 49008 and gives null, and anything above 49033 runs off the end and gives null.
const char16_t* FindStringResource(uint32_t id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringResource& s, uint32_t key) { return s.id < key; });
  return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

}  // namespace pagewright
