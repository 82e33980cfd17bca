#include "testdata/testdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testdata/build_paths.h"

namespace testdata {

std::string Dir() { return ZV_TESTDATA_DIR; }

bool Present() { return ZV_TESTDATA_PRESENT != 0; }

std::vector<uint8_t> Read(const std::string& relative) {
  // In one read: a byte at a time through a stream iterator took most of the
  // time of the tests over large files in the sanitizer build.
  std::ifstream in(Path(relative), std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  return bytes;
}

std::string FixturePath(const std::string& relative) {
  return std::string(BuildPath("ZV_SOURCE_DIR")) + "/testdata/" + relative;
}

const char* BuildPath(const char* name) {
  for (const BuildPathEntry* entry = kBuildPaths; entry->name != nullptr; ++entry) {
    if (std::strcmp(entry->name, name) == 0) return entry->path;
  }
  std::fprintf(stderr, "no build path named %s (see zv_test_paths in cmake/zv.cmake)\n", name);
  std::abort();
}

}  // namespace testdata
