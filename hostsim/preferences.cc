/*
 * Stores each section as a vector of key/value pairs searched linearly, so entries stay in
 * first-written order. Find and EntryName return pointers into those vectors, which stay valid
 * only until that section grows.
 */
#include "hostsim/preferences.h"

namespace hostsim {

void Preferences::Set(const std::string& section, const std::string& key, Value value) {
  // Set creates the section if it is absent, even before the key is looked for.
  Entries& entries = sections_[section];
  for (auto& entry : entries) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries.emplace_back(key, std::move(value));
}

const Preferences::Value* Preferences::Find(const std::string& section, const std::string& key) const {
  auto it = sections_.find(section);
  if (it == sections_.end()) return nullptr;
  for (const auto& entry : it->second) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

int32_t Preferences::Count(const std::string& section) const {
  auto it = sections_.find(section);
  return it == sections_.end() ? 0 : static_cast<int32_t>(it->second.size());
}

const std::string* Preferences::EntryName(const std::string& section, int32_t index) const {
  auto it = sections_.find(section);
  // Negative indexes and indexes at or past the section's size both give null.
  if (it == sections_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return nullptr;
  return &it->second[static_cast<size_t>(index)].first;
}

}  // namespace hostsim
