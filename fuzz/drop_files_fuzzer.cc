// The shell's drop-file list reader on arbitrary blocks, in a code page
// taken from the input: no crash and no read past the block (which has its
// exact size here); each name is whole (not empty, no zero unit), and a list
// built from the names reads back as the same names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/drop_files.h"
#include "platform/global_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  static const uint32_t kCodePages[] = {1252, 932, 936, 949, 950, 65001, 1251, 1253};
  platform::SetAnsiCodePage(kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])]);
  std::vector<uint8_t> block(data + 1, data + size);
  platform::DropFileList list;
  list.Parse(block.empty() ? nullptr : block.data(), block.size());
  std::vector<std::u16string> names;
  std::u16string name;
  for (uint32_t i = 0; list.GetName(i, &name); ++i) {
    if (name.empty() || name.find(u'\0') != std::u16string::npos) std::abort();
    names.push_back(name);
  }
  if (names.size() != list.GetCount()) std::abort();

  platform::com::HGLOBAL rebuilt = platform::NewDropFileList(names);
  if (!rebuilt) std::abort();
  const void* bytes = platform::LockGlobalMemory(rebuilt);
  platform::DropFileList again;
  again.Parse(bytes, platform::GlobalMemorySize(rebuilt));
  platform::UnlockGlobalMemory(rebuilt);
  platform::FreeGlobalMemory(rebuilt);
  if (again.GetCount() != names.size()) std::abort();
  for (uint32_t i = 0; i < names.size(); ++i) {
    if (!again.GetName(i, &name) || name != names[i]) std::abort();
  }
  return 0;
}
