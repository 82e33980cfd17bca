// The ".reg" reader and writer on arbitrary text: no crash, hang or leak; a
// text that parses can be written, and what is written parses back into the
// same tree (names, value types and bytes, order) and writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry_file.h"

namespace {

bool SameNode(const platform::RegNode& a, const platform::RegNode& b) {
  if (a.name != b.name || a.values.size() != b.values.size() || a.children.size() != b.children.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    const platform::RegValueData& x = a.values[i];
    const platform::RegValueData& y = b.values[i];
    if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
  }
  for (auto x = a.children.begin(), y = b.children.begin(); x != a.children.end(); ++x, ++y) {
    if (x->first != y->first || !SameNode(*x->second, *y->second)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::RegHives first;
  std::string error;
  if (!platform::ParseRegText(text, &first, &error)) {
    if (error.empty()) std::abort();  // a refusal says why
    return 0;
  }
  std::string written;
  if (!platform::FormatRegText(first, &written)) std::abort();
  platform::RegHives second;
  if (!platform::ParseRegText(written, &second, &error)) std::abort();
  for (int i = 0; i < platform::kRegHiveCount; ++i) {
    if (!SameNode(*first.roots[i], *second.roots[i])) std::abort();
  }
  std::string again;
  if (!platform::FormatRegText(second, &again) || again != written) std::abort();
  return 0;
}
