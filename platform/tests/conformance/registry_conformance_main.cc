// Prints the registry transcript of the system registry, or with a path, of
// the ".reg" file store kept there.
#include <cstdio>
#include <string>

#include "platform/registry_file.h"
#include "platform/tests/conformance/registry_conformance.h"

int main(int argc, char** argv) {
  const char16_t scratch[] = u"Software\\ZelvoConformance";
  std::string transcript;
  if (argc > 1) {
    std::string error;
    auto store = platform::FileRegistry::Open(argv[1], &error);
    if (!store) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    transcript = platform::RegistryTranscript(*store, platform::kCurrentUser, scratch);
  } else {
    transcript = platform::RegistryTranscript(platform::SystemRegistry(), platform::kCurrentUser, scratch);
  }
  std::fwrite(transcript.data(), 1, transcript.size(), stdout);
  return 0;
}
