// Accelerator tables as CreateAcceleratorTable makes them: a list of
// key-to-command entries owned by the table, counted while alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Accelerator {
  uint8_t flags = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT as the system numbers them
  uint16_t key = 0;
  uint16_t command = 0;
};

class AcceleratorTable {
 public:
  explicit AcceleratorTable(std::vector<Accelerator> entries);
  ~AcceleratorTable();
  AcceleratorTable(const AcceleratorTable&) = delete;
  AcceleratorTable& operator=(const AcceleratorTable&) = delete;

  const std::vector<Accelerator>& entries() const { return entries_; }

 private:
  std::vector<Accelerator> entries_;
};
using AcceleratorHandle = AcceleratorTable*;

// A new table of the entries (none is allowed); released with
// ReleaseAcceleratorTable.
AcceleratorHandle CreateAcceleratorTable(const Accelerator* entries, size_t count);
void ReleaseAcceleratorTable(AcceleratorHandle table);
size_t LiveAcceleratorTableCount();

}  // namespace platform
