// The host's preferences: named sections of typed entries, kept in the order
// they were first written (the host lists a section's entries in that order).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace hostsim {

// The section where the plug-in keeps its default text and path formats.
inline constexpr char kPlugInPreferenceSection[] = "Cosmarel";

class Preferences {
 public:
  using Value = std::variant<int32_t, std::u16string, std::vector<uint8_t>>;
  using Entries = std::vector<std::pair<std::string, Value>>;

  // Writing an existing key keeps its place in the order.
  void Set(const std::string& section, const std::string& key, Value value);
  // Null when the section or the key is absent.
  const Value* Find(const std::string& section, const std::string& key) const;
  int32_t Count(const std::string& section) const;
  // Name of entry `index` of the section, null when out of range.
  const std::string* EntryName(const std::string& section, int32_t index) const;
  const std::map<std::string, Entries>& sections() const { return sections_; }

 private:
  std::map<std::string, Entries> sections_;
};

}  // namespace hostsim
