// The shell's list of selected or dropped files (clipboard format CF_HDROP)
// as it lies in a global memory block: a 20-byte header (offset of the list,
// drop point x and y, a non-client flag, a wide-text flag; 32-bit
// little-endian words), then the names, each ended by a zero unit, and an
// empty name that ends the list. Wide names are UTF-16, others in the ANSI
// code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"

namespace platform {

// A new block holding the paths as a wide list; null when memory is
// exhausted or a path is empty or holds a zero unit.
com::HGLOBAL NewDropFileList(const std::vector<std::u16string>& paths);

// The names of a list, read within the bytes given: a header that does not
// fit or an offset outside the bytes gives no name, and a name that runs past
// the end is not counted and ends the list.
class DropFileList {
 public:
  void Parse(const void* data, size_t size);
  uint32_t GetCount() const { return static_cast<uint32_t>(names_.size()); }
  // The whole name; false for an index past the end.
  bool GetName(uint32_t index, std::u16string* name) const;

 private:
  std::vector<std::u16string> names_;
};

// What ReleaseStgMedium does: the medium's owner releases it when one is
// named; otherwise a global memory block is freed. The medium is emptied.
void ReleaseMedium(com::STGMEDIUM* medium);

}  // namespace platform
