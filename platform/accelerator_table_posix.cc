/*
 * Counts live accelerator tables across the process: each constructor adds one and each destructor
 * takes one away, so tables made by CreateAcceleratorTable and not yet released show up in
 * LiveAcceleratorTableCount.
 */
#include "platform/accelerator_table.h"

#include <utility>

namespace platform {
namespace {
size_t live_tables = 0;
}  // namespace

AcceleratorTable::AcceleratorTable(std::vector<Accelerator> entries) : entries_(std::move(entries)) { ++live_tables; }
AcceleratorTable::~AcceleratorTable() { --live_tables; }

AcceleratorHandle CreateAcceleratorTable(const Accelerator* entries, size_t count) {
  // Null entries are accepted only with a count of 0, which gives an empty table.
  if (entries == nullptr && count != 0) return nullptr;
  return new AcceleratorTable(std::vector<Accelerator>(entries, entries + count));
}

void ReleaseAcceleratorTable(AcceleratorHandle table) { delete table; }
size_t LiveAcceleratorTableCount() { return live_tables; }

}  // namespace platform
