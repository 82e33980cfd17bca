// Prints the registry transcript of the system registry, or with a path, of
// the ".reg" file store kept there. With --dump, prints the tree below
// HKEY_CURRENT_USER\KEY instead, of the system registry or of the file.
//
//   registry_conformance [FILE]
//   registry_conformance --dump KEY [FILE]
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/registry_file.h"
#include "platform/tests/conformance/registry_conformance.h"
#include "platform/unicode.h"

namespace {

// The system registry, or the file store at the path.
platform::Registry* Open(const char* file, std::unique_ptr<platform::FileRegistry>* holder) {
  if (!file) return &platform::SystemRegistry();
  std::string error;
  *holder = platform::FileRegistry::Open(file, &error);
  if (!*holder) std::fprintf(stderr, "%s\n", error.c_str());
  return holder->get();
}

}  // namespace

int main(int argc, char** argv) {
  const char16_t scratch[] = u"Software\\ZelvoConformance";
  const bool dump = argc > 2 && std::strcmp(argv[1], "--dump") == 0;
  const char* file = dump ? (argc > 3 ? argv[3] : nullptr) : (argc > 1 ? argv[1] : nullptr);
  std::unique_ptr<platform::FileRegistry> holder;
  platform::Registry* registry = Open(file, &holder);
  if (!registry) return 2;
  const std::string out =
      dump ? platform::RegistryDump(*registry, platform::kCurrentUser, platform::Utf16FromUtf8(argv[2]))
           : platform::RegistryTranscript(*registry, platform::kCurrentUser, scratch);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
